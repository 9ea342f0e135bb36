/*
 * Gives a processing block its defaults and checks it. The field table admits delays up to the
 * longest of the models, so the check compares the delay again with the limit for the device type:
 * 30000 passes only on type 16.
 */
#include "service/records/proc_block_record.h"

#include <string>

namespace proc_block_record {

namespace {

constexpr std::uint8_t kMorkDeviceType = 16;

}  // namespace

std::uint16_t MaxDelay(std::uint8_t deviceType) {
    return deviceType == kMorkDeviceType ? kMaxMorkDelay : kMaxDelay;
}

}  // namespace proc_block_record

void InitProcBlockRecord(sProcBlock& block, int number) {
    record::Initialise(proc_block_record::kLayout, record::AsBytes(block));
    // '@' comes just before 'A', so block 1 becomes "Process A" and block 26 "Process Z".
    const std::u16string name =
        u"Process " + std::u16string(1, static_cast<char16_t>('@' + number));
    channel_record::SetText(block.head.name, channel_record::kTextCapacity, name);
}

bool IsValidProcBlockRecord(const sProcBlock& block, std::uint8_t deviceType) {
    return record::IsValid(proc_block_record::kLayout, record::AsBytes(block)) &&
           channel_record::HasOrderedLimits(block.head) &&
           block.delay <= proc_block_record::MaxDelay(deviceType);
}
