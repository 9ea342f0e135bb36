/*
 * Translates between the gain-control sub-record and its two commands. The on/off state travels
 * alone in AGC, while threshold, target, attack and gain share one AGCSET, so a put of one of them
 * sends the stored values of the other three too. CreatePacket and ApplySet must agree on the bit
 * layout.
 */
#include "service/objects/agc_core.h"

#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"

namespace agc {

namespace {

// AGCSET's value: threshold in the high byte, target in the low byte.
std::int16_t PackLevels(const sAGCSubRecord& agc) {
    // The casts to unsigned bytes stop sign extension, which would let a negative target overwrite
    // the threshold. Threshold -20 (0xEC) and target -10 (0xF6) give 0xECF6.
    return static_cast<std::int16_t>((static_cast<std::uint8_t>(agc.threshold) << 8) |
                                     static_cast<std::uint8_t>(agc.target));
}

// A change of any of the four values is one change of the set, reported as the threshold's.
channel::Received ApplySet(const CQVXBinPacket& packet, sAGCSubRecord& agc) {
    const auto value = static_cast<std::uint16_t>(packet.GetValue());
    const std::uint32_t word1 = packet.GetArg(1);
    // Starts from the stored values because AGCSET does not carry the on/off state, which must
    // survive the assignment below.
    sAGCSubRecord received = agc;
    received.threshold = static_cast<std::int8_t>(value >> 8);
    received.target = static_cast<std::int8_t>(value & 0xFF);
    // Undoes the packing in CreatePacket: 0x001904B0 gives attack 25 (250 ms) and gain 1200 (12.0
    // dB).
    received.attack = static_cast<std::uint16_t>(word1 >> 16);
    received.maxGain = static_cast<std::uint16_t>(word1 & 0xFFFF);
    const bool changed = received.threshold != agc.threshold || received.target != agc.target ||
                         received.attack != agc.attack || received.maxGain != agc.maxGain;
    agc = received;
    return {true, changed, PRP_AGCTHRESHOLD, false};
}

}  // namespace

std::unique_ptr<CQVXBinPacket> CreatePacket(ePropertyOrd propertyOrd, const sAGCSubRecord& agc) {
    std::unique_ptr<CQVXBinPacket> packet;
    switch (propertyOrd) {
        case PRP_AGC:
            packet = CreateSetPacket(cmd::kAgc, 0);
            if (packet) {
                packet->SetValue(agc.on);
            }
            return packet;
        case PRP_AGCTHRESHOLD:
        case PRP_AGCTARGET:
        case PRP_AGCATTACK:
        case PRP_AGCGAIN:
            packet = CreateSetPacket(cmd::kAgcSet, 0);
            if (packet) {
                packet->SetValue(PackLevels(agc));
                packet->SetArg(1, (std::uint32_t{agc.attack} << 16) | agc.maxGain);
            }
            return packet;
        default:
            return nullptr;
    }
}

channel::Received ApplyPacket(CQVXBinPacket& packet, sAGCSubRecord& agc) {
    switch (packet.GetCommand()) {
        case cmd::kAgc: {
            // The rule works on a local copy, which is written back whatever the outcome.
            std::uint8_t on = agc.on;
            channel::Received received = channel::ApplyOnOffByte(packet, on, PRP_AGC);
            agc.on = on;
            return received;
        }
        case cmd::kAgcSet:
            return ApplySet(packet, agc);
        default:
            return {};
    }
}

}  // namespace agc
