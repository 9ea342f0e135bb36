/*
 * Turns a list of packets into one run of bytes and back. Encode and Decode both move in whole
 * frames, so neither stores a packet in part. For older content Decode steps over the frames it
 * must not parse. NormalizeOlderPacket then changes one parsed packet in place; Decode does not
 * call it, so that step belongs to the caller.
 */
#include "service/objects/macro_content.h"

#include <memory>

#include "service/codec/command_numbers.h"
#include "service/store/byte_order.h"

namespace macro_content {

namespace {

constexpr std::size_t kCommandOffset = 6;
constexpr std::size_t kWordCountOffset = 8;
constexpr std::uint8_t kOldReferenceGroup = 21;
constexpr std::uint8_t kReferenceGroup = 20;

// The bytes an older keypad frame takes beyond its header and words; none for other frames.
std::size_t OlderFrameExtra(std::uint16_t command) {
    switch (command) {
        case kOldWallPlate:
            return 32;
        case kOldPirRemote:
            return 16;
        default:
            return 0;
    }
}

// Delays are set in tens; a half rounds down.
std::int16_t RoundToTen(std::int16_t value) {
    // 25 has remainder 5 and becomes 20; 26 has remainder 6 and becomes 30.
    const int remainder = value % 10;
    return static_cast<std::int16_t>(remainder <= 5 ? value - remainder : value + 10 - remainder);
}

}  // namespace

std::size_t SpaceOf(const CQVXBinPacket& packet) {
    return packet.GetWireSize(true);
}

std::vector<std::uint8_t> Encode(const CQVXBinPacketCollection& packets, std::size_t limit) {
    std::vector<std::uint8_t> content;
    for (std::size_t i = 0; i < packets.GetCount(); ++i) {
        const std::vector<std::uint8_t> wire = packets.GetAt(i)->Serialize();
        // A packet that ends exactly at the limit still fits. Stopping here, not trying smaller
        // packets further on, keeps the content an unbroken start of the list.
        if (content.size() + wire.size() > limit) {
            break;
        }
        content.insert(content.end(), wire.begin(), wire.end());
    }
    return content;
}

std::size_t Decode(std::span<const std::uint8_t> content,
                   bool olderLayout,
                   CQVXBinPacketCollection& packets,
                   std::vector<std::uint16_t>* skipped) {
    std::size_t space = 0;
    std::size_t offset = 0;
    // The subtraction is unsigned, so the offset must not pass the end; the skipping branches test
    // for that before they loop.
    while (content.size() - offset >= kPacketHeaderSize) {
        const std::uint8_t* frame = content.data() + offset;
        const std::uint16_t command = byte_order::LoadBe16(frame + kCommandOffset);
        // The header counts 4-byte words after itself: a count of 3 gives the header plus 12
        // bytes.
        const std::size_t length =
            kPacketHeaderSize + 4 * std::size_t{byte_order::LoadBe16(frame + kWordCountOffset)};
        // This has to come before the parse, because the word count alone would put the next frame
        // too early. A WallPlate frame of 2 words spans the header, 8 bytes and 32 more.
        if (const std::size_t extra = olderLayout ? OlderFrameExtra(command) : 0; extra != 0) {
            if (skipped != nullptr) {
                skipped->push_back(command);
            }
            offset += length + extra;
            if (offset > content.size()) {
                break;
            }
            continue;
        }
        if (command == 0) {
            offset += length;
            if (offset > content.size()) {
                break;
            }
            continue;
        }
        auto packet = std::make_unique<CQVXBinPacket>();
        if (!packet->Parse(frame, content.size() - offset, true, olderLayout)) {
            break;
        }
        offset += length;
        // The space is measured on the parsed packet, the same measure SpaceOf gives for a single
        // packet.
        space += SpaceOf(*packet);
        packets.InsertAt(packets.GetCount(), std::move(packet));
    }
    return space;
}

void NormalizeOlderPacket(CQVXBinPacket& packet) {
    packet.SetDeviceType(NormalizeDeviceType(packet.GetDeviceType()));
    switch (packet.GetCommand()) {
        case cmd::kEref: {
            // Group 21 becomes 20 and a value of 0 becomes 1; other groups and values pass through
            // unchanged.
            const std::uint8_t group =
                packet.GetGroup() == kOldReferenceGroup ? kReferenceGroup : packet.GetGroup();
            const std::int16_t value = packet.GetValue() == 0 ? std::int16_t{1} : packet.GetValue();
            packet.SetAddress(packet.GetChannel(), group, value);
            break;
        }
        case cmd::kMtrx:
        case cmd::kMtrxLvl:
            packet.NormalizeAddressKinds();
            break;
        case cmd::kRingerSel:
            packet.SetValue(static_cast<std::int16_t>(packet.GetValue() + 1));
            break;
        case cmd::kHookD:
            packet.SetValue(RoundToTen(packet.GetValue()));
            break;
        // Only 1 and 2 are translated; another value stays as it is.
        case cmd::kMline:
            if (packet.GetValue() == 1) {
                packet.SetValue(56);
            } else if (packet.GetValue() == 2) {
                packet.SetValue(28);
            }
            break;
        default:
            break;
    }
}

}  // namespace macro_content
