/*
 * Shows the event log kept in a unit by having it downloaded into a file and reading that file
 * when the unit's change notice arrives. SetUnit subscribes the listener to the log and mask
 * properties before it calls Refresh, so the first download already has a receiver for its notice.
 * After that, a PRP_LOG notice leads to reading and deleting the file, and a PRP_LOGMASK notice to
 * reading the mask from the unit again. Once the file is deleted, the text box holds the
 * downloaded text, and Save and Print work from there.
 */
#include "console/shell/device_log.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/shell/console_context.h"
#include "console/shell/service_error.h"
#include "platform/file/atomic_write.h"

namespace shell {

namespace {

constexpr int kDeviceLogHelpContext = 22;
// The most bytes DataChanged reads from the file, 512 KiB; text beyond that is not shown.
constexpr int kMaxEvents = 524288;
constexpr short kAnyUnit = 255;

// The QPointer turns null by itself when the window is destroyed, so the next ShowDeviceLog can
// open a new one without a reset in the destructor.
QPointer<TfrmDeviceLog>& TheDeviceLog() {
    static QPointer<TfrmDeviceLog> window;
    return window;
}

}  // namespace

TfrmDeviceLog::TfrmDeviceLog(ConsoleContext& context, QWidget* owner)
    : TfrmBasePopup(TUserInterface(), owner),
      m_context(context),
      m_logFileName(context.directories.DataDir() / "LogFile.txt") {
    // Registered here and not in ShowDeviceLog, so a window constructed directly also counts as
    // the one window.
    TheDeviceLog() = this;
    setWindowTitle(QStringLiteral("Device Log"));
    resize(495, 521);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Events"), this));
    m_events = new QPlainTextEdit(this);
    m_events->setObjectName(QStringLiteral("redEvents"));
    m_events->setReadOnly(true);
    layout->addWidget(m_events, 1);

    auto* selection = new QGroupBox(QStringLiteral(" Event Selection "), this);
    auto* grid = new QGridLayout(selection);
    for (std::size_t i = 0; i < kLogMaskBoxes.size(); ++i) {
        const LogMaskBox& look = kLogMaskBoxes[i];
        m_boxes[i] = new QCheckBox(QString::fromLatin1(look.caption), selection);
        m_boxes[i]->setObjectName(QString::fromLatin1(look.name));
        // Fills column by column, five boxes to a column: box 7 goes to row 2, column 1, and the
        // 13 boxes take columns of 5, 5 and 3.
        grid->addWidget(m_boxes[i], static_cast<int>(i % 5), static_cast<int>(i / 5));
        // Listens to clicked, which setChecked does not emit; with toggled, ShowMask would write
        // the mask it has just read back to the unit.
        connect(m_boxes[i], &QCheckBox::clicked, this, [this, bit = look.bit](bool on) {
            MaskBoxClicked(bit, on);
        });
    }
    layout->addWidget(selection);

    auto* buttons = new QHBoxLayout;
    m_refresh = new QPushButton(QStringLiteral("Refresh"), this);
    m_clear = new QPushButton(QStringLiteral("Clear"), this);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_print = new QPushButton(QStringLiteral("Print"), this);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    for (QPushButton* button : {m_refresh, m_clear, m_save, m_print}) {
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(m_refresh, &QPushButton::clicked, this, &TfrmDeviceLog::Refresh);
    connect(m_clear, &QPushButton::clicked, this, &TfrmDeviceLog::Clear);
    connect(m_save, &QPushButton::clicked, this, &TfrmDeviceLog::Save);
    connect(m_print, &QPushButton::clicked, this, [this] {
        m_context.prompter.PrintText(windowTitle(), m_events->toPlainText());
    });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(&m_listener,
            &TkwQVXListener::DataChanged,
            this,
            [this](const ListenerNotice&, ePropertyOrd propertyOrd) { DataChanged(propertyOrd); });
    // The help context is global to the console, so the previous value is kept for the destructor
    // to put back.
    m_previousHelp = m_context.CurrentHelpContext;
    m_context.CurrentHelpContext = kDeviceLogHelpContext;
}

TfrmDeviceLog::~TfrmDeviceLog() {
    // The listener goes first, because DataChanged reads the file that is removed next.
    m_listener.Disconnect();
    DeleteLogFile();
    m_context.CurrentHelpContext = m_previousHelp;
}

void TfrmDeviceLog::ShowDeviceLog(ConsoleContext& context, IQVXUnitObj& unit, QWidget* owner) {
    if (TheDeviceLog()) {
        return;
    }
    auto* window = new TfrmDeviceLog(context, owner);
    // The unit is bound before exec, which returns only once the window has closed.
    window->SetUnit(unit);
    window->exec();
}

TfrmDeviceLog* TfrmDeviceLog::Instance() {
    return TheDeviceLog();
}

// Takes the bit, not the position: bit 12 is found at index 9. Bits 8, 10 and 11 have no box and
// throw.
QCheckBox& TfrmDeviceLog::Box(int bit) const {
    for (std::size_t i = 0; i < kLogMaskBoxes.size(); ++i) {
        if (kLogMaskBoxes[i].bit == bit) {
            return *m_boxes[i];
        }
    }
    throw std::out_of_range("no event-selection box for this bit");
}

void TfrmDeviceLog::SetUnit(IQVXUnitObj& unit) {
    m_unit = &unit;
    LONG type = 0;
    short deviceId = 0;
    com::Bstr name;
    unit.get_TypeID(&type);
    unit.get_DeviceID(&deviceId);
    unit.get_Name(&name);
    try {
        m_listener.ConnectTo(unit);
        // One filter for each property DataChanged handles; a property handled there in future
        // needs its own entry here.
        for (const auto& [property, label] :
             {std::pair{PRP_LOGMASK, "DevLog: LOGMASK"}, std::pair{PRP_LOG, "DevLog: LOG"}}) {
            m_listener.AddDataFilterS(static_cast<eObjectType>(type),
                                      deviceId,
                                      static_cast<eGroup>(kAnyUnit),
                                      kAnyUnit,
                                      kAnyUnit,
                                      property,
                                      QString::fromLatin1(label));
        }
    } catch (const ServiceError& error) {
        // A failed subscription is reported and the rest of the set-up still runs, so the title,
        // boxes and buttons match the unit in either case.
        m_context.prompter.MessageForm(
            error.Description(), QStringLiteral("Error"), kMbOk | kMbIconError, true);
    }
    setWindowTitle(QStringLiteral("Device Log - %1 ").arg(QString::fromStdU16String(name)));
    for (std::size_t i = 0; i < kLogMaskBoxes.size(); ++i) {
        m_boxes[i]->setVisible(LogBoxVisible(kLogMaskBoxes[i].bit, type));
    }
    ShowMask();
    const bool comm = HasComm();
    // Set once per unit; Refresh and DataChanged ask HasComm again because communication can end
    // while the window is open. Print is left out since it needs just the shown text.
    for (QPushButton* button : {m_refresh, m_clear, m_save}) {
        button->setEnabled(comm);
    }
    Refresh();
}

// No unit, a failed call and a false flag all count as no communication, so callers may use m_unit
// once this returns true.
bool TfrmDeviceLog::HasComm() const {
    VARIANT_BOOL comm = VARIANT_FALSE;
    return m_unit && SUCCEEDED(m_unit->get_HasComm(&comm)) && comm != VARIANT_FALSE;
}

void TfrmDeviceLog::ShowMask() {
    short mask = 0;
    if (m_unit) {
        m_unit->get_LogMask(&mask);
    }
    for (std::size_t i = 0; i < kLogMaskBoxes.size(); ++i) {
        // A mask of -32767 has the bit pattern 0x8001, which checks the boxes of bits 0 and 15 and
        // clears the others.
        m_boxes[i]->setChecked((static_cast<std::uint16_t>(mask) >> kLogMaskBoxes[i].bit) & 1u);
    }
}

void TfrmDeviceLog::MaskBoxClicked(int bit, bool on) {
    if (!m_unit) {
        return;
    }
    short mask = 0;
    // The mask is read from the unit, not put together from the boxes, so bits without a box or
    // with a hidden one survive. With 0x0100 in the unit, checking bit 1 writes 0x0102.
    m_unit->get_LogMask(&mask);
    m_unit->put_LogMask(static_cast<short>(WithLogBit(static_cast<std::uint16_t>(mask), bit, on)));
}

// Asks for the download and returns at once; the box stays empty until DataChanged gets PRP_LOG,
// or for good without communication.
void TfrmDeviceLog::Refresh() {
    m_events->clear();
    if (HasComm()) {
        m_unit->AsyncDownloadLog(m_logFileName.u16string());
    }
}

void TfrmDeviceLog::DataChanged(ePropertyOrd propertyOrd) {
    if (propertyOrd == PRP_LOGMASK) {
        ShowMask();
    } else if (propertyOrd == PRP_LOG) {
        // Cleared before the file is tried, so a notice that finds no readable file leaves the box
        // empty and not with old text.
        m_events->clear();
        QFile file(m_logFileName);
        if (HasComm() && file.open(QIODevice::ReadOnly)) {
            m_events->setPlainText(QString::fromUtf8(file.read(kMaxEvents)));
            // Closed before the removal, because Windows does not delete a file that is held open
            // this way.
            file.close();
            DeleteLogFile();
        }
    }
}

void TfrmDeviceLog::Clear() {
    if (m_context.prompter.MessageForm(QStringLiteral("Clear device log?"),
                                       QStringLiteral("Confirm"),
                                       kMbYesNo | kMbIconQuestion,
                                       true) != kIdYes) {
        // Any answer but Yes leaves the unit's log, the file and the shown text as they are.
        return;
    }
    if (m_unit) {
        m_unit->AsyncClearLog();
    }
    DeleteLogFile();
    m_events->clear();
}

void TfrmDeviceLog::Save() {
    const QString target = m_context.prompter.SaveFileDialog(
        {.caption = QStringLiteral("Save"),
         .folder = QString::fromStdString(m_context.directories.DataDir().string()),
         .fileName = {},
         .filter = QStringLiteral("Text (*.txt)"),
         .defaultSuffix = QStringLiteral("txt")});
    if (target.isEmpty()) {
        return;
    }
    // Taken from the text box because DataChanged has deleted the downloaded file by now. The
    // write gets a pointer and a length into this array, so it has to live until the call returns.
    const QByteArray text = m_events->toPlainText().toUtf8();
    const std::optional<std::string> failed = platform::file::WriteAtomicallyOrSayWhy(
        target.toStdString(),
        {reinterpret_cast<const std::uint8_t*>(text.constData()),
         static_cast<std::size_t>(text.size())});
    if (failed) {
        m_context.prompter.MessageForm(
            QStringLiteral("Cannot save %1: %2").arg(target, QString::fromStdString(*failed)),
            QStringLiteral("Error"),
            kMbOk | kMbIconError,
            true);
    }
}

void TfrmDeviceLog::DeleteLogFile() const {
    // The error_code overload does not throw for a missing or locked file; the destructor calls
    // this, and an exception leaving it would end the program.
    std::error_code ignored;
    std::filesystem::remove(m_logFileName, ignored);
}

}  // namespace shell
