#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/sync/clock.h"

namespace sim {

class SimUnit;

// The signal of a room at a unit's inputs, in dB at line level: every source (a microphone, a
// line input, the telephone line) walks slowly between the quiet of the room and a speaker's
// level, in spells of talk and of silence; line inputs carry programme and never fall silent.
// It moves one step for every 100 ms of the clock it is advanced on, each source on its own
// course from the seed, so two walks from one seed agree. Not thread-safe.
class SignalWalk {
  public:
    static constexpr platform::sync::Tick kStepMs = 100;
    static constexpr double kQuietDb = -28;
    static constexpr double kLoudDb = 8;

    // The walk of `sources` (group and channel each).
    SignalWalk(std::uint32_t seed,
               const std::vector<std::pair<std::uint8_t, std::uint8_t>>& sources);

    // Moves every source on to `now`; after a long pause only the last ten seconds' steps.
    void AdvanceTo(platform::sync::Tick now);

    // The level of a source now; none for anything that is no source.
    std::optional<double> Level(std::uint8_t group, std::uint8_t channel) const;

  private:
    struct Source {
        double level = kQuietDb;
        bool talking = false;
        bool programme = false;
        std::uint32_t random = 1;
    };

    static void Step(Source& source);

    std::map<std::pair<std::uint8_t, std::uint8_t>, Source> m_sources;
    std::optional<platform::sync::Tick> m_time;
};

// The meters of one unit: its sources' signal through the unit's own settings as its records
// hold them (gains, mutes, a microphone's preamplifier and gate, the matrix with its crosspoint
// levels) and its safety mute. Levels are in hundredths of a dB, from -100 to 20 dB. Reads the
// unit for the life of one question only.
class UnitMeters {
  public:
    static constexpr double kSilenceDb = -100;
    static constexpr double kTopDb = 20;

    UnitMeters(const SimUnit& unit, const SignalWalk& walk) : m_unit(unit), m_walk(walk) {}

    // Meter `kind` (eMeterType: 1 input, 2 after the gain, 3 before and 4 after the gate, 12
    // the room's ambient level; any other the level after the gain) of a channel.
    std::int32_t Level(std::uint8_t group, std::uint8_t channel, std::uint16_t kind) const;

    // Bit n - 1 set while microphone n's gate is open: its level after the gain above the
    // room's ambient level by the gate ratio.
    std::uint32_t GateMask() const;

  private:
    struct Head {
        bool mute = false;
        double gainDb = 0;
    };

    std::optional<std::vector<std::uint8_t>> Record(std::uint8_t group, std::uint8_t channel) const;
    Head HeadOf(std::uint8_t group, std::uint8_t channel) const;
    bool GateOpen(std::uint8_t channel) const;
    // After the gain (the gate's closing attenuation too with `gated`); silence when muted.
    double PostGain(std::uint8_t group, std::uint8_t channel, bool gated, int depth) const;
    // The power sum of the matrix rows routed to a column, each at its crosspoint level.
    double Mix(std::uint8_t group, std::uint8_t channel, int depth) const;

    const SimUnit& m_unit;
    const SignalWalk& m_walk;
    mutable std::map<std::pair<std::uint8_t, std::uint8_t>,
                     std::optional<std::vector<std::uint8_t>>>
        m_records;
};

}  // namespace sim
