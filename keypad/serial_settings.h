#pragma once

#include <string>

#include "platform/registry/registry.h"

namespace keypad {

// The serial settings Pannora keeps under the current user's "Software\Tessaryn\Pannora":
// "ComPort" and "BaudRate" as strings, "FlowControl" always written as 0 (flow control off).
struct SerialSettings {
    std::string comPort;
    std::string baudRate;
};

inline constexpr const char* kSettingsKey = "Software\\Tessaryn\\Pannora";
inline constexpr const char* kDefaultBaudRate = "57600";

// The settings at start. A value that is missing, empty or not a string is replaced by its
// default (`firstPort`, the first port of the port list, for "ComPort"; "57600") and written
// back. When the key cannot be opened or created, the start values (both empty) are answered
// and nothing is written.
SerialSettings ReadSerialSettings(const platform::registry::Registry& registry,
                                  const std::string& firstPort);

// After an accepted connect dialog; false when the key cannot be written.
bool WriteSerialSettings(const platform::registry::Registry& registry,
                         const SerialSettings& settings);

}  // namespace keypad
