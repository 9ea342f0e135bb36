#pragma once

#include "service/codec/bin_packet.h"

// The packets of what every unit of a site shares (its values, its web pages): a set goes to
// every unit, a question to the unit the site is connected to.
inline void AddressSharedPacket(CQVXBinPacket& packet) {
    const std::uint8_t device = packet.IsQuery() ? kDeviceThis : kDeviceAll;
    packet.SetDeviceType(device);
    packet.SetDeviceId(device);
}
