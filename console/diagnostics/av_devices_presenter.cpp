/*
 * Tracks whether the shown device record is being edited and carries out its saving, deletion,
 * export and import against the store. Control changes arrive through MarkEdited and NameEdited,
 * which do nothing during page updates or loading; every change of the editing flag goes through
 * SetEditing, which notifies the page. Save reads the flags set on that path to choose between
 * insert and update, then ends editing. Export and import report through OnProgress and finish
 * with a message box. The store, prompter and questions are held by reference and must outlive the
 * presenter.
 */
#include "console/diagnostics/av_devices_presenter.h"

#include <QFile>
#include <cmath>

#include "console/diagnostics/av_device_file.h"
#include "console/diagnostics/av_device_import.h"
#include "console/diagnostics/av_device_rules.h"
#include "console/diagnostics/device_store.h"
#include "console/diagnostics/save_changes_question.h"
#include "console/shell/sqlite_connection.h"
#include "platform/file/atomic_write.h"

namespace diagnostics {

namespace fs = std::filesystem;

namespace {

constexpr int kPercent = 100;

const fs::path kExportFolder = "Export";
const fs::path kAvDevicesFolder = "AV Devices";

QString PathText(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// An empty result means success. Only the last path level is created, so the parent must exist
// already. The second directory check decides the outcome by what is really there, so a plain file
// of that name is reported as an error.
std::optional<QString> MadeFolder(const fs::path& folder) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        fs::create_directory(folder, error);
        if (error || !fs::is_directory(folder, error)) {
            return QStringLiteral("Cannot create ") + PathText(folder);
        }
    }
    return std::nullopt;
}

}  // namespace

AvDevicesPresenter::AvDevicesPresenter(DeviceStore& store,
                                       shell::Prompter& prompter,
                                       ImportQuestions& questions,
                                       fs::path dataDir)
    : m_store(store), m_prompter(prompter), m_questions(questions), m_dataDir(std::move(dataDir)) {}

void AvDevicesPresenter::SetReadOnlyView(bool readOnly) {
    m_readOnlyView = readOnly && !m_masterEdit;
}

void AvDevicesPresenter::SwitchMasterEditOn() {
    m_masterEdit = true;
    m_readOnlyView = false;
}

void AvDevicesPresenter::MarkEdited() {
    // Loading is on from construction, so no change counts as an edit until the page calls
    // SetLoading(false).
    if (!Updating() && !m_loading) {
        SetEditing(true);
    }
}

void AvDevicesPresenter::NameEdited() {
    if (Updating() || m_loading) {
        return;
    }
    // A new record needs no flag, since Save checks its name for duplicates in any case.
    if (!m_new) {
        m_nameChanged = true;
    }
    SetEditing(true);
}

void AvDevicesPresenter::StartNew() {
    m_new = true;
    // Turned off first so that SetEditing sees a change and notifies the page even when a record
    // was already being edited.
    m_editing = false;
    SetEditing(true);
}

void AvDevicesPresenter::EndEditing() {
    SetEditing(false);
}

// Setting the state it already has does nothing and notifies nobody. On leaving the editing state
// the new and name-changed flags are cleared before the callback, so the page reads settled
// values.
void AvDevicesPresenter::SetEditing(bool editing) {
    if (editing == m_editing) {
        return;
    }
    m_editing = editing;
    if (!editing) {
        m_new = false;
        m_nameChanged = false;
    }
    if (OnStateChanged) {
        OnStateChanged();
    }
}

// Refusals come first, then the replace question, and only then are values adjusted and written.
// Each early return leaves the record in editing; a blank name answers `result` false, while a
// duplicate or a declined replacement answers true with nothing written.
AvDevicesPresenter::SaveResult AvDevicesPresenter::Save(DeviceRow edited,
                                                        std::optional<qint64> shownId) {
    using Kind = SaveResult::Kind;
    const QString name = edited[kColName].toString();
    if (name.isEmpty()) {
        m_prompter.MessageForm(QStringLiteral("Device name cannot be blank."),
                               QStringLiteral("Warning"),
                               shell::kMbIconWarning,
                               true);
        return {Kind::BlankName, false, std::nullopt, std::nullopt};
    }
    // The shown record is not its own duplicate: a name typed back or changed only in case
    // stays with its row.
    const std::optional<qint64> except = m_new ? std::nullopt : shownId;
    // An existing record whose name was not touched passes even if another row has the same name,
    // so its other fields can still be saved.
    if (m_store.FindByName(name, except) && (m_new || m_nameChanged)) {
        m_prompter.MessageForm(
            QStringLiteral("An A/V Device with this name already exists.  Please enter a "
                           "different name."),
            QStringLiteral("Warning"),
            shell::kMbIconWarning,
            true);
        SaveResult refused{Kind::Duplicate, true, std::nullopt, std::nullopt};
        // The caller gets the stored name to put back into the box, and the flag is cleared to
        // match. A new record has no stored name and keeps what was typed.
        if (!m_new && shownId) {
            if (const std::optional<DeviceRow> stored = m_store.Row(*shownId)) {
                refused.storedName = (*stored)[kColName].toString();
            }
            m_nameChanged = false;
        }
        return refused;
    }
    if (!m_new && m_prompter.MessageForm(QStringLiteral("Current record already exists.\r\n"
                                                        "Do you want to replace it?"),
                                         QStringLiteral("Warning"),
                                         shell::kMbYesNo | shell::kMbIconWarning,
                                         true) != shell::kIdYes) {
        return {Kind::Declined, true, std::nullopt, std::nullopt};
    }
    // The type comes from the page's current type, not from the passed row, and other types than
    // microphone carry subtype 0.
    edited[kColType] = m_currentType;
    if (m_currentType != kMicrophone) {
        edited[kColSubtype] = 0;
    }
    if (m_currentType == kMicrophone) {
        const auto mode =
            static_cast<std::size_t>(*DeviceColumnIndex(QStringLiteral("dp_ptt_mode")));
        const auto threshold =
            static_cast<std::size_t>(*DeviceColumnIndex(QStringLiteral("dp_ptt_threshold")));
        // Push-to-talk values survive only in their own category, with the threshold cut toward
        // zero, so 3.9 becomes 3. Other microphones get the mode off and threshold 0, which clears
        // values left from an earlier category.
        if (edited[kColSubtype].toInt() == kPushToTalkCategory) {
            edited[threshold] = static_cast<int>(std::trunc(edited[threshold].toDouble()));
        } else {
            edited[mode] = false;
            edited[threshold] = 0;
        }
    }
    const std::vector<int> columns = WrittenColumns(m_currentType, m_masterEdit);
    SaveResult saved{Kind::Saved, true, shownId, std::nullopt};
    // An insert writes every column from kColReadOnly on: the type's own columns from the page,
    // the rest from the cleared row. An update writes just the type's columns, so the others keep
    // what is stored.
    if (m_new || !shownId) {
        DeviceRow row = ClearedDeviceRow();
        for (const int column : columns) {
            row[static_cast<std::size_t>(column)] = edited[static_cast<std::size_t>(column)];
        }
        std::vector<int> all;
        for (int column = kColReadOnly; column < static_cast<int>(row.size()); ++column) {
            all.push_back(column);
        }
        saved.id = m_store.Insert(row, all);
    } else {
        m_store.Update(*shownId, edited, columns);
    }
    // Comes after the write, so an exception from the store leaves the record in editing.
    EndEditing();
    return saved;
}

bool AvDevicesPresenter::QuerySave(const std::function<bool()>& save,
                                   const std::function<void()>& cancel) {
    // Without edits neither callback runs and nothing is asked.
    return !m_editing || AskSaveChanges(m_prompter, save, cancel);
}

bool AvDevicesPresenter::Delete(qint64 id, const QString& name) {
    if (m_prompter.MessageForm(QStringLiteral("Delete %1?").arg(name),
                               QStringLiteral("Confirm"),
                               shell::kMbYesNo | shell::kMbIconQuestion,
                               true) != shell::kIdYes) {
        return false;
    }
    m_store.Delete(id);
    return true;
}

// Codes outside 1 to 6 fall back to the whole library's folder: 5 gives "Sound Card", 9 gives
// "All".
fs::path AvDevicesPresenter::ExportFolder(int type) const {
    const auto index = type >= 1 && type < static_cast<int>(kExportFolders.size())
                           ? static_cast<std::size_t>(type)
                           : 0;
    return m_dataDir / kExportFolder / kAvDevicesFolder / kExportFolders[index];
}

// Works from the outside in, because MadeFolder creates one level at a time, and stops at the
// first failure.
std::optional<QString> AvDevicesPresenter::MakeExportFolders() const {
    const fs::path exportDir = m_dataDir / kExportFolder;
    std::optional<QString> error = MadeFolder(exportDir);
    if (!error) {
        error = MadeFolder(exportDir / kAvDevicesFolder);
    }
    for (std::size_t type = 0; !error && type < kExportFolders.size(); ++type) {
        error = MadeFolder(ExportFolder(static_cast<int>(type)));
    }
    return error;
}

// Percentages are cut, not rounded: 1 of 3 reports 33. An empty total reports 100, which also
// avoids dividing by zero.
void AvDevicesPresenter::Progress(std::size_t done, std::size_t total) {
    if (OnProgress) {
        OnProgress(total == 0 ? kPercent : static_cast<int>(done * kPercent / total));
    }
}

void AvDevicesPresenter::ShowError(const QString& text) {
    m_prompter.MessageForm(text, QStringLiteral("Error"), shell::kMbIconError, true);
}

// Rows come from the store, so edits not yet saved on the page are not exported. The folders are
// made before the dialog opens because it starts in one of them; a device no longer stored ends
// the export without a message.
void AvDevicesPresenter::Export(std::optional<qint64> id) {
    if (const std::optional<QString> error = MakeExportFolders()) {
        ShowError(*error);
        return;
    }
    std::vector<DeviceRow> rows;
    shell::FileDialogRequest request;
    if (id) {
        std::optional<DeviceRow> row = m_store.Row(*id);
        if (!row) {
            return;
        }
        request.folder = PathText(ExportFolder((*row)[kColType].toInt()));
        request.fileName = (*row)[kColName].toString();
        request.filter = QStringLiteral("Export File (*.qpt)");
        request.defaultSuffix = QStringLiteral("qpt");
        rows.push_back(std::move(*row));
    } else {
        request.folder = PathText(ExportFolder(0));
        request.filter = QStringLiteral("Export Database File (*.qdf)");
        request.defaultSuffix = QStringLiteral("qdf");
    }
    const QString chosen = m_prompter.SaveFileDialog(request);
    if (chosen.isEmpty()) {
        return;
    }
    // The whole library is read only once a file is chosen, so a cancelled dialog costs no read.
    if (!id) {
        rows = m_store.Rows();
    }
    // The complete file is built in memory before the target is touched; progress counts rows
    // converted, not bytes written.
    const std::string bytes =
        WriteDeviceFile(rows, [&](std::size_t done) { Progress(done, rows.size()); });
    const std::optional<std::string> failed = platform::file::WriteAtomicallyOrSayWhy(
        chosen.toStdString(),
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    // Sent on success and failure alike, before either message box opens, so the bar is not left
    // showing behind it.
    if (OnProgress) {
        OnProgress(-1);
    }
    if (failed) {
        ShowError(
            QStringLiteral("Cannot write %1: %2").arg(chosen, QString::fromStdString(*failed)));
        return;
    }
    m_prompter.MessageForm(
        id ? QStringLiteral("Export Successful!") : QStringLiteral("Database Upload Successful!"),
        QStringLiteral("Information"),
        shell::kMbIconInformation,
        true);
}

// Runs in fixed stages: choose, read, parse, plan, write. Each of the first four can end the
// import before the table is touched. A single import starts in the current type's folder.
bool AvDevicesPresenter::Import(Scope scope) {
    const bool whole = scope == Scope::Whole;
    shell::FileDialogRequest request;
    request.folder = PathText(ExportFolder(whole ? 0 : m_currentType));
    request.filter = whole ? QStringLiteral("Import Database File (*.qdf)")
                           : QStringLiteral("Import File (*.qpt)");
    request.defaultSuffix = whole ? QStringLiteral("qdf") : QStringLiteral("qpt");
    const QString chosen = m_prompter.OpenFileDialog(request);
    if (chosen.isEmpty()) {
        return false;
    }
    QFile input(chosen);
    if (!input.open(QIODevice::ReadOnly)) {
        ShowError(QStringLiteral("Cannot open %1: %2").arg(chosen, input.errorString()));
        return false;
    }
    const QByteArray bytes = input.readAll();
    auto read =
        ReadDeviceFile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (const auto* error = std::get_if<DeviceFileError>(&read)) {
        ShowError(error->Text());
        return false;
    }
    const DeviceFile& file = std::get<DeviceFile>(read);
    // The duplicate questions are settled here, so the transaction below does not wait for the
    // user's answers.
    const ImportPlan plan = PlanImport(file, m_store, m_questions, whole);
    if (plan.outcome != ImportPlan::Outcome::Import) {
        return false;
    }
    try {
        m_store.InTransaction([&] {
            // Deletions go first, so a row being replaced is gone before the imported one is
            // inserted.
            for (const qint64 id : plan.deletions) {
                m_store.Delete(id);
            }
            for (std::size_t i = 0; i < plan.insertions.size(); ++i) {
                // Only the columns the file carries are passed to the insert.
                m_store.Insert(plan.insertions[i], file.columns);
                Progress(i + 1, plan.insertions.size());
            }
        });
    } catch (const shell::SqlError& error) {
        // The bar may have stopped partway through the insertions, so it is hidden before the
        // error is shown. Exceptions other than SqlError pass on to the caller.
        if (OnProgress) {
            OnProgress(-1);
        }
        ShowError(QString::fromStdString(error.what()));
        return false;
    }
    if (OnProgress) {
        OnProgress(-1);
    }
    m_prompter.MessageForm(whole ? QStringLiteral("Database Download Successful!")
                                 : QStringLiteral("Import Successful!"),
                           QStringLiteral("Information"),
                           shell::kMbIconInformation,
                           true);
    return true;
}

}  // namespace diagnostics
