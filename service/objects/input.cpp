/*
 * Supplies what sets a line input apart from the other channels with automatic gain control: its
 * record, its packets, its model-bound paste and its gain-limit check. The shared base drives
 * these overrides, and they work on the one m_record. Single-property packets are built from and
 * applied to its AGC part alone.
 */
#include "service/objects/input.h"

#include <cstring>

#include "service/codec/bin_packet.h"
#include "service/codec/hundredths.h"

namespace {

// Older-format record kinds of a line input: the Mork's, and the other models'.
constexpr int kMorkOldFormatKind = 10;
constexpr int kOldFormatKind = 24;

}  // namespace

CCOMQVXInput::CCOMQVXInput() : TQVXAGCChannel(grp_L) {}

void CCOMQVXInput::Paste(int level, bool withChildren, eObjectType tag, bool send) {
    // Only a line input copied on a unit of the same model is taken.
    if (!CQVXBaseObj::CanPaste(level, GetUnitModel())) {
        // A refused paste ends silently and leaves the channel unchanged.
        return;
    }
    TQVXAGCChannel::Paste(level, withChildren, tag, send);
}

int CCOMQVXInput::GetOldFormatKind() {
    return GetUnitModel() == ID_DovranceMorkUnit ? kMorkOldFormatKind : kOldFormatKind;
}

void CCOMQVXInput::GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) {
    typeName = kTypeName;
    objectType = ID_QVXInput;
}

void CCOMQVXInput::InitRecord(std::int32_t number, std::uint8_t /*deviceType*/) {
    InitInputRecord(m_record, number);
}

bool CCOMQVXInput::IsValidRecord(std::span<const std::uint8_t> record) {
    // Works on a copy, so the caller's bytes stay as they are; if no copy can be made, the record
    // counts as invalid.
    const std::optional<sInput> input = record::CopyOf<sInput>(record);
    return input && IsValidInputRecord(*input);
}

void CCOMQVXInput::SwapRecord(std::span<std::uint8_t> record) {
    record::Swap(input_record::kLayout, record);
}

std::unique_ptr<CQVXBinPacket> CCOMQVXInput::CreateClassPacket(ePropertyOrd propertyOrd) {
    return agc::CreatePacket(propertyOrd, m_record.agc);
}

channel::Received CCOMQVXInput::ApplyClassPacket(CQVXBinPacket& packet) {
    return agc::ApplyPacket(packet, m_record.agc);
}

bool CCOMQVXInput::NamesChannel(eGroup group, std::int32_t channel, bool /*query*/) {
    // The answer is the same for queries and other packets, so the last argument is ignored.
    return GroupsMatch(group, grp_L) && channel == GetNumber();
}

channel::MinMaxPut CCOMQVXInput::CheckMinMax(double minVal, double maxVal) {
    // The line input compares the limits as given, not in hundredths.
    if (!InRealRange(minVal, channel::kGainMinDb, channel::kGainMaxDb)) {
        return {0, 0, channel::text::kMinValRange};
    }
    if (!InRealRange(maxVal, channel::kGainMinDb, channel::kGainMaxDb)) {
        return {0, 0, channel::text::kMaxValRange};
    }
    // Equal limits pass. The order of the checks decides the message: when both limits are out of
    // range, the minimum is reported.
    if (minVal > maxVal) {
        return {0, 0, kMinNotBelowMax};
    }
    // Converted only after the checks: 1.5 becomes 150.
    return {ToHundredthsShort(minVal), ToHundredthsShort(maxVal), std::nullopt};
}
