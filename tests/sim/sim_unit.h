#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "tests/sim/fault_switches.h"
#include "tests/sim/record_defaults.h"
#include "tests/sim/signal_model.h"
#include "tests/sim/wire_frame.h"

namespace sim {

// The header port of every reply and echo: non-zero (the service drops port-0 packets) with a
// zero low byte (the service's frame check wants it).
inline constexpr std::uint16_t kReplyPort = 0x0100;
// The header port of spontaneous reports.
inline constexpr std::uint16_t kReportPort = 0xFE00;

// Record data of one PUTGET packet.
inline constexpr std::size_t kChunkSize = 8168;

inline constexpr std::uint32_t kErrorArgument = 0x80000005;
inline constexpr std::uint32_t kErrorUnknownCommand = 0x80000006;
inline constexpr std::uint32_t kErrorBadChecksum = 0x80000007;

struct UnitAddress {
    std::uint8_t deviceType = 0;
    std::uint8_t deviceId = 0;

    auto operator<=>(const UnitAddress&) const = default;
};

// Where a unit keeps the words last set by a command: by command, group and channel, and for
// the commands whose word 0 picks the target (a crosspoint, a program string, a control pin, a
// timed event) also by that word.
struct StoreKey {
    std::uint16_t command = 0;
    std::uint8_t group = 0;
    std::uint8_t channel = 0;
    std::uint32_t index = 0;

    auto operator<=>(const StoreKey&) const = default;
};

// The key under which a unit files a set or looks up a query.
StoreKey KeyOf(const Frame& frame);

// A unit ERROR packet of `unit` for the failed command.
Frame MakeErrorFrame(UnitAddress unit, std::uint16_t failedCommand, std::uint32_t code);

// One simulated unit: its identity and its store. Pure logic without locking; the site guards
// every unit with its own lock.
class SimUnit {
  public:
    SimUnit(UnitAddress address, std::uint32_t unitId);

    UnitAddress Address() const { return m_address; }

    std::uint32_t UnitId() const { return m_identity.unitId; }

    // What the unit answers to one request addressed to it, in order; nothing for a RESET.
    std::vector<Frame> Handle(const Frame& request, const Faults& faults);

    // Files the words of a report that the unit sends on its own, as if changed at the unit.
    void ApplyReport(const Frame& report);

    void SetWords(const StoreKey& key, std::vector<std::uint32_t> words);
    std::optional<std::vector<std::uint32_t>> Words(const StoreKey& key) const;

    // Records in network byte order: the one written last, or the unit's default. A written
    // record takes the place of the channel values set one by one before it.
    void SetRecord(std::uint8_t group, std::uint8_t channel, std::vector<std::uint8_t> bytes);
    std::optional<std::vector<std::uint8_t>> Record(std::uint8_t group, std::uint8_t channel) const;
    // The next `count` reads of the record at (group, channel) are answered without data, as by
    // a unit that holds none yet.
    void SetEmptyReads(std::uint8_t group, std::uint8_t channel, int count);
    // The next `count` reads of the record at (group, channel) are answered with `bytes` (network
    // byte order) in its place, as by a unit whose record is damaged; the record stays.
    void SetDamagedReads(std::uint8_t group,
                         std::uint8_t channel,
                         int count,
                         std::vector<std::uint8_t> bytes);

    // Levels in hundredths of a dB, by channel, group and meter kind: the level set here, else
    // the living signal's once it is switched on, else 0.
    void SetLevel(std::uint8_t group, std::uint8_t channel, std::uint16_t kind, std::int32_t level);

    // Switches the living signal on: the unit's inputs walk, its meters and gates follow them.
    void StartSignal();
    // Moves the signal on to `now`; nothing while it is off.
    void AdvanceSignal(platform::sync::Tick now);
    // The microphones whose gates are open (UnitMeters::GateMask); 0 while the signal is off.
    std::uint32_t GateMask() const;

    void SetDictionaryVersion(std::uint8_t version) { m_identity.dictionaryVersion = version; }

    std::uint8_t DictionaryVersion() const { return m_identity.dictionaryVersion; }

    void SetVersion(std::uint8_t major, std::uint8_t minor, std::uint8_t build);

    std::uint16_t SafetyMute() const { return m_safetyMute; }

    void SetSafetyMute(std::uint16_t on) { m_safetyMute = on; }

    // The records written to the unit or changed in it, in network byte order.
    const std::map<std::pair<std::uint8_t, std::uint8_t>, std::vector<std::uint8_t>>&
    WrittenRecords() const {
        return m_records;
    }

    const std::map<StoreKey, std::vector<std::uint32_t>>& AllWords() const { return m_words; }

  private:
    struct Upload {
        std::uint32_t chunks = 0;
        std::uint32_t next = 1;
        std::vector<std::uint8_t> data;
    };

    Frame Reply(const Frame& request) const;
    Frame Error(const Frame& request, std::uint32_t code) const;
    Frame AnswerQuery(const Frame& request) const;
    Frame ApplySet(const Frame& request);
    Frame ReadChunk(const Frame& request, const Faults& faults);
    Frame WriteChunk(const Frame& request);
    Frame AnswerLevels(const Frame& request, const Faults& faults) const;
    Frame SetSafetyMute(const Frame& request);
    // A crosspoint set or a clear also changes the stored table, so that a later read agrees.
    void ApplyToMatrix(const Frame& request);
    static void SetCrosspointLevel(std::vector<std::uint8_t>& table,
                                   std::size_t at,
                                   const Frame& request);
    // A channel value kept in the channel's record changes the record too, so that a later read
    // of the record agrees; `words` are the stored ones, after toggles and steps.
    void MirrorIntoRecord(std::uint16_t command, const std::vector<std::uint32_t>& words);
    std::uint8_t RecordGroup(std::uint8_t group, std::uint8_t channel) const;
    std::optional<std::int16_t> RecordValue(std::uint16_t command,
                                            std::uint8_t group,
                                            std::uint8_t channel) const;
    // The words of a LABEL answer: the address, then the name from the record.
    std::vector<std::uint32_t> RecordName(std::uint8_t group,
                                          std::uint8_t channel,
                                          std::int16_t side) const;
    std::int16_t StoredValue(const StoreKey& key) const;
    std::pair<std::int16_t, std::int16_t> Limits(std::uint8_t group, std::uint8_t channel) const;

    UnitAddress m_address;
    UnitIdentity m_identity;
    std::uint16_t m_safetyMute = 0;
    std::map<StoreKey, std::vector<std::uint32_t>> m_words;
    std::map<std::pair<std::uint8_t, std::uint8_t>, std::vector<std::uint8_t>> m_records;
    std::map<std::pair<std::uint8_t, std::uint8_t>, Upload> m_uploads;

    // Reads answered with other bytes than the record's: how many more, and the bytes.
    struct ReadFault {
        int count = 0;
        std::vector<std::uint8_t> bytes;
    };

    std::map<std::pair<std::uint8_t, std::uint8_t>, ReadFault> m_readFaults;
    std::map<std::tuple<std::uint8_t, std::uint8_t, std::uint16_t>, std::int32_t> m_levels;
    std::optional<SignalWalk> m_signal;
};

}  // namespace sim
