#pragma once

#include <cstdint>
#include <optional>
#include <vector>

// Where the control pins of a unit keep their commands. Each of the two ports has status entries
// (an active and an inactive command) and edge entries (a High2Low and a Low2High command); the
// commands live in four lists of 24 slots per port, slot j holding entry j + 1.
namespace gpio {

inline constexpr int kPorts = 2;
inline constexpr int kSlots = 24;
inline constexpr int kNumPins = 25;

// The four lists, in the order the unit's table carries them.
enum class List : std::uint8_t {
    StatusActive,    // list 1: active commands of status entries
    StatusInactive,  // list 2: inactive commands of status entries
    LowToHigh,       // list 3: the inactive command of an edge entry
    HighToLow,       // list 4: the active command of an edge entry
};

inline constexpr int kLists = 4;

struct SlotRef {
    List list;
    int port;  // 1 or 2
    int slot;  // 0 to 23

    bool operator==(const SlotRef&) const = default;
};

// The slot of a pin (1 to 25) of a port in a state; none for a pin or port without one.
std::optional<SlotRef> FindSlot(int port, int pin, bool active);

// The pin and state a slot belongs to; none for a slot past its port's entries.
struct PinState {
    int pin;
    bool active;
};

std::optional<PinState> PinOfSlot(const SlotRef& slot);

// Whether the pin of a port is a status pin.
bool IsStatusPin(int port, int pin);

// Whether a unit of this model (50 to 55) runs a programmed command on the pin of a port.
bool IsProgrammable(int unitModel, int port, int pin);

// Status and edge entries of a port (1 or 2); 0 for any other port.
int StatusEntries(int port);
int EdgeEntries(int port);

// Every slot of the first `ports` ports in the order of the object's document record: per port,
// each status entry's active then inactive command, then each edge entry's Low2High then
// High2Low command.
std::vector<SlotRef> DocumentOrder(int ports);

// The same in the order of the unit's table: per port its status active list, its status
// inactive list, its Low2High list and its High2Low list.
std::vector<SlotRef> WireOrder(int ports);

}  // namespace gpio
