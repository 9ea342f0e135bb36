/*
 * Turns message records into the boxes the host shows, and words the exit question. CExeModule
 * calls ComposeMessageBox twice per shown record: when posting, to learn whether a box exists at
 * all, and again on the main thread to get the box itself.
 */
#include "service/module/service_message.h"

#include "service/objects/service_texts.h"

namespace core {

std::optional<MessageBoxRequest> ComposeMessageBox(const MessageRecord& record) {
    MessageBoxRequest box{.caption = record.caption, .text = {}};
    switch (record.severity) {
        case kSeverityInformation:
            box.icon = MessageIcon::Information;
            break;
        case kSeverityWarning:
            box.text = "Warning: ";
            box.icon = MessageIcon::Warning;
            break;
        // Errors share the warning icon, so the prefix is all that tells the two boxes apart.
        case kSeverityError:
            box.text = "Error: ";
            box.icon = MessageIcon::Warning;
            break;
        case kSeverityCritical:
            box.text = "Critical: ";
            box.icon = MessageIcon::Critical;
            break;
        // Without a box, PostServiceMessageBox reports success and queues nothing; severity 1 ends
        // here.
        default:
            return std::nullopt;
    }
    box.text += record.text;
    if (record.severity == kSeverityCritical) {
        box.text += "\t\t\n\nThe ";
        box.text += kServiceName;
        box.text += " cannot function and\n will terminate after you press the OK button.";
    }
    return box;
}

MessageBoxRequest ComposeExitQuestion() {
    return MessageBoxRequest{
        .caption = std::string(kExitCaption),
        .text =
            "There are client programs still attached.  If you exit now, you may risk system "
            "errors and faults.  Do you want to continue?",
        .icon = MessageIcon::Question,
        .buttons = MessageButtons::YesNo,
    };
}

}  // namespace core
