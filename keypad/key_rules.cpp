/*
 * Holds the tables that keep a key's press, release, active and inactive editors in step, as
 * compile-time constants; nothing here changes an editor itself. Small constexpr helpers build one
 * RuleStep each, and the rows group such steps under a key group, an argument type, a stage and
 * two text tests, which TextMatch::Accepts decides. The functions at the end hand the tables out
 * as read-only spans. Row order carries meaning: within a stage the first matching row wins, so a
 * specific row must stay above the kAnyText row that serves as its else.
 */
#include "keypad/key_rules.h"

#include <algorithm>

#include "keypad/code_tables.h"

namespace keypad {

bool TextMatch::Accepts(const std::string& text) const {
    // A test without names is true even when `negate` is set, so this case has to be settled
    // before `negate` is looked at.
    const bool any = std::all_of(names.begin(), names.end(), [](auto n) { return n.empty(); });
    if (any) {
        return true;
    }
    // Is("MUTE") fills one name and leaves two empty. Skipping the empty ones keeps an empty text
    // from matching them, so Is("MUTE") refuses "" and Not("MACRO") accepts it.
    const bool named =
        std::any_of(names.begin(), names.end(), [&](auto n) { return !n.empty() && n == text; });
    // For Not("MACRO"), "RAMP" gives false != true and passes, while "MACRO" gives true != true
    // and fails.
    return named != negate;
}

namespace {

using F = KeyEditorField;
constexpr KeyContext kPress = kPressEditor;
constexpr KeyContext kRelease = kReleaseEditor;
constexpr KeyContext kActive = kActiveEditor;
constexpr KeyContext kInactive = kInactiveEditor;
constexpr KeyGroup kMute = KeyGroup::Mute;
constexpr KeyGroup kVolume = KeyGroup::Volume;
constexpr KeyGroup kUser = KeyGroup::User;
constexpr int kAnyArg = -1;

// Filled by position in Set, TextStep and Switch. The first two members are both int, so swapping
// them would still compile and would exchange the two command sets in each Set step.
struct StepArgs {
    int number = 0;
    int ampNumber = 0;
    KeyEditorField field = KeyEditorField::UnitType;
    When when = When::On;
    std::string_view text;
};

// Builds a step at compile time from defaults plus `args`. A row lists at most six such steps; the
// places it leaves out keep RuleOp::None, and a seventh step would not compile.
constexpr RuleStep Step(RuleOp op, KeyContext e, StepArgs args) {
    RuleStep step;
    step.op = op;
    step.editor = e;
    step.number = args.number;
    step.ampNumber = args.ampNumber;
    step.field = args.field;
    step.when = args.when;
    step.text = args.text;
    return step;
}

// Both sets are always given, and the unit type picks one when the step runs: Set(kActive,
// kSetMuteKey, kSetAmpMuteOnly) means the second for types 9 and 10. A row that does not care
// repeats the same set.
constexpr RuleStep Set(KeyContext e, int set, int ampSet) {
    return Step(RuleOp::CommandSet, e, {set, ampSet, KeyEditorField::UnitType, When::On, {}});
}

// Base of the steps that need no switch, so `when` stays On. `number` means what the op makes of
// it: a value index, a style, a source editor, or nothing. The step only views `text`, so it must
// be a literal or something else that lives as long as the tables.
constexpr RuleStep TextStep(RuleOp op, KeyContext e, int number, std::string_view text) {
    return Step(op, e, {number, 0, KeyEditorField::UnitType, When::On, text});
}

constexpr RuleStep Cmd(KeyContext e, std::string_view text) {
    return TextStep(RuleOp::Command, e, 0, text);
}

constexpr RuleStep UnitTypeFromValue(KeyContext e) {
    return TextStep(RuleOp::UnitTypeFromValue, e, 0, {});
}

// The source editor travels in `number`, as KeyContext converts to int without a cast:
// UnitTypeOf(kActive, kPress) stores 0 there and kActive in `editor`. Swapping the two arguments
// compiles and reverses the copy.
constexpr RuleStep UnitTypeOf(KeyContext e, KeyContext from) {
    return TextStep(RuleOp::UnitTypeOf, e, from, {});
}

constexpr RuleStep Did(KeyContext e, std::string_view text) {
    return TextStep(RuleOp::DeviceId, e, 0, text);
}

constexpr RuleStep DidOf(KeyContext e, KeyContext from) {
    return TextStep(RuleOp::DeviceIdOf, e, from, {});
}

constexpr RuleStep GroupTo(KeyContext e, std::string_view text) {
    return TextStep(RuleOp::Group, e, 0, text);
}

constexpr RuleStep ChannelTo(KeyContext e, std::string_view text) {
    return TextStep(RuleOp::Channel, e, 0, text);
}

// `i` counts value fields from 0, unlike KeyEditorField, where Value0 is 6.
constexpr RuleStep Value(KeyContext e, int i, std::string_view text) {
    return TextStep(RuleOp::Value, e, i, text);
}

// Takes no value index, because the editor's own command picks value 0 or 1 when the step runs. An
// earlier step that changes that command therefore changes where the text lands.
constexpr RuleStep StateValue(KeyContext e, std::string_view text) {
    return TextStep(RuleOp::StateValue, e, 0, text);
}

constexpr RuleStep EditorValues(KeyContext e, std::string_view text) {
    return TextStep(RuleOp::EditorValues, e, 0, text);
}

// Changes only what the field displays; use Value where the command itself has to carry the text.
constexpr RuleStep Shows(KeyContext e, int i, std::string_view text) {
    return TextStep(RuleOp::FieldText, e, i, text);
}

constexpr RuleStep Style(KeyContext e, int style) {
    return TextStep(RuleOp::CommandStyle, e, style, {});
}

// Base of the steps that turn something on or off. `when` is stored, not evaluated: the table is
// constant, and conditions such as Amp or PressAnyDevice are read from the editors as the step
// runs.
constexpr RuleStep Switch(RuleOp op, KeyContext e, int number, KeyEditorField field, When when) {
    return Step(op, e, {number, 0, field, when, {}});
}

// Acts on the whole editor, so the UnitType passed on is only a filler for `field`.
constexpr RuleStep Enabled(KeyContext e, When when) {
    return Switch(RuleOp::EditorEnabled, e, 0, KeyEditorField::UnitType, when);
}

constexpr RuleStep Lcd(KeyContext e, When when) {
    return Switch(RuleOp::LcdText, e, 0, KeyEditorField::UnitType, when);
}

constexpr RuleStep FieldOn(KeyContext e, KeyEditorField field, When when) {
    return Switch(RuleOp::FieldEnabled, e, 0, field, when);
}

constexpr RuleStep Visible(KeyContext e, KeyEditorField field, When when) {
    return Switch(RuleOp::FieldVisible, e, 0, field, when);
}

// Names the field by its index in `number`, not by `field`: Allowed(kActive, 1, W::Off) concerns
// Value1. Stronger than Visible, since a field that is not allowed stays hidden even when a later
// step makes it visible.
constexpr RuleStep Allowed(KeyContext e, int i, When when) {
    return Switch(RuleOp::ValueAllowed, e, i, KeyEditorField::UnitType, when);
}

using W = When;

// Stages: 0 the press editor's value fields, 1 and 2 the release editor, 3 and 4 the active
// editor.
constexpr KeyRule kFollowPress[] = {
    {kMute,
     kAnyArg,
     0,
     Is("MUTE"),
     kAnyText,
     0,
     {FieldOn(kPress, F::Value0, W::Off), FieldOn(kPress, F::Value1, W::On)}},
    {kMute,
     kAnyArg,
     0,
     Is("MCMUTE"),
     kAnyText,
     0,
     {FieldOn(kPress, F::Value0, W::Off), FieldOn(kPress, F::Value1, W::Off)}},
    {kMute,
     kAnyArg,
     0,
     kAnyText,
     kAnyText,
     0,
     {FieldOn(kPress, F::Value0, W::On), FieldOn(kPress, F::Value1, W::On)}},
    {kVolume,
     kAnyArg,
     0,
     Is("GAIN"),
     kAnyText,
     0,
     {FieldOn(kPress, F::Value0, W::On),
      FieldOn(kPress, F::Value1, W::Off),
      FieldOn(kPress, F::Value2, W::On)}},
    {kVolume,
     kAnyArg,
     0,
     Is("MCGAIN"),
     kAnyText,
     0,
     {FieldOn(kPress, F::Value0, W::Off),
      FieldOn(kPress, F::Value1, W::On),
      FieldOn(kPress, F::Value2, W::Off)}},
    {kVolume,
     kAnyArg,
     0,
     Is("MCRAMP"),
     kAnyText,
     0,
     {FieldOn(kPress, F::Value0, W::Off),
      FieldOn(kPress, F::Value1, W::On),
      FieldOn(kPress, F::Value2, W::On)}},
    {kVolume,
     kAnyArg,
     0,
     kAnyText,
     kAnyText,
     0,
     {FieldOn(kPress, F::Value0, W::On),
      FieldOn(kPress, F::Value1, W::On),
      FieldOn(kPress, F::Value2, W::On)}},
    {kUser, 5, 0, kAnyText, kAnyText, 0, {FieldOn(kPress, F::Value0, W::ValueNotJ)}},

    {kVolume,
     kAnyArg,
     1,
     Is("MACRO"),
     kAnyText,
     0,
     {Set(kRelease, kSetVolKeyMacroRelease, kSetVolKeyMacroRelease), Enabled(kRelease, W::On)}},
    // The release of a ramp stops it: its rate fields show 0.
    {kVolume,
     kAnyArg,
     1,
     Is("RAMP"),
     kAnyText,
     0,
     {Set(kRelease, kSetVolKey, kSetVolKey),
      Enabled(kRelease, W::Off),
      Shows(kRelease, 0, "0"),
      Shows(kRelease, 1, "0")}},
    {kVolume,
     kAnyArg,
     1,
     kAnyText,
     kAnyText,
     0,
     {Set(kRelease, kSetVolKey, kSetVolKey), Enabled(kRelease, W::Off)}},
    {kVolume,
     kAnyArg,
     2,
     Is("MCRAMP"),
     Is("MCRAMP"),
     0,
     {Shows(kRelease, 1, "0"), Shows(kRelease, 2, "0")}},

    {kMute,
     kAnyArg,
     3,
     Is("MUTE", "MCMUTE"),
     kAnyText,
     0,
     {Enabled(kActive, W::Off), FieldOn(kActive, F::DeviceId, W::PressAnyDevice)}},
    {kMute,
     kAnyArg,
     3,
     Is("MACRO"),
     kAnyText,
     0,
     {Enabled(kActive, W::On),
      FieldOn(kActive, F::DeviceId, W::On),
      FieldOn(kActive, F::Command, W::Amp),
      FieldOn(kActive, F::Value0, W::Off),
      FieldOn(kActive, F::Value1, W::Off)}},
    {kMute,
     kAnyArg,
     3,
     kAnyText,
     kAnyText,
     0,
     {Enabled(kActive, W::Off), FieldOn(kActive, F::DeviceId, W::Off)}},
    {kVolume,
     kAnyArg,
     3,
     Is("GAIN", "MCGAIN"),
     kAnyText,
     0,
     {Enabled(kActive, W::Off), FieldOn(kActive, F::DeviceId, W::PressAnyDevice)}},
    {kVolume,
     kAnyArg,
     3,
     Is("RAMP"),
     kAnyText,
     0,
     {Enabled(kActive, W::Off),
      FieldOn(kActive, F::DeviceId, W::PressAnyDevice),
      Visible(kActive, F::Value0, W::Off),
      Visible(kActive, F::Value1, W::Off),
      FieldOn(kActive, F::Channel, W::PressAnyChannel)}},
    {kVolume,
     kAnyArg,
     3,
     Is("MCRAMP"),
     kAnyText,
     0,
     {Enabled(kActive, W::Off),
      FieldOn(kActive, F::DeviceId, W::PressAnyDevice),
      Visible(kActive, F::Value0, W::On),
      Visible(kActive, F::Value1, W::Off),
      Visible(kActive, F::Value2, W::Off),
      FieldOn(kActive, F::Channel, W::PressAnyChannel)}},
    {kVolume,
     kAnyArg,
     3,
     Is("MACRO"),
     kAnyText,
     0,
     {Enabled(kActive, W::On),
      FieldOn(kActive, F::DeviceId, W::On),
      FieldOn(kActive, F::Command, W::Amp),
      Visible(kActive, F::Value0, W::McgainAmp),
      Visible(kActive, F::Value1, W::Off),
      Visible(kActive, F::Value2, W::Off)}},
    {kVolume,
     kAnyArg,
     3,
     kAnyText,
     kAnyText,
     0,
     {Enabled(kActive, W::Off), FieldOn(kActive, F::DeviceId, W::Off)}},
};

// Carries press reports into the release editor. The argument types read 0 unit type, 1 device id,
// 2 command, 3 group, 4 channel and 5 the first value; group and channel stand the other way round
// in KeyEditorField. A reported "MCRAMP" fails the "RAMP" row, matches the next, and puts MCRAMP
// with values 1 and 2 at "0"; value 0 is left for the type 5 row, which copies it from the press
// editor. The "<NONE>" row is then skipped, and a reported "MACRO" matches no command row.
constexpr KeyRule kFollowRelease[] = {
    {kMute, 0, 0, kAnyText, kAnyText, 0, {UnitTypeFromValue(kRelease)}},
    {kMute, 1, 0, kAnyText, kAnyText, 0, {Did(kRelease, "$v")}},
    {kMute, 2, 0, kAnyText, kAnyText, 0, {Enabled(kRelease, W::Off), Cmd(kRelease, "<NONE>")}},
    {kVolume, 0, 0, kAnyText, kAnyText, 0, {UnitTypeFromValue(kRelease)}},
    {kVolume, 1, 0, Not("MACRO"), kAnyText, 0, {Did(kRelease, "$v")}},
    {kVolume,
     2,
     0,
     kAnyText,
     Is("RAMP"),
     0,
     {Cmd(kRelease, "RAMP"), Value(kRelease, 0, "0"), Value(kRelease, 1, "0")}},
    {kVolume,
     2,
     0,
     kAnyText,
     Is("MCRAMP"),
     0,
     {Cmd(kRelease, "MCRAMP"), Value(kRelease, 1, "0"), Value(kRelease, 2, "0")}},
    {kVolume, 2, 0, kAnyText, Not("MACRO"), 0, {Cmd(kRelease, "<NONE>")}},
    {kVolume, 3, 0, Is("RAMP"), kAnyText, 0, {GroupTo(kRelease, "$v")}},
    {kVolume, 4, 0, Is("RAMP", "MCRAMP"), kAnyText, 0, {ChannelTo(kRelease, "$v")}},
    {kVolume, 5, 0, Is("MCRAMP"), kAnyText, 0, {Value(kRelease, 0, "$v")}},
};

// The Mute key's state editors take the same rules, the active state with "1" and the inactive
// with "0". Stages: 0 the reported argument, 1 to 3 the command's chain, 9 the device id last.
constexpr std::array<KeyRule, 10> MuteStateRules(KeyContext e, std::string_view on) {
    // A reported "MUTE" with press command MUTE loads the set, copies the press unit type, puts
    // the command with `on` in its values, and at stage 9 copies the press device id. With "MACRO"
    // as both report and press command, stage 1 loads the amp set for types 9 and 10 and puts
    // "MUTE", stage 3 matches nothing, and stage 9 is skipped, so the state editor keeps its own
    // device id.
    return {{
        {kMute, 0, 0, kAnyText, kAnyText, 0, {UnitTypeFromValue(e)}},
        {kMute, 2, 1, kAnyText, Not("MACRO"), 0, {Set(e, kSetMuteKey, kSetMuteKey)}},
        {kMute,
         2,
         1,
         kAnyText,
         kAnyText,
         0,
         {Set(e, kSetMuteKey, kSetAmpMuteOnly), Cmd(e, "MUTE")}},
        {kMute, 2, 2, kAnyText, kAnyText, 0, {UnitTypeOf(e, kPress)}},
        {kMute, 2, 3, Is("<NONE>"), kAnyText, 0, {Cmd(e, "$v")}},
        {kMute, 2, 3, kAnyText, Is("MUTE"), 0, {Cmd(e, "$v"), EditorValues(e, on)}},
        {kMute, 2, 3, Is("MCMUTE"), kAnyText, 0, {Cmd(e, "$v"), Value(e, 1, on)}},
        {kMute, 3, 0, Is("MUTE"), kAnyText, 0, {GroupTo(e, "$v")}},
        {kMute, 4, 0, Is("MUTE", "MCMUTE"), kAnyText, 0, {ChannelTo(e, "$v")}},
        {kMute, kAnyArg, 9, Not("MACRO"), kAnyText, 0, {DidOf(e, kPress)}},
    }};
}

// Appends table `b` to table `a` at compile time, keeping the order of both, on which the
// first-match rule depends. The result's size follows from the arguments, so adding a row needs no
// count changed here.
template <std::size_t A, std::size_t B>
constexpr std::array<KeyRule, A + B> Join(const std::array<KeyRule, A>& a,
                                          const std::array<KeyRule, B>& b) {
    std::array<KeyRule, A + B> out{};
    std::copy(a.begin(), a.end(), out.begin());
    // Starts right after the rows of `a`: joining 10 rows with 3 gives 13, and the first row of
    // `b` lands at index 10.
    std::copy(b.begin(), b.end(), out.begin() + A);
    return out;
}

// For the volume keys the active state holds a level, not a ramp, so a RAMP press becomes GAIN
// here and MCRAMP becomes MCGAIN. A reported "RAMP" turns the LCD text off, loads kSetVolKey,
// copies the press unit type, puts GAIN and last copies the press device id. A ramp's channel "*"
// is not carried over; in that case FollowPress enables the active editor's channel field instead.
constexpr auto kFollowActive =
    Join(MuteStateRules(kActive, "1"),
         std::to_array<KeyRule>({
             {kVolume, 0, 0, kAnyText, kAnyText, 0, {UnitTypeFromValue(kActive)}},
             {kVolume, 2, 0, kAnyText, kAnyText, 0, {Lcd(kActive, W::Off)}},
             {kVolume, 2, 1, kAnyText, Not("MACRO"), 0, {Set(kActive, kSetVolKey, kSetVolKey)}},
             {kVolume,
              2,
              1,
              kAnyText,
              kAnyText,
              0,
              {Set(kActive, kSetVolKey, kSetVolKeyAmpGainOnly), Cmd(kActive, "GAIN")}},
             {kVolume, 2, 2, kAnyText, kAnyText, 0, {UnitTypeOf(kActive, kPress)}},
             {kVolume, 2, 3, Is("<NONE>"), kAnyText, 0, {Cmd(kActive, "$v")}},
             {kVolume, 2, 3, kAnyText, Is("GAIN"), 0, {Cmd(kActive, "$v")}},
             {kVolume, 2, 3, Is("MCGAIN"), kAnyText, 0, {Cmd(kActive, "$v")}},
             {kVolume, 2, 3, Is("RAMP"), kAnyText, 0, {Cmd(kActive, "GAIN")}},
             {kVolume, 2, 3, Is("MCRAMP"), kAnyText, 0, {Cmd(kActive, "MCGAIN")}},
             {kVolume, 3, 0, Is("GAIN", "RAMP"), kAnyText, 0, {GroupTo(kActive, "$v")}},
             {kVolume, 4, 0, Is("GAIN", "MCGAIN"), kAnyText, 0, {ChannelTo(kActive, "$v")}},
             {kVolume, 4, 0, Is("RAMP", "MCRAMP"), Not("*"), 0, {ChannelTo(kActive, "$v")}},
             {kVolume, kAnyArg, 9, Not("MACRO"), kAnyText, 0, {DidOf(kActive, kPress)}},
             {kUser, kAnyArg, 0, kAnyText, kAnyText, 0, {Lcd(kActive, W::On)}},
         }));

// The Mute rows are the active ones with "0" for "1". For the volume keys only the device id is
// carried: a ramp press sets it to "0" whatever was reported, and its row must stay above the
// general one, which would otherwise copy the value.
constexpr auto kFollowInactive =
    Join(MuteStateRules(kInactive, "0"),
         std::to_array<KeyRule>({
             {kVolume, 1, 0, Is("RAMP", "MCRAMP"), kAnyText, 0, {Did(kInactive, "0")}},
             {kVolume, 1, 0, kAnyText, kAnyText, 0, {Did(kInactive, "$v")}},
             {kUser, kAnyArg, 0, kAnyText, kAnyText, 0, {Lcd(kInactive, W::On)}},
         }));

// Only a MACRO press lets the active editor choose its own command, so only then are group and
// channel passed on, while unit type and device id always are. When the active unit type changes
// under MACRO to anything but 9 or 10, the -1 rows first put the command back to MUTE or GAIN, and
// stage 1 then copies the type. For Mute, StateValue writes "1" into the active editor before the
// inactive one takes the command.
constexpr KeyRule kActiveToInactive[] = {
    {kMute, 0, 0, Is("MACRO"), kAnyText, -1, {Cmd(kActive, "MUTE")}},
    {kMute, 0, 1, kAnyText, kAnyText, 0, {UnitTypeOf(kInactive, kActive)}},
    {kMute, 1, 0, kAnyText, kAnyText, 0, {Did(kInactive, "$v")}},
    {kMute, 2, 0, Not("MACRO"), kAnyText, 0, {FieldOn(kActive, F::Command, W::Off)}},
    {kMute,
     2,
     0,
     kAnyText,
     kAnyText,
     0,
     {StateValue(kActive, "1"), Cmd(kInactive, "$v"), FieldOn(kActive, F::Command, W::Amp)}},
    {kMute, 3, 0, Is("MACRO"), kAnyText, 0, {GroupTo(kInactive, "$v")}},
    {kMute, 4, 0, Is("MACRO"), kAnyText, 0, {ChannelTo(kInactive, "$v")}},
    {kVolume, 0, 0, Is("MACRO"), kAnyText, -1, {Cmd(kActive, "GAIN")}},
    {kVolume, 0, 1, kAnyText, kAnyText, 0, {UnitTypeOf(kInactive, kActive)}},
    {kVolume, 1, 0, kAnyText, kAnyText, 0, {Did(kInactive, "$v")}},
    {kVolume, 2, 0, Not("MACRO"), kAnyText, 0, {FieldOn(kActive, F::Command, W::Off)}},
    {kVolume,
     2,
     0,
     kAnyText,
     kAnyText,
     0,
     {FieldOn(kActive, F::Command, W::Amp),
      Visible(kActive, F::Value0, W::McgainAmp),
      Visible(kActive, F::Value1, W::Off),
      Visible(kActive, F::Value2, W::Off)}},
    {kVolume, 3, 0, Is("MACRO"), kAnyText, 0, {GroupTo(kInactive, "$v")}},
    {kVolume, 4, 0, Is("MACRO"), kAnyText, 0, {ChannelTo(kInactive, "$v")}},
};

// Stages: 0 the command set, 1 then, 2 finally.
constexpr KeyRule kActiveOwnSettings[] = {
    {kMute, kAnyArg, 0, Not("MACRO"), kAnyText, 0, {Set(kActive, kSetMuteKey, kSetMuteKey)}},
    {kMute,
     kAnyArg,
     0,
     kAnyText,
     kAnyText,
     0,
     {FieldOn(kActive, F::Command, W::Amp), Set(kActive, kSetMuteKey, kSetAmpMuteOnly)}},
    {kVolume, kAnyArg, 0, Not("MACRO"), kAnyText, 0, {Set(kActive, kSetVolKey, kSetVolKey)}},
    {kVolume,
     kAnyArg,
     0,
     kAnyText,
     kAnyText,
     0,
     {FieldOn(kActive, F::Command, W::Amp), Set(kActive, kSetVolKey, kSetVolKeyAmpGainOnly)}},
    {kVolume,
     kAnyArg,
     1,
     Is("GAIN"),
     kAnyText,
     0,
     {Style(kActive, 0),
      Visible(kActive, F::Value0, W::Off),
      Visible(kActive, F::Value1, W::Off),
      Visible(kActive, F::Value2, W::Off)}},
    {kVolume,
     kAnyArg,
     1,
     Is("MCGAIN"),
     kAnyText,
     0,
     {Style(kActive, 0), Allowed(kActive, 1, W::Off), Allowed(kActive, 2, W::Off)}},
    {kVolume,
     kAnyArg,
     1,
     Is("MACRO"),
     kAnyText,
     0,
     {Style(kActive, 0),
      FieldOn(kActive, F::Command, W::Amp),
      Visible(kActive, F::Value0, W::McgainAmp),
      Visible(kActive, F::Value1, W::Off),
      Visible(kActive, F::Value2, W::Off)}},
    {kVolume, kAnyArg, 1, kAnyText, kAnyText, 0, {Style(kActive, 0)}},
    {kVolume,
     kAnyArg,
     2,
     Is("RAMP"),
     kAnyText,
     0,
     {Visible(kActive, F::Value0, W::Off), Visible(kActive, F::Value1, W::Off)}},
    {kVolume,
     kAnyArg,
     2,
     Is("MCRAMP"),
     kAnyText,
     0,
     {Visible(kActive, F::Value0, W::On),
      Visible(kActive, F::Value1, W::Off),
      Visible(kActive, F::Value2, W::Off)}},
    {kUser, 5, 0, kAnyText, kAnyText, 0, {FieldOn(kActive, F::Value0, W::ValueNotJ)}},
};

}  // namespace

// The span views a constant with static storage, so callers may keep it and own nothing. Mute and
// volume rows take any argument type and so apply on every report; the user keys have one row, for
// type 5. A volume MCRAMP press passes all four stages: value 0 off and 1 and 2 on, the release
// editor disabled, its values 1 and 2 shown as "0" if MCRAMP is also the reported value, then the
// active editor reduced to value 0.
std::span<const KeyRule> FollowPressRules() {
    return kFollowPress;
}

// Each row is at stage 0, so one report runs at most one row. User keys have no rows here and
// leave the release editor alone.
std::span<const KeyRule> FollowReleaseRules() {
    return kFollowRelease;
}

// Mute rows come first, then volume and user rows; a key belongs to one group, so the groups never
// compete for a stage.
std::span<const KeyRule> FollowActiveRules() {
    return kFollowActive;
}

std::span<const KeyRule> FollowInactiveRules() {
    return kFollowInactive;
}

// Run for reports of the active editor, so the `amp` test of its rows reads the active unit type,
// while the press test still reads the press command.
std::span<const KeyRule> ActiveToInactiveRules() {
    return kActiveToInactive;
}

// Apart from the user keys' value row, the rows depend on the press command and not on what was
// reported. For MCRAMP, stage 0 loads kSetVolKey, stage 1 falls through to the plain style 0 row,
// and stage 2 shows value 0 and hides 1 and 2. The set comes first, and stage 2 comes after the
// style so that its visibility has the last word.
std::span<const KeyRule> ActiveOwnSettingsRules() {
    return kActiveOwnSettings;
}

}  // namespace keypad
