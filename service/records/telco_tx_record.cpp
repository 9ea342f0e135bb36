/*
 * Both functions run the shared field table over the record's bytes, then handle what concerns the
 * head alone: its default name or the order of its limits.
 */
#include "service/records/telco_tx_record.h"

void InitTelcoTxRecord(sTelcoTx& telco) {
    record::Initialise(telco_tx_record::kLayout, record::AsBytes(telco));
    channel_record::SetText(telco.head.name, channel_record::kTextCapacity, u"Telco TX");
}

bool IsValidTelcoTxRecord(const sTelcoTx& telco) {
    return record::IsValid(telco_tx_record::kLayout, record::AsBytes(telco)) &&
           channel_record::HasOrderedLimits(telco.head);
}
