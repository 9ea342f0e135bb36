/*
 * Checks a filter band's ranges and swaps its byte order, both from one layout.
 */
#include "service/records/filter_record.h"

bool IsValidFilterBandRecord(const sFilterBand& band) {
    return record::IsValid(filter_record::kLayout, record::AsBytes(band));
}

void SwapFilterBandRecord(sFilterBand& band) {
    record::Swap(filter_record::kLayout, record::AsBytes(band));
}
