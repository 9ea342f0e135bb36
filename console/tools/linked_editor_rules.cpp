/*
 * Keeps four command editors, press, release, active and inactive, in step with each other for the
 * kind of control being edited. Connect installs the callbacks that bring a field number and its
 * text to an editor's Changed handler. The handler sets that editor's fixed arguments, and a
 * change in press, or in an active editor showing MUTE, goes on through FollowPress to the editors
 * after it. Each Follow method decides by m_kind, the field and the commands involved whether its
 * editor is reset, given a matching command set or left alone.
 */
#include "console/tools/linked_editor_rules.h"

#include <initializer_list>

#include "console/cmdedit/arrange_fields.h"
#include "console/shell/qvx_utilities.h"
#include "console/tools/web_page_model.h"

namespace tools {

namespace {

enum Field : int {
    kUnitTypeField = 0,
    kDeviceIdField = 1,
    kCommandField = 2,
    kGroupField = 3,
    kChannelField = 4,
    kValue0Field = 5,
    kValue1Field = 6,
};

// SetFieldEnabled counts positions, not Field numbers: the command is field 2 in a callback but
// position 3 here, so the two must not be mixed.
constexpr int kCommandPosition = 3;
constexpr int kArg0Position = cmdedit::kFirstArgumentPosition;
constexpr int kArg1Position = cmdedit::kFirstArgumentPosition + 1;

bool OneOf(int value, std::initializer_list<int> values) {
    for (const int v : values) {
        if (v == value) {
            return true;
        }
    }
    return false;
}

bool IsMuteKind(int kind) {
    return kind == kKindFaderMute || kind == kKindDialerMute;
}

bool IsUserKeyKind(int kind) {
    return kind == kKindUserButton || kind == kKindDialerUserKey;
}

// A number typed into a field, 1 when it is none.
int IndexOr1(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 1;
}

}  // namespace

// The lookup may be empty, and ShowTargetName then does nothing. The guard is called untested, so
// it has to be callable.
LinkedEditorRules::LinkedEditorRules(Editors editors, NameLookup lookup, cmdedit::ErrorGuard guard)
    : m_editors(editors), m_lookup(std::move(lookup)), m_guard(std::move(guard)) {}

void LinkedEditorRules::Connect() {
    // Both callbacks of an editor get the same function, so a finished populate and a single
    // argument being set run the same rules. The function holds a plain pointer to this object,
    // which must outlive the editors' use of it.
    const auto route = [](Editor& editor,
                          void (LinkedEditorRules::*handler)(int, const QString&),
                          LinkedEditorRules* rules) {
        const auto call = [rules, handler](LONG field, const QString& text, LONG) {
            (rules->*handler)(static_cast<int>(field), text);
        };
        editor.OnCeEndPopulateCmdEditor = call;
        editor.OnCeSetArgCmdEditor = call;
    };
    route(m_editors.press, &LinkedEditorRules::PressChanged, this);
    route(m_editors.release, &LinkedEditorRules::ReleaseChanged, this);
    route(m_editors.active, &LinkedEditorRules::ActiveChanged, this);
    route(m_editors.inactive, &LinkedEditorRules::InactiveChanged, this);
}

// An id of 0 is a case of its own: an editor showing it takes over press's unit type and device,
// and a press command with that id resets the others.
int LinkedEditorRules::CurrentId(Editor& editor) {
    return CommandIdFromName(editor.CurrentCmd());
}

void LinkedEditorRules::ResetEditor(Editor& editor) {
    editor.SetEditorEnabled(false);
    editor.LoadCmdSet(cmdSetNone_ID);
}

// The set is loaded only when another command shows, so repeated events for one command don't load
// it again. The enabled state is set either way.
void LinkedEditorRules::EnsureSet(Editor& editor, const char* name, int set, bool enabled) {
    if (editor.CurrentCmd() != QLatin1String(name)) {
        editor.LoadCmdSet(set);
    }
    editor.SetEditorEnabled(enabled);
}

void LinkedEditorRules::CopyPressTarget(Editor& editor) {
    editor.SetCurrentUnitType(m_editors.press.CurrentUnitType());
    editor.SetCurrentDID(m_editors.press.CurrentDID());
}

// Other fields have no effect, which lets callers pass on a field number unchecked.
void LinkedEditorRules::SetTarget(Editor& editor, const QString& text, int field) {
    if (field == kUnitTypeField) {
        editor.SetCurrentUnitType(UnitTypeFromText(text));
    } else if (field == kDeviceIdField) {
        editor.SetCurrentDID(text);
    }
}

void LinkedEditorRules::SetGroupOrChannel(Editor& editor, const QString& text, int field) {
    if (field == kGroupField) {
        editor.SetCurrentGroup(text);
    } else if (field == kChannelField) {
        editor.SetCurrentChannel(text);
    }
}

void LinkedEditorRules::ShowTargetName(Editor& editor, const QString& deviceText) {
    const QString command = editor.CurrentCmd();
    const bool macro = command == QLatin1String("MACRO");
    if (!m_lookup || (!macro && command != QLatin1String("PRESET"))) {
        return;
    }
    const int unitType = shell::EditorDeviceToUnitType(editor.CurrentUnitType());
    const int deviceId = shell::ParseTargetIndex(deviceText);
    // A macro's number is in argument 0, a preset's in the channel. Text that is no number counts
    // as 1: "12" looks up 12, an empty field looks up 1.
    const int index = IndexOr1(macro ? editor.Arg0() : editor.CurrentChannel());
    editor.ShowArgText(1, m_lookup(unitType, deviceId, macro, index));
}

void LinkedEditorRules::PressChanged(int field, const QString& text) {
    // The rules run inside m_guard. The queued call made in Press enters it again, because this
    // call has ended by then.
    m_guard([&] { Press(field, text); });
}

void LinkedEditorRules::Press(int field, const QString& text) {
    Editor& press = m_editors.press;
    if (OneOf(
            m_kind,
            {kKindFaderMute, kKindVolume, kKindUserButton, kKindDialerMute, kKindDialerUserKey})) {
        if (field == kDeviceIdField || field == kValue1Field) {
            // The device is read from the editor, since `text` holds the argument when value 1
            // changed.
            ShowTargetName(press, press.CurrentDID());
        } else if (field == kCommandField) {
            // Each of three commands fixes one argument and locks its field: GAIN argument 1 to
            // "R", MUTE argument 0 to "2", PRESET argument 1 to "2". PRESET and the commands not
            // named here also reopen argument 0, which MUTE locks.
            if (text == QLatin1String("GAIN")) {
                press.SetFieldEnabled(kArg1Position, false);
                press.SetArg1(QStringLiteral("R"));
            } else if (text == QLatin1String("MUTE")) {
                press.SetFieldEnabled(kArg0Position, false);
                press.SetArg0(QStringLiteral("2"));
            } else {
                press.SetFieldEnabled(kArg0Position, true);
                if (text == QLatin1String("PRESET")) {
                    press.SetFieldEnabled(kArg1Position, false);
                    press.SetArg1(QStringLiteral("2"));
                }
            }
        } else if (field == kValue0Field) {
            press.CheckRamp();
        }
    } else if (m_kind == kKindFaderGain && field == kCommandField) {
        press.SetCommandStyle(text == QLatin1String("GAIN") ? 1 : 0);
    } else if (m_kind == kKindMeter) {
        if (field == kCommandField && text == QLatin1String("LVLREPORT")) {
            press.SetFieldEnabled(kArg0Position, false);
            press.SetFieldEnabled(kArg1Position, false);
            press.SetArg1(QStringLiteral("1"));
        } else if (field == kChannelField && press.CurrentCmd() == QLatin1String("LVLREPORT")) {
            // Argument 0 depends on the channel and is set from the event loop, after this
            // callback has returned. With m_queue as the context object, Qt drops the call if
            // m_queue is destroyed first.
            QMetaObject::invokeMethod(
                &m_queue, [this] { m_guard([this] { SetMeterType(); }); }, Qt::QueuedConnection);
        }
    }
    FollowPress(press, text, field);
}

void LinkedEditorRules::SetMeterType() {
    Editor& press = m_editors.press;
    // The command may have changed between queueing and this call.
    if (press.CurrentCmd() != QLatin1String("LVLREPORT")) {
        return;
    }
    const QString channel = press.CurrentChannel();
    // One capital letter from A to H gives "N"; "3", "c", "AB" and an empty channel give "A". The
    // size test comes first so that an empty text is not indexed.
    const bool named = channel.size() == 1 && channel[0] >= u'A' && channel[0] <= u'H';
    press.SetArg0(named ? QStringLiteral("N") : QStringLiteral("A"));
}

// A change runs down the chain press, release, active, inactive, starting after the editor it came
// from, so one in active touches only inactive. Editors are told apart by address: `after` must be
// the object in m_editors, not a copy.
void LinkedEditorRules::FollowPress(const Editor& after, const QString& text, int field) {
    // A copy is needed because FollowActive may rewrite it: for the mute kinds a MACRO in press
    // becomes MUTE, and FollowInactive then acts on MUTE.
    QString passed = text;
    const bool fromPress = &after == &m_editors.press;
    if (fromPress) {
        FollowRelease(passed, field);
    }
    if (fromPress || &after == &m_editors.release) {
        FollowActive(passed, field);
    }
    if (&after != &m_editors.inactive) {
        FollowInactive(passed, field);
    }
}

void LinkedEditorRules::FollowRelease(const QString& text, int field) {
    if (text.isEmpty()) {
        return;
    }
    Editor& release = m_editors.release;
    const int kind = m_kind;
    const bool volume = kind == kKindVolume;
    // Kinds other than volume and user keys have no release command: whatever command press takes,
    // release is emptied and disabled, while unit type and device still follow.
    if (!volume && !IsUserKeyKind(kind)) {
        if (field == kCommandField) {
            ResetEditor(release);
        } else {
            SetTarget(release, text, field);
        }
        return;
    }
    // Volume follows press's target in every case. On a user key, a release holding MACRO keeps
    // its own unit and device, since the user can edit it apart from press.
    const bool targetFollows =
        volume ||
        OneOf(CurrentId(release), {0, kCmdMute, kCmdPreset, kCmdString, kCmdRamp, kCmdSpeedDial});
    switch (field) {
        case kUnitTypeField:
        case kDeviceIdField:
            if (targetFollows) {
                SetTarget(release, text, field);
            }
            break;
        case kCommandField: {
            // A command that matches no branch leaves release as it is, such as GAIN on a user key
            // or MUTE for volume.
            const int id = CommandIdFromName(text);
            if (id == kCmdMacro) {
                EnsureSet(release, "MACRO", cmdSetWBMacroActive_ID, true);
            } else if (id == kCmdRamp) {
                // Release mirrors a ramp and is locked to it. For volume the target is copied as
                // well, because a command event brings no unit type or device with it.
                EnsureSet(release, "RAMP", cmdSetWBRampActive_ID, false);
                release.SetCurrentCmd(QStringLiteral("RAMP"));
                if (volume) {
                    CopyPressTarget(release);
                }
            } else if (volume && (id == 0 || id == kCmdGain)) {
                ResetEditor(release);
                CopyPressTarget(release);
            } else if (!volume && OneOf(id, {0, kCmdMute, kCmdPreset, kCmdString, kCmdSpeedDial})) {
                ResetEditor(release);
            }
            break;
        }
        case kGroupField:
        case kChannelField:
            // Only a mirrored ramp takes press's group and channel; a MACRO in release is not
            // touched by them.
            if (CurrentId(release) == kCmdRamp) {
                SetGroupOrChannel(release, text, field);
            }
            break;
        default:
            break;
    }
}

void LinkedEditorRules::FollowActive(QString& text, int field) {
    if (text.isEmpty()) {
        return;
    }
    Editor& active = m_editors.active;
    const int kind = m_kind;
    // Read before a command change is applied, so the tests below see what active held when the
    // event came in.
    const int activeId = CurrentId(active);
    if (IsMuteKind(kind)) {
        if (field == kCommandField) {
            const int id = CommandIdFromName(text);
            if (id == 0) {
                ResetEditor(active);
            } else if (id == kCmdMacro) {
                // A macro in press leaves the user to choose what active watches, but the command
                // itself stays MUTE. EnsureSet has to come first: it enables the whole editor, and
                // the two locks after it narrow that.
                EnsureSet(active, "MUTE", cmdSetWBMute_ID, true);
                active.SetFieldEnabled(kCommandPosition, false);
                active.SetFieldEnabled(kArg0Position, false);
                active.SetCurrentCmd(QStringLiteral("MUTE"));
                text = QStringLiteral("MUTE");
            } else if (id == kCmdMute) {
                EnsureSet(active, "MUTE", cmdSetWBMute_ID, false);
                active.SetCurrentCmd(QStringLiteral("MUTE"));
            }
        } else if (field == kGroupField || field == kChannelField) {
            if (activeId == kCmdMute) {
                SetGroupOrChannel(active, text, field);
            }
        } else {
            SetTarget(active, text, field);
        }
        // For the mute kinds each change with text ends with press's unit type and device in
        // active, whichever field it was, so a newly loaded set gets them too.
        CopyPressTarget(active);
        return;
    }
    if (kind == kKindVolume) {
        switch (field) {
            case kUnitTypeField:
            case kDeviceIdField:
                if (OneOf(activeId, {0, kCmdGain})) {
                    SetTarget(active, text, field);
                }
                break;
            case kCommandField: {
                // Style 0 comes first and only the GAIN branches raise it to 1, so a change to
                // PRESET, say, does not leave the GAIN style behind.
                active.SetCommandStyle(0);
                const int id = CommandIdFromName(text);
                if (id == 0) {
                    ResetEditor(active);
                    CopyPressTarget(active);
                } else if (id == kCmdGain || id == kCmdRamp) {
                    active.SetCommandStyle(1);
                    // GAIN and RAMP in press both become a locked GAIN here. A volume RAMP thus
                    // gives release locked on RAMP, active locked on GAIN and inactive reset.
                    EnsureSet(active, "GAIN", cmdSetWBGain_ID, false);
                    active.SetCurrentCmd(QStringLiteral("GAIN"));
                    CopyPressTarget(active);
                } else if (id == kCmdMacro) {
                    active.SetCommandStyle(1);
                    // Under a macro only the command is locked. Press's target is not copied in
                    // this branch, unlike the two above.
                    EnsureSet(active, "GAIN", cmdSetWBGain_ID, true);
                    active.SetFieldEnabled(kCommandPosition, false);
                    active.SetCurrentCmd(QStringLiteral("GAIN"));
                }
                break;
            }
            case kGroupField:
            case kChannelField:
                if (OneOf(activeId, {kCmdGain, kCmdRamp})) {
                    SetGroupOrChannel(active, text, field);
                }
                break;
            default:
                break;
        }
        return;
    }
    if (IsUserKeyKind(kind)) {
        switch (field) {
            case kUnitTypeField:
            case kDeviceIdField:
                // An active editor showing another command, such as one picked after a macro,
                // keeps its own unit and device.
                if (OneOf(activeId, {0, kCmdGain, kCmdMute})) {
                    SetTarget(active, text, field);
                }
                break;
            case kCommandField: {
                active.SetCommandStyle(0);
                const int id = CommandIdFromName(text);
                if (OneOf(id, {0, kCmdPreset, kCmdString, kCmdSpeedDial})) {
                    ResetEditor(active);
                } else if (id == kCmdGain || id == kCmdRamp) {
                    active.SetCommandStyle(1);
                    EnsureSet(active, "GAIN", cmdSetWBGain_ID, false);
                    active.SetCurrentCmd(QStringLiteral("GAIN"));
                } else if (id == kCmdMacro) {
                    // This set is loaded on each MACRO event whatever active shows, without the
                    // test EnsureSet makes. The kind decides which set it is, and the user then
                    // chooses in it.
                    active.LoadCmdSet(kind == kKindDialerUserKey ? cmdSetWBTelcoMute_ID
                                                                 : cmdSetWBDialer_ID);
                    active.SetEditorEnabled(true);
                } else if (id == kCmdMute) {
                    EnsureSet(active, "MUTE", cmdSetWBMute_ID, false);
                    active.SetCurrentCmd(QStringLiteral("MUTE"));
                }
                break;
            }
            case kGroupField:
            case kChannelField:
                if (OneOf(activeId, {kCmdGain, kCmdMute, kCmdRamp})) {
                    SetGroupOrChannel(active, text, field);
                }
                break;
            case kValue0Field:
                if (OneOf(activeId, {kCmdPreset, kCmdSpeedDial})) {
                    active.SetArg0(text);
                }
                break;
            case kValue1Field:
                if (activeId == kCmdPreset) {
                    active.SetArg1(text);
                }
                break;
            default:
                break;
        }
        return;
    }
    // Fader gain, meters and other kinds not handled above end here: a command in press empties
    // active, while unit type and device follow.
    if (field == kCommandField) {
        ResetEditor(active);
    } else {
        SetTarget(active, text, field);
    }
}

void LinkedEditorRules::FollowInactive(const QString& text, int field) {
    if (text.isEmpty()) {
        return;
    }
    Editor& inactive = m_editors.inactive;
    const int kind = m_kind;
    // Volume takes this path too: it has an active command but no inactive one.
    if (!IsMuteKind(kind) && !IsUserKeyKind(kind)) {
        if (field == kCommandField) {
            ResetEditor(inactive);
        } else {
            SetTarget(inactive, text, field);
        }
        return;
    }
    const int inactiveId = CurrentId(inactive);
    switch (field) {
        case kUnitTypeField:
        case kDeviceIdField:
            // The mute kinds follow without a test, as their inactive editor has no target of its
            // own; a user key's may hold another command and then keeps it and its target.
            if (IsMuteKind(kind) || OneOf(inactiveId, {0, kCmdGain, kCmdMute})) {
                SetTarget(inactive, text, field);
            }
            break;
        case kCommandField: {
            const int id = CommandIdFromName(text);
            // For the mute kinds a macro in press arrives here as MUTE and takes this branch. GAIN
            // or RAMP on a user key matches none and leaves inactive unchanged.
            if (id == kCmdMute) {
                EnsureSet(inactive, "MUTE", cmdSetWBTelcoMute_ID, false);
                inactive.SetCurrentCmd(QStringLiteral("MUTE"));
            } else if (id == 0 || (IsUserKeyKind(kind) &&
                                   OneOf(id, {kCmdPreset, kCmdString, kCmdSpeedDial}))) {
                ResetEditor(inactive);
            } else if (IsUserKeyKind(kind) && id == kCmdMacro) {
                inactive.LoadCmdSet(kind == kKindDialerUserKey ? cmdSetWBTelcoMute_ID
                                                               : cmdSetWBDialer_ID);
                inactive.SetEditorEnabled(true);
            }
            break;
        }
        case kGroupField:
        case kChannelField:
            if (inactiveId == kCmdMute) {
                SetGroupOrChannel(inactive, text, field);
            }
            break;
        default:
            break;
    }
}

// Changes in release stay there: unlike press and active, it passes nothing on.
void LinkedEditorRules::ReleaseChanged(int field, const QString& text) {
    m_guard([&] {
        Editor& release = m_editors.release;
        if (OneOf(m_kind, {kKindVolume, kKindUserButton, kKindDialerUserKey}) &&
            (field == kDeviceIdField || field == kValue1Field)) {
            ShowTargetName(release, release.CurrentDID());
        }
        if (OneOf(m_kind, {kKindVolume, kKindUserButton}) && field == kCommandField &&
            text == QLatin1String("RAMP")) {
            // A ramp in release gets "0" for both arguments. Dialer user keys are left out of
            // this, although the name display above covers them.
            release.SetArg0(QStringLiteral("0"));
            release.SetArg1(QStringLiteral("0"));
        }
    });
}

void LinkedEditorRules::ActiveChanged(int field, const QString& text) {
    if (!IsMuteKind(m_kind) && !IsUserKeyKind(m_kind)) {
        return;
    }
    m_guard([&] {
        Editor& active = m_editors.active;
        // The MUTE test decides whether inactive mirrors active: a new unit, device, group or
        // channel is then passed on, while with other commands the two are set independently.
        const bool mute = active.CurrentCmd() == QLatin1String("MUTE");
        switch (field) {
            case kUnitTypeField:
            case kGroupField:
            case kChannelField:
                if (mute) {
                    FollowPress(active, text, field);
                }
                break;
            case kDeviceIdField:
            case kValue1Field:
                ShowTargetName(active, active.CurrentDID());
                if (mute) {
                    FollowPress(active, text, field);
                }
                break;
            case kCommandField:
                if (text == QLatin1String("MUTE")) {
                    // The MUTE editors differ in argument 0, locked in each: press has "2", active
                    // "1" and inactive "0".
                    active.SetFieldEnabled(kArg0Position, false);
                    active.SetArg0(QStringLiteral("1"));
                }
                break;
            default:
                break;
        }
    });
}

void LinkedEditorRules::InactiveChanged(int field, const QString& text) {
    if (!IsMuteKind(m_kind) && !IsUserKeyKind(m_kind)) {
        return;
    }
    m_guard([&] {
        Editor& inactive = m_editors.inactive;
        // Inactive ends the chain, so this handler adjusts its own editor and calls no Follow
        // method.
        if (field == kDeviceIdField || field == kValue1Field) {
            ShowTargetName(inactive, inactive.CurrentDID());
        } else if (field == kCommandField && text == QLatin1String("MUTE")) {
            inactive.SetFieldEnabled(kArg0Position, false);
            inactive.SetArg0(QStringLiteral("0"));
        }
    });
}

}  // namespace tools
