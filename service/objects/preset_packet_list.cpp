/*
 * Files packets under a key of command, channel, group and object, so that a newer packet can take
 * the place of an older one without a scan of the list.
 */
#include "service/objects/preset_packet_list.h"

#include "service/codec/command_numbers.h"

PresetPacketList::Key PresetPacketList::KeyOf(const CQVXBinPacket& packet) {
    std::uint64_t object = 0;
    if (!packet.IsChannelAddressed()) {
        object = packet.GetArg(0);
    } else if (packet.GetCommand() == cmd::kFilter) {
        object = static_cast<std::uint64_t>(packet.GetValueHigh());
    } else if (packet.GetCommand() == cmd::kPutGet) {
        // Argument 1 fills the high half, so arguments 1 and 2 of 3 and 5 give 0x300000005.
        object = (std::uint64_t{packet.GetArg(1)} << 32) | packet.GetArg(2);
    }
    return {packet.GetCommand(), packet.GetChannel(), packet.GetGroup(), object};
}

void PresetPacketList::AddOrReplace(std::unique_ptr<CQVXBinPacket> packet) {
    if (!packet) {
        return;
    }
    const Key key = KeyOf(*packet);
    if (const auto found = m_index.find(key); found != m_index.end()) {
        std::unique_ptr<CQVXBinPacket>& listed = m_packets[found->second];
        if (packet->Replaces(*listed)) {
            listed = std::move(packet);
            return;
        }
    }
    // Read the size before push_back: it is the position the new packet is about to get.
    m_index[key] = m_packets.size();
    m_packets.push_back(std::move(packet));
}

void PresetPacketList::RemoveAll() {
    // Clear both together, since positions left in the index would point into an emptied vector.
    m_packets.clear();
    m_index.clear();
}
