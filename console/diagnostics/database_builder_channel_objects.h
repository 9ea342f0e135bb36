#pragma once

#include <memory>

#include "console/diagnostics/av_device_import.h"
#include "console/shell/form_bases.h"

class QLineEdit;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace controls {
class TDirectoryWatch;
}

namespace shell {
class ConsoleContext;
}

namespace diagnostics {

// The "Objects" page: the channel object files of the data folder's Objects folder as a tree
// of the seven channel kinds, following the files any program adds or removes; deletes,
// exports and imports single files, packs the library into a zip bundle and unpacks one into
// it, with the duplicate prompt and the rename dialog. GUI thread.
class TfrmDatabaseBuilderChannelObjects : public shell::TfrmQVXForm, private ImportQuestions {
  public:
    explicit TfrmDatabaseBuilderChannelObjects(shell::ConsoleContext& context,
                                               QWidget* owner = nullptr);
    ~TfrmDatabaseBuilderChannelObjects() override;

    // Builds the tree and starts following the Objects folder; once, after creation.
    void Initialise();

    // Asked before the page or its view changes: false keeps the page. Nothing is edited here.
    bool QuerySave() { return true; }

    // Rebuilds the tree from the folder, keeping the selection where it still exists.
    void BuildTree();

    void actDeleteExecute();
    void actExportObjectsExecute();
    void actImportObjectsExecute();
    void actUploadExecute();
    void actDownloadExecute();

    // The kind shown (an object type; 0 before the first selection).
    int CurrentKind() const { return m_currentKind; }

    // The selected file's name with its extension; empty for a kind or nothing.
    QString SelectedFile() const;

    // Selects the file node of `fileName` (or, empty, the root of `objectType`); false when
    // there is none.
    bool Select(int objectType, const QString& fileName = {});

    QTreeWidget& Tree() { return *m_tvwObject; }

    QPushButton& Button(const QString& name) const;

    QProgressBar& ProgressBar() { return *m_progress; }

    controls::TDirectoryWatch& Watch() { return *m_watch; }

  private:
    int AskDuplicate(const QString& caption, const QString& message, bool offerApplyAll) override;
    QString AskRename(const QString& path) override;

    void BuildForm();
    void NodeChanged(QTreeWidgetItem* current);
    void UpdateActions();
    QString ObjectsFolder() const;
    QString Extension(int objectType) const;
    // The kind's export folder, made with its siblings; empty (after the error) when it cannot.
    QString ExportFolder(int objectType);
    void ShowProgress(int done, int total);
    void Inform(const QString& text, const QString& caption);

    shell::ConsoleContext& m_context;
    std::unique_ptr<controls::TDirectoryWatch> m_watch;
    int m_currentKind = 0;
    QTreeWidget* m_tvwObject;
    QLineEdit* m_edtChannelType;
    QProgressBar* m_progress;
};

}  // namespace diagnostics
