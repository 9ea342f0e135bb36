/*
 * Translates between control pins and command slots, in both directions, from one constant table
 * of pin runs. A pin's distance from the start of its run gives the entry, and the run's kind
 * together with the active flag picks the list. The entry counts come from the same table and set
 * the length of the two slot orders, so a change to a run moves all of these together. Which pins
 * run a programmed command is a separate table keyed by unit model.
 */
#include "service/records/gpio_pins.h"

namespace gpio {

namespace {

enum class Kind : std::uint8_t { Status, Edge };

// The pins of a port that share a kind: firstPin, firstPin + step, ... up to lastPin hold the
// entries from firstEntry on. The first row that names a pin wins.
struct PinRun {
    int port;
    int firstPin;
    int lastPin;
    int step;
    Kind kind;
    // Counts from 1, while SlotRef::slot counts from 0.
    int firstEntry;
};

// Port 1 has 16 status and 8 edge entries, port 2 has 11 of each. Runs of one kind on a port must
// number their entries from 1 without gaps or overlap, because EntryCount's sum is used as the
// slot range.
constexpr PinRun kPinRuns[] = {
    {1, 17, 24, 1, Kind::Status, 9},
    {1, 2, 16, 2, Kind::Status, 1},
    {1, 1, 15, 2, Kind::Edge, 1},
    {2, 2, 22, 2, Kind::Status, 1},
    {2, 1, 21, 2, Kind::Edge, 1},
};

// Pins of each model that run a programmed command, by port.
struct ProgrammableRun {
    int unitModel;
    int port;
    int firstPin;
    int lastPin;
};

constexpr ProgrammableRun kProgrammable[] = {
    {50, 1, 1, 16},
    {50, 1, 21, 24},
    {50, 2, 21, 22},  //
    {51, 1, 1, 16},
    {51, 2, 21, 22},  //
    {52, 1, 1, 24},
    {52, 2, 21, 22},  //
    {53, 1, 1, 16},
    {53, 2, 21, 22},  //
    {54, 1, 1, 16},
    {54, 2, 21, 22},  //
    {55, 1, 1, 16},
    {55, 2, 21, 22},
};

const PinRun* FindRun(int port, int pin) {
    for (const PinRun& run : kPinRuns) {
        if (run.port == port && pin >= run.firstPin && pin <= run.lastPin &&
            (pin - run.firstPin) % run.step == 0) {
            // Port 1, pin 5 lies within 2 to 16 but is an odd distance from 2, so the search goes
            // on to the edge run that starts at pin 1.
            return &run;
        }
    }
    return nullptr;
}

int EntryCount(int port, Kind kind) {
    int count = 0;
    for (const PinRun& run : kPinRuns) {
        if (run.port == port && run.kind == kind) {
            // Both ends belong to the run, hence the 1: pins 2 to 16 in steps of 2 give 14 / 2 + 1
            // = 8.
            count += (run.lastPin - run.firstPin) / run.step + 1;
        }
    }
    return count;
}

Kind KindOf(List list) {
    return list == List::StatusActive || list == List::StatusInactive ? Kind::Status : Kind::Edge;
}

bool IsActive(List list) {
    return list == List::StatusActive || list == List::HighToLow;
}

void AddEntries(std::vector<SlotRef>& order, int port, int count, List list) {
    for (int slot = 0; slot < count; ++slot) {
        order.push_back({list, port, slot});
    }
}

}  // namespace

std::optional<SlotRef> FindSlot(int port, int pin, bool active) {
    const PinRun* run = FindRun(port, pin);
    if (run == nullptr) {
        return std::nullopt;
    }
    // Port 1, pin 20 is 3 steps into the run at 17, so it has entry 9 + 3 = 12 and slot 11.
    const int entry = run->firstEntry + (pin - run->firstPin) / run->step;
    const List list = run->kind == Kind::Status
                          ? (active ? List::StatusActive : List::StatusInactive)
                          : (active ? List::HighToLow : List::LowToHigh);
    return SlotRef{list, port, entry - 1};
}

// Inverse of FindSlot: status slot 11 of port 1 is entry 12, which leads back to pin 17 + 3 = 20.
// A negative slot falls below the first entry and gives none.
std::optional<PinState> PinOfSlot(const SlotRef& slot) {
    const int entry = slot.slot + 1;
    for (const PinRun& run : kPinRuns) {
        const int entries = (run.lastPin - run.firstPin) / run.step + 1;
        if (run.port == slot.port && run.kind == KindOf(slot.list) && entry >= run.firstEntry &&
            entry < run.firstEntry + entries) {
            return PinState{run.firstPin + (entry - run.firstEntry) * run.step,
                            IsActive(slot.list)};
        }
    }
    return std::nullopt;
}

bool IsStatusPin(int port, int pin) {
    const PinRun* run = FindRun(port, pin);
    return run != nullptr && run->kind == Kind::Status;
}

bool IsProgrammable(int unitModel, int port, int pin) {
    for (const ProgrammableRun& run : kProgrammable) {
        if (run.unitModel == unitModel && run.port == port && pin >= run.firstPin &&
            pin <= run.lastPin) {
            return true;
        }
    }
    return false;
}

int StatusEntries(int port) {
    return EntryCount(port, Kind::Status);
}

int EdgeEntries(int port) {
    return EntryCount(port, Kind::Edge);
}

std::vector<SlotRef> DocumentOrder(int ports) {
    std::vector<SlotRef> order;
    // A larger port count is cut to kPorts, and zero or less gives an empty order.
    for (int port = 1; port <= ports && port <= kPorts; ++port) {
        for (int slot = 0; slot < StatusEntries(port); ++slot) {
            order.push_back({List::StatusActive, port, slot});
            order.push_back({List::StatusInactive, port, slot});
        }
        for (int slot = 0; slot < EdgeEntries(port); ++slot) {
            order.push_back({List::LowToHigh, port, slot});
            order.push_back({List::HighToLow, port, slot});
        }
    }
    return order;
}

std::vector<SlotRef> WireOrder(int ports) {
    std::vector<SlotRef> order;
    for (int port = 1; port <= ports && port <= kPorts; ++port) {
        AddEntries(order, port, StatusEntries(port), List::StatusActive);
        AddEntries(order, port, StatusEntries(port), List::StatusInactive);
        AddEntries(order, port, EdgeEntries(port), List::LowToHigh);
        AddEntries(order, port, EdgeEntries(port), List::HighToLow);
    }
    return order;
}

}  // namespace gpio
