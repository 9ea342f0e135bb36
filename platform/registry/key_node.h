#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/registry/value.h"

namespace platform::registry {

// Orders key and value names as the registry compares them: ASCII letters without regard to
// case, every other byte as it is.
struct NameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

bool NamesEqual(std::string_view a, std::string_view b);

// One key of a hive held in memory: its values in the order they were first set, its subkeys
// by name (the stored spelling is the map's key, the order that of NameLess).
struct KeyNode {
    std::vector<std::pair<std::string, Value>> values;
    std::map<std::string, std::unique_ptr<KeyNode>, NameLess> subkeys;

    // The subkey at the end of `path` (parts already split), or nullptr. `spelling`, when
    // given, receives the stored names of the path.
    KeyNode* Find(const std::vector<std::string>& path,
                  std::vector<std::string>* spelling = nullptr);

    // Like Find, but missing keys on the way are created (existing ones keep their spelling).
    KeyNode& Create(const std::vector<std::string>& path,
                    std::vector<std::string>* spelling = nullptr);

    // The value named `name` (the default value is named ""), or nullptr.
    Value* FindValue(std::string_view name);

    // Sets the value, keeping the place and the spelling of an existing one.
    void SetValue(std::string_view name, Value value);

    bool DeleteValue(std::string_view name);
};

}  // namespace platform::registry
