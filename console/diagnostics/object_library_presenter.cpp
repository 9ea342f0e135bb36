/*
 * Holds the editing flags and the last saved file name behind an object page, and answers the
 * questions that follow from them. Each method that sets a flag ends in Changed(), which calls the
 * page's OnStateChanged so that it can ask again for the marker and the actions. Actions,
 * CheckSave and QuerySave are static and work from their arguments alone, so the caller passes in
 * whether a strip is in use and whether it is modified.
 */
#include "console/diagnostics/object_library_presenter.h"

#include "console/diagnostics/save_changes_question.h"
#include "console/shell/prompter.h"
#include "console/views/object_names.h"

namespace diagnostics {

void ObjectLibraryPresenter::SetEdited() {
    m_edited = true;
    Changed();
}

void ObjectLibraryPresenter::SetNew() {
    m_new = true;
    m_edited = true;
    Changed();
}

void ObjectLibraryPresenter::ClearNew() {
    m_new = false;
    Changed();
}

void ObjectLibraryPresenter::EndEditing() {
    m_new = false;
    m_edited = false;
    Changed();
}

void ObjectLibraryPresenter::ClearEdited() {
    m_edited = false;
    Changed();
}

QString ObjectLibraryPresenter::EditMarker() const {
    if (m_new) {
        return QStringLiteral(" New");
    }
    return m_edited ? QStringLiteral(" Edit") : QString();
}

// m_edited counts only while a strip is in use: without one the answer is false even after
// SetNew().
bool ObjectLibraryPresenter::Modified(bool hasStrip, bool objectDirty) const {
    return hasStrip && (objectDirty || m_edited);
}

ObjectLibraryActions ObjectLibraryPresenter::Actions(bool hasStrip, bool modified) {
    ObjectLibraryActions actions;
    actions.add = !hasStrip || !modified;
    actions.save = hasStrip && modified;
    actions.cancel = hasStrip && modified;
    actions.remove = hasStrip && !modified;
    actions.exportObject = hasStrip && !modified;
    actions.importObjects = !modified;
    actions.upload = !modified;
    actions.download = !modified;
    return actions;
}

ObjectReselection ObjectLibraryPresenter::Reselection(const ObjectNodeRef& selected) const {
    // The saved file wins over the earlier selection, so the object just written is selected after
    // the rebuild; the old node's caption stays as the fallback root.
    const QString& file = m_savedFile.isEmpty() ? selected.fileName : m_savedFile;
    if (file.isEmpty()) {
        return {selected.caption, {}, {}};
    }
    return {{}, file, selected.caption};
}

ObjectLibraryPresenter::SaveTarget ObjectLibraryPresenter::CheckSave(bool hasStrip,
                                                                     const QString& typed,
                                                                     const QString& extension) {
    if (!hasStrip) {
        return {SaveTarget::Kind::NoStrip, {}};
    }
    if (typed.trimmed().isEmpty()) {
        return {SaveTarget::Kind::BlankName, {}};
    }
    // Blank text has already returned, so a refusal here means a name that was typed but not
    // accepted.
    const std::optional<QString> name = views::CheckedObjectName(typed);
    if (!name) {
        return {SaveTarget::Kind::InvalidName, {}};
    }
    return {SaveTarget::Kind::Target, *name + QLatin1Char('.') + extension};
}

bool ObjectLibraryPresenter::QuerySave(bool modified,
                                       shell::Prompter& prompter,
                                       const std::function<bool()>& save,
                                       const std::function<void()>& cancel) {
    // Short-circuits: when nothing is modified, neither the prompter nor a callback is touched.
    return !modified || AskSaveChanges(prompter, save, cancel);
}

void ObjectLibraryPresenter::Changed() {
    if (OnStateChanged) {
        OnStateChanged();
    }
}

}  // namespace diagnostics
