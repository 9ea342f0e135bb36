/*
 * Tells the command editor, per argument type, which spin edit to show and whether a value may be
 * blank or left empty. The answers are stateless lookups: the first two go by the type alone, the
 * third by command and type together.
 */
#include "keypad/keypad_command_editor_policy.h"

#include <QString>
#include <algorithm>
#include <array>
#include <utility>

#include "dictionary/enums.h"

namespace keypad {

cmdedit::SpinKind KeypadCommandEditorPolicy::SpinKindOf(int dataType) const {
    switch (dataType) {
        case cmdArgTypeInt:
        case cmdArgTypeBlankInt:
        case cmdArgTypeHex:
        case cmdArgTypeBlankHex:
            return cmdedit::SpinKind::Integer;
        case cmdArgTypeFloat:
        case cmdArgTypeBlankFloat:
            return cmdedit::SpinKind::Decimal;
        default:
            return cmdedit::SpinKind::None;
    }
}

bool KeypadCommandEditorPolicy::BlankCapable(int dataType) const {
    return dataType == cmdArgTypeBlankInt || dataType == cmdArgTypeBlankFloat ||
           dataType == cmdArgTypeBlankHex;
}

bool KeypadCommandEditorPolicy::MayBeEmpty(const QString& command, int argType) const {
    // (command, argument type): RAMP's rate, FEF's first value, MCRAMP's rate.
    static const std::array<std::pair<const char*, int>, 3> kEmptyAllowed = {
        {{"RAMP", 6}, {"FEF", 5}, {"MCRAMP", 7}}};
    // Both halves of a pair must match: RAMP with type 6 may be empty, RAMP with type 5 may not.
    // The name comparison is case-sensitive.
    return std::any_of(kEmptyAllowed.begin(), kEmptyAllowed.end(), [&](const auto& entry) {
        return entry.second == argType && command == QLatin1String(entry.first);
    });
}

}  // namespace keypad
