#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "keypad/key_editor.h"

namespace keypad {

// The editors of a key by context: press, release, active state, inactive state.
enum KeyContext { kPressEditor = 0, kReleaseEditor = 1, kActiveEditor = 2, kInactiveEditor = 3 };

// Keys by the rules they follow: Mute (key 0), the volume keys (1 and 2), the user keys (3 to
// 7); no key selected matches no rule.
enum class KeyGroup { None, Mute, Volume, User };

// A command or value test of a rule: true when no name is given, else when the text is one of
// the names (or, negated, none of them).
struct TextMatch {
    std::array<std::string_view, 3> names{};
    bool negate = false;

    bool Accepts(const std::string& text) const;
};

constexpr TextMatch Is(std::string_view a, std::string_view b = {}, std::string_view c = {}) {
    return {{a, b, c}, false};
}

constexpr TextMatch Not(std::string_view a, std::string_view b = {}, std::string_view c = {}) {
    return {{a, b, c}, true};
}

inline constexpr TextMatch kAnyText{};

// When a step's switch is on: always, never, or by what the editors hold when it runs. "Amp"
// is the changed editor's unit type being Cantorel's 9 or 10.
enum class When : std::uint8_t {
    Off,
    On,
    Amp,
    PressAnyDevice,   // the press device id is "*"
    PressAnyChannel,  // the press channel is "*"
    McgainAmp,        // the changed editor's command is "MCGAIN", and Amp
    ValueNotJ,        // the reported value is not "J"
};

enum class RuleOp : std::uint8_t {
    None,
    CommandSet,         // `number`, or `ampNumber` for unit types 9 and 10
    Command,            // `text`; put only when it differs
    UnitTypeFromValue,  // the unit type of the reported type code
    UnitTypeOf,         // the unit type of editor `number`
    DeviceId,           // `text`
    DeviceIdOf,         // the device id of editor `number`
    Group,              // `text`
    Channel,            // `text`
    Value,              // value `number` := `text`
    StateValue,         // value 1 when the editor's command is "MCMUTE", else 0, := `text`
    EditorValues,       // the words of `text` to values 0 and 1 and the third field's text
    FieldText,          // value field `number` shows `text`, Cantorel not told
    EditorEnabled,      // by `when`
    LcdText,            // the state's LCD text enabled by `when`
    FieldEnabled,       // field `field` by `when`
    FieldVisible,       // field `field` by `when`
    ValueAllowed,       // value field `number` allowed by `when`
    CommandStyle,       // `number`
};

// One change a rule makes to one editor. A `text` of "$v" is the reported value.
struct RuleStep {
    RuleOp op = RuleOp::None;
    KeyContext editor = kPressEditor;
    int number = 0;
    int ampNumber = 0;
    KeyEditorField field = KeyEditorField::UnitType;
    When when = When::On;
    std::string_view text;
};

// A row of the coordination tables: for a key group, an argument type (-1 any), the press
// command P and the reported value v, up to six steps. Rows run in table order, but of the rows
// of one stage only the first that matches runs, so a stage reads as an if-else chain. `amp` asks
// the unit type of the editor whose event runs the table: 0 any, 1 9 or 10, -1 neither.
struct KeyRule {
    KeyGroup group;
    int argType;
    int stage;
    TextMatch press;
    TextMatch value;
    int amp;
    std::array<RuleStep, 6> steps;
};

// The tables. FollowPress sets the press, release and active editors'
// fields from the press command; FollowRelease, FollowActive and FollowInactive carry what the
// press editor reports into the other three; ActiveToInactive carries what the active editor
// reports into the inactive one; ActiveOwnSettings fits the active editor to the press command.
std::span<const KeyRule> FollowPressRules();
std::span<const KeyRule> FollowReleaseRules();
std::span<const KeyRule> FollowActiveRules();
std::span<const KeyRule> FollowInactiveRules();
std::span<const KeyRule> ActiveToInactiveRules();
std::span<const KeyRule> ActiveOwnSettingsRules();

}  // namespace keypad
