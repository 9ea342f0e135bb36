#include "keypad/key_coordinator.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "keypad/code_tables.h"
#include "keypad/keys.h"
#include "keypad/value_words.h"
#include "platform/com/bstr.h"

namespace keypad {

namespace {

// Cantorel's argument types.
constexpr int kArgUnitType = 0;
constexpr int kArgDeviceId = 1;
constexpr int kArgCommand = 2;
constexpr int kArgGroup = 3;
constexpr int kArgChannel = 4;
constexpr int kArgValue0 = 5;

// Field kinds.
constexpr int kKindNone = 0;
constexpr int kKindUnitType = 1;
constexpr int kKindDeviceId = 2;
constexpr int kKindCommand = 3;
constexpr int kKindChannel = 4;
constexpr int kKindGroup = 5;
constexpr int kKindValue0 = 6;

constexpr std::pair<int, int> kFieldKindOfArgType[] = {
    {0, kKindUnitType},
    {1, kKindDeviceId},
    {2, kKindCommand},
    {3, kKindGroup},
    {4, kKindChannel},
    {5, kKindValue0},
    {6, kKindValue0 + 1},
    {7, kKindValue0 + 2},
};

// Cantorel's command sets of the keypad.
constexpr int kSetMuteKey = 1;
constexpr int kSetAmpMuteOnly = 2;
constexpr int kSetVolKey = 3;
constexpr int kSetVolKeyAmpGainOnly = 5;
constexpr int kSetVolKeyMacroRelease = 32;

constexpr int kDefCmdStyle = 0;

constexpr const char* kNone = "<NONE>";
constexpr const char* kStoredNone = "NONE";

// Trace names.
constexpr const char* kKeyNames[] = {"MuteKeyIndex",
                                     "VolumeUpKeyIndex",
                                     "VolumeDownKeyIndex",
                                     "UserKeyOneIndex",
                                     "UserKeyTwoIndex",
                                     "UserKeyThreeIndex",
                                     "UserKeyFourIndex",
                                     "UserKeyFiveIndex"};
constexpr const char* kArgTypeNames[] = {
    "UnitType", "DeviceID", "Command", "Group", "Channel", "Arg0", "Arg1", "Arg2", "Arg3", "Arg4"};
constexpr const char* kCtrlTypeNames[] = {"Combo", "Spinbox", "Textbox", "Static", "None"};

template <std::size_t N>
const char* NameOf(const char* const (&names)[N], int index, const char* fallback) {
    return index >= 0 && static_cast<std::size_t>(index) < N ? names[index] : fallback;
}

bool IsOneOf(const std::string& text, std::initializer_list<std::string_view> choices) {
    return std::find(choices.begin(), choices.end(), text) != choices.end();
}

bool IsMultiChannelCommand(const std::string& command) {
    return IsOneOf(command, {"MCGAIN", "MCMUTE", "MCRAMP"});
}

// The command as the record stores it: the editor's "<NONE>" is "NONE", and back.
std::string ExchangeNone(const std::string& command) {
    if (command == kNone) {
        return kStoredNone;
    }
    return command == kStoredNone ? kNone : command;
}

// Sets the editor's command only when it differs, as every follow rule does.
void SetCmd(KeyEditor& editor, const std::string& command) {
    if (editor.CurrentCmd() != command) {
        editor.SetCurrentCmd(command);
    }
}

com::Bstr Wide(const std::string& text) {
    return com::Utf8ToUtf16Lossy(text);
}

// The write-back into one record, command or response alike; `putValues` writes the record's
// value words (Options or Value).
template <typename Record, typename PutValues>
HRESULT WriteField(Record& record, int kind, const std::string& text, PutValues putValues) {
    switch (kind) {
        case kKindUnitType:
            return record.put_TypeID(static_cast<eTypeID>(CodeFromText(text)));
        case kKindDeviceId:
            return record.put_DeviceID(static_cast<short>(CodeFromText(text)));
        case kKindCommand:
            return record.put_Command(Wide(ExchangeNone(text)));
        case kKindChannel:
            return record.put_Channel(Wide(text));
        case kKindGroup:
            return record.put_Group(Wide(text));
        default:
            return putValues(Wide(text));
    }
}

}  // namespace

int FieldKindOfArgType(int argType) {
    for (const auto& [type, kind] : kFieldKindOfArgType) {
        if (type == argType) {
            return kind;
        }
    }
    return kKindNone;
}

KeyCoordinator::KeyCoordinator(std::array<KeyEditor*, 4> editors,
                               com::ComPtr<IQVXControllerPacket> packet,
                               KeyCoordinatorHost& host,
                               const platform::log::Logger& trace)
    : m_editors(editors), m_packet(std::move(packet)), m_host(host), m_trace(trace) {
    using Handler = void (KeyCoordinator::*)(int, const std::string&, int);
    constexpr Handler kHandlers[] = {&KeyCoordinator::OnPressPopulateEnd,
                                     &KeyCoordinator::OnReleasePopulateEnd,
                                     &KeyCoordinator::OnActivePopulateEnd,
                                     &KeyCoordinator::OnInactivePopulateEnd};
    for (std::size_t i = 0; i < m_editors.size(); ++i) {
        const Handler handler = kHandlers[i];
        m_editors[i]->OnCeEndPopulateCmdEditor =
            [this, handler](int t, const std::string& v, int c) { (this->*handler)(t, v, c); };
        // A set argument runs the same rules with the new value, unless a key is loading.
        m_editors[i]->OnCeSetArgCmdEditor = [this, handler](int t, const std::string& v, int c) {
            if (!Loading()) {
                (this->*handler)(t, v, c);
            }
        };
    }
}

KeyCoordinator::~KeyCoordinator() {
    for (KeyEditor* editor : m_editors) {
        editor->OnCeEndPopulateCmdEditor = nullptr;
        editor->OnCeSetArgCmdEditor = nullptr;
    }
}

KeyCoordinator::KeyGroup KeyCoordinator::GroupOfCurrentKey() const {
    const int key = m_host.CurrentKeyIndex();
    if (key == 0) {
        return KeyGroup::Mute;
    }
    if (IsVolumeKey(key)) {
        return KeyGroup::Volume;
    }
    return IsUserKey(key) ? KeyGroup::User : KeyGroup::None;
}

bool KeyCoordinator::AmpOnly(KeyContext context) const {
    const int unitType = Ed(context).CurrentUnitType();
    return unitType == 9 || unitType == 10;
}

void KeyCoordinator::SetCommandSet(KeyContext context, int cmdSet) {
    KeyEditor& editor = Ed(context);
    if (editor.CommandSet() == cmdSet) {
        return;
    }
    if (m_trace.Enabled(platform::log::Level::Debug)) {
        m_trace.Debug("(" + std::to_string(m_host.CurrentKeyIndex()) + ") Editor: " +
                      editor.Name() + " Old CommandSet: " + std::to_string(editor.CommandSet()) +
                      " New CommandSet: " + std::to_string(cmdSet));
    }
    editor.SetCommandSet(cmdSet);
}

void KeyCoordinator::SetEditorValues(KeyContext context, const std::string& text) {
    if (Loading()) {
        return;
    }
    const auto words = SplitValueWords(text);
    Ed(context).SetFirstValue(words[0]);
    Ed(context).SetSecondValue(words[1]);
    Ed(context).SetValueFieldText(2, words[2]);
}

void KeyCoordinator::TraceEvent(const char* handler,
                                int argType,
                                const std::string& value,
                                int ctrlType) {
    if (!m_trace.Enabled(platform::log::Level::Debug)) {
        return;
    }
    m_trace.Debug(std::string(handler) + " " +
                  NameOf(kKeyNames, m_host.CurrentKeyIndex(), "NoneKeyIndex") +
                  " ArgType: " + NameOf(kArgTypeNames, argType, "Unknown") + " Value: " + value +
                  " CtrlType: " + NameOf(kCtrlTypeNames, ctrlType, "Unknown"));
}

void KeyCoordinator::WriteBack(KeyContext context, int argType, const std::string& value) {
    const int kind = FieldKindOfArgType(argType);
    const int key = m_host.CurrentKeyIndex();
    if (Loading() || kind == kKindNone || key < 0 || key >= kKeyCount) {
        return;
    }
    com::ComPtr<IQVXControllerUserKey> userKey;
    if (m_packet->get_QVXControllerUserKey(static_cast<eQVXControllerUserKeys>(key),
                                           userKey.ReleaseAndGetAddressOf()) != S_OK ||
        !userKey) {
        return;
    }
    const std::string command = Ed(context).CurrentCmd();
    const int word = kind - kKindValue0;
    HRESULT result = S_OK;
    if (context == kPressEditor || context == kReleaseEditor) {
        com::ComPtr<IQVXControllerCommand> record;
        (context == kPressEditor
             ? userKey->get_QVXControllerCommand(record.ReleaseAndGetAddressOf())
             : userKey->get_QVXControllerCommandRelease(record.ReleaseAndGetAddressOf()));
        if (!record) {
            return;
        }
        if (context == kPressEditor && argType == kArgCommand && value == "MACRO") {
            record->put_Options(com::Bstr());
        }
        if (argType == kArgChannel && IsMultiChannelCommand(command)) {
            record->put_Group(com::Bstr());
        }
        BSTR options;
        record->get_Options(&options);
        const std::string text =
            word >= 0 ? ReplaceValueWord(com::Utf16ToUtf8Lossy(options), word, value) : value;
        result = WriteField(
            *record, kind, text, [&](const BSTR& words) { return record->put_Options(words); });
    } else {
        com::ComPtr<IQVXControllerCmdResponse> record;
        (context == kActiveEditor
             ? userKey->get_QVXControllerCmdResponseEnable(record.ReleaseAndGetAddressOf())
             : userKey->get_QVXControllerCmdResponseDisable(record.ReleaseAndGetAddressOf()));
        if (!record) {
            return;
        }
        if (argType == kArgChannel && IsMultiChannelCommand(command)) {
            record->put_Group(com::Bstr());
        }
        BSTR stored;
        record->get_Value(&stored);
        const std::string values = com::Utf16ToUtf8Lossy(stored);
        std::string text = word >= 0 ? ReplaceValueWord(values, word, value) : value;
        // On the room-audio view the state of a gain takes no value, and that of a
        // multi-channel gain only its first word.
        if (word >= 0 && context == kActiveEditor && m_host.CurrentView() == 1) {
            if (IsOneOf(command, {"GAIN", "RAMP"})) {
                text.clear();
            } else if (IsOneOf(command, {"MCGAIN", "MCRAMP"})) {
                text = word == 0 ? value : SplitValueWords(values)[0];
            }
        }
        result = WriteField(
            *record, kind, text, [&](const BSTR& words) { return record->put_Value(words); });
    }
    if (FAILED(result)) {
        m_trace.Warning("the image refused " + value + " for " + Ed(context).Name());
        return;
    }
    m_host.RecordWritten();
}

void KeyCoordinator::OnPressPopulateEnd(int argType, const std::string& value, int ctrlType) {
    TraceEvent("OnPressPopulateEnd", argType, value, ctrlType);
    WriteBack(kPressEditor, argType, value);
    const KeyGroup group = GroupOfCurrentKey();
    KeyEditor& press = Ed(kPressEditor);
    const std::string p = P();
    if (group == KeyGroup::Mute || group == KeyGroup::Volume) {
        if (argType == kArgCommand && value == "MACRO") {
            press.SetCurrentValue(1, "");
            press.SetCurrentValue(0, "");
        }
        if (group == KeyGroup::Mute) {
            if (p == "MCMUTE") {
                press.SetCurrentValue(1, "2");
            } else if (p == "MUTE") {
                press.SetCurrentValue(0, "2");
            }
        } else if (p == "MCGAIN") {
            press.SetCurrentValue(2, "R");
        } else if (p == "GAIN") {
            press.SetCurrentValue(1, "R");
        }
    }
    FollowPress(group, argType, value);
    if (!Loading()) {
        NotifyEditorChain(kReleaseEditor, group, value, argType);
    }
}

void KeyCoordinator::OnReleasePopulateEnd(int argType, const std::string& value, int ctrlType) {
    TraceEvent("OnReleasePopulateEnd", argType, value, ctrlType);
    WriteBack(kReleaseEditor, argType, value);
    if (GroupOfCurrentKey() == KeyGroup::User && argType == kArgValue0) {
        Ed(kReleaseEditor).SetFieldEnabled(KeyEditorField::Value0, value != "J");
    }
}

void KeyCoordinator::OnActivePopulateEnd(int argType, const std::string& value, int ctrlType) {
    if (FieldKindOfArgType(argType) == kKindNone) {
        return;
    }
    TraceEvent("OnActivePopulateEnd", argType, value, ctrlType);
    WriteBack(kActiveEditor, argType, value);
    const KeyGroup group = GroupOfCurrentKey();
    if (!Loading()) {
        ActiveToInactive(group, argType, value);
    }
    ActiveOwnSettings(group, argType, value);
}

void KeyCoordinator::OnInactivePopulateEnd(int argType, const std::string& value, int ctrlType) {
    TraceEvent("OnInactivePopulateEnd", argType, value, ctrlType);
    WriteBack(kInactiveEditor, argType, value);
    const KeyGroup group = GroupOfCurrentKey();
    KeyEditor& inactive = Ed(kInactiveEditor);
    if (!Loading()) {
        if (group == KeyGroup::User) {
            m_host.SetLCDTextEnabled(kInactiveEditor, true);
        } else if (group == KeyGroup::Mute) {
            const bool macro = P() == "MACRO";
            SetCommandSet(kInactiveEditor,
                          macro && AmpOnly(kInactiveEditor) ? kSetAmpMuteOnly : kSetMuteKey);
            if (argType == kArgCommand && macro) {
                inactive.SetCurrentValue(inactive.CurrentCmd() == "MCMUTE" ? 1 : 0, "0");
                SetCmd(inactive, value);
            }
        }
    }
    if (group == KeyGroup::User && argType == kArgValue0) {
        inactive.SetFieldEnabled(KeyEditorField::Value0, value != "J");
    }
}

namespace {

// FollowPress as data: what the press command of a Mute or volume key makes of the press
// editor's value fields, the release editor and the active editor. Anything a row does not
// say is left as it is.
enum class Switch : std::int8_t { Keep, Off, On };
enum class DeviceField : std::int8_t { Off, WhenPressAny, On };

struct FollowPressRow {
    bool volume;
    std::string_view press;  // empty: any other command
    std::array<Switch, 3> pressValues;
    int releaseSet;  // 0: the release editor is left alone
    bool releaseEnabled;
    bool activeEnabled;
    DeviceField activeDevice;
};

constexpr FollowPressRow kFollowPress[] = {
    {false,
     "MUTE",
     {Switch::Off, Switch::On, Switch::Keep},
     0,
     false,
     false,
     DeviceField::WhenPressAny},
    {false,
     "MCMUTE",
     {Switch::Off, Switch::Off, Switch::Keep},
     0,
     false,
     false,
     DeviceField::WhenPressAny},
    {false, "MACRO", {Switch::On, Switch::On, Switch::Keep}, 0, false, true, DeviceField::On},
    {false, "", {Switch::On, Switch::On, Switch::Keep}, 0, false, false, DeviceField::Off},
    {true,
     "GAIN",
     {Switch::On, Switch::Off, Switch::On},
     kSetVolKey,
     false,
     false,
     DeviceField::WhenPressAny},
    {true,
     "MCGAIN",
     {Switch::Off, Switch::On, Switch::Off},
     kSetVolKey,
     false,
     false,
     DeviceField::WhenPressAny},
    {true,
     "RAMP",
     {Switch::On, Switch::On, Switch::On},
     kSetVolKey,
     false,
     false,
     DeviceField::WhenPressAny},
    {true,
     "MCRAMP",
     {Switch::Off, Switch::On, Switch::On},
     kSetVolKey,
     false,
     false,
     DeviceField::WhenPressAny},
    {true,
     "MACRO",
     {Switch::On, Switch::On, Switch::On},
     kSetVolKeyMacroRelease,
     true,
     true,
     DeviceField::On},
    {true, "", {Switch::On, Switch::On, Switch::On}, kSetVolKey, false, false, DeviceField::Off},
};

const FollowPressRow& FollowPressRowOf(bool volume, const std::string& press) {
    const FollowPressRow* other = nullptr;
    for (const FollowPressRow& row : kFollowPress) {
        if (row.volume != volume) {
            continue;
        }
        if (row.press == press) {
            return row;
        }
        if (row.press.empty()) {
            other = &row;
        }
    }
    return *other;
}

}  // namespace

void KeyCoordinator::FollowPress(KeyGroup group, int argType, const std::string& value) {
    KeyEditor& press = Ed(kPressEditor);
    if (group == KeyGroup::User) {
        if (argType == kArgValue0) {
            press.SetFieldEnabled(KeyEditorField::Value0, value != "J");
        }
        return;
    }
    if (group == KeyGroup::None) {
        return;
    }
    const std::string p = P();
    const FollowPressRow& row = FollowPressRowOf(group == KeyGroup::Volume, p);
    for (int i = 0; i < 3; ++i) {
        const Switch state = row.pressValues[static_cast<std::size_t>(i)];
        if (state != Switch::Keep) {
            press.SetFieldEnabled(ValueField(i), state == Switch::On);
        }
    }
    KeyEditor& release = Ed(kReleaseEditor);
    if (row.releaseSet != 0) {
        SetCommandSet(kReleaseEditor, row.releaseSet);
        release.SetEditorEnabled(row.releaseEnabled);
    }
    KeyEditor& active = Ed(kActiveEditor);
    active.SetEditorEnabled(row.activeEnabled);
    active.SetFieldEnabled(
        KeyEditorField::DeviceId,
        row.activeDevice == DeviceField::On ||
            (row.activeDevice == DeviceField::WhenPressAny && press.CurrentDID() == "*"));
    const bool ampOnly = AmpOnly(kActiveEditor);
    if (p == "MACRO") {
        active.SetFieldEnabled(KeyEditorField::Command, ampOnly);
        if (group == KeyGroup::Mute) {
            active.SetFieldEnabled(KeyEditorField::Value0, false);
            active.SetFieldEnabled(KeyEditorField::Value1, false);
        } else {
            active.SetFieldVisible(KeyEditorField::Value0,
                                   active.CurrentCmd() == "MCGAIN" && ampOnly);
            active.SetFieldVisible(KeyEditorField::Value1, false);
            active.SetFieldVisible(KeyEditorField::Value2, false);
        }
    }
    if (group != KeyGroup::Volume || !IsOneOf(p, {"RAMP", "MCRAMP"})) {
        return;
    }
    // The release of a ramp stops it: its rate fields show 0.
    if (p == "RAMP") {
        release.SetValueFieldText(0, "0");
        release.SetValueFieldText(1, "0");
        active.SetFieldVisible(KeyEditorField::Value0, false);
        active.SetFieldVisible(KeyEditorField::Value1, false);
    } else {
        if (value == "MCRAMP") {
            release.SetValueFieldText(1, "0");
            release.SetValueFieldText(2, "0");
        }
        active.SetFieldVisible(KeyEditorField::Value0, true);
        active.SetFieldVisible(KeyEditorField::Value1, false);
        active.SetFieldVisible(KeyEditorField::Value2, false);
    }
    active.SetFieldEnabled(KeyEditorField::Channel, press.CurrentChannel() == "*");
}

void KeyCoordinator::NotifyEditorChain(KeyContext first,
                                       KeyGroup group,
                                       const std::string& value,
                                       int argType) {
    for (int context = first; context <= kInactiveEditor; ++context) {
        if (context == kReleaseEditor) {
            FollowRelease(group, argType, value);
        } else if (context != kPressEditor) {
            FollowState(static_cast<KeyContext>(context), group, argType, value);
        }
    }
}

void KeyCoordinator::FollowRelease(KeyGroup group, int argType, const std::string& value) {
    if (group != KeyGroup::Mute && group != KeyGroup::Volume) {
        return;
    }
    KeyEditor& release = Ed(kReleaseEditor);
    const std::string p = P();
    const bool volume = group == KeyGroup::Volume;
    switch (argType) {
        case kArgUnitType:
            release.SetCurrentUnitType(UnitTypeFromTypeID(CodeFromText(value)));
            break;
        case kArgDeviceId:
            if (!volume || p != "MACRO") {
                release.SetCurrentDID(value);
            }
            break;
        case kArgCommand:
            if (!volume) {
                release.SetEditorEnabled(false);
                SetCmd(release, kNone);
            } else if (value == "RAMP") {
                SetCmd(release, "RAMP");
                release.SetCurrentValue(0, "0");
                release.SetCurrentValue(1, "0");
            } else if (value == "MCRAMP") {
                SetCmd(release, "MCRAMP");
                release.SetCurrentValue(1, "0");
                release.SetCurrentValue(2, "0");
            } else if (value != "MACRO") {
                SetCmd(release, kNone);
            }
            break;
        case kArgGroup:
            if (volume && p == "RAMP") {
                release.SetCurrentGroup(value);
            }
            break;
        case kArgChannel:
            if (volume && IsOneOf(p, {"RAMP", "MCRAMP"})) {
                release.SetCurrentChannel(value);
            }
            break;
        case kArgValue0:
            if (volume && p == "MCRAMP") {
                release.SetCurrentValue(0, value);
            }
            break;
        default:
            break;
    }
}

void KeyCoordinator::FollowState(KeyContext context,
                                 KeyGroup group,
                                 int argType,
                                 const std::string& value) {
    KeyEditor& state = Ed(context);
    KeyEditor& press = Ed(kPressEditor);
    const std::string p = P();
    const bool active = context == kActiveEditor;
    if (group == KeyGroup::User) {
        m_host.SetLCDTextEnabled(context, true);
        return;
    }
    if (group == KeyGroup::Volume && !active) {
        if (argType == kArgDeviceId) {
            state.SetCurrentDID(IsOneOf(p, {"RAMP", "MCRAMP"}) ? "0" : value);
        }
        return;
    }
    if (group != KeyGroup::Mute && group != KeyGroup::Volume) {
        return;
    }
    const bool mute = group == KeyGroup::Mute;
    switch (argType) {
        case kArgUnitType:
            state.SetCurrentUnitType(UnitTypeFromTypeID(CodeFromText(value)));
            break;
        case kArgCommand: {
            if (!mute) {
                m_host.SetLCDTextEnabled(kActiveEditor, false);
            }
            const int plainSet = mute ? kSetMuteKey : kSetVolKey;
            if (value != "MACRO") {
                SetCommandSet(context, plainSet);
            } else {
                SetCommandSet(
                    context,
                    AmpOnly(context) ? (mute ? kSetAmpMuteOnly : kSetVolKeyAmpGainOnly) : plainSet);
                SetCmd(state, mute ? "MUTE" : "GAIN");
            }
            state.SetCurrentUnitType(press.CurrentUnitType());
            const std::string on = active ? "1" : "0";
            if (p == kNone) {
                SetCmd(state, value);
            } else if (mute && value == "MUTE") {
                SetCmd(state, value);
                SetEditorValues(context, on);
            } else if (mute && p == "MCMUTE") {
                SetCmd(state, value);
                state.SetCurrentValue(1, on);
            } else if (!mute && (value == "GAIN" || p == "MCGAIN")) {
                SetCmd(state, value);
            } else if (!mute && p == "RAMP") {
                SetCmd(state, "GAIN");
            } else if (!mute && p == "MCRAMP") {
                SetCmd(state, "MCGAIN");
            }
            break;
        }
        case kArgGroup:
            if (mute ? p == "MUTE" : IsOneOf(p, {"GAIN", "RAMP"})) {
                state.SetCurrentGroup(value);
            }
            break;
        case kArgChannel:
            if (mute ? IsOneOf(p, {"MUTE", "MCMUTE"})
                     : IsOneOf(p, {"GAIN", "MCGAIN"}) ||
                           (IsOneOf(p, {"RAMP", "MCRAMP"}) && value != "*")) {
                state.SetCurrentChannel(value);
            }
            break;
        default:
            break;
    }
    if (p != "MACRO") {
        state.SetCurrentDID(press.CurrentDID());
    }
}

void KeyCoordinator::ActiveToInactive(KeyGroup group, int argType, const std::string& value) {
    if (group != KeyGroup::Mute && group != KeyGroup::Volume) {
        return;
    }
    KeyEditor& active = Ed(kActiveEditor);
    KeyEditor& inactive = Ed(kInactiveEditor);
    const bool mute = group == KeyGroup::Mute;
    const bool macro = P() == "MACRO";
    const bool ampOnly = AmpOnly(kActiveEditor);
    switch (argType) {
        case kArgUnitType:
            if (macro && !ampOnly) {
                SetCmd(active, mute ? "MUTE" : "GAIN");
            }
            inactive.SetCurrentUnitType(active.CurrentUnitType());
            break;
        case kArgDeviceId:
            inactive.SetCurrentDID(value);
            break;
        case kArgCommand:
            if (!macro) {
                active.SetFieldEnabled(KeyEditorField::Command, false);
            } else if (mute) {
                active.SetCurrentValue(active.CurrentCmd() == "MCMUTE" ? 1 : 0, "1");
                SetCmd(inactive, value);
                active.SetFieldEnabled(KeyEditorField::Command, ampOnly);
            } else {
                active.SetFieldEnabled(KeyEditorField::Command, ampOnly);
                active.SetFieldVisible(KeyEditorField::Value0,
                                       active.CurrentCmd() == "MCGAIN" && ampOnly);
                active.SetFieldVisible(KeyEditorField::Value1, false);
                active.SetFieldVisible(KeyEditorField::Value2, false);
            }
            break;
        case kArgGroup:
            if (macro) {
                inactive.SetCurrentGroup(value);
            }
            break;
        case kArgChannel:
            if (macro) {
                inactive.SetCurrentChannel(value);
            }
            break;
        default:
            break;
    }
}

void KeyCoordinator::ActiveOwnSettings(KeyGroup group, int argType, const std::string& value) {
    KeyEditor& active = Ed(kActiveEditor);
    if (group == KeyGroup::User) {
        if (argType == kArgValue0) {
            active.SetFieldEnabled(KeyEditorField::Value0, value != "J");
        }
        return;
    }
    if (group != KeyGroup::Mute && group != KeyGroup::Volume) {
        return;
    }
    const bool mute = group == KeyGroup::Mute;
    const std::string p = P();
    const bool ampOnly = AmpOnly(kActiveEditor);
    const int plainSet = mute ? kSetMuteKey : kSetVolKey;
    if (p != "MACRO") {
        SetCommandSet(kActiveEditor, plainSet);
    } else {
        active.SetFieldEnabled(KeyEditorField::Command, ampOnly);
        SetCommandSet(kActiveEditor,
                      ampOnly ? (mute ? kSetAmpMuteOnly : kSetVolKeyAmpGainOnly) : plainSet);
    }
    if (mute) {
        return;
    }
    active.SetCommandStyle(kDefCmdStyle);
    if (p == "GAIN") {
        for (KeyEditorField field :
             {KeyEditorField::Value0, KeyEditorField::Value1, KeyEditorField::Value2}) {
            active.SetFieldVisible(field, false);
        }
    } else if (p == "MCGAIN") {
        active.SetValueFieldAllowed(1, false);
        active.SetValueFieldAllowed(2, false);
    } else if (p == "MACRO") {
        active.SetFieldEnabled(KeyEditorField::Command, ampOnly);
        active.SetFieldVisible(KeyEditorField::Value0, active.CurrentCmd() == "MCGAIN" && ampOnly);
        active.SetFieldVisible(KeyEditorField::Value1, false);
        active.SetFieldVisible(KeyEditorField::Value2, false);
    } else if (p == "RAMP") {
        active.SetFieldVisible(KeyEditorField::Value0, false);
        active.SetFieldVisible(KeyEditorField::Value1, false);
    } else if (p == "MCRAMP") {
        active.SetFieldVisible(KeyEditorField::Value0, true);
        active.SetFieldVisible(KeyEditorField::Value1, false);
        active.SetFieldVisible(KeyEditorField::Value2, false);
    }
}

}  // namespace keypad
