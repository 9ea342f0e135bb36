#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <optional>

#include "console/diagnostics/av_device_columns.h"
#include "console/shell/prompter.h"

namespace diagnostics {

class DeviceStore;
class ImportQuestions;

// The state and rules of the AV Devices page: its flags, the update counter, save, cancel,
// delete and the questions before leaving a record, and the export and import of devices.
// The page shows; this decides and writes. GUI thread.
class AvDevicesPresenter {
  public:
    // `dataDir`: the folder whose "Export/AV Devices/" holds the export files.
    AvDevicesPresenter(DeviceStore& store,
                       shell::Prompter& prompter,
                       ImportQuestions& questions,
                       std::filesystem::path dataDir);

    // While one exists, changes of controls the page makes itself do not mark the record
    // edited.
    class UpdateGuard {
      public:
        explicit UpdateGuard(AvDevicesPresenter& presenter) : m_presenter(presenter) {
            ++m_presenter.m_updateCount;
        }

        ~UpdateGuard() { --m_presenter.m_updateCount; }

        UpdateGuard(const UpdateGuard&) = delete;
        UpdateGuard& operator=(const UpdateGuard&) = delete;

      private:
        AvDevicesPresenter& m_presenter;
    };

    bool Editing() const { return m_editing; }

    bool IsNew() const { return m_new; }

    bool NameChanged() const { return m_nameChanged; }

    bool ReadOnlyView() const { return m_readOnlyView; }

    bool Browsing() const { return m_browsing; }

    bool MasterEdit() const { return m_masterEdit; }

    bool Updating() const { return m_updateCount > 0; }

    bool Loading() const { return m_loading; }

    int CurrentType() const { return m_currentType; }

    void SetLoading(bool loading) { m_loading = loading; }

    void SetBrowsing(bool browsing) { m_browsing = browsing; }

    void SetCurrentType(int type) { m_currentType = type; }

    // Off always in master edit.
    void SetReadOnlyView(bool readOnly);

    // Once on, stays on.
    void SwitchMasterEditOn();

    // A user change of a control: the record becomes edited unless updating or loading.
    void MarkEdited();

    // A user change of the name box: also flags the name changed when the record is not new.
    void NameEdited();

    // Starts entry of a new record, edited from the start.
    void StartNew();

    // Ends editing and new entry; clears the name-changed flag.
    void EndEditing();

    // Called after every change of the editing state, so the page updates its actions.
    std::function<void()> OnStateChanged;

    struct SaveResult {
        enum class Kind { Saved, BlankName, Duplicate, Declined };
        Kind kind = Kind::Saved;
        bool result = true;                 // what QuerySave answers
        std::optional<qint64> id;           // the row written
        std::optional<QString> storedName;  // put back into the name box
    };

    // Saves the page's record `edited` (the shown row's dp_id `shownId`, none when new): a blank
    // name and a name another device has (without regard to case) are refused; an existing row
    // is replaced after the question. Writes only the columns of the current type.
    SaveResult Save(DeviceRow edited, std::optional<qint64> shownId);

    // Asked before the page or its view changes: without edits true; else "Save Changes?":
    // Yes is `save`'s result, No runs `cancel` and answers true.
    bool QuerySave(const std::function<bool()>& save, const std::function<void()>& cancel);

    // Asks "Delete <name>?" and deletes the row on Yes; true when deleted.
    bool Delete(qint64 id, const QString& name);

    // Exports one device, or with none the whole library, to a file the user chooses.
    // Nothing is written when the folders cannot be made, the dialog is cancelled or the write
    // fails; the old file then stays whole.
    void Export(std::optional<qint64> id);

    enum class Scope { Single, Whole };

    // Imports a ".qpt" (Single) or ".qdf" (Whole) file chosen by the user, resolving duplicate
    // names with the questions first and then writing everything in one transaction. A bad
    // file, a refused row or a cancel change nothing. True when the table changed.
    bool Import(Scope scope);

    // The progress of an export or import in percent; -1 when it ends (the bar hides).
    std::function<void(int)> OnProgress;

    // The export folder's sub-folder of a device type (0 the whole library's).
    std::filesystem::path ExportFolder(int type) const;

  private:
    void SetEditing(bool editing);
    // Makes the export folder and its sub-folders; the error text when one cannot be made.
    std::optional<QString> MakeExportFolders() const;
    void Progress(std::size_t done, std::size_t total);
    void ShowError(const QString& text);

    DeviceStore& m_store;
    shell::Prompter& m_prompter;
    ImportQuestions& m_questions;
    std::filesystem::path m_dataDir;
    bool m_editing = false;
    bool m_new = false;
    bool m_nameChanged = false;
    bool m_readOnlyView = false;
    bool m_browsing = false;
    bool m_masterEdit = false;
    bool m_loading = true;
    int m_updateCount = 0;
    int m_currentType = 0;
};

}  // namespace diagnostics
