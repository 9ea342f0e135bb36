/*
 * Converts level entries to and from their big-endian packet data and wraps the encoded form in a
 * query packet. Encode and Decode walk the same 8-byte layout, so a change to one needs the same
 * change in the other.
 */
#include "service/codec/level_query.h"

#include <algorithm>

#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/store/byte_order.h"

namespace level_query {

std::optional<std::vector<std::uint8_t>> Encode(std::span<const LevelEntry> entries) {
    if (entries.size() > kMaxEntries) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> data(kCountSize + kEntrySize * entries.size());
    byte_order::StoreBe32(data.data(), static_cast<std::uint32_t>(entries.size()));
    std::uint8_t* at = data.data() + kCountSize;
    for (const LevelEntry& entry : entries) {
        at[0] = entry.channel;
        at[1] = entry.group;
        byte_order::StoreBe16(at + 2, entry.kind);
        // The cast keeps the bit pattern, so -1 travels as FFFFFFFF and Decode's cast back
        // restores the sign.
        byte_order::StoreBe32(at + 4, static_cast<std::uint32_t>(entry.level));
        at += kEntrySize;
    }
    return data;
}

std::optional<std::vector<LevelEntry>> Decode(std::span<const std::uint8_t> data) {
    data = data.first(std::min(data.size(), kMaxData));
    if (data.size() < kCountSize) {
        return std::nullopt;
    }
    const std::uint32_t count = byte_order::LoadBe32(data.data());
    // Dividing the room keeps the test free of overflow: 2,048 bytes leave 2,044 after the count,
    // enough for 255 entries, so a count of 256 is refused before anything is allocated for it.
    if (count > (data.size() - kCountSize) / kEntrySize) {
        return std::nullopt;
    }
    std::vector<LevelEntry> entries(count);
    const std::uint8_t* at = data.data() + kCountSize;
    for (LevelEntry& entry : entries) {
        entry.channel = at[0];
        entry.group = at[1];
        entry.kind = byte_order::LoadBe16(at + 2);
        entry.level = static_cast<std::int32_t>(byte_order::LoadBe32(at + 4));
        at += kEntrySize;
    }
    return entries;
}

std::unique_ptr<CQVXBinPacket> CreateRequest(std::uint8_t deviceType,
                                             std::uint8_t deviceId,
                                             std::span<const LevelEntry> entries) {
    // Encoding comes first, so too many entries end the call before a packet is created.
    const std::optional<std::vector<std::uint8_t>> data = Encode(entries);
    if (!data) {
        return nullptr;
    }
    std::unique_ptr<CQVXBinPacket> packet = CreateQueryPacket(cmd::kLvlQuery);
    if (!packet) {
        return nullptr;
    }
    packet->SetDeviceType(deviceType);
    packet->SetDeviceId(deviceId);
    packet->SetWaitForReply(false);
    packet->SetData(data->data(), data->size());
    return packet;
}

}  // namespace level_query
