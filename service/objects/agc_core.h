#pragma once

#include <memory>

#include "service/idl/property_ord.h"
#include "service/objects/channel_core.h"
#include "service/records/input_record.h"

class CQVXBinPacket;

// The automatic gain control that line inputs and microphones share: the packets that carry its
// properties and how a received one changes it. Pure logic over the sub-record.
namespace agc {

// AGC (PRP_AGC) or AGCSET (the four values at once, for PRP_AGCTHRESHOLD to PRP_AGCGAIN); none
// for another property. Channel and group are the object's to add.
std::unique_ptr<CQVXBinPacket> CreatePacket(ePropertyOrd propertyOrd, const sAGCSubRecord& agc);

// AGC by the on/off rule; AGCSET all four values at once, one change of PRP_AGCTHRESHOLD when
// any of them differs. Anything else: not handled.
channel::Received ApplyPacket(CQVXBinPacket& packet, sAGCSubRecord& agc);

}  // namespace agc
