/*
 * Gives the telephone receive channel's record its defaults and checks it, first against the field
 * table, then by the rules the table leaves out: the order of the limits and the two dial strings.
 */
#include "service/records/telco_rx_record.h"

#include <cstring>
#include <string_view>

#include "service/store/object_record.h"

namespace {

bool IsDialField(const char* field, std::size_t size) {
    // The length search stops at the field's size, so a missing terminator causes no read beyond
    // it.
    return IsDialString(std::string_view(field, strnlen(field, size)));
}

}  // namespace

void InitTelcoRxRecord(sTelcoRx& telco) {
    record::Initialise(telco_rx_record::kLayout, record::AsBytes(telco));
    channel_record::SetText(telco.head.name, channel_record::kTextCapacity, u"Telco RX");
}

bool IsValidTelcoRxRecord(const sTelcoRx& telco) {
    return record::IsValid(telco_rx_record::kLayout, record::AsBytes(telco)) &&
           channel_record::HasOrderedLimits(telco.head) &&
           IsDialField(telco.lastNumber, sizeof telco.lastNumber) &&
           IsDialField(telco.localNumber, sizeof telco.localNumber);
}
