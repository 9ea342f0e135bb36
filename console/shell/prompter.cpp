/*
 * Takes a message box's combined flag number apart into an icon and a set of buttons.
 */
#include "console/shell/prompter.h"

#include <utility>

namespace shell {

MessageFlags SplitMessageFlags(int flags) {
    MessageIcon icon = MessageIcon::None;
    // Largest first, because 48 is also 32 + 16: testing 32 earlier would turn a warning into an
    // error. For example, 52 leaves 4 after 48, giving Warning with Yes/No.
    for (const auto& [value, meaning] : {std::pair{kMbIconInformation, MessageIcon::Information},
                                         std::pair{kMbIconWarning, MessageIcon::Warning},
                                         std::pair{kMbIconQuestion, MessageIcon::Question}}) {
        if (flags >= value) {
            flags -= value;
            icon = meaning;
        }
    }
    if (flags >= kMbIconError) {
        flags -= kMbIconError;
        icon = MessageIcon::Error;
    }
    MessageFlags split;
    split.icon = icon;
    if (flags == kMbYesNoCancel) {
        split.buttons = MessageButtons::YesNoCancel;
    } else if (flags == kMbYesNo) {
        split.buttons = MessageButtons::YesNo;
    }
    return split;
}

}  // namespace shell
