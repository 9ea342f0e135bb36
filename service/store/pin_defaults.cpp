/*
 * Supplies the command that a control pin sends by default, chosen by device type, pin number and
 * the pin's new state. Each supported device type selects a constant table, the pin selects a row
 * in it, and the row's mode turns the state into a value or into nothing. The row's channel and
 * group are then packed with that value into one 32-bit argument. The tables are constant and
 * nothing is remembered between calls, so the result depends on the three inputs alone.
 */
#include "service/store/pin_defaults.h"

#include <algorithm>
#include <span>

namespace {

constexpr std::uint16_t kMute = 41;
constexpr std::uint16_t kGain = 18;
constexpr std::uint16_t kGate = 19;
constexpr std::uint16_t kTe = 113;
constexpr std::uint16_t kAa = 102;
constexpr std::uint16_t kRing = 108;

constexpr std::uint8_t kGroupI = 1;
constexpr std::uint8_t kGroupO = 2;
constexpr std::uint8_t kGroupM = 3;
constexpr std::uint8_t kGroupT = 16;
constexpr std::uint8_t kGroupR = 17;

// Fills the whole top byte of the packed argument, the largest value the channel field can hold.
constexpr std::uint8_t kAllChannels = 255;
// Differs from the 0 and 1 that the on/off modes produce, so a toggle row never yields the same
// value as an on/off row.
constexpr std::int16_t kToggle = 2;
constexpr std::int16_t kStep = 100;

// How a row turns the pin state into a value; ValueFor has a case for each mode, so a new one
// needs a case there too.
enum class When : std::uint8_t {
    Active,         // value in the active state; nothing in the inactive one
    OnOff,          // 1 when active, 0 when inactive
    OnOffInverted,  // 0 when active, 1 when inactive
    Both,           // value in both states
};

struct PinDefault {
    std::uint8_t pin;
    std::uint16_t command;
    std::uint8_t channel;
    std::uint8_t group;
    When when;
    // Read for Active and Both only; the on/off modes work out their own value, which is why their
    // rows carry 0 here.
    std::int16_t value;
};

// Device types 1 and 16.
constexpr PinDefault kPinsMain[] = {
    {3, kMute, kAllChannels, kGroupM, When::Active, kToggle},
    {4, kMute, kAllChannels, kGroupM, When::OnOff, 0},
    {5, kMute, 9, kGroupO, When::Active, kToggle},
    {6, kMute, 9, kGroupO, When::OnOff, 0},
    {7, kMute, 10, kGroupO, When::Active, kToggle},
    {8, kMute, 10, kGroupO, When::OnOff, 0},
    {9, kMute, 11, kGroupO, When::Active, kToggle},
    {10, kMute, 11, kGroupO, When::OnOff, 0},
    {11, kMute, 12, kGroupO, When::Active, kToggle},
    {12, kMute, 12, kGroupO, When::OnOff, 0},
    {13, kGain, 1, kGroupO, When::Active, kStep},
    {15, kGain, 1, kGroupO, When::Active, -kStep},
    {17, kGate, 0, 0, When::Both, 1},
    {18, kGate, 0, 0, When::Both, 2},
    {19, kGate, 0, 0, When::Both, 4},
    {20, kGate, 0, 0, When::Both, 8},
    {21, kGate, 0, 0, When::Both, 16},
    {22, kGate, 0, 0, When::Both, 32},
    {23, kGate, 0, 0, When::Both, 64},
    {24, kGate, 0, 0, When::Both, 128},
};

// Device type 3.
constexpr PinDefault kPinsTelco[] = {
    {3, kMute, kAllChannels, kGroupM, When::Active, kToggle},
    {4, kMute, kAllChannels, kGroupM, When::OnOff, 0},
    {5, kTe, 1, kGroupR, When::Active, kToggle},
    {6, kTe, 1, kGroupR, When::OnOff, 0},
    {7, kAa, 1, kGroupR, When::Active, kToggle},
    {8, kAa, 1, kGroupR, When::OnOff, 0},
    {9, kMute, 5, kGroupO, When::Active, kToggle},
    {10, kMute, 5, kGroupO, When::OnOff, 0},
    {11, kMute, 5, kGroupI, When::Active, kToggle},
    {12, kMute, 5, kGroupI, When::OnOff, 0},
    {13, kGain, 8, kGroupO, When::Active, kStep},
    {15, kGain, 8, kGroupO, When::Active, -kStep},
    {17, kGate, 0, 0, When::Both, 1},
    {18, kGate, 0, 0, When::Both, 2},
    {19, kGate, 0, 0, When::Both, 4},
    {20, kGate, 0, 0, When::Both, 8},
    {24, kRing, 1, kGroupR, When::OnOff, 0},
};

// Device type 10.
constexpr PinDefault kPinsMicMutes[] = {
    {3, kMute, kAllChannels, kGroupM, When::Active, kToggle},
    {4, kMute, kAllChannels, kGroupM, When::OnOff, 0},
    {5, kMute, 1, kGroupM, When::Active, kToggle},
    {6, kMute, 1, kGroupM, When::OnOff, 0},
    {7, kMute, 2, kGroupM, When::Active, kToggle},
    {8, kMute, 2, kGroupM, When::OnOff, 0},
    {9, kMute, 3, kGroupM, When::Active, kToggle},
    {10, kMute, 3, kGroupM, When::OnOff, 0},
    {11, kMute, 4, kGroupM, When::Active, kToggle},
    {12, kMute, 4, kGroupM, When::OnOff, 0},
    {13, kMute, 5, kGroupM, When::Active, kToggle},
    {14, kMute, 5, kGroupM, When::OnOff, 0},
    {15, kMute, 6, kGroupM, When::Active, kToggle},
    {16, kMute, 6, kGroupM, When::OnOff, 0},
    {17, kGate, 0, 0, When::Both, 1},
    {18, kGate, 0, 0, When::Both, 2},
    {19, kGate, 0, 0, When::Both, 4},
    {20, kGate, 0, 0, When::Both, 8},
    {21, kGate, 0, 0, When::Both, 16},
    {22, kGate, 0, 0, When::Both, 32},
    {23, kGate, 0, 0, When::Both, 64},
    {24, kGate, 0, 0, When::Both, 128},
};

// Device type 13.
constexpr PinDefault kPinsOutputMutes[] = {
    {3, kMute, kAllChannels, kGroupM, When::Active, kToggle},
    {4, kMute, kAllChannels, kGroupM, When::OnOff, 0},
    {5, kMute, 9, kGroupO, When::Active, kToggle},
    {6, kMute, 9, kGroupO, When::OnOff, 0},
    {7, kMute, 10, kGroupO, When::Active, kToggle},
    {8, kMute, 10, kGroupO, When::OnOff, 0},
    {9, kMute, 11, kGroupO, When::Active, kToggle},
    {10, kMute, 11, kGroupO, When::OnOff, 0},
    {11, kMute, 12, kGroupO, When::Active, kToggle},
    {12, kMute, 12, kGroupO, When::OnOff, 0},
    {13, kTe, 1, kGroupR, When::Active, kToggle},
    {14, kTe, 1, kGroupR, When::OnOff, 0},
    {17, kGate, 0, 0, When::Both, 1},
    {18, kGate, 0, 0, When::Both, 2},
    {19, kGate, 0, 0, When::Both, 4},
    {20, kGate, 0, 0, When::Both, 8},
    {21, kGate, 0, 0, When::Both, 16},
    {22, kGate, 0, 0, When::Both, 32},
    {23, kGate, 0, 0, When::Both, 64},
    {24, kGate, 0, 0, When::Both, 128},
};

// Device types 2 and 14.
constexpr PinDefault kPinsTelephone[] = {
    {1, kTe, 1, kGroupR, When::Active, 1},
    {2, kTe, 1, kGroupR, When::OnOff, 0},
    {3, kTe, 1, kGroupR, When::Active, 0},
    {4, kTe, 1, kGroupR, When::OnOffInverted, 0},
    {9, kMute, 1, kGroupT, When::Active, kToggle},
    {10, kMute, 1, kGroupT, When::OnOff, 0},
    {11, kMute, 1, kGroupR, When::Active, kToggle},
    {12, kMute, 1, kGroupR, When::OnOff, 0},
    {24, kRing, 1, kGroupR, When::OnOff, 0},
};

// The spans refer to constant tables with static storage, so they stay valid after the return. A
// device type without a table gets an empty span, which the search in DefaultPinCommand treats
// like an unknown pin.
std::span<const PinDefault> PinsOf(int deviceType) {
    switch (deviceType) {
        case 1:
        case 16:
            return kPinsMain;
        case 3:
            return kPinsTelco;
        case 10:
            return kPinsMicMutes;
        case 13:
            return kPinsOutputMutes;
        case 2:
        case 14:
            return kPinsTelephone;
        default:
            return {};
    }
}

// An empty result means that no command is sent, which is different from the value 0. In the table
// for types 2 and 14, pin 3 has mode Active with value 0: it gives 0 when active and nothing when
// inactive.
std::optional<std::int16_t> ValueFor(const PinDefault& entry, bool active) {
    switch (entry.when) {
        case When::Active:
            return active ? std::optional<std::int16_t>(entry.value) : std::nullopt;
        case When::OnOff:
            return static_cast<std::int16_t>(active ? 1 : 0);
        case When::OnOffInverted:
            return static_cast<std::int16_t>(active ? 0 : 1);
        case When::Both:
            return entry.value;
    }
    // Reached only if the mode holds none of the listed enumerators.
    return std::nullopt;
}

}  // namespace

std::optional<PinCommand> DefaultPinCommand(int deviceType, int pin, bool active) {
    const auto pins = PinsOf(deviceType);
    // Pin numbers are unique within each table, so the first match is the only one. The stored pin
    // is widened to int for the comparison, so a negative number or one above 255 matches nothing
    // instead of wrapping onto a real pin. Gaps behave the same way: type 1 has no row for pin 14
    // and gets no command.
    const auto entry =
        std::find_if(pins.begin(), pins.end(), [&](const PinDefault& p) { return p.pin == pin; });
    if (entry == pins.end()) {
        return std::nullopt;
    }
    const auto value = ValueFor(*entry, active);
    // Tests whether a value is present, not whether it is nonzero; a value of 0 must still go out
    // as a command.
    if (!value) {
        return std::nullopt;
    }
    // Channel goes in bits 24 to 31, group in bits 16 to 23 and the value in the low 16 bits. The
    // value passes through an unsigned 16-bit type because sign extension of a negative one would
    // overwrite channel and group. Type 1, pin 15, active: channel 1, group 2 and -100 (0xFF9C)
    // give 0x0102FF9C. Channel and group are widened before the shift, so that channel 255 does
    // not run into the sign bit of an int.
    const std::uint32_t argument = (std::uint32_t{entry->channel} << 24) |
                                   (std::uint32_t{entry->group} << 16) |
                                   static_cast<std::uint16_t>(*value);
    return PinCommand{entry->command, argument};
}
