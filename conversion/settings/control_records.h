#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <list>
#include <string>

#include "conversion/settings/gpio_defaults.h"
#include "conversion/settings/serialize_base.h"
#include "service/records/gating_group_record.h"
#include "service/records/macro_record.h"
#include "service/store/record_layout.h"
#include "service/store/stored_command.h"

// The settings classes of a unit's small controls: timed events, gating groups, the signal
// generator and macros. The timed event and the signal generator have records of their own:
// the service keeps its events with 64-bit times and its generator without the sweep.
namespace fw {

#pragma pack(push, 1)

struct _STimedEvent {
    std::int32_t startTime;
    std::int32_t endTime;  // 0: no end
    std::uint8_t endOccur;
    std::uint8_t reoccurWeek;
    std::uint8_t reoccurDay;
    std::uint8_t reoccurHour;
    std::uint8_t reoccurMin;
    _sBinCmd1 event;
    std::uint32_t numOccur;
};

struct _SSignalGenerator {
    std::uint32_t size;
    std::uint8_t channel;
    std::uint8_t group;  // 3 microphone, 1 input, 7 line input
    std::uint8_t enable;
    std::uint8_t type;
    std::int16_t amplitude;   // hundredths of a dB
    std::uint32_t frequency;  // hundredths of a Hz
    std::uint32_t sweepStart;
    std::uint32_t sweepEnd;
    std::uint32_t sweepIncrement;
    std::uint16_t sweepRate;
    std::uint16_t sweepRepeat;
};

#pragma pack(pop)

static_assert(sizeof(_STimedEvent) == 33);
static_assert(offsetof(_STimedEvent, event) == 13);
static_assert(offsetof(_STimedEvent, numOccur) == 29);
static_assert(sizeof(_SSignalGenerator) == 30);
static_assert(offsetof(_SSignalGenerator, frequency) == 10);
static_assert(offsetof(_SSignalGenerator, sweepRate) == 26);

}  // namespace fw

namespace timed_event_settings {

using E = fw::_STimedEvent;

inline constexpr std::int64_t kAnyTime = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int64_t kTimeMax = std::numeric_limits<std::int32_t>::max();
inline constexpr std::int64_t kCountMax = std::numeric_limits<std::uint32_t>::max();

// Times are any value; the end is checked against the start apart, the command by its checksum.
inline constexpr record::Field kFields[] = {
    record::Value(offsetof(E, startTime), record::FieldKind::I32, 0, kAnyTime, kTimeMax),
    record::Value(offsetof(E, endTime), record::FieldKind::I32, 0, kAnyTime, kTimeMax),
    record::Value(offsetof(E, endOccur), record::FieldKind::U8, 0, 0, 100),
    record::Value(offsetof(E, reoccurWeek), record::FieldKind::U8, 0, 0, 12),
    record::Value(offsetof(E, reoccurDay), record::FieldKind::U8, 0, 0, 31),
    record::Value(offsetof(E, reoccurHour), record::FieldKind::U8, 0, 0, 23),
    record::Value(offsetof(E, reoccurMin), record::FieldKind::U8, 0, 0, 59),
    record::Sub(offsetof(E, event), kStoredCommandLayout),
    record::Value(offsetof(E, numOccur), record::FieldKind::U32, 0, 0, kCountMax),
};
inline constexpr record::Layout kLayout{sizeof(E), kFields};
static_assert(record::IsWellFormed(kLayout));

}  // namespace timed_event_settings

namespace sig_gen_settings {

using G = fw::_SSignalGenerator;
using record::FieldKind;

// The tone of type 3 starts at 20 Hz; channel and group follow the model.
inline constexpr std::uint8_t kToneType = 3;
inline constexpr std::uint32_t kMinToneFrequency = 2000;

inline constexpr record::Field kFields[] = {
    record::RecordSize(sizeof(G)),
    record::Value(offsetof(G, channel), FieldKind::U8, 1, 1, 255),
    record::Value(offsetof(G, group), FieldKind::U8, 3, 0, 255),
    record::Switch(offsetof(G, enable)),
    record::Value(offsetof(G, type), FieldKind::U8, 1, 1, 5),
    record::Value(offsetof(G, amplitude), FieldKind::I16, -2000, -6000, 2000),
    record::Value(offsetof(G, frequency), FieldKind::U32, 100000, 0, 2000000),
    record::Value(offsetof(G, sweepStart), FieldKind::U32, 2000, 2000, 2200000),
    record::Value(offsetof(G, sweepEnd), FieldKind::U32, 2200000, 2000, 2200000),
    record::Value(offsetof(G, sweepIncrement), FieldKind::U32, 1000, 1000, 2200000),
    record::Value(offsetof(G, sweepRate), FieldKind::U16, 2000, 10, 20000),
    record::Value(offsetof(G, sweepRepeat), FieldKind::U16, 0, 0, 1),
};
inline constexpr record::Layout kLayout{sizeof(G), kFields};
static_assert(record::IsWellFormed(kLayout));

}  // namespace sig_gen_settings

namespace Settings {

class CXmlArchive;

class CTimedEvent final : public CSerialize<fw::_STimedEvent> {
  public:
    void serialize(CXmlArchive& archive, unsigned int version);

    CTimedEvent() { CTimedEvent::SetDefaults(); }

    // Every time and repetition 0, the blank command.
    void SetDefaults() override;
    // Repetitions in range, an end of 0 or not before the start, the command's checksum right.
    bool IsValid() const override;
};

class CGatingGroup final : public CSerialize<sGatingGroup> {
  public:
    void serialize(CXmlArchive& archive, unsigned int version);

    CGatingGroup() { CGatingGroup::SetDefaults(); }

    // "Group <Index>" for groups 1 to 4, "Group A" from group 5 on.
    void SetDefaults() override;
    bool IsValid() const override;
};

// The unit's signal generator; its group and channel follow UnitType.
class CSignalGenerator final : public CSerialize<fw::_SSignalGenerator> {
  public:
    void serialize(CXmlArchive& archive, unsigned int version);

    CSignalGenerator() { CSignalGenerator::SetDefaults(); }

    void SetDefaults() override;
    bool IsValid() const override;
};

// A macro keeps its record's fields as members of its own, beside its description, version
// and commands.
class CMacro final : public CSerializeBase {
  public:
    static constexpr char kClassName[] = "CMacro";

    void serialize(CXmlArchive& archive, unsigned int version);

    static constexpr const char* kDefaultVersion = "2.0.0";

    std::uint32_t Size = 0;
    std::u16string Label;
    std::int16_t Length = 0;
    std::string Description;
    std::string Version;
    // The macro's commands, each a binary command in hexadecimal.
    std::list<std::string> HexPackets;

    CMacro() { CMacro::SetDefaults(); }

    // The default record, no description or commands, version "2.0.0".
    virtual void SetDefaults();
    // The record's rule and the label rule.
    virtual bool IsValid() const;

    // The label cut to 16 characters and terminated.
    void ToRecord(sMacro& record) const;
    void FromRecord(const sMacro& record);
};

}  // namespace Settings
