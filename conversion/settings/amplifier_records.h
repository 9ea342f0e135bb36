/*
 * Fixes the bytes of two packed records and describes each to the record helpers as a table of
 * fields with their defaults and ranges. The tables take their offsets from the structs, and the
 * assertions pin those offsets to fixed numbers. CPowerAmp and CMultiChannel pass the layouts to
 * record::Initialise and record::IsValid, so one table row decides both what a field starts with
 * and what it may hold. A field that is added or resized needs its struct member, its assertions
 * and its row changed together.
 */
#pragma once

#include <cstddef>
#include <cstdint>

#include "service/records/channel_record.h"
#include "service/records/proc_block_record.h"
#include "service/store/record_layout.h"

// The two records of the amplifier models that no service object keeps: a power-amplifier
// channel and a group of amplifier channels driven together. Host order, as every record of the
// settings model.
namespace fw {

#pragma pack(push, 1)

// Packing leaves no gaps, so the order and width of the members are the format itself. Several
// wide members start at odd offsets, such as adaptVolThresh at 191; use them by name and do not
// take an ordinary pointer to them, which would assume alignment.
struct _SPowerAmp {
    sChannelHead head;
    // Fills bytes 45 to 188, 144 in all, and is checked by its own nested layout.
    sIOSubRecord dataBase;
    std::uint8_t nom;
    std::uint8_t adaptVolSel;
    // The table accepts -8000 to 0, that is -80 dB to 0 dB.
    std::int16_t adaptVolThresh;  // hundredths of a dB
    // Accepts 0 to 1800, so this gain only raises the level, by 18 dB at most.
    std::int16_t adaptVolGain;    // hundredths of a dB
    std::uint8_t adaptVolRatio;
    std::uint8_t feedbackSel;
    // Holds bytes 197 and 198, which keeps feedbackMode at 199.
    std::uint8_t reserved1[2];
    std::uint8_t feedbackMode;
    // At most 16, the number of entries in the two fixed-node arrays below.
    std::uint8_t feedbackNodesFixed;
    std::uint8_t feedbackRingSel;
    std::uint8_t feedbackBandW;
    std::uint8_t feedbackDepth;
    std::uint8_t feedbackGain;
    std::uint8_t reserved2;
    std::uint8_t soundMaskSel;
    std::uint8_t soundMaskMode;
    std::int16_t soundMaskLevel;  // hundredths of a dB
    std::uint16_t soundMaskTimer;
    std::uint8_t noiseGateSel;
    std::uint8_t noiseGateMode;
    // The default of -10000, or -100 dB, is also the lowest value accepted.
    std::int16_t noiseGateThreshold;  // hundredths of a dB
    std::uint16_t noiseGateTimer;
    std::uint8_t noiseGateFilter;
    sCompressor compressor;
    std::uint8_t compDelaySel;
    std::uint16_t compDelay;
    std::uint8_t audioDelaySel;
    std::uint16_t audioDelay;
    std::uint8_t eqSel;
    // Each of the ten values runs from -1200 to 1200, that is -12 dB to +12 dB. The table row
    // repeats the count, so resizing the array means changing both.
    std::int16_t eqFilter[10];  // hundredths of a dB
    std::uint8_t polarity;
    std::uint8_t limiterSel;
    std::int16_t limiterThreshold;  // hundredths of a dB
    std::uint8_t softClipSel;
    std::uint8_t impedance;
    // The upper bound of 2400000 is 24000 Hz and would not fit in 16 bits. All 16 entries share
    // one range, and 0 is the default.
    std::int32_t feedbackFixedNodeFrequency[16];  // hundredths of a Hz
    // Runs parallel to the frequencies, with the same 16 entries; each accepts -9999 to 9999.
    std::int16_t feedbackFixedNodeDepth[16];
    std::uint8_t feedbackFixedNodesActive;
    // Bytes 359 to 390, the end of the record; a field carved out of them leaves the size at 391.
    std::uint8_t reserved3[32];
};

// Adds up to 16 bytes only when packed: 4 + 1 + 4 + 1 + 2 + 2 + 2. Natural alignment would move
// channels from 5 to 8.
struct _SMultiChannel {
    std::uint32_t size;
    std::uint8_t groupType;  // always the amplifier group
    std::uint32_t channels;  // channel selection
    std::uint8_t mute;
    std::int16_t gain;  // hundredths of a dB
    // Must not exceed max. The table checks each limit alone, so CMultiChannel::IsValid compares
    // the two; equal limits pass.
    std::int16_t min;
    std::int16_t max;
};

#pragma pack(pop)

// Stops the build when a member moves. The total is the last offset plus its length: 359 + 32 =
// 391.
static_assert(sizeof(_SPowerAmp) == 391);
static_assert(offsetof(_SPowerAmp, dataBase) == 45);
static_assert(offsetof(_SPowerAmp, nom) == 189);
static_assert(offsetof(_SPowerAmp, adaptVolSel) == 190);
static_assert(offsetof(_SPowerAmp, adaptVolThresh) == 191);
static_assert(offsetof(_SPowerAmp, adaptVolGain) == 193);
static_assert(offsetof(_SPowerAmp, adaptVolRatio) == 195);
static_assert(offsetof(_SPowerAmp, feedbackSel) == 196);
static_assert(offsetof(_SPowerAmp, reserved1) == 197);
static_assert(offsetof(_SPowerAmp, feedbackMode) == 199);
static_assert(offsetof(_SPowerAmp, feedbackNodesFixed) == 200);
static_assert(offsetof(_SPowerAmp, feedbackRingSel) == 201);
static_assert(offsetof(_SPowerAmp, feedbackBandW) == 202);
static_assert(offsetof(_SPowerAmp, feedbackDepth) == 203);
static_assert(offsetof(_SPowerAmp, feedbackGain) == 204);
static_assert(offsetof(_SPowerAmp, reserved2) == 205);
static_assert(offsetof(_SPowerAmp, soundMaskSel) == 206);
static_assert(offsetof(_SPowerAmp, soundMaskMode) == 207);
static_assert(offsetof(_SPowerAmp, soundMaskLevel) == 208);
static_assert(offsetof(_SPowerAmp, soundMaskTimer) == 210);
static_assert(offsetof(_SPowerAmp, noiseGateSel) == 212);
static_assert(offsetof(_SPowerAmp, noiseGateMode) == 213);
static_assert(offsetof(_SPowerAmp, noiseGateThreshold) == 214);
static_assert(offsetof(_SPowerAmp, noiseGateTimer) == 216);
static_assert(offsetof(_SPowerAmp, noiseGateFilter) == 218);
static_assert(offsetof(_SPowerAmp, compressor) == 219);
static_assert(offsetof(_SPowerAmp, compDelaySel) == 229);
static_assert(offsetof(_SPowerAmp, compDelay) == 230);
static_assert(offsetof(_SPowerAmp, audioDelaySel) == 232);
static_assert(offsetof(_SPowerAmp, audioDelay) == 233);
static_assert(offsetof(_SPowerAmp, eqSel) == 235);
static_assert(offsetof(_SPowerAmp, eqFilter) == 236);
static_assert(offsetof(_SPowerAmp, polarity) == 256);
static_assert(offsetof(_SPowerAmp, limiterSel) == 257);
static_assert(offsetof(_SPowerAmp, limiterThreshold) == 258);
static_assert(offsetof(_SPowerAmp, softClipSel) == 260);
static_assert(offsetof(_SPowerAmp, impedance) == 261);
static_assert(offsetof(_SPowerAmp, feedbackFixedNodeFrequency) == 262);
static_assert(offsetof(_SPowerAmp, feedbackFixedNodeDepth) == 326);
static_assert(offsetof(_SPowerAmp, feedbackFixedNodesActive) == 358);
static_assert(offsetof(_SPowerAmp, reserved3) == 359);

// Here the last member starts at 14 and takes two bytes, which gives 16.
static_assert(sizeof(_SMultiChannel) == 16);
static_assert(offsetof(_SMultiChannel, groupType) == 4);
static_assert(offsetof(_SMultiChannel, channels) == 5);
static_assert(offsetof(_SMultiChannel, mute) == 9);
static_assert(offsetof(_SMultiChannel, gain) == 10);
static_assert(offsetof(_SMultiChannel, min) == 12);
static_assert(offsetof(_SMultiChannel, max) == 14);

}  // namespace fw

namespace power_amp_record {

using record::FieldKind;
using record::Switch;
using record::Value;
using P = fw::_SPowerAmp;

// Every field with its default and range; the reserved bytes stay zero and are not checked.
inline constexpr record::Field kFields[] = {
    record::RecordSize(sizeof(P)),
    record::Sub(channel_record::kHeadBodyOffset, channel_record::kHeadBodyLayout),
    record::Sub(offsetof(P, dataBase), channel_record::kIOSubRecordLayout),
    Switch(offsetof(P, nom), 1),
    Switch(offsetof(P, adaptVolSel)),
    Value(offsetof(P, adaptVolThresh), FieldKind::I16, 0, -8000, 0),
    Value(offsetof(P, adaptVolGain), FieldKind::I16, 0, 0, 1800),
    Value(offsetof(P, adaptVolRatio), FieldKind::U8, 1, 0, 2),
    Switch(offsetof(P, feedbackSel)),
    Switch(offsetof(P, feedbackMode)),
    Value(offsetof(P, feedbackNodesFixed), FieldKind::U8, 0, 0, 16),
    Switch(offsetof(P, feedbackRingSel)),
    Switch(offsetof(P, feedbackBandW)),
    Switch(offsetof(P, feedbackDepth)),
    Value(offsetof(P, feedbackGain), FieldKind::U8, 0, 0, 8),
    Switch(offsetof(P, soundMaskSel)),
    Switch(offsetof(P, soundMaskMode)),
    Value(offsetof(P, soundMaskLevel), FieldKind::I16, 0, -6000, 2000),
    Value(offsetof(P, soundMaskTimer), FieldKind::U16, 0, 0, 1440),
    Switch(offsetof(P, noiseGateSel)),
    Switch(offsetof(P, noiseGateMode)),
    Value(offsetof(P, noiseGateThreshold), FieldKind::I16, -10000, -10000, 0),
    Value(offsetof(P, noiseGateTimer), FieldKind::U16, 1, 0, 16),
    Value(offsetof(P, noiseGateFilter), FieldKind::U8, 0, 0, 3),
    record::Sub(offsetof(P, compressor), proc_block_record::kCompressorLayout),
    Switch(offsetof(P, compDelaySel)),
    Value(offsetof(P, compDelay), FieldKind::U16, 0, 0, 20),
    Switch(offsetof(P, audioDelaySel)),
    Value(offsetof(P, audioDelay), FieldKind::U16, 0, 0, proc_block_record::kMaxDelay),
    Switch(offsetof(P, eqSel)),
    Value(offsetof(P, eqFilter), FieldKind::I16, 0, -1200, 1200, 10),
    Switch(offsetof(P, polarity)),
    Switch(offsetof(P, limiterSel)),
    record::Gain(offsetof(P, limiterThreshold), record::kGainMin),
    Switch(offsetof(P, softClipSel)),
    Switch(offsetof(P, impedance)),
    Value(offsetof(P, feedbackFixedNodeFrequency), FieldKind::I32, 0, 0, 2400000, 16),
    Value(offsetof(P, feedbackFixedNodeDepth), FieldKind::I16, 0, -9999, 9999, 16),
    Value(offsetof(P, feedbackFixedNodesActive), FieldKind::U8, 0, 0, 16),
};
// The size comes from the struct and the rows from the table, so the two cannot drift apart in
// length unnoticed by the assertions above.
inline constexpr record::Layout kLayout{sizeof(P), kFields};
// Evaluated while compiling, so a table that fails the test never reaches a running program.
static_assert(record::IsWellFormed(kLayout));

}  // namespace power_amp_record

namespace multi_channel_record {

using M = fw::_SMultiChannel;

// The group code of every multi-channel group: the amplifier channels.
inline constexpr std::uint8_t kAmplifierGroup = 23;
// An exclusive bound: the row for channels accepts 0 to 15.
inline constexpr std::uint32_t kChannelLimit = 16;

// The group type has the same number as default, minimum and maximum, so 23 is the one value that
// passes. The limits start at the two ends of the gain range, which leaves a new group
// unrestricted and its limits in order.
inline constexpr record::Field kFields[] = {
    record::RecordSize(sizeof(M)),
    record::Value(offsetof(M, groupType),
                  record::FieldKind::U8,
                  kAmplifierGroup,
                  kAmplifierGroup,
                  kAmplifierGroup),
    record::Value(offsetof(M, channels), record::FieldKind::U32, 0, 0, kChannelLimit - 1),
    record::Switch(offsetof(M, mute)),
    record::Gain(offsetof(M, gain)),
    record::Gain(offsetof(M, min), record::kGainMin),
    record::Gain(offsetof(M, max), record::kGainMax),
};
// CMultiChannel uses this layout both to fill a new record and to test one, so a default must lie
// within its own row's range.
inline constexpr record::Layout kLayout{sizeof(M), kFields};
static_assert(record::IsWellFormed(kLayout));

}  // namespace multi_channel_record
