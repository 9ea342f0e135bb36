#pragma once

#include <QString>
#include <functional>

#include "console/shell/prompter.h"

namespace diagnostics {

// Which of the "Objects" page's actions are offered.
struct ObjectLibraryActions {
    bool add = false;
    bool save = false;
    bool cancel = false;
    bool remove = false;
    bool exportObject = false;
    bool importObjects = false;
    bool upload = false;
    bool download = false;

    bool operator==(const ObjectLibraryActions&) const = default;
};

// A node of the object tree as the rebuild sees it: a kind's root (caption only) or a file
// under it (its caption and the file's name with extension).
struct ObjectNodeRef {
    QString caption;
    QString fileName;
};

// What a rebuilt tree selects: the root of `caption`, or the file `fileName`; when that is not
// there, the root of `fallbackCaption`. All empty: nothing.
struct ObjectReselection {
    QString caption;
    QString fileName;
    QString fallbackCaption;
};

// The state and rules of the "Objects" page: the new-object and edited flags, the file just
// saved, which actions are offered, what the save writes, the question before leaving an edit
// and what a rebuilt tree selects. The page shows and calls the service; this decides.
// GUI thread.
class ObjectLibraryPresenter {
  public:
    bool IsNew() const { return m_new; }

    bool IsEdited() const { return m_edited; }

    // A user change (of the strip's object or the name box).
    void SetEdited();
    // Starts a new object, edited from the start.
    void SetNew();
    void ClearNew();
    // A shown, saved or cancelled object: neither new nor edited.
    void EndEditing();
    void ClearEdited();

    // The marker beside the name box: " New", " Edit" or nothing.
    QString EditMarker() const;

    // A strip is in use and its object reads dirty or was edited.
    bool Modified(bool hasStrip, bool objectDirty) const;

    static ObjectLibraryActions Actions(bool hasStrip, bool modified);

    // The file written by the last save, for the rebuild after the watcher's event.
    const QString& SavedFile() const { return m_savedFile; }

    void SetSavedFile(QString fileName) { m_savedFile = std::move(fileName); }

    // What a rebuilt tree selects, given the node selected before (none: both empty).
    ObjectReselection Reselection(const ObjectNodeRef& selected) const;

    struct SaveTarget {
        enum class Kind { Target, NoStrip, BlankName, InvalidName };
        Kind kind = Kind::Target;
        // The file's name in the Objects folder: the trimmed name, "." and the extension.
        QString fileName;
    };

    // The file a save writes for the name box's text and the kind's extension.
    static SaveTarget CheckSave(bool hasStrip, const QString& typed, const QString& extension);

    // Asked before the selection, the tab or the view changes: unmodified true; else
    // "Save Changes?": Yes answers `save`'s result, No runs `cancel` and answers true.
    static bool QuerySave(bool modified,
                          shell::Prompter& prompter,
                          const std::function<bool()>& save,
                          const std::function<void()>& cancel);

    // Called after every change of the flags, so the page updates its actions and marker.
    std::function<void()> OnStateChanged;

  private:
    void Changed();

    bool m_new = false;
    bool m_edited = false;
    QString m_savedFile;
};

}  // namespace diagnostics
