#pragma once

#include <QIcon>
#include <QPointer>
#include <array>
#include <memory>

#include "console/diagnostics/av_device_import.h"
#include "console/diagnostics/object_library_presenter.h"
#include "console/shell/form_bases.h"
#include "console/shell/site_events.h"
#include "console/views/base_channel.h"
#include "platform/com/com_ptr.h"
#include "service/idl/site_interfaces.h"
#include "service/idl/unit_interfaces.h"

class QAction;
class QLabel;
class QMenu;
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
// of the seven channel kinds, following the files any program adds or removes. The selected
// file's object is edited on its channel strip, bound to a channel of a scratch site of the
// service that the page keeps for its life; the page creates, saves, renames, deletes, exports
// and imports single files, packs the library into a zip bundle and unpacks one into it, with
// the duplicate prompt and the rename dialog. A folder it cannot follow (gone, or no watch
// left) is said once and listed as it stands (empty when gone); adding an object makes the
// folder again and follows it again. GUI thread.
class TfrmDatabaseBuilderChannelObjects : public shell::TfrmQVXForm,
                                          private ImportQuestions,
                                          private shell::SiteEventHandler {
  public:
    explicit TfrmDatabaseBuilderChannelObjects(shell::ConsoleContext& context,
                                               QWidget* owner = nullptr);
    ~TfrmDatabaseBuilderChannelObjects() override;

    // Makes the scratch site, builds the tree and starts following the Objects folder; once,
    // after creation.
    void Initialise();

    // Asked before the selection, the page or its view changes: false keeps them.
    bool QuerySave();

    // Rebuilds the tree from the folder, keeping the selection where it still exists; shows
    // nothing anew.
    void BuildTree();

    // Writes the edited object; false (after saying why) when nothing was written.
    bool SaveObject();

    void actAddExecute();
    void actSaveExecute();
    void actCancelExecute();
    void actDeleteExecute();
    void actExportObjectsExecute();
    void actImportObjectsExecute();
    void actUploadExecute();
    void actDownloadExecute();

    // The kind shown (an object type; 0 before the first selection).
    int CurrentKind() const { return m_currentKind; }

    // The selected file's name with its extension; empty for a kind or nothing.
    QString SelectedFile() const;

    // Selects the file node of `fileName` (or, empty, the root of `objectType`) as a click
    // would; false when there is none or the selection stayed.
    bool Select(int objectType, const QString& fileName = {});

    QTreeWidget& Tree() { return *m_tvwObject; }

    QLineEdit& NameEdit() { return *m_edtName; }

    // The marker beside the name box (" New", " Edit" or empty).
    QString EditMarker() const;

    // The strip of the shown object; null when none is shown.
    views::TfrmBaseChannel* Strip() const { return m_strip; }

    // A strip is in use and its object was changed.
    bool Modified() const;

    const ObjectLibraryPresenter& Presenter() const { return m_presenter; }

    IQVXSite* ScratchSite() const { return m_site.Get(); }

    // The scratch unit of `unitType` (50 or 51); null for another type or without the site.
    IQVXUnitObj* ScratchUnit(int unitType) const;

    QPushButton& Button(const QString& name) const;

    // The tree's menu item of the action `name` (as the button's); null for none.
    QAction* MenuAction(const QString& name) const;

    QMenu& PopupMenu() { return *m_popup; }

    QProgressBar& ProgressBar() { return *m_progress; }

    controls::TDirectoryWatch& Watch() { return *m_watch; }

  private:
    int AskDuplicate(const QString& caption, const QString& message, bool offerApplyAll) override;
    QString AskRename(const QString& path) override;
    void DirtyChanged(bool dirty) override;

    void BuildForm();
    void LoadImages();
    void CreateScratchSite();
    void ReleaseStrip();
    // The tree's change: asks before leaving an edit (refused: the old node comes back), then
    // shows the node's object.
    void NodeChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous);
    // Makes `item` current without running the change handler.
    void SelectQuietly(QTreeWidgetItem* item);
    QTreeWidgetItem* FindNode(int objectType, const QString& fileName) const;
    QTreeWidgetItem* FindRoot(const QString& caption) const;
    void WatcherChanged();
    // Shows `fileName` of `objectType` on its strip (a new object from defaults; no file: no
    // object).
    void ShowObject(int objectType, const QString& fileName);
    // Binds a new strip for `objectType` to its scratch channel; null for a kind without one.
    views::TfrmBaseChannel* MakeObjectStrip(int objectType);
    // The strip's object set to its defaults, as a new object.
    void LoadDefaults();
    // The strip's object read again from the file it shows.
    void OpenShownFile();
    void UpdateActions();
    // The Objects folder, not made: listings show it gone.
    QString ObjectsFolder() const;
    // The Objects folder for an object added to it: made again when it is gone and followed
    // again; empty (after the error) when it cannot be made.
    QString FolderForNewObjects();
    // Starts following the Objects folder afresh; says why when it cannot (once for the same
    // reason).
    void WatchObjectsFolder();
    // Says `error` unless it was the last one said; empty: the folder is followed again.
    void SayFolderError(const QString& error);
    QString Extension(int objectType) const;
    // The kind's export folder, made with its siblings; empty (after the error) when it cannot.
    QString ExportFolder(int objectType);
    void ShowProgress(int done, int total);
    void Inform(const QString& text, const QString& caption);

    shell::ConsoleContext& m_context;
    std::unique_ptr<controls::TDirectoryWatch> m_watch;
    ObjectLibraryPresenter m_presenter;
    int m_currentKind = 0;
    QTreeWidget* m_tvwObject;
    QLineEdit* m_edtChannelType;
    QLineEdit* m_edtName;
    QLabel* m_lblEdit;
    QWidget* m_pnlChannel;
    QProgressBar* m_progress;
    QMenu* m_popup;
    // The tree's pictures: 15 slots, see LoadImages.
    std::array<QIcon, 15> m_images;
    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXUnitObj> m_tykUnit;
    com::ComPtr<IQVXUnitObj> m_qarUnit;
    QPointer<views::TfrmBaseChannel> m_strip;
    // The file whose object the strip shows: empty for a new object or none. Not the selected
    // node's: a save asked for while the selection moves writes the object that was shown.
    QString m_shownFile;
    // The scratch site's dirty event: the service raises it at the root of an object tree, for
    // every change below, here the shown object's.
    std::unique_ptr<shell::SiteEvents> m_siteEvents;
    // Why the folder is not followed, as last said; empty while it is.
    QString m_folderError;
};

}  // namespace diagnostics
