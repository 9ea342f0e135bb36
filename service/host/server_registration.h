#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace host {

// One key of the service's registration under HKEY_CLASSES_ROOT, with one string value of it
// (none for a key that only has to exist).
struct RegistryEntry {
    std::string key;
    std::string valueName;  // "" for the default value
    std::optional<std::string> text;

    friend bool operator==(const RegistryEntry&, const RegistryEntry&) = default;
};

// What registration writes for the program at `program` (its full path): both ProgIDs and the
// CLSID key of every class, the application id and the type library with its interfaces.
std::vector<RegistryEntry> RegistrationEntries(const std::filesystem::path& program);

// The keys registration owns: each CLSID key is removed and written anew by registration, and
// unregistration removes all of them (never a parent such as CLSID or AppID).
std::vector<std::string> OwnedKeys(const std::filesystem::path& program);

// Registers or unregisters the service in HKEY_CLASSES_ROOT of `registry`; stops at the first
// key that cannot be written or removed and returns why. Unregistering keys that are already
// gone succeeds.
platform::registry::Status RegisterServer(const platform::registry::Registry& registry,
                                          const std::filesystem::path& program);
platform::registry::Status UnregisterServer(const platform::registry::Registry& registry,
                                            const std::filesystem::path& program);

// A start without a registration request registers the service first when neither of two keys
// of it has a non-empty default text: the CLSID key of a class of earlier releases, or the
// interface key of the microphone input.
bool NeedsRegistration(const platform::registry::Registry& registry);

// The process exit status for a registration result: 0 for success, 2 for a failure (an exit
// status holds 8 bits, too few for an HRESULT).
int ExitStatusFor(const platform::registry::Status& result);

}  // namespace host
