#pragma once

#include <cstddef>
#include <cstdint>

#include "service/records/channel_record.h"

// The telephone transmit channel's record: the fader's channel head and the NOM switch (46
// bytes). Host order in memory; network order on the wire.
#pragma pack(push, 1)

struct sTelcoTx {
    sChannelHead head;
    std::uint8_t nom;  // 0 off, 1 on
};

#pragma pack(pop)

static_assert(sizeof(sTelcoTx) == 46);

namespace telco_tx_record {

inline constexpr record::Field kFields[] = {
    record::RecordSize(sizeof(sTelcoTx)),
    record::Sub(channel_record::kHeadBodyOffset, channel_record::kHeadBodyLayout),
    record::Switch(offsetof(sTelcoTx, nom), 1),
};
inline constexpr record::Layout kLayout{sizeof(sTelcoTx), kFields};
static_assert(record::IsWellFormed(kLayout));

}  // namespace telco_tx_record

// Defaults: "Telco TX", unmuted, gain 0, limits 20 and -65 dB, NOM on.
void InitTelcoTxRecord(sTelcoTx& telco);
// Size at least 46, mute and NOM below 2, gain and limits within -65 to 20 dB, Min not above
// Max.
bool IsValidTelcoTxRecord(const sTelcoTx& telco);
