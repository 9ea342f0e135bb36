#include "console/diagnostics/database_builder_channel_objects.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <array>
#include <filesystem>
#include <system_error>

#include "console/diagnostics/import_file_rename.h"
#include "console/diagnostics/import_objects_prompt.h"
#include "console/diagnostics/object_library_bundle.h"
#include "console/diagnostics/tree_selection_colours.h"
#include "console/shell/console_context.h"
#include "console/shell/controls/busy_cursor.h"
#include "console/shell/controls/directory_watch.h"
#include "console/shell/dll_res.h"
#include "console/shell/object_file_delete.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_binding.h"
#include "console/shell/service_error.h"
#include "console/shell/system_settings.h"
#include "console/views/base_channel.h"
#include "console/views/object_names.h"
#include "console/views/strip_placement.h"

namespace diagnostics {

namespace {

struct Kind {
    const char* caption;
    int objectType;
    // Slots of the page's pictures.
    int rootImage;
    int childImage;
};

// In tree order.
constexpr std::array<Kind, 7> kKinds{{{"Mic", 16, 7, 0},
                                      {"Line", 17, 8, 1},
                                      {"Telco Rx", 21, 13, 5},
                                      {"Output", 5, 9, 2},
                                      {"Telco Tx", 20, 12, 6},
                                      {"Processing", 7, 10, 3},
                                      {"Fader", 24, 11, 4}}};

// The resource bitmaps of the picture slots 0 to 13; every slot starts as kBlankImage.
constexpr std::array<int, 14> kImageBitmaps{
    166, 158, 159, 160, 162, 165, 167, 262, 259, 263, 267, 257, 256, 265};
constexpr int kBlankImage = 262;

// Microphones are edited on the scratch Qar, every other kind on the scratch Tyk.
constexpr int kTykUnit = ID_QVXTykUnit;
constexpr int kQarUnit = ID_QVXQarUnit;
constexpr short kScratchDeviceId = 0;
// The ninth output of the scratch Qar, named as the speaker a microphone's references name.
constexpr short kSpeakerOutput = 9;

// Every export sub-folder, the whole library's ("All", type 0) first.
constexpr std::array<int, 8> kExportTypes{0, 16, 17, 21, 5, 20, 7, 24};

constexpr int kTypeRole = Qt::UserRole;
constexpr int kFileRole = Qt::UserRole + 1;

const Kind* FindKind(int objectType) {
    for (const Kind& kind : kKinds) {
        if (kind.objectType == objectType) {
            return &kind;
        }
    }
    return nullptr;
}

bool CopyFile(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        return false;
    }
    return !WriteObjectFile(to, source.readAll()).has_value();
}

}  // namespace

TfrmDatabaseBuilderChannelObjects::TfrmDatabaseBuilderChannelObjects(shell::ConsoleContext& context,
                                                                     QWidget* owner)
    : shell::TfrmQVXForm(context.SystemSettings().UserInterface(), owner),
      m_context(context),
      m_watch(std::make_unique<controls::TDirectoryWatch>(context.timers)),
      m_tvwObject(new QTreeWidget(this)),
      m_edtChannelType(new QLineEdit(this)),
      m_edtName(new QLineEdit(this)),
      m_lblEdit(new QLabel(this)),
      m_pnlChannel(new QWidget),
      m_progress(new QProgressBar(this)),
      m_popup(new QMenu(this)) {
    m_presenter.OnStateChanged = [this] { UpdateActions(); };
    BuildForm();
}

TfrmDatabaseBuilderChannelObjects::~TfrmDatabaseBuilderChannelObjects() {
    // The strip holds the scratch units: it goes first, then the site's events, then the site.
    ReleaseStrip();
    m_siteEvents.reset();
    m_tykUnit = nullptr;
    m_qarUnit = nullptr;
    m_site = nullptr;
}

void TfrmDatabaseBuilderChannelObjects::BuildForm() {
    auto* root = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;

    // Each action on the button bar and in the tree's menu, with the texts and hints of both.
    struct ActionRow {
        const char* name;
        const char* buttonText;
        const char* buttonHint;
        const char* menuText;
        const char* menuHint;
        void (TfrmDatabaseBuilderChannelObjects::*execute)();
    };

    using Page = TfrmDatabaseBuilderChannelObjects;
    const ActionRow rows[] = {
        {"actAdd",
         "New",
         "Add a channel object to the directory",
         "New",
         "Create a new object",
         &Page::actAddExecute},
        {"actSave",
         "Save",
         "Save changes to object",
         "Save",
         "Save changes to object",
         &Page::actSaveExecute},
        {"actCancel",
         "Cancel",
         "Cancel object edit",
         "Cancel",
         "Cancel object edit",
         &Page::actCancelExecute},
        {"actDelete",
         "Delete",
         "Delete object",
         "Delete",
         "Delete object",
         &Page::actDeleteExecute},
        {"actExportObjects",
         "Export",
         "Exports single channel object",
         "Export Objects",
         "Export object",
         &Page::actExportObjectsExecute},
        {"actImportObjects",
         "Import",
         "Imports single channel object",
         "Import Objects",
         "Import object",
         &Page::actImportObjectsExecute},
        {"actUpload",
         "Upload All Objects",
         "Upload all objects",
         "Upload All Objects",
         "Upload all objects",
         &Page::actUploadExecute},
        {"actDownload",
         "Download All Objects",
         "Download all objects",
         "Download All Objects",
         "Download all objects",
         &Page::actDownloadExecute},
    };
    for (const ActionRow& row : rows) {
        auto* button = new QPushButton(QLatin1String(row.buttonText), this);
        button->setObjectName(QLatin1String(row.name));
        button->setToolTip(QLatin1String(row.buttonHint));
        connect(button, &QPushButton::clicked, this, row.execute);
        bar->addWidget(button);
        QAction* action = m_popup->addAction(QLatin1String(row.menuText));
        action->setObjectName(QLatin1String(row.name));
        action->setStatusTip(QLatin1String(row.menuHint));
        action->setToolTip(QLatin1String(row.menuHint));
        connect(action, &QAction::triggered, this, row.execute);
    }
    bar->addStretch();
    root->addLayout(bar);

    auto* body = new QHBoxLayout;
    m_tvwObject->setObjectName(QStringLiteral("tvwObject"));
    m_tvwObject->setHeaderHidden(true);
    m_tvwObject->setFixedWidth(200);
    ApplyTreeSelectionColours(*m_tvwObject, m_context.SystemSettings().UserInterface());
    m_tvwObject->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tvwObject, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        m_popup->popup(m_tvwObject->viewport()->mapToGlobal(at));
    });
    connect(m_tvwObject,
            &QTreeWidget::currentItemChanged,
            this,
            &TfrmDatabaseBuilderChannelObjects::NodeChanged);
    body->addWidget(m_tvwObject);
    auto* right = new QVBoxLayout;
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Channel Type"), this), 0, 0);
    m_edtChannelType->setObjectName(QStringLiteral("edtChannelType"));
    m_edtChannelType->setReadOnly(true);
    m_edtChannelType->setFixedWidth(200);
    fields->addWidget(m_edtChannelType, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Name"), this), 1, 0);
    m_edtName->setObjectName(QStringLiteral("edtName"));
    m_edtName->setFixedWidth(200);
    m_edtName->setMaxLength(views::kMaxObjectNameLength);
    m_edtName->installEventFilter(new views::ObjectNameKeyFilter(m_edtName));
    m_edtName->setEnabled(false);
    connect(m_edtName, &QLineEdit::textEdited, this, [this] { m_presenter.SetEdited(); });
    fields->addWidget(m_edtName, 1, 1);
    m_lblEdit->setObjectName(QStringLiteral("lblEdit"));
    m_lblEdit->setStyleSheet(QStringLiteral("QLabel { color: red; font-weight: bold; }"));
    fields->addWidget(m_lblEdit, 1, 2);
    fields->setColumnStretch(3, 1);
    right->addLayout(fields);
    m_pnlChannel->setObjectName(QStringLiteral("pnlChannel"));
    auto* scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidget(m_pnlChannel);
    scroller->setWidgetResizable(false);
    right->addWidget(scroller, 1);
    m_progress->setObjectName(QStringLiteral("pbProgress"));
    m_progress->setRange(0, 100);
    m_progress->hide();
    right->addWidget(m_progress);
    body->addLayout(right, 1);
    root->addLayout(body, 1);
    UpdateActions();
}

void TfrmDatabaseBuilderChannelObjects::Initialise() {
    CreateScratchSite();
    LoadImages();
    BuildTree();
    m_watch->OnChange = [this] { WatcherChanged(); };
    m_watch->SetNotifyFilters(controls::TNotifyFilter::nfFilename);
    m_watch->SetWatchSubDirs(false);
    WatchObjectsFolder();
}

void TfrmDatabaseBuilderChannelObjects::WatchObjectsFolder() {
    QString error;
    try {
        m_watch->SetActive(false);
        m_watch->SetDirectory(ObjectsFolder());
        m_watch->SetActive(true);
    } catch (const controls::InvalidDirectory& invalid) {
        error = QString::fromStdString(invalid.what());
    } catch (const std::system_error& refused) {
        error = QString::fromStdString(refused.what());
    }
    SayFolderError(error);
}

void TfrmDatabaseBuilderChannelObjects::SayFolderError(const QString& error) {
    if (!error.isEmpty() && error != m_folderError) {
        m_context.prompter.MessageForm(error, QStringLiteral("Error"), shell::kMbIconError, true);
    }
    m_folderError = error;
}

void TfrmDatabaseBuilderChannelObjects::LoadImages() {
    if (!m_context.dllRes) {
        return;
    }
    const QIcon blank(m_context.dllRes->LoadBitmap(kBlankImage));
    m_images.fill(blank);
    for (std::size_t slot = 0; slot < kImageBitmaps.size(); ++slot) {
        m_images[slot] = QIcon(m_context.dllRes->LoadBitmap(kImageBitmaps[slot]));
    }
}

void TfrmDatabaseBuilderChannelObjects::CreateScratchSite() {
    // Without the service the page still lists, moves and packs files; it shows no strip.
    shell::Guarded(m_context.prompter, [this] {
        com::ComPtr<IQVXSite> site = m_context.service.CreateSite();
        const auto add = [&site](int unitType) {
            com::ComPtr<IDispatch> added;
            shell::Check(site->get_AddUnit(static_cast<eObjectType>(unitType),
                                           kScratchDeviceId,
                                           added.ReleaseAndGetAddressOf()));
            com::ComPtr<IQVXUnitObj> unit = added ? added.As<IQVXUnitObj>() : nullptr;
            if (!unit) {
                throw shell::ServiceError(E_NOINTERFACE, QStringLiteral("No scratch unit"));
            }
            shell::Check(unit->OpenDefault(VARIANT_TRUE, VARIANT_FALSE));
            return unit;
        };
        com::ComPtr<IQVXUnitObj> tyk = add(kTykUnit);
        com::ComPtr<IQVXUnitObj> qar = add(kQarUnit);
        short firstOutput = 1;
        shell::Check(qar->get_FirstChannel(grp_O, &firstOutput));
        com::ComPtr<IDispatch> output;
        shell::Check(qar->get_GetChannelObject(static_cast<short>(firstOutput + kSpeakerOutput - 1),
                                               grp_O,
                                               output.ReleaseAndGetAddressOf()));
        if (const com::ComPtr<IQVXChannel> channel = output ? output.As<IQVXChannel>() : nullptr) {
            shell::Check(channel->put_Name(u"Output 9/Speaker"));
        }
        m_siteEvents = std::make_unique<shell::SiteEvents>(
            *site, static_cast<shell::SiteEventHandler&>(*this), m_context.timers);
        m_site = std::move(site);
        m_tykUnit = std::move(tyk);
        m_qarUnit = std::move(qar);
    });
}

IQVXUnitObj* TfrmDatabaseBuilderChannelObjects::ScratchUnit(int unitType) const {
    switch (unitType) {
        case kTykUnit:
            return m_tykUnit.Get();
        case kQarUnit:
            return m_qarUnit.Get();
        default:
            return nullptr;
    }
}

QString TfrmDatabaseBuilderChannelObjects::ObjectsFolder() const {
    return QString::fromStdString(m_context.directories.ObjectsPath().string());
}

QString TfrmDatabaseBuilderChannelObjects::FolderForNewObjects() {
    try {
        m_context.directories.ObjectsDir();
    } catch (const std::filesystem::filesystem_error&) {
        m_context.prompter.MessageForm(QStringLiteral("Cannot create ") + ObjectsFolder(),
                                       QStringLiteral("Error"),
                                       shell::kMbIconError,
                                       true);
        return {};
    }
    if (!m_watch->Watching()) {
        WatchObjectsFolder();
    }
    return ObjectsFolder();
}

QString TfrmDatabaseBuilderChannelObjects::Extension(int objectType) const {
    return m_context.dllRes ? shell::ObjectTypeExtension(*m_context.dllRes, objectType) : QString();
}

QString TfrmDatabaseBuilderChannelObjects::SelectedFile() const {
    const QTreeWidgetItem* item = m_tvwObject->currentItem();
    return item ? item->data(0, kFileRole).toString() : QString();
}

void TfrmDatabaseBuilderChannelObjects::BuildTree() {
    const QTreeWidgetItem* selected = m_tvwObject->currentItem();
    ObjectNodeRef before;
    if (selected) {
        const QTreeWidgetItem* root = selected->parent() ? selected->parent() : selected;
        before = {root->text(0), selected->data(0, kFileRole).toString()};
    }
    const ObjectReselection wanted = m_presenter.Reselection(before);
    const QSignalBlocker quiet(m_tvwObject);
    m_tvwObject->clear();
    const QDir folder(ObjectsFolder());
    for (const Kind& kind : kKinds) {
        auto* root = new QTreeWidgetItem(m_tvwObject, {QLatin1String(kind.caption)});
        root->setData(0, kTypeRole, kind.objectType);
        root->setIcon(0, m_images[static_cast<std::size_t>(kind.rootImage)]);
        const QString extension = Extension(kind.objectType);
        if (extension.isEmpty()) {
            continue;
        }
        // Name filters match without regard to case: bundles made elsewhere may differ.
        for (const QString& file : folder.entryList({"*." + extension}, QDir::Files)) {
            auto* node = new QTreeWidgetItem(root, {QFileInfo(file).completeBaseName()});
            node->setData(0, kTypeRole, kind.objectType);
            node->setData(0, kFileRole, file);
            node->setIcon(0, m_images[static_cast<std::size_t>(kind.childImage)]);
        }
    }
    QTreeWidgetItem* target =
        wanted.fileName.isEmpty() ? FindRoot(wanted.caption) : FindNode(0, wanted.fileName);
    if (!target) {
        target = FindRoot(wanted.fallbackCaption);
    }
    if (target) {
        (target->parent() ? target->parent() : target)->setExpanded(true);
        SelectQuietly(target);
    }
    UpdateActions();
}

void TfrmDatabaseBuilderChannelObjects::WatcherChanged() {
    const bool saved = !m_presenter.SavedFile().isEmpty();
    if (!m_watch->Active()) {
        WatchObjectsFolder();
    } else if (!m_watch->Watching()) {
        // Gone: the watcher waits for it to be made again, by any program, and follows it then.
        SayFolderError(QStringLiteral("Invalid Directory: ") + m_watch->Directory());
    } else {
        SayFolderError({});
    }
    BuildTree();
    m_presenter.SetSavedFile({});
    // A name typed while nothing was pending may meanwhile have appeared: show its file. Never
    // during an edit, which a change of another program's making must not interrupt.
    const QString typed = m_edtName->text().trimmed();
    if (saved || typed.isEmpty() || Modified()) {
        return;
    }
    QTreeWidgetItem* root = FindNode(m_currentKind, {});
    for (int c = 0; root && m_currentKind != 0 && c < root->childCount(); ++c) {
        if (root->child(c)->text(0) == typed) {
            m_tvwObject->setCurrentItem(root->child(c));
            return;
        }
    }
}

QTreeWidgetItem* TfrmDatabaseBuilderChannelObjects::FindNode(int objectType,
                                                             const QString& fileName) const {
    for (int i = 0; i < m_tvwObject->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = m_tvwObject->topLevelItem(i);
        if (objectType != 0 && root->data(0, kTypeRole).toInt() != objectType) {
            continue;
        }
        if (fileName.isEmpty()) {
            return root;
        }
        for (int c = 0; c < root->childCount(); ++c) {
            if (root->child(c)->data(0, kFileRole).toString() == fileName) {
                return root->child(c);
            }
        }
    }
    return nullptr;
}

QTreeWidgetItem* TfrmDatabaseBuilderChannelObjects::FindRoot(const QString& caption) const {
    for (int i = 0; !caption.isEmpty() && i < m_tvwObject->topLevelItemCount(); ++i) {
        if (m_tvwObject->topLevelItem(i)->text(0) == caption) {
            return m_tvwObject->topLevelItem(i);
        }
    }
    return nullptr;
}

bool TfrmDatabaseBuilderChannelObjects::Select(int objectType, const QString& fileName) {
    QTreeWidgetItem* target = FindNode(objectType, fileName);
    if (!target || objectType == 0) {
        return false;
    }
    (target->parent() ? target->parent() : target)->setExpanded(true);
    m_tvwObject->setCurrentItem(target);
    return m_tvwObject->currentItem() == target;
}

void TfrmDatabaseBuilderChannelObjects::SelectQuietly(QTreeWidgetItem* item) {
    const QSignalBlocker quiet(m_tvwObject);
    m_tvwObject->setCurrentItem(item);
    if (item) {
        m_currentKind = item->data(0, kTypeRole).toInt();
        const Kind* kind = FindKind(m_currentKind);
        m_edtChannelType->setText(kind ? QLatin1String(kind->caption) : QString());
    }
}

void TfrmDatabaseBuilderChannelObjects::NodeChanged(QTreeWidgetItem* current,
                                                    QTreeWidgetItem* previous) {
    if (!QuerySave()) {
        SelectQuietly(previous);
        return;
    }
    // The user has moved on: a later rebuild keeps this node, not the file saved on the way.
    m_presenter.SetSavedFile({});
    m_presenter.ClearNew();
    SelectQuietly(current);
    if (current) {
        ShowObject(m_currentKind, current->data(0, kFileRole).toString());
    }
    UpdateActions();
}

bool TfrmDatabaseBuilderChannelObjects::Modified() const {
    if (!m_strip || !m_strip->ChannelObject()) {
        return false;
    }
    VARIANT_BOOL dirty = VARIANT_FALSE;
    if (FAILED(m_strip->ChannelObject()->get_Dirty(&dirty))) {
        dirty = VARIANT_FALSE;
    }
    return m_presenter.Modified(true, dirty != VARIANT_FALSE);
}

QString TfrmDatabaseBuilderChannelObjects::EditMarker() const {
    return m_lblEdit->text();
}

void TfrmDatabaseBuilderChannelObjects::DirtyChanged(bool dirty) {
    // Only a change marks the object; a load or a save reports it clean.
    if (dirty) {
        m_presenter.SetEdited();
    }
}

void TfrmDatabaseBuilderChannelObjects::ReleaseStrip() {
    if (m_strip) {
        m_strip->Deactivate();
        delete m_strip.data();
    }
}

views::TfrmBaseChannel* TfrmDatabaseBuilderChannelObjects::MakeObjectStrip(int objectType) {
    const int group = shell::GroupFromObjectType(objectType);
    IQVXUnitObj* unit = ScratchUnit(objectType == ID_QVXMIC ? kQarUnit : kTykUnit);
    if (!unit || group == 0) {
        return nullptr;
    }
    views::TfrmBaseChannel* strip = views::MakeStrip(m_context,
                                                     m_context.SystemSettings().UserInterface(),
                                                     static_cast<eGroup>(group),
                                                     m_pnlChannel);
    if (!strip) {
        return nullptr;
    }
    const bool bound = shell::Guarded(m_context.prompter, [&] {
        short first = 0;
        shell::Check(unit->get_FirstChannel(group, &first));
        strip->CreateChannel(unit, static_cast<eGroup>(group), views::srSource, first, false);
        strip->CreateObjectChannel(*unit, static_cast<eGroup>(group), first, true);
    });
    if (!bound || !strip->ChannelObject()) {
        delete strip;
        return nullptr;
    }
    strip->NameLabel().hide();
    strip->NameEdit().hide();
    strip->move(0, 0);
    m_pnlChannel->resize(strip->size());
    strip->show();
    return strip;
}

void TfrmDatabaseBuilderChannelObjects::ShowObject(int objectType, const QString& fileName) {
    m_presenter.ClearEdited();
    if (m_strip) {
        m_strip->Deactivate();
        LONG typeId = 0;
        IQVXChannel* channel = m_strip->ChannelObject();
        if (!channel || FAILED(channel->get_TypeID(&typeId)) || typeId != objectType) {
            ReleaseStrip();
        }
    }
    const bool wanted = m_presenter.IsNew() || !fileName.isEmpty();
    if (!m_strip && wanted) {
        m_strip = MakeObjectStrip(objectType);
    }
    if (!m_strip || !wanted) {
        ReleaseStrip();
        m_shownFile.clear();
        const QSignalBlocker nameQuiet(m_edtName);
        m_edtName->clear();
        m_edtName->setEnabled(false);
        UpdateActions();
        return;
    }
    if (m_presenter.IsNew()) {
        LoadDefaults();
    } else {
        m_shownFile = fileName;
        OpenShownFile();
        m_presenter.ClearEdited();  // what the load itself reported
    }
    m_edtName->setEnabled(true);
    m_strip->Activate();
    UpdateActions();
}

void TfrmDatabaseBuilderChannelObjects::LoadDefaults() {
    m_shownFile.clear();
    shell::Guarded(m_context.prompter, [this] {
        shell::Check(m_strip->ChannelObject()->OpenDefault(VARIANT_TRUE, VARIANT_FALSE));
    });
    m_presenter.SetEdited();
    const QSignalBlocker nameQuiet(m_edtName);
    m_edtName->clear();
    views::TfrmBaseChannel::UpdatingGuard updating(*m_strip);
    m_strip->RefreshAll();
}

void TfrmDatabaseBuilderChannelObjects::OpenShownFile() {
    const std::filesystem::path path =
        m_context.directories.ObjectsPath() / m_shownFile.toStdU16String();
    shell::Guarded(m_context.prompter, [&] {
        shell::Check(
            m_strip->ChannelObject()->OpenDocument(path.u16string(), VARIANT_TRUE, VARIANT_TRUE));
    });
    const QSignalBlocker nameQuiet(m_edtName);
    m_edtName->setText(QFileInfo(m_shownFile).completeBaseName());
    views::TfrmBaseChannel::UpdatingGuard updating(*m_strip);
    m_strip->RefreshAll();
}

bool TfrmDatabaseBuilderChannelObjects::QuerySave() {
    return ObjectLibraryPresenter::QuerySave(
        Modified(),
        m_context.prompter,
        [this] { return SaveObject(); },
        [this] { actCancelExecute(); });
}

bool TfrmDatabaseBuilderChannelObjects::SaveObject() {
    const ObjectLibraryPresenter::SaveTarget check = ObjectLibraryPresenter::CheckSave(
        m_strip != nullptr, m_edtName->text(), Extension(m_currentKind));
    switch (check.kind) {
        case ObjectLibraryPresenter::SaveTarget::Kind::NoStrip:
            return false;
        case ObjectLibraryPresenter::SaveTarget::Kind::BlankName:
        case ObjectLibraryPresenter::SaveTarget::Kind::InvalidName:
            m_context.prompter.MessageForm(
                check.kind == ObjectLibraryPresenter::SaveTarget::Kind::BlankName
                    ? QStringLiteral("Name cannot be blank.")
                    : QStringLiteral("Invalid object name."),
                QStringLiteral("Warning"),
                shell::kMbOk | shell::kMbIconWarning,
                true);
            m_edtName->setFocus();
            return false;
        case ObjectLibraryPresenter::SaveTarget::Kind::Target:
            break;
    }
    const QString made = FolderForNewObjects();
    if (made.isEmpty()) {
        return false;
    }
    const QDir folder(made);
    const QString target = folder.filePath(check.fileName);
    if (QFileInfo::exists(target) &&
        m_context.prompter.MessageForm(
            QStringLiteral("%1 already exists.\r\nDo you want to replace it?").arg(target),
            QStringLiteral("Warning"),
            shell::kMbYesNo | shell::kMbIconWarning,
            true) != shell::kIdYes) {
        return false;
    }
    const QString old = m_presenter.IsNew() ? QString() : m_shownFile;
    // The new file first: a failed write leaves the old object where it was.
    const bool written = shell::Guarded(m_context.prompter, [&] {
        shell::Check(m_strip->ChannelObject()->SaveDocument(
            target.toStdU16String(), VARIANT_TRUE, VARIANT_TRUE));
    });
    if (!written) {
        return false;
    }
    // Saved under its new name; an old file that stays is said, and the list shows both.
    if (!old.isEmpty() && old != check.fileName) {
        shell::DeleteObjectFile(m_context.prompter, folder.filePath(old));
    }
    m_shownFile = check.fileName;
    m_presenter.SetSavedFile(check.fileName);
    m_presenter.EndEditing();
    if (!m_watch->Watching()) {
        // No change will be reported: the tree follows the save itself.
        WatcherChanged();
    }
    return true;
}

void TfrmDatabaseBuilderChannelObjects::actSaveExecute() {
    SaveObject();
}

void TfrmDatabaseBuilderChannelObjects::actAddExecute() {
    if (m_currentKind == 0) {
        return;
    }
    SelectQuietly(FindNode(m_currentKind, {}));
    m_presenter.SetNew();
    if (m_strip) {
        LoadDefaults();
    } else {
        ShowObject(m_currentKind, {});
    }
    m_edtName->setFocus();
}

void TfrmDatabaseBuilderChannelObjects::actCancelExecute() {
    if (m_presenter.IsNew()) {
        m_presenter.ClearNew();
        ShowObject(0, {});
        return;
    }
    if (m_strip && !m_shownFile.isEmpty()) {
        OpenShownFile();
        m_presenter.ClearEdited();
    }
}

void TfrmDatabaseBuilderChannelObjects::UpdateActions() {
    const ObjectLibraryActions actions =
        ObjectLibraryPresenter::Actions(m_strip != nullptr, Modified());
    const std::pair<const char*, bool> states[] = {
        {"actAdd", actions.add},
        {"actSave", actions.save},
        {"actCancel", actions.cancel},
        {"actDelete", actions.remove && !SelectedFile().isEmpty()},
        {"actExportObjects", actions.exportObject && !SelectedFile().isEmpty()},
        {"actImportObjects", actions.importObjects},
        {"actUpload", actions.upload},
        {"actDownload", actions.download},
    };
    for (const auto& [name, enabled] : states) {
        if (QPushButton* button = findChild<QPushButton*>(QLatin1String(name))) {
            button->setEnabled(enabled);
        }
        if (QAction* action = MenuAction(QLatin1String(name))) {
            action->setEnabled(enabled);
        }
    }
    m_lblEdit->setText(m_presenter.EditMarker());
}

QPushButton& TfrmDatabaseBuilderChannelObjects::Button(const QString& name) const {
    return *findChild<QPushButton*>(name);
}

QAction* TfrmDatabaseBuilderChannelObjects::MenuAction(const QString& name) const {
    for (QAction* action : m_popup->actions()) {
        if (action->objectName() == name) {
            return action;
        }
    }
    return nullptr;
}

void TfrmDatabaseBuilderChannelObjects::Inform(const QString& text, const QString& caption) {
    m_context.prompter.MessageForm(text, caption, shell::kMbIconInformation, true);
}

void TfrmDatabaseBuilderChannelObjects::actDeleteExecute() {
    const QString file = SelectedFile();
    if (file.isEmpty() ||
        m_context.prompter.MessageForm(
            QStringLiteral("Delete \"%1\"?").arg(QFileInfo(file).completeBaseName()),
            QStringLiteral("Confirm"),
            shell::kMbYesNo | shell::kMbIconQuestion,
            true) != shell::kIdYes) {
        return;
    }
    Select(m_currentKind);
    shell::DeleteObjectFile(m_context.prompter, QDir(ObjectsFolder()).filePath(file));
}

QString TfrmDatabaseBuilderChannelObjects::ExportFolder(int objectType) {
    const auto refused = [this](const std::filesystem::path& folder) {
        m_context.prompter.MessageForm("Cannot create " + QString::fromStdString(folder.string()),
                                       QStringLiteral("Error"),
                                       shell::kMbIconError,
                                       true);
        return QString();
    };
    std::filesystem::path base;
    try {
        base = m_context.directories.ExportObjectsDir();
    } catch (const std::filesystem::filesystem_error& error) {
        return refused(error.path1());
    }
    std::filesystem::path wanted;
    for (int type : kExportTypes) {
        const std::filesystem::path folder = base / shell::ObjectTypeFolder(type).toStdString();
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            return refused(folder);
        }
        if (type == objectType) {
            wanted = folder;
        }
    }
    return QString::fromStdString(wanted.string());
}

void TfrmDatabaseBuilderChannelObjects::actExportObjectsExecute() {
    const QString file = SelectedFile();
    const QString folder = file.isEmpty() ? QString() : ExportFolder(m_currentKind);
    if (folder.isEmpty()) {
        return;
    }
    const QString extension = Extension(m_currentKind);
    const QString pattern = "*." + extension;
    const QString target = m_context.prompter.SaveFileDialog(
        {.caption = {},
         .folder = folder,
         .fileName = QFileInfo(file).completeBaseName(),
         .filter = QStringLiteral("Export File (%1)").arg(pattern),
         .defaultSuffix = extension});
    if (target.isEmpty()) {
        return;
    }
    if (!CopyFile(QDir(ObjectsFolder()).filePath(file), target)) {
        m_context.prompter.MessageForm(
            "Cannot create " + target, QStringLiteral("Error"), shell::kMbIconError, true);
        return;
    }
    Inform(QStringLiteral("Export Successful!"), QStringLiteral("Information"));
}

void TfrmDatabaseBuilderChannelObjects::actImportObjectsExecute() {
    if (m_currentKind == 0) {
        actDownloadExecute();
        return;
    }
    const QString folder = ExportFolder(m_currentKind);
    if (folder.isEmpty()) {
        return;
    }
    const QString extension = Extension(m_currentKind);
    const QString source = m_context.prompter.OpenFileDialog(
        {.caption = {},
         .folder = folder,
         .fileName = {},
         .filter = QStringLiteral("Import File (*.%1)").arg(extension),
         .defaultSuffix = extension});
    if (source.isEmpty()) {
        return;
    }
    const QString made = FolderForNewObjects();
    if (made.isEmpty()) {
        return;
    }
    QString target = QDir(made).filePath(QFileInfo(source).fileName());
    if (QFileInfo::exists(target)) {
        const DuplicateAnswer answer = DecodeDuplicateResult(AskDuplicate(
            QStringLiteral("Duplicate File Resolution"),
            QStringLiteral("File \"%1\" Exists").arg(QFileInfo(target).completeBaseName()),
            false));
        if (answer.action == DuplicateAction::Rename) {
            target = AskRename(target);
        } else if (answer.action != DuplicateAction::Overwrite) {
            return;
        }
        if (target.isEmpty()) {
            return;
        }
    }
    if (!CopyFile(source, target)) {
        m_context.prompter.MessageForm(
            "Cannot create " + target, QStringLiteral("Error"), shell::kMbIconError, true);
        return;
    }
    Inform(QStringLiteral("Import Successful!"), QStringLiteral("Information"));
}

void TfrmDatabaseBuilderChannelObjects::ShowProgress(int done, int total) {
    m_progress->show();
    m_progress->setValue(total > 0 ? done * 100 / total : 100);
}

void TfrmDatabaseBuilderChannelObjects::actUploadExecute() {
    const QString folder = ExportFolder(0);
    if (folder.isEmpty()) {
        return;
    }
    const QString extension = Extension(0);
    const QString target = m_context.prompter.SaveFileDialog(
        {.caption = {},
         .folder = folder,
         .fileName = {},
         .filter = QStringLiteral("Export Channel Objects (*.%1)").arg(extension),
         .defaultSuffix = extension});
    if (target.isEmpty()) {
        return;
    }
    std::optional<QString> error;
    {
        controls::BusyCursor busy;
        error = PackObjectBundle(
            ObjectsFolder(), target, [this](int done, int total) { ShowProgress(done, total); });
        ShowProgress(1, 1);
        m_progress->hide();
    }
    if (error) {
        m_context.prompter.MessageForm(*error, QStringLiteral("Error"), shell::kMbIconError, true);
        return;
    }
    Inform(QStringLiteral("Upload Successful!"), QStringLiteral("Upload"));
}

void TfrmDatabaseBuilderChannelObjects::actDownloadExecute() {
    const QString folder = ExportFolder(0);
    if (folder.isEmpty()) {
        return;
    }
    const QString extension = Extension(0);
    const QString source = m_context.prompter.OpenFileDialog(
        {.caption = {},
         .folder = folder,
         .fileName = {},
         .filter = QStringLiteral("Import Channel Objects (*.%1)").arg(extension),
         .defaultSuffix = extension});
    if (source.isEmpty()) {
        return;
    }
    const QString made = FolderForNewObjects();
    if (made.isEmpty()) {
        return;
    }
    BundleUnpackResult result;
    {
        controls::BusyCursor busy;
        m_watch->SetActive(false);
        result = UnpackObjectBundle(
            source, made, *this, [this](int done, int total) { ShowProgress(done, total); });
        ShowProgress(1, 1);
        m_progress->hide();
        WatchObjectsFolder();
    }
    switch (result.outcome) {
        case BundleUnpackResult::Outcome::Cancelled:
            return;
        case BundleUnpackResult::Outcome::Failed:
            m_context.prompter.MessageForm(
                result.error, QStringLiteral("Error"), shell::kMbIconError, true);
            break;
        case BundleUnpackResult::Outcome::Unpacked: {
            QString text = QStringLiteral("Download Successful!");
            if (!result.skipped.isEmpty()) {
                text += "\r\nSkipped: " + result.skipped.join(QStringLiteral(", "));
            }
            Inform(text, QStringLiteral("Information"));
            break;
        }
    }
    BuildTree();
}

int TfrmDatabaseBuilderChannelObjects::AskDuplicate(const QString& caption,
                                                    const QString& message,
                                                    bool offerApplyAll) {
    return TfrmImportObjects::Execute(
        m_context.SystemSettings().UserInterface(), caption, message, offerApplyAll, this);
}

QString TfrmDatabaseBuilderChannelObjects::AskRename(const QString& path) {
    return TfrmImportFileRename::Execute(
        m_context.SystemSettings().UserInterface(), m_context.prompter, path, this);
}

}  // namespace diagnostics
