/*
 * Loads and stores the serial port settings in the current user's registry key. Reading also
 * repairs: each string that cannot be used is replaced by its default in the registry, so later
 * starts find it there.
 */
#include "keypad/serial_settings.h"

namespace keypad {

namespace {

using platform::registry::Hive;
using platform::registry::Key;

constexpr const char* kComPort = "ComPort";
constexpr const char* kBaudRate = "BaudRate";
constexpr const char* kFlowControl = "FlowControl";

// The stored string, or `fallback` written in place of a missing, empty or other value.
std::string StringOrDefault(const Key& key, const char* name, const std::string& fallback) {
    const auto stored = key.QueryString(name);
    if (stored && !stored.Value().empty()) {
        return stored.Value();
    }
    // A value that still exists here is empty or not a string; it is removed before the string is
    // written under its name.
    if (key.ValueExists(name)) {
        key.DeleteValue(name);
    }
    key.SetString(name, fallback);
    return fallback;
}

}  // namespace

SerialSettings ReadSerialSettings(const platform::registry::Registry& registry,
                                  const std::string& firstPort) {
    const auto key = registry.CreateKey(Hive::CurrentUser, kSettingsKey);
    if (!key) {
        return {};
    }
    SerialSettings settings;
    settings.comPort = StringOrDefault(key.Value(), kComPort, firstPort);
    settings.baudRate = StringOrDefault(key.Value(), kBaudRate, kDefaultBaudRate);
    // Written on each successful read, even when both strings were fine.
    key.Value().SetNumber(kFlowControl, 0);
    return settings;
}

bool WriteSerialSettings(const platform::registry::Registry& registry,
                         const SerialSettings& settings) {
    const auto key = registry.CreateKey(Hive::CurrentUser, kSettingsKey);
    // The chain stops at the first failure, so a false result can leave the port stored and the
    // baud rate not.
    return key && key.Value().SetString(kComPort, settings.comPort) &&
           key.Value().SetString(kBaudRate, settings.baudRate) &&
           key.Value().SetNumber(kFlowControl, 0);
}

}  // namespace keypad
