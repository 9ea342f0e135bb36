/*
 * Supplies the default contents of each key's four records as a constant table, handed out as a
 * read-only span over static storage.
 */
#include "serial/key_defaults.h"

namespace serial {

namespace {

constexpr RecordDefault kNone{};

// The row index is the key number, so the order of the rows must not change.
constexpr KeyDefaults kKeys[] = {
    // Mute
    {{"MUTE", "*", "M", "2"}, kNone, {"MUTE", "*", "M", "1"}, {"MUTE", "*", "M", "0"}},
    // Volume Up
    {{"RAMP", "8", "O", "6 20"}, {"RAMP", "8", "O", "0"}, {"GAIN", "8", "O", ""}, kNone},
    // Volume Down
    {{"RAMP", "8", "O", "-6 -30"}, {"RAMP", "8", "O", "0"}, {"GAIN", "8", "O", ""}, kNone},
    // User 1 to User 5
    {kNone, kNone, kNone, kNone},
    {kNone, kNone, kNone, kNone},
    {kNone, kNone, kNone, kNone},
    {kNone, kNone, kNone, kNone},
    {kNone, kNone, kNone, kNone},
};

}  // namespace

std::span<const KeyDefaults> KeyDefaultTable() {
    return kKeys;
}

}  // namespace serial
