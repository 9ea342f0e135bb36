#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Message records: what the service's code asks the host to show to the person at the
// machine, and the boxes they become. Texts are UTF-8.

namespace core {

// Severities with a box; records of any other severity (1 for diagnostics) show nothing.
inline constexpr std::int32_t kSeverityInformation = 2;
inline constexpr std::int32_t kSeverityWarning = 3;
inline constexpr std::int32_t kSeverityError = 4;
inline constexpr std::int32_t kSeverityCritical = 5;

struct MessageRecord {
    std::int32_t severity = 0;
    std::string caption;
    std::string text;
};

enum class MessageIcon { Information, Warning, Critical, Question };
enum class MessageButtons { Ok, YesNo };
enum class MessageAnswer { Ok, Yes, No };

struct MessageBoxRequest {
    std::string caption;
    std::string text;
    MessageIcon icon = MessageIcon::Information;
    MessageButtons buttons = MessageButtons::Ok;

    friend bool operator==(const MessageBoxRequest&, const MessageBoxRequest&) = default;
};

// The box a record is shown in: a prefix and icon by severity, and for a critical record the
// notice that the service will end. None for a severity without a box.
std::optional<MessageBoxRequest> ComposeMessageBox(const MessageRecord& record);

// The question asked before the service ends while clients are still attached.
MessageBoxRequest ComposeExitQuestion();

}  // namespace core
