/*
 * Compares a unit's reported dictionary version with the table's and sends the serialized table to
 * units that are behind. The image is built once on demand and then shared by later replies.
 */
#include "service/codec/soft_dict.h"

#include "platform/log/logger.h"
#include "service/codec/command_numbers.h"

CQVXSoftDict::CQVXSoftDict(const CQVXCmdTable& table, const platform::log::Logger* logger)
    : m_table(table), m_logger(logger) {}

CQVXSoftDict::~CQVXSoftDict() = default;

std::span<const std::uint8_t> CQVXSoftDict::Image() {
    // call_once also makes other threads wait until the image is complete. A failed Serialize
    // leaves it empty and is not tried again.
    std::call_once(m_built, [this] {
        std::vector<std::uint8_t> buffer(m_table.GetSizeEstimate());
        std::size_t written = 0;
        if (m_table.Serialize(buffer, written)) {
            buffer.resize(written);
            m_image = std::move(buffer);
        }
    });
    return m_image;
}

bool CQVXSoftDict::QueryUnitVersion(Unit& unit) {
    std::unique_ptr<CQVXBinPacket> packet = CreateQueryPacket(cmd::kDver);
    return packet && unit.SendPacket(packet, kPriority);
}

bool CQVXSoftDict::OnUnitVersion(Unit& unit, const CQVXBinPacket& reply) {
    const std::span<const std::uint8_t> image = Image();
    if (image.empty()) {
        if (m_logger != nullptr) {
            m_logger->Debug("Dictionary Not Loaded");
        }
        return false;
    }
    // Equal or newer versions get nothing: with table version 5, a reply of 4 triggers the write
    // and 5 does not.
    if (reply.GetArg(0) < m_table.GetVersion()) {
        std::unique_ptr<CQVXBinPacket> block = CreateBlockSetPacket(
            0, kDictionaryGroup, 0, image.data(), image.size(), kPutGetChunkSize);
        if (block) {
            unit.SendPacket(block, kPriority);
        }
    }
    return true;
}
