/*
 * Works out what a simulated unit's meters show, from random source levels and the unit's own
 * records. SignalWalk keeps one random walk per microphone, line input and telephone receive
 * channel, and AdvanceTo moves them on in fixed steps. UnitMeters turns these levels into
 * readings: PostGain applies mute, gain and gate to a channel, Mix sums the matrix rows that feed
 * it, and the two call each other down to a fixed depth. Sums are done in dB, while records and
 * results mostly hold hundredths of a dB. A record is fetched once per UnitMeters object, so later
 * changes in the unit do not reach its readings.
 */
#include "tests/sim/signal_model.h"

#include <algorithm>
#include <cmath>

#include "service/store/byte_order.h"
#include "tests/sim/command_traits.h"
#include "tests/sim/record_defaults.h"
#include "tests/sim/record_fields.h"
#include "tests/sim/sim_unit.h"

namespace sim {

namespace {

using platform::sync::Tick;

// Bounds the work of one AdvanceTo call; time before the last ten seconds is skipped, not
// simulated.
constexpr Tick kLongestCatchUpMs = 10'000;
// A spell of talk lasts about three seconds, one of silence about two and a half.
constexpr std::uint32_t kEndTalkPerMille = 33;
// Chances are per step: 40 in 1,000 lets a silence last 25 steps on average, and 33 in 1,000 a
// spell of talk about 30.
constexpr std::uint32_t kStartTalkPerMille = 40;
constexpr double kTalkDb = -10;
// Share of the gap to the target closed in a step: with 10 dB to go the level moves 2 dB, before
// jitter.
constexpr double kPull = 0.2;
constexpr double kJitterDb = 2.5;

// The microphone's fields the meters read beyond the channel head.
constexpr std::size_t kGateRatio = 198;       // dB
constexpr std::size_t kOffAttenuation = 204;  // hundredths of a dB
constexpr std::size_t kAmbientLevel = 209;    // hundredths of a dB below 0
constexpr std::size_t kCoarseGain = 224;      // dB

constexpr int kDeepestMix = 2;  // blocks and faders feed the matrix again; loops end here

enum MeterKind : std::uint16_t {
    kInput = 1,
    kNonGated = 3,
    kGated = 4,
    kAmbient = 12,
};

// Cast straight from a table byte, so values without a name, such as 2, can occur; Mix treats them
// as not routed.
enum class CellState : std::uint8_t {
    NotRouted = 0,
    Routed = 1,
    NonGated = 3,
    Gated = 4,
    BeforeEchoCanceller = 5,
};

// xorshift32: small, and the same course on every machine.
std::uint32_t Next(std::uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

// The upper end is not reached, as the largest draw is 9,999. Between -2.5 and 2.5 a draw of 5,000
// gives 0.
double Uniform(std::uint32_t& state, double low, double high) {
    return low + (high - low) * (Next(state) % 10'000) / 10'000.0;
}

bool IsSource(std::uint8_t group) {
    return group == kGroupMic || group == kGroupLineInput || group == kGroupTelcoRx;
}

// A field beyond the end of the record reads as 0.
std::uint16_t Be16At(const std::vector<std::uint8_t>& record, std::size_t offset) {
    return offset + 2 <= record.size() ? byte_order::LoadBe16(&record[offset]) : 0;
}

// Adds powers, not decibels: two levels of -20 dB make about -17 dB.
double PowerSum(double a, double b) {
    return 10 * std::log10(std::pow(10.0, a / 10) + std::pow(10.0, b / 10));
}

std::int32_t Hundredths(double db) {
    return static_cast<std::int32_t>(
        std::lround(100 * std::clamp(db, UnitMeters::kSilenceDb, UnitMeters::kTopDb)));
}

}  // namespace

// Entries of other groups are passed over, so a mixed list of channels may be given.
SignalWalk::SignalWalk(std::uint32_t seed,
                       const std::vector<std::pair<std::uint8_t, std::uint8_t>>& sources) {
    for (const auto& [group, channel] : sources) {
        if (!IsSource(group)) {
            continue;
        }
        Source source;
        // Group and channel go into the state, so sources differ from each other while the same
        // seed repeats the same course.
        source.random = (seed * 2654435761u) ^ (std::uint32_t{group} << 16 | channel) ^ 0x9E3779B9u;
        // Xorshift cannot leave zero: the source would draw 0 for good.
        if (source.random == 0) {
            source.random = 1;
        }
        // A line input starts out talking, and Step leaves it so.
        source.programme = group == kGroupLineInput;
        source.talking = source.programme || Next(source.random) % 2 == 0;
        source.level = Uniform(source.random, kQuietDb, kTalkDb);
        m_sources[{group, channel}] = source;
    }
}

void SignalWalk::AdvanceTo(Tick now) {
    // The first call just sets the clock, and the levels stay as the constructor drew them.
    if (!m_time) {
        m_time = now;
        return;
    }
    if (now - *m_time > kLongestCatchUpMs) {
        *m_time = now - kLongestCatchUpMs;
    }
    // Time moves by whole steps; a remainder stays behind and counts toward the next call.
    while (*m_time + kStepMs <= now) {
        *m_time += kStepMs;
        for (auto& entry : m_sources) {
            Step(entry.second);
        }
    }
}

void SignalWalk::Step(Source& source) {
    const std::uint32_t draw = Next(source.random) % 1000;
    if (!source.programme) {
        // One draw serves both cases: talk goes on at 33 or above, and silence ends below 40.
        source.talking = source.talking ? draw >= kEndTalkPerMille : draw < kStartTalkPerMille;
    }
    const double target = source.talking ? kTalkDb : kQuietDb;
    source.level += kPull * (target - source.level) + Uniform(source.random, -kJitterDb, kJitterDb);
    source.level = std::clamp(source.level, kQuietDb, kLoudDb);
}

// None means that the channel is not a source, which PostGain and Level take as the sign to use
// the matrix mix.
std::optional<double> SignalWalk::Level(std::uint8_t group, std::uint8_t channel) const {
    const auto it = m_sources.find({group, channel});
    return it == m_sources.end() ? std::nullopt : std::optional(it->second.level);
}

std::optional<std::vector<std::uint8_t>> UnitMeters::Record(std::uint8_t group,
                                                            std::uint8_t channel) const {
    const auto key = std::make_pair(group, channel);
    auto it = m_records.find(key);
    if (it == m_records.end()) {
        // Absence is kept too, so the unit is asked once per address even when it has no record
        // there.
        it = m_records.emplace(key, m_unit.Record(group, channel)).first;
    }
    return it->second;
}

UnitMeters::Head UnitMeters::HeadOf(std::uint8_t group, std::uint8_t channel) const {
    Head head;
    const auto record = Record(group, channel);
    const auto mute = SlotOf(cmd::kMute, group);
    const auto gain = SlotOf(cmd::kGain, group);
    // Bus channels have no mute or gain slot, so for them the head keeps its default values.
    if (record && mute && gain) {
        head.mute = ReadSlot(*record, *mute).value_or(0) != 0;
        head.gainDb = ReadSlot(*record, *gain).value_or(0) / 100.0;
    }
    return head;
}

bool UnitMeters::GateOpen(std::uint8_t channel) const {
    const auto record = Record(kGroupMic, channel);
    if (!record) {
        return false;
    }
    // The ambient level is stored without its sign: 4500 with a ratio of 15 gives -45 + 15, so the
    // gate opens above -30 dB.
    const double threshold = -Be16At(*record, kAmbientLevel) / 100.0 + Be16At(*record, kGateRatio);
    // Must ask for the ungated level, since a gated one would call GateOpen again without end.
    return PostGain(kGroupMic, channel, false, 0) > threshold;
}

double UnitMeters::PostGain(std::uint8_t group, std::uint8_t channel, bool gated, int depth) const {
    const Head head = HeadOf(group, channel);
    if (head.mute) {
        return kSilenceDb;
    }
    const std::optional<double> source = m_walk.Level(group, channel);
    // A bus channel coming in carries what other units send, and none of them is simulated.
    if (!source && group == kGroupBusAudio) {
        return kSilenceDb;
    }
    double level = (source ? *source : Mix(group, channel, depth + 1)) + head.gainDb;
    // A closed gate lowers the level but does not silence it: an attenuation of 1200 takes off 12
    // dB.
    if (gated && group == kGroupMic && !GateOpen(channel)) {
        const auto record = Record(group, channel);
        level -= record ? Be16At(*record, kOffAttenuation) / 100.0 : 0;
    }
    return level;
}

double UnitMeters::Mix(std::uint8_t group, std::uint8_t channel, int depth) const {
    double mix = kSilenceDb;
    // Starting from PostGain at depth 0, mixes run at depths 1 and 2 and the third returns
    // silence, which ends a block or fader routed into itself.
    if (depth > kDeepestMix) {
        return mix;
    }
    const MatrixMap map = MatrixMapOf(m_unit.Address().deviceType);
    const auto column =
        std::find(map.columns.begin(), map.columns.end(), std::pair{group, channel});
    const auto table = Record(kGroupMatrix, 0);
    if (column == map.columns.end() || !table) {
        return mix;
    }
    const std::size_t columnIndex = static_cast<std::size_t>(column - map.columns.begin());
    for (std::size_t row = 0; row < map.rows.size(); ++row) {
        // Cells lie row by row: with 20 columns, row 1 and column 2 start at (20 + 2) * 3 = 66.
        const std::size_t at = (row * map.columns.size() + columnIndex) * 3;
        if (at + 3 > table->size()) {
            break;
        }
        const auto state = static_cast<CellState>((*table)[at]);
        if (state != CellState::Routed && state != CellState::NonGated &&
            state != CellState::Gated && state != CellState::BeforeEchoCanceller) {
            continue;
        }
        const auto [rowGroup, rowChannel] = map.rows[row];
        // The level is signed, so 0xFC7C reads as -9 dB.
        const double crosspoint = static_cast<std::int16_t>(Be16At(*table, at + 1)) / 100.0;
        const double level =
            PostGain(rowGroup, rowChannel, state == CellState::Gated, depth) + crosspoint;
        // Leaving out silent rows keeps the floor in place; summing two levels at the floor would
        // raise it by 3 dB.
        if (level > kSilenceDb) {
            mix = PowerSum(mix, level);
        }
    }
    return mix;
}

std::int32_t UnitMeters::Level(std::uint8_t group, std::uint8_t channel, std::uint16_t kind) const {
    // Comes before the kind is looked at, so safety mute silences each meter of these two groups.
    if ((group == kGroupOutput || group == kGroupTelcoTx) && m_unit.SafetyMute() != 0) {
        return Hundredths(kSilenceDb);
    }
    const std::optional<double> source = m_walk.Level(group, channel);
    switch (kind) {
        case kInput: {
            // A channel without a source shows its matrix mix here, before its own mute and gain.
            if (!source) {
                return Hundredths(Mix(group, channel, 0));
            }
            const auto record = Record(group, channel);
            const double preamp = group == kGroupMic && record && kCoarseGain < record->size()
                                      ? (*record)[kCoarseGain]
                                      : 0;
            // The walk's level already includes the coarse gain, so taking it off gives the level
            // at the socket: -20 dB with 40 dB of gain reads -60 dB.
            return Hundredths(*source - preamp);
        }
        case kGated:
            return Hundredths(PostGain(group, channel, true, 0));
        case kAmbient: {
            const auto record = Record(group, channel);
            return Hundredths(group == kGroupMic && record ? -Be16At(*record, kAmbientLevel) / 100.0
                                                           : kSilenceDb);
        }
        case kNonGated:
        // An unknown kind is answered like the non-gated meter.
        default:
            return Hundredths(PostGain(group, channel, false, 0));
    }
}

std::uint32_t UnitMeters::GateMask() const {
    std::uint32_t mask = 0;
    // Bit 0 stands for microphone 1. The loop ends at the first channel without a record, so
    // microphones must be numbered without gaps, and the limit of 32 keeps the shift within the
    // mask.
    for (std::uint8_t mic = 1; mic <= 32 && Record(kGroupMic, mic); ++mic) {
        if (GateOpen(mic)) {
            mask |= 1u << (mic - 1);
        }
    }
    return mask;
}

}  // namespace sim
