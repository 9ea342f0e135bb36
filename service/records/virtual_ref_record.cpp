/*
 * Fills in and checks virtual reference records: the shared layout does the field work, and an
 * output limit per device type is added on top.
 */
#include "service/records/virtual_ref_record.h"

#include <string>

namespace virtual_ref_record {

int MaxTrackingOutput(std::uint8_t deviceType) {
    switch (deviceType) {
        case 1:
        case 16:
            return 12;
        case 3:
            return 9;
        case 13:
            return 13;
        default:
            return -1;
    }
}

}  // namespace virtual_ref_record

void InitVirtualRefRecord(sVirtualRef& ref, int number) {
    record::Initialise(virtual_ref_record::kLayout, record::AsBytes(ref));
    const std::string name = "Virtual Ref. " + std::to_string(number);
    channel_record::SetText(
        ref.name, channel_record::kTextCapacity, std::u16string(name.begin(), name.end()));
}

bool IsValidVirtualRefRecord(const sVirtualRef& ref, std::uint8_t deviceType) {
    // The comparison is made in int, so the -1 for an unlisted device type rejects even output 0;
    // on type 3, output 9 passes and 10 fails.
    return record::IsValid(virtual_ref_record::kLayout, record::AsBytes(ref)) &&
           ref.trackingOutput <= virtual_ref_record::MaxTrackingOutput(deviceType);
}
