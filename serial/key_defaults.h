#pragma once

#include <span>
#include <string_view>

namespace serial {

// What one record of a key holds by default; empty texts are cleared fields.
struct RecordDefault {
    std::string_view name;
    std::string_view channel;
    std::string_view group;
    std::string_view argument;  // the options of a command, the value of a response
};

// The defaults of one key's four records.
struct KeyDefaults {
    RecordDefault press;
    RecordDefault release;
    RecordDefault active;
    RecordDefault inactive;
};

// The defaults of the keys 0 to 7: Mute, Volume Up, Volume Down, User 1 to User 5.
std::span<const KeyDefaults> KeyDefaultTable();

}  // namespace serial
