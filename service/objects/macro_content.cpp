#include "service/objects/macro_content.h"

#include <memory>

#include "service/store/byte_order.h"

namespace macro_content {

namespace {

constexpr std::size_t kCommandOffset = 6;
constexpr std::size_t kWordCountOffset = 8;

}  // namespace

std::size_t SpaceOf(const CQVXBinPacket& packet) {
    return packet.GetWireSize(true);
}

std::vector<std::uint8_t> Encode(const CQVXBinPacketCollection& packets, std::size_t limit) {
    std::vector<std::uint8_t> content;
    for (std::size_t i = 0; i < packets.GetCount(); ++i) {
        const std::vector<std::uint8_t> wire = packets.GetAt(i)->Serialize();
        if (content.size() + wire.size() > limit) {
            break;
        }
        content.insert(content.end(), wire.begin(), wire.end());
    }
    return content;
}

std::size_t Decode(std::span<const std::uint8_t> content,
                   bool olderLayout,
                   CQVXBinPacketCollection& packets) {
    std::size_t space = 0;
    std::size_t offset = 0;
    while (content.size() - offset >= kPacketHeaderSize) {
        const std::uint8_t* frame = content.data() + offset;
        const std::size_t length =
            kPacketHeaderSize + 4 * std::size_t{byte_order::LoadBe16(frame + kWordCountOffset)};
        if (byte_order::LoadBe16(frame + kCommandOffset) == 0) {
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
        space += SpaceOf(*packet);
        packets.InsertAt(packets.GetCount(), std::move(packet));
    }
    return space;
}

}  // namespace macro_content
