#include "console/diagnostics/database_builder_channel_objects.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <array>
#include <filesystem>

#include "console/diagnostics/import_file_rename.h"
#include "console/diagnostics/import_objects_prompt.h"
#include "console/diagnostics/object_library_bundle.h"
#include "console/shell/console_context.h"
#include "console/shell/controls/directory_watch.h"
#include "console/shell/dll_res.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/system_settings.h"

namespace diagnostics {

namespace {

struct Kind {
    const char* caption;
    int objectType;
};

// In tree order.
constexpr std::array<Kind, 7> kKinds{{{"Mic", 16},
                                      {"Line", 17},
                                      {"Telco Rx", 21},
                                      {"Output", 5},
                                      {"Telco Tx", 20},
                                      {"Processing", 7},
                                      {"Fader", 24}}};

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

// Keeps the hourglass for its life.
class BusyCursor {
  public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

    ~BusyCursor() { QApplication::restoreOverrideCursor(); }

    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

bool CopyFile(const QString& from, const QString& to) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        return false;
    }
    return !WriteObjectFile(to, source.readAll());
}

}  // namespace

TfrmDatabaseBuilderChannelObjects::TfrmDatabaseBuilderChannelObjects(shell::ConsoleContext& context,
                                                                     QWidget* owner)
    : shell::TfrmQVXForm(context.SystemSettings().UserInterface(), owner),
      m_context(context),
      m_watch(std::make_unique<controls::TDirectoryWatch>(context.timers)),
      m_tvwObject(new QTreeWidget(this)),
      m_edtChannelType(new QLineEdit(this)),
      m_progress(new QProgressBar(this)) {
    BuildForm();
}

TfrmDatabaseBuilderChannelObjects::~TfrmDatabaseBuilderChannelObjects() = default;

void TfrmDatabaseBuilderChannelObjects::BuildForm() {
    auto* root = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;

    struct ButtonRow {
        const char* name;
        const char* text;
        const char* hint;
        void (TfrmDatabaseBuilderChannelObjects::*action)();
    };

    const ButtonRow buttons[] = {
        {"actDelete",
         "Delete",
         "Delete object",
         &TfrmDatabaseBuilderChannelObjects::actDeleteExecute},
        {"actExportObjects",
         "Export",
         "Exports single channel object",
         &TfrmDatabaseBuilderChannelObjects::actExportObjectsExecute},
        {"actImportObjects",
         "Import",
         "Imports single channel object",
         &TfrmDatabaseBuilderChannelObjects::actImportObjectsExecute},
        {"actUpload",
         "Upload All Objects",
         "Upload all objects",
         &TfrmDatabaseBuilderChannelObjects::actUploadExecute},
        {"actDownload",
         "Download All Objects",
         "Download all objects",
         &TfrmDatabaseBuilderChannelObjects::actDownloadExecute},
    };
    for (const ButtonRow& row : buttons) {
        auto* button = new QPushButton(QLatin1String(row.text), this);
        button->setObjectName(QLatin1String(row.name));
        button->setToolTip(QLatin1String(row.hint));
        connect(button, &QPushButton::clicked, this, row.action);
        bar->addWidget(button);
    }
    bar->addStretch();
    root->addLayout(bar);

    auto* body = new QHBoxLayout;
    m_tvwObject->setObjectName(QStringLiteral("tvwObject"));
    m_tvwObject->setHeaderHidden(true);
    m_tvwObject->setFixedWidth(200);
    connect(m_tvwObject,
            &QTreeWidget::currentItemChanged,
            this,
            &TfrmDatabaseBuilderChannelObjects::NodeChanged);
    body->addWidget(m_tvwObject);
    auto* right = new QVBoxLayout;
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(QStringLiteral("Channel Type"), this));
    m_edtChannelType->setObjectName(QStringLiteral("edtChannelType"));
    m_edtChannelType->setReadOnly(true);
    typeRow->addWidget(m_edtChannelType);
    right->addLayout(typeRow);
    right->addStretch();
    m_progress->setObjectName(QStringLiteral("pbProgress"));
    m_progress->setRange(0, 100);
    m_progress->hide();
    right->addWidget(m_progress);
    body->addLayout(right);
    root->addLayout(body);
    UpdateActions();
}

void TfrmDatabaseBuilderChannelObjects::Initialise() {
    BuildTree();
    m_watch->OnChange = [this] { BuildTree(); };
    m_watch->SetNotifyFilters(controls::TNotifyFilter::nfFilename);
    m_watch->SetWatchSubDirs(false);
    m_watch->SetDirectory(ObjectsFolder());
    m_watch->SetActive(true);
}

QString TfrmDatabaseBuilderChannelObjects::ObjectsFolder() const {
    return QString::fromStdString(m_context.directories.ObjectsDir().string());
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
    const int selectedType = selected ? selected->data(0, kTypeRole).toInt() : m_currentKind;
    const QString selectedFile = SelectedFile();
    const QSignalBlocker quiet(m_tvwObject);
    m_tvwObject->clear();
    const QDir folder(ObjectsFolder());
    for (const Kind& kind : kKinds) {
        auto* root = new QTreeWidgetItem(m_tvwObject, {QLatin1String(kind.caption)});
        root->setData(0, kTypeRole, kind.objectType);
        const QString extension = Extension(kind.objectType);
        if (extension.isEmpty()) {
            continue;
        }
        // Name filters match without regard to case: bundles made elsewhere may differ.
        for (const QString& file : folder.entryList({"*." + extension}, QDir::Files)) {
            auto* node = new QTreeWidgetItem(root, {QFileInfo(file).completeBaseName()});
            node->setData(0, kTypeRole, kind.objectType);
            node->setData(0, kFileRole, file);
        }
    }
    if (selectedType != 0 && !Select(selectedType, selectedFile)) {
        Select(selectedType);
    }
    UpdateActions();
}

bool TfrmDatabaseBuilderChannelObjects::Select(int objectType, const QString& fileName) {
    for (int i = 0; i < m_tvwObject->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = m_tvwObject->topLevelItem(i);
        if (root->data(0, kTypeRole).toInt() != objectType) {
            continue;
        }
        QTreeWidgetItem* target = fileName.isEmpty() ? root : nullptr;
        for (int c = 0; !target && c < root->childCount(); ++c) {
            if (root->child(c)->data(0, kFileRole).toString() == fileName) {
                target = root->child(c);
            }
        }
        if (!target) {
            return false;
        }
        root->setExpanded(true);
        m_tvwObject->setCurrentItem(target);
        NodeChanged(target);
        return true;
    }
    return false;
}

void TfrmDatabaseBuilderChannelObjects::NodeChanged(QTreeWidgetItem* current) {
    if (current) {
        m_currentKind = current->data(0, kTypeRole).toInt();
        const Kind* kind = FindKind(m_currentKind);
        m_edtChannelType->setText(kind ? QLatin1String(kind->caption) : QString());
    }
    UpdateActions();
}

void TfrmDatabaseBuilderChannelObjects::UpdateActions() {
    const bool file = !SelectedFile().isEmpty();
    Button(QStringLiteral("actDelete")).setEnabled(file);
    Button(QStringLiteral("actExportObjects")).setEnabled(file);
}

QPushButton& TfrmDatabaseBuilderChannelObjects::Button(const QString& name) const {
    return *findChild<QPushButton*>(name);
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
    QFile::remove(QDir(ObjectsFolder()).filePath(file));
}

QString TfrmDatabaseBuilderChannelObjects::ExportFolder(int objectType) {
    const std::filesystem::path base = m_context.directories.ExportObjectsDir();
    std::filesystem::path wanted;
    for (int type : kExportTypes) {
        const std::filesystem::path folder = base / shell::ObjectTypeFolder(type).toStdString();
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            m_context.prompter.MessageForm(
                "Cannot create " + QString::fromStdString(folder.string()),
                QStringLiteral("Error"),
                shell::kMbIconError,
                true);
            return {};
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
    QString target = QDir(ObjectsFolder()).filePath(QFileInfo(source).fileName());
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
        BusyCursor busy;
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
    BundleUnpackResult result;
    {
        BusyCursor busy;
        m_watch->SetActive(false);
        result = UnpackObjectBundle(source, ObjectsFolder(), *this, [this](int done, int total) {
            ShowProgress(done, total);
        });
        ShowProgress(1, 1);
        m_progress->hide();
        m_watch->SetActive(true);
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
