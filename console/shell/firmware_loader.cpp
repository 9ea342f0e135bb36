/*
 * Runs a modal dialog that uploads a firmware file to a site's units and shows how far each has
 * got. SetSite builds a slot, a table row and a presenter entry for each unit that communicates,
 * all under the same index, and UnitProgress relies on that index to match an event to its row.
 * Upload hands the file to the connected unit alone. From then on listener events drive the
 * dialog, while the presenter decides the texts, the reset and when the controls come back.
 */
#include "console/shell/firmware_loader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "console/shell/console_context.h"
#include "console/shell/dll_res.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"
#include "console/shell/timed_notice.h"

namespace shell {

namespace {

constexpr int kFirmwareHelpContext = 30;
constexpr short kAny = 255;
constexpr int kUploadColumn = 4;
constexpr int kNoticeFadeMs = 500;
constexpr double kNoticeHoldSeconds = 10;

// A QPointer clears itself when the dialog is destroyed, so the next call to ShowFirmwareLoader
// finds null and makes a new loader.
QPointer<TQVXFirmLoaderFrm>& TheLoader() {
    static QPointer<TQVXFirmLoaderFrm> loader;
    return loader;
}

// Calls a property getter through a member pointer and drops its HRESULT. The value starts at
// zero, so a getter that fails without writing reads as 0 or, through Flag, as false: a unit whose
// UnitComm cannot be read this way is left out of the list.
template <typename Value>
Value ReadOrZero(IQVXUnitObj& unit, HRESULT (IQVXUnitObj::*getter)(Value*)) {
    Value value{};
    (unit.*getter)(&value);
    return value;
}

// The pair that a listener filter takes to name a unit. Both stay 0 where a getter fails without
// writing.
struct UnitAddress {
    LONG type = 0;
    short deviceId = 0;
};

UnitAddress AddressOf(IQVXUnitObj& unit) {
    UnitAddress address;
    unit.get_TypeID(&address.type);
    unit.get_DeviceID(&address.deviceId);
    return address;
}

// Null when the site gives no connected unit or the object does not offer IQVXUnitObj, so callers
// test the result before use.
com::ComPtr<IQVXUnitObj> ConnectedUnit(IQVXSite& site) {
    com::ComPtr<IDispatch> unit;
    site.get_ConnectedUnit(unit.ReleaseAndGetAddressOf());
    return unit ? unit.As<IQVXUnitObj>() : nullptr;
}

// The file the loader offers at first: the user's own in the firmware folder, else the one the
// release ships; empty without either.
QString DefaultFirmwareFile(const TQvxDirectories& directories, const QString& folder) {
    // The order is the preference. The two file names differ in case, which matters on a
    // case-sensitive file system.
    const QString candidates[] = {
        QDir(folder).filePath(QStringLiteral("Dovrance.mdo")),
        QString::fromStdString((directories.ShareDir() / "Firmware" / "dovrance.mdo").string())};
    for (const QString& file : candidates) {
        if (QFileInfo(file).isFile()) {
            return file;
        }
    }
    return {};
}

const QString kUploadQuestion = QStringLiteral(
    "Uploading the firmware will cause all of the units\n\rto be upgraded and then "
    "rebooted.\n\r\n\rDo you want to continue?");

}  // namespace

TQVXFirmLoaderFrm::TQVXFirmLoaderFrm(ConsoleContext& context, QWidget* owner)
    : TfrmBasePopup(TUserInterface(), owner),
      m_context(context),
      m_folder(QString::fromStdString(context.directories.FirmwareDir().string())) {
    // From here TheLoader() finds this dialog. Closing it also deletes it, which empties that
    // pointer.
    TheLoader() = this;
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Dovrance Firmware Loader"));
    auto* layout = new QVBoxLayout(this);
    auto* fileRow = new QHBoxLayout;
    auto* fileLabel = new QLabel(QStringLiteral("&Firmware File:"), this);
    m_file = new QLineEdit(this);
    m_file->setToolTip(QStringLiteral("Select Firmware File"));
    fileLabel->setBuddy(m_file);
    m_browse = new QPushButton(QStringLiteral("..."), this);
    fileRow->addWidget(fileLabel);
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(m_browse);
    layout->addLayout(fileRow);
    m_version = new QLabel(this);
    layout->addWidget(m_version);
    m_units = new QTreeWidget(this);
    m_units->setRootIsDecorated(false);
    m_units->setHeaderLabels({QStringLiteral("Name"),
                              QStringLiteral("Type"),
                              QStringLiteral("Device ID"),
                              QStringLiteral("Version"),
                              QStringLiteral("Upload")});
    for (const auto& [column, width] : {std::pair{0, 180}, {1, 50}, {2, 60}, {3, 70}, {4, 150}}) {
        m_units->setColumnWidth(column, width);
    }
    layout->addWidget(m_units, 1);
    auto* status = new QHBoxLayout;
    m_statusUnit = new QLabel(this);
    m_statusUnit->setFixedWidth(150);
    m_statusUpload = new QLabel(QStringLiteral("Upload:"), this);
    status->addWidget(m_statusUnit);
    status->addWidget(m_statusUpload, 1);
    auto* buttons = new QHBoxLayout;
    m_upload = new QPushButton(QStringLiteral("Upload Firmware"), this);
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    buttons->addStretch(1);
    buttons->addWidget(m_upload);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    layout->addLayout(status);
    resize(560, 320);
    connect(m_browse, &QPushButton::clicked, this, &TQVXFirmLoaderFrm::BrowseFile);
    connect(m_upload, &QPushButton::clicked, this, &TQVXFirmLoaderFrm::Upload);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // Connected once here, but no notice arrives until SetSite attaches the listener to a site and
    // adds its filter.
    connect(&m_siteListener,
            &TkwQVXListener::QualityChanged,
            this,
            [this](const ListenerNotice&, eQuality quality) { SiteQuality(quality); });
    // ChooseFile writes to the file box and may write to the version label, so it can run only
    // after both have been made.
    if (const QString file = DefaultFirmwareFile(context.directories, m_folder); !file.isEmpty()) {
        ChooseFile(file);
    }
    // The earlier help context is kept so that the destructor can put it back.
    m_previousHelp = m_context.CurrentHelpContext;
    m_context.CurrentHelpContext = kFirmwareHelpContext;
}

// The listeners are disconnected first, because their handlers use this object, its slots and its
// widgets.
TQVXFirmLoaderFrm::~TQVXFirmLoaderFrm() {
    m_siteListener.Disconnect();
    for (Slot& slot : m_slots) {
        slot.listener->Disconnect();
    }
    m_context.CurrentHelpContext = m_previousHelp;
}

void TQVXFirmLoaderFrm::ShowFirmwareLoader(ConsoleContext& context,
                                           IQVXSite& site,
                                           QWidget* owner) {
    // An existing loader is shown again as it stands, bound to the site it was given: SetSite runs
    // here only for a new one. When SetSite returns false, close() disposes of the new dialog
    // through WA_DeleteOnClose.
    TQVXFirmLoaderFrm* loader = TheLoader();
    if (!loader) {
        loader = new TQVXFirmLoaderFrm(context, owner);
        if (!loader->SetSite(site)) {
            loader->close();
            return;
        }
    }
    loader->exec();
}

TQVXFirmLoaderFrm* TQVXFirmLoaderFrm::Instance() {
    return TheLoader();
}

bool TQVXFirmLoaderFrm::SetSite(IQVXSite& site) {
    // The test comes before m_site is set, so a site without communication leaves the loader
    // unbound.
    VARIANT_BOOL comm = VARIANT_FALSE;
    if (FAILED(site.get_HasComm(&comm)) || !Flag(comm)) {
        return false;
    }
    m_site = &site;
    bool bound = Guarded(m_context.prompter, [&] {
        m_siteListener.ConnectTo(site);
        // The quality filter names the connected unit alone, because the upload goes through it.
        // Without such a unit no filter is added and the listing still goes on.
        if (const com::ComPtr<IQVXUnitObj> connected = ConnectedUnit(site)) {
            const UnitAddress address = AddressOf(*connected);
            m_siteListener.AddQualityFilterS(static_cast<eObjectType>(address.type),
                                             address.deviceId,
                                             static_cast<eGroup>(0),
                                             0,
                                             0,
                                             QStringLiteral("Loader: 255"));
        }
        // Grows in step with m_slots and the table rows. Of three units whose second has no
        // communication, the first gets index 0 and the third index 1 in all three, so a unit must
        // be added to each of them or to none.
        std::vector<bool> running;
        com::ComPtr<IDispatch> next;
        Check(site.get_GetFirstUnit(static_cast<eObjectType>(-1), next.ReleaseAndGetAddressOf()));
        while (next) {
            com::ComPtr<IQVXUnitObj> unit = next.As<IQVXUnitObj>();
            if (unit && Flag(ReadOrZero(*unit, &IQVXUnitObj::get_UnitComm))) {
                const UnitAddress address = AddressOf(*unit);
                Slot slot{unit, std::make_unique<TkwQVXListener>()};
                slot.listener->ConnectTo(*unit);
                slot.listener->AddDataFilterS(static_cast<eObjectType>(address.type),
                                              address.deviceId,
                                              static_cast<eGroup>(kAny),
                                              kAny,
                                              kAny,
                                              PRP_ALL,
                                              QStringLiteral("FirmLoad: ALL"));
                const int index = static_cast<int>(m_slots.size());
                // The handler holds the index by value and the listener sits behind a unique_ptr,
                // so the connection stays valid when m_slots grows and moves its slots.
                connect(slot.listener.get(),
                        &TkwQVXListener::DataChanged,
                        this,
                        [this, index](const ListenerNotice&, ePropertyOrd propertyOrd) {
                            // The filter was added with PRP_ALL, so changes of other properties
                            // are dropped here.
                            if (propertyOrd == PRP_UPLOADUPD) {
                                UnitProgress(index);
                            }
                        });
                // The flag is inverted: true stands for a unit whose upload had not finished when
                // it was listed.
                running.push_back(!Flag(ReadOrZero(*unit, &IQVXUnitObj::get_UploadFinished)));
                auto* row = new QTreeWidgetItem(m_units);
                row->setText(0, UnitText(*unit, &IQVXUnitObj::get_Name));
                row->setText(1,
                             m_context.dllRes ? m_context.dllRes->UnitTypeName(address.type)
                                              : QString::number(address.type));
                row->setText(2, QString::number(address.deviceId));
                row->setText(3, UnitText(*unit, &IQVXUnitObj::get_Version));
                for (int column = 1; column <= kUploadColumn; ++column) {
                    row->setTextAlignment(column, Qt::AlignCenter);
                }
                m_slots.push_back(std::move(slot));
            }
            // ReleaseAndGetAddressOf drops what next holds before the call is made, so last keeps
            // the current unit alive as the position to go on from.
            com::ComPtr<IDispatch> last = next;
            Check(site.get_GetNextUnit(
                static_cast<eObjectType>(-1), last.Get(), next.ReleaseAndGetAddressOf()));
        }
        // Handed over after the walk, so that positions in the vector are the slot numbers Report
        // receives later.
        m_presenter.SetUnits(running);
    });
    // A unit may already be uploading when the loader opens, so the presenter's state decides
    // whether the controls can be used.
    EnableControls(!m_presenter.Uploading());
    return bound;
}

void TQVXFirmLoaderFrm::ChooseFile(const QString& file) {
    m_file->setText(file);
    QFile text(file);
    if (!text.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return;
    }
    // Only the first two lines are read. Trimming removes the line ends, so the parser gets the
    // bare text.
    const QString first = QString::fromLatin1(text.readLine()).trimmed();
    const QString second = QString::fromLatin1(text.readLine()).trimmed();
    if (const auto info = ParseFirmwareHeader(first, second)) {
        m_version->setText(info->Label());
    }
}

void TQVXFirmLoaderFrm::BrowseFile() {
    const QString file =
        m_context.prompter.OpenFileDialog({.caption = QStringLiteral("Open"),
                                           .folder = m_folder,
                                           .fileName = {},
                                           .filter = QStringLiteral("Firmware files (*.mdo)"),
                                           .defaultSuffix = QStringLiteral("mdo")});
    // An empty name means that no file was picked, and the earlier choice stays.
    if (!file.isEmpty()) {
        ChooseFile(file);
    }
}

void TQVXFirmLoaderFrm::Upload() {
    if (m_context.prompter.MessageForm(
            kUploadQuestion, QStringLiteral("Warning"), kMbYesNo | kMbIconWarning, true) !=
        kIdYes) {
        return;
    }
    const QString file = m_file->text();
    // BrowseFile opens in m_folder, so the next search starts beside this file.
    m_folder = QFileInfo(file).absolutePath();
    if (file.isEmpty()) {
        m_context.prompter.MessageForm(QStringLiteral("The Dovrance file has not been selected."),
                                       QStringLiteral("Warning"),
                                       kMbOk | kMbIconWarning,
                                       true);
        return;
    }
    EnableControls(false);
    if (m_slots.empty()) {
        return;
    }
    // The presenter enters its upload state before the service is called, so that a progress event
    // finds it ready.
    m_presenter.StartUpload();
    // The connected unit is asked for afresh, since it may have changed or lost communication
    // after SetSite ran.
    const com::ComPtr<IQVXUnitObj> connected = m_site ? ConnectedUnit(*m_site) : nullptr;
    if (connected && Flag(ReadOrZero(*connected, &IQVXUnitObj::get_UnitComm))) {
        Guarded(m_context.prompter,
                [&] { Check(connected->AsyncUploadFirmware(file.toStdU16String())); });
    }
}

// Reads the unit's current upload state, since the event tells only that something changed, and
// lets the presenter turn it into a step. The slot number must come from SetSite; it is not
// checked against the size of m_slots.
void TQVXFirmLoaderFrm::UnitProgress(int slot) {
    IQVXUnitObj& unit = *m_slots[static_cast<std::size_t>(slot)].unit;
    m_statusUnit->setText(UnitText(unit, &IQVXUnitObj::get_Name));
    const UploadStep step =
        m_presenter.Report(slot,
                           {Flag(ReadOrZero(unit, &IQVXUnitObj::get_UploadFinished)),
                            ReadOrZero(unit, &IQVXUnitObj::get_UploadStatus),
                            ReadOrZero(unit, &IQVXUnitObj::get_UploadPercent)});
    // An unset text leaves the status line as it was.
    if (step.statusText) {
        m_statusUpload->setText(*step.statusText);
    }
    // Slot and row share a number only while the table keeps its insertion order; sorting it would
    // put progress on the wrong unit.
    m_units->topLevelItem(slot)->setText(kUploadColumn, step.cellText);
    // The reset takes precedence: when it is sent, enableControls is not looked at and the
    // controls stay as they are. The command goes to the site once, not to each slot.
    if (step.sendReset && m_site) {
        m_site->SiteCommand(u"#** RESET");
        ShowFadingNotice(TUserInterface(),
                         parentWidget(),
                         m_context.timers,
                         QStringLiteral("The connected units are preparing to reboot..."),
                         kNoticeFadeMs,
                         kNoticeHoldSeconds);
    } else if (step.enableControls) {
        EnableControls(true);
    }
}

void TQVXFirmLoaderFrm::SiteQuality(eQuality quality) {
    // A unit that holds document data falls to 2 when its connection ends, not to 1.
    if (quality != 1 && quality != 2) {
        return;
    }
    // Disconnected before the message is shown, so that another quality change while it is open
    // cannot bring up a second one.
    m_siteListener.Disconnect();
    m_context.prompter.MessageForm(
        QStringLiteral("The Connected unit has disconnected.  Closing the Firmware Loader."),
        QStringLiteral("Warning"),
        kMbOk | kMbIconWarning,
        true);
    close();
}

// Covers the controls that choose a file or start an upload. The Close button is left out, so the
// dialog can be closed during an upload.
void TQVXFirmLoaderFrm::EnableControls(bool enable) {
    for (QWidget* control : std::initializer_list<QWidget*>{m_file, m_browse, m_upload}) {
        control->setEnabled(enable);
    }
}

}  // namespace shell
