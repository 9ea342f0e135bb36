/*
 * Answers the console's questions about data types and empty values from fixed rules, without any
 * state.
 */
#include "console/cmdedit/command_editor_policy.h"

#include "dictionary/enums.h"

namespace cmdedit {

SpinKind ConsoleCommandEditorPolicy::SpinKindOf(int dataType) const {
    switch (dataType) {
        case cmdArgTypeInt:
        case cmdArgTypeBlankInt:
            return SpinKind::Integer;
        case cmdArgTypeFloat:
        case cmdArgTypeBlankFloat:
            return SpinKind::Decimal;
        default:
            return SpinKind::None;
    }
}

bool ConsoleCommandEditorPolicy::BlankCapable(int dataType) const {
    return dataType == cmdArgTypeBlankInt || dataType == cmdArgTypeBlankFloat;
}

// Since argArg0 is 5, the value 6 means item 1. The comparison is case-sensitive, so "ramp" does
// not match.
bool ConsoleCommandEditorPolicy::MayBeEmpty(const QString& command, int argType) const {
    constexpr int kRampRate = 6;
    return argType == kRampRate && command == QStringLiteral("RAMP");
}

}  // namespace cmdedit
