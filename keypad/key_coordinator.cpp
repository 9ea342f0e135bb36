/*
 * Turns each argument reported by one of the four key editors into a write to the selected key's
 * record and into follow-up changes in the editors. An event reaches its populate-end handler,
 * which stores the field through WriteBack and then adjusts editors, mostly by running rule tables
 * through ApplyRules and RunStep. The rows are matched against the press editor's current command,
 * so that editor steers the others. The host's changing-key flag gates all this: while it is set
 * nothing is written and the tables that make other editors follow are held back, but the press
 * and active editors' own tables still run.
 */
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
constexpr int kArgCommand = 2;
constexpr int kArgChannel = 4;
constexpr int kArgValue0 = 5;

// Field kinds.
constexpr int kKindNone = 0;
constexpr int kKindUnitType = 1;
constexpr int kKindDeviceId = 2;
constexpr int kKindCommand = 3;
constexpr int kKindChannel = 4;
constexpr int kKindGroup = 5;
// Value kinds are consecutive, so kind minus kKindValue0 is the word index: kind 7 is word 1.
// Lower kinds give a negative index, which WriteBack takes to mean "not a value word".
constexpr int kKindValue0 = 6;

// Argument types and field kinds are not interchangeable: argument 3 is the group but kind 5, and
// argument 4 is the channel and also kind 4.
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
// Indexed by argument type. The last two names, types 8 and 9, have no field kind, so such
// arguments can be named in a trace but are not stored.
constexpr const char* kArgTypeNames[] = {
    "UnitType", "DeviceID", "Command", "Group", "Channel", "Arg0", "Arg1", "Arg2", "Arg3", "Arg4"};
constexpr const char* kCtrlTypeNames[] = {"Combo", "Spinbox", "Textbox", "Static", "None"};

// N is deduced from the table, so the bound follows when a name is added. A negative or too large
// index gives the fallback.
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
    // Value kinds 6 to 8 share the default branch, where the text must already be the complete
    // word string. kKindNone would land there too and overwrite the values, so the caller has to
    // filter it out first.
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
    // A type missing from the table, such as 8, yields kKindNone.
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
    // Slot i here is paired with slot i of the editors, and Ed() indexes that same array by
    // KeyContext. Changing one order without the other would store an editor's arguments in the
    // wrong record.
    constexpr Handler kHandlers[] = {&KeyCoordinator::OnPressPopulateEnd,
                                     &KeyCoordinator::OnReleasePopulateEnd,
                                     &KeyCoordinator::OnActivePopulateEnd,
                                     &KeyCoordinator::OnInactivePopulateEnd};
    for (std::size_t i = 0; i < m_editors.size(); ++i) {
        const Handler handler = kHandlers[i];
        // Populate-end is not gated on loading, unlike set-argument below. The handlers therefore
        // run while a key loads and must check Loading() themselves wherever a step would disturb
        // it.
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

// The callbacks hold a raw pointer to this object, so they are cleared before it goes away. The
// editors must therefore outlive the coordinator.
KeyCoordinator::~KeyCoordinator() {
    for (KeyEditor* editor : m_editors) {
        editor->OnCeEndPopulateCmdEditor = nullptr;
        editor->OnCeSetArgCmdEditor = nullptr;
    }
}

KeyGroup KeyCoordinator::GroupOfCurrentKey() const {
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
    // Leaving an unchanged set alone also limits the trace to real changes.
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
    // While a key loads, the editors are being filled from its record, and rule values must not
    // replace what is loaded.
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
    // Tested first so that no message is built for each event when debug tracing is off.
    if (!m_trace.Enabled(platform::log::Level::Debug)) {
        return;
    }
    m_trace.Debug(std::string(handler) + " " +
                  NameOf(kKeyNames, m_host.CurrentKeyIndex(), "NoneKeyIndex") +
                  " ArgType: " + NameOf(kArgTypeNames, argType, "Unknown") + " Value: " + value +
                  " CtrlType: " + NameOf(kCtrlTypeNames, ctrlType, "Unknown"));
}

// Stores one reported argument in the current key's record for the given editor: a command record
// for press and release, a response record for active and inactive. A value argument is merged
// into the stored word string, other arguments replace their whole field, and the host is told
// only after the write succeeds.
void KeyCoordinator::WriteBack(KeyContext context, int argType, const std::string& value) {
    const int kind = FieldKindOfArgType(argType);
    const int key = m_host.CurrentKeyIndex();
    // The kind test keeps unmapped arguments out of WriteField's default branch, and the range
    // test keeps the enum cast below within the existing keys.
    if (Loading() || kind == kKindNone || key < 0 || key >= kKeyCount) {
        return;
    }
    com::ComPtr<IQVXControllerUserKey> userKey;
    if (m_packet->get_QVXControllerUserKey(static_cast<eQVXControllerUserKeys>(key),
                                           userKey.ReleaseAndGetAddressOf()) != S_OK ||
        !userKey) {
        return;
    }
    // Taken from the editor rather than the record; it decides the multi-channel and gain cases
    // below.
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
        // A press macro starts with empty options, so words left by the previous command do not
        // stay in the record. The command itself is stored by WriteField further down.
        if (context == kPressEditor && argType == kArgCommand && value == "MACRO") {
            record->put_Options(com::Bstr());
        }
        // Picking a channel for a multi-channel command empties the stored group, so the record
        // does not keep both.
        if (argType == kArgChannel && IsMultiChannelCommand(command)) {
            record->put_Group(com::Bstr());
        }
        BSTR options;
        record->get_Options(&options);
        // Only one word changes and the others are kept. Argument type 6 is kind 7, hence word 1;
        // for a command, 3 - 6 = -3 and the text is used as it is.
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
                // A report for word 0 stores just the new value. A report for word 1 or 2 stores
                // the old word 0 alone, so the reported value is dropped.
                text = word == 0 ? value : SplitValueWords(values)[0];
            }
        }
        result = WriteField(
            *record, kind, text, [&](const BSTR& words) { return record->put_Value(words); });
    }
    // A refused write returns before RecordWritten(), so the document is not marked as modified
    // for a change that did not happen.
    if (FAILED(result)) {
        m_trace.Warning("the image refused " + value + " for " + Ed(context).Name());
        return;
    }
    m_host.RecordWritten();
}

// Stores the argument first, then sets the press editor's own values, then runs its rules, and
// last lets the other three editors follow.
void KeyCoordinator::OnPressPopulateEnd(int argType, const std::string& value, int ctrlType) {
    TraceEvent("OnPressPopulateEnd", argType, value, ctrlType);
    WriteBack(kPressEditor, argType, value);
    const KeyGroup group = GroupOfCurrentKey();
    KeyEditor& press = Ed(kPressEditor);
    // A copy taken once, so the value changes below all go by the same command.
    const std::string p = P();
    if (group == KeyGroup::Mute || group == KeyGroup::Volume) {
        if (argType == kArgCommand && value == "MACRO") {
            press.SetCurrentValue(1, "");
            press.SetCurrentValue(0, "");
        }
        if (group == KeyGroup::Mute) {
            // The multi-channel commands keep the same setting one word further on: "2" goes to
            // word 1 for MCMUTE but word 0 for MUTE, and "R" to word 2 for MCGAIN but word 1 for
            // GAIN.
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
    // Runs during loading as well; WriteBack ignores anything reported in that time, so the record
    // stays as it was.
    ApplyRules(FollowPressRules(), kPressEditor, group, argType, value);
    if (!Loading()) {
        // The chain of editors after the press editor: release, active, inactive.
        for (const auto rules :
             {FollowReleaseRules(), FollowActiveRules(), FollowInactiveRules()}) {
            // Each table is a separate call with its own stage tracking, so a row matched in one
            // does not block rows in the next. The amp condition is still tested on the press
            // editor, whose event this is.
            ApplyRules(rules, kPressEditor, group, argType, value);
        }
    }
}

void KeyCoordinator::OnReleasePopulateEnd(int argType, const std::string& value, int ctrlType) {
    TraceEvent("OnReleasePopulateEnd", argType, value, ctrlType);
    WriteBack(kReleaseEditor, argType, value);
    // Not gated on loading, so the field's enabled state is also right after a key has been
    // loaded.
    if (GroupOfCurrentKey() == KeyGroup::User && argType == kArgValue0) {
        Ed(kReleaseEditor).SetFieldEnabled(KeyEditorField::Value0, value != "J");
    }
}

void KeyCoordinator::OnActivePopulateEnd(int argType, const std::string& value, int ctrlType) {
    // Unlike the other handlers, this one drops an argument without a record field before tracing
    // it or running rules.
    if (FieldKindOfArgType(argType) == kKindNone) {
        return;
    }
    TraceEvent("OnActivePopulateEnd", argType, value, ctrlType);
    WriteBack(kActiveEditor, argType, value);
    const KeyGroup group = GroupOfCurrentKey();
    // The inactive editor follows only outside loading, otherwise its own loaded values could be
    // replaced. The active editor's own settings are applied in both cases, and come last.
    if (!Loading()) {
        ApplyRules(ActiveToInactiveRules(), kActiveEditor, group, argType, value);
    }
    ApplyRules(ActiveOwnSettingsRules(), kActiveEditor, group, argType, value);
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
            // The amp set needs both conditions: with a press macro and unit type 9 it is
            // kSetAmpMuteOnly, while unit type 9 with any other press command gives kSetMuteKey.
            SetCommandSet(kInactiveEditor,
                          macro && AmpOnly(kInactiveEditor) ? kSetAmpMuteOnly : kSetMuteKey);
            if (argType == kArgCommand && macro) {
                // Must come before SetCmd, because the word is chosen by the command the editor
                // still holds: word 1 for MCMUTE, word 0 otherwise.
                inactive.SetCurrentValue(inactive.CurrentCmd() == "MCMUTE" ? 1 : 0, "0");
                SetCmd(inactive, value);
            }
        }
    }
    if (group == KeyGroup::User && argType == kArgValue0) {
        inactive.SetFieldEnabled(KeyEditorField::Value0, value != "J");
    }
}

// Walks the table in order and runs at most one row per stage, the first that matches. If two rows
// of stage 0 and one of stage 1 match, the first stage 0 row and the stage 1 row run. Row order
// within a stage is therefore priority.
void KeyCoordinator::ApplyRules(std::span<const KeyRule> rules,
                                KeyContext self,
                                KeyGroup group,
                                int argType,
                                const std::string& value) {
    // The press command and amp state are read once, before any step runs. A step that changes
    // them does not alter which later rows match.
    const std::string p = P();
    const bool ampOnly = AmpOnly(self);
    std::uint32_t stagesRun = 0;
    for (const KeyRule& rule : rules) {
        // One bit per stage in a 32-bit mask, so stage numbers must stay below 32; stage 2 is bit
        // value 4.
        const std::uint32_t stage = 1u << rule.stage;
        // A negative argType matches every argument. A positive amp demands an amp-only unit type,
        // a negative one excludes it, and zero accepts both.
        if (rule.group != group || (stagesRun & stage) != 0 ||
            (rule.argType >= 0 && rule.argType != argType) || !rule.press.Accepts(p) ||
            !rule.value.Accepts(value) || (rule.amp > 0 && !ampOnly) || (rule.amp < 0 && ampOnly)) {
            continue;
        }
        stagesRun |= stage;
        for (const RuleStep& step : rule.steps) {
            RunStep(step, value);
        }
    }
}

bool KeyCoordinator::IsOn(When when, KeyContext editor, const std::string& value) const {
    // Amp and McgainAmp test the editor passed in, the two PressAny conditions look at the press
    // editor whichever editor is being changed, and ValueNotJ tests the reported value.
    switch (when) {
        case When::Off:
            return false;
        case When::On:
            return true;
        case When::Amp:
            return AmpOnly(editor);
        case When::PressAnyDevice:
            return Ed(kPressEditor).CurrentDID() == "*";
        case When::PressAnyChannel:
            return Ed(kPressEditor).CurrentChannel() == "*";
        case When::McgainAmp:
            return Ed(editor).CurrentCmd() == "MCGAIN" && AmpOnly(editor);
        case When::ValueNotJ:
            return value != "J";
    }
    return false;
}

void KeyCoordinator::RunStep(const RuleStep& step, const std::string& value) {
    KeyEditor& editor = Ed(step.editor);
    // "$v" is replaced only when it is the whole text; inside a longer text it stays literal.
    const std::string text = step.text == "$v" ? value : std::string(step.text);
    // Only the "Of" operations use number as an editor to copy from. Elsewhere it is a command
    // set, a value index or a style, so the cast is made on demand.
    const auto other = [&] { return static_cast<KeyContext>(step.number); };
    switch (step.op) {
        case RuleOp::None:
            return;
        case RuleOp::CommandSet:
            // The unit type of the editor being changed picks the number, not that of the editor
            // whose event runs the rule.
            SetCommandSet(step.editor, AmpOnly(step.editor) ? step.ampNumber : step.number);
            return;
        case RuleOp::Command:
            SetCmd(editor, text);
            return;
        case RuleOp::UnitTypeFromValue:
            // The reported text is a type id and has to be mapped to a unit type first, whereas
            // UnitTypeOf copies a unit type that an editor already holds.
            editor.SetCurrentUnitType(UnitTypeFromTypeID(CodeFromText(value)));
            return;
        case RuleOp::UnitTypeOf:
            editor.SetCurrentUnitType(Ed(other()).CurrentUnitType());
            return;
        case RuleOp::DeviceId:
            editor.SetCurrentDID(text);
            return;
        case RuleOp::DeviceIdOf:
            editor.SetCurrentDID(Ed(other()).CurrentDID());
            return;
        case RuleOp::Group:
            editor.SetCurrentGroup(text);
            return;
        case RuleOp::Channel:
            editor.SetCurrentChannel(text);
            return;
        case RuleOp::Value:
            editor.SetCurrentValue(step.number, text);
            return;
        case RuleOp::StateValue:
            // Picks the word by the target editor's command at this moment, so a Command step
            // earlier in the same row affects the choice.
            editor.SetCurrentValue(editor.CurrentCmd() == "MCMUTE" ? 1 : 0, text);
            return;
        case RuleOp::EditorValues:
            // Sets all three words from one text and does nothing while loading; the Value
            // operation above has no such check.
            SetEditorValues(step.editor, text);
            return;
        case RuleOp::FieldText:
            editor.SetValueFieldText(step.number, text);
            return;
        case RuleOp::EditorEnabled:
            editor.SetEditorEnabled(IsOn(step.when, step.editor, value));
            return;
        case RuleOp::LcdText:
            m_host.SetLCDTextEnabled(step.editor, IsOn(step.when, step.editor, value));
            return;
        case RuleOp::FieldEnabled:
            editor.SetFieldEnabled(step.field, IsOn(step.when, step.editor, value));
            return;
        case RuleOp::FieldVisible:
            editor.SetFieldVisible(step.field, IsOn(step.when, step.editor, value));
            return;
        case RuleOp::ValueAllowed:
            editor.SetValueFieldAllowed(step.number, IsOn(step.when, step.editor, value));
            return;
        case RuleOp::CommandStyle:
            editor.SetCommandStyle(step.number);
            return;
    }
}

}  // namespace keypad
