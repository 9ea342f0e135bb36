#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "console/cmdedit/single_command_editor.h"

namespace tools {

// How the release, active and inactive editors of a web-page control follow its press editor:
// each editor's populate and set events go to its handler, which adjusts that editor and passes
// the change down the chain press, release, active, inactive as the control kind calls for.
// Holds no state but the control kind; acts inside the events, on the GUI thread. The editors
// outlive it.
class LinkedEditorRules {
  public:
    struct Editors {
        cmdedit::TvnSingleCommandEditor& press;
        cmdedit::TvnSingleCommandEditor& release;
        cmdedit::TvnSingleCommandEditor& active;
        cmdedit::TvnSingleCommandEditor& inactive;
    };

    // The name of macro (`isMacro`) or preset `index` of the console unit type and device id
    // (-1 all, -2 this unit) on the current site; empty when unknown.
    using NameLookup = std::function<QString(int unitType, int deviceId, bool isMacro, int index)>;

    // `guard` runs each handler's body (a refused editor put must not reach Cantorel's event).
    LinkedEditorRules(Editors editors, NameLookup lookup, cmdedit::ErrorGuard guard);

    // Routes each editor's OnCeEndPopulateCmdEditor and OnCeSetArgCmdEditor to its handler.
    void Connect();

    int ControlKind() const { return m_kind; }

    void SetControlKind(int kind) { m_kind = kind; }

    // Handlers with the eCmdArgType field (0 unit type, 1 device id, 2 command, 3 group,
    // 4 channel, 5 and 6 values 0 and 1) and its new text.
    void PressChanged(int field, const QString& text);
    void ReleaseChanged(int field, const QString& text);
    void ActiveChanged(int field, const QString& text);
    void InactiveChanged(int field, const QString& text);

    // The meter's value by its channel; posted (queued) by a channel change of a level report.
    void SetMeterType();

  private:
    using Editor = cmdedit::TvnSingleCommandEditor;

    void Press(int field, const QString& text);
    void FollowPress(const Editor& after, const QString& text, int field);
    void FollowRelease(const QString& text, int field);
    // May replace the text passed on to the inactive editor.
    void FollowActive(QString& text, int field);
    void FollowInactive(const QString& text, int field);
    void ShowTargetName(Editor& editor, const QString& deviceText);
    void CopyPressTarget(Editor& editor);
    static void ResetEditor(Editor& editor);
    static void EnsureSet(Editor& editor, const char* name, int set, bool enabled);
    static int CurrentId(Editor& editor);
    static void SetTarget(Editor& editor, const QString& text, int field);
    static void SetGroupOrChannel(Editor& editor, const QString& text, int field);

    Editors m_editors;
    NameLookup m_lookup;
    cmdedit::ErrorGuard m_guard;
    int m_kind = 255;
    // The context of the queued meter call: gone with the rules, the call is dropped.
    QObject m_queue;
};

}  // namespace tools
