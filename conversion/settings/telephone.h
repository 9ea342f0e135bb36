#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "conversion/settings/serialize_base.h"
#include "service/records/phone_book_record.h"
#include "service/records/telco_rx_record.h"
#include "service/records/telco_tx_record.h"

// The settings classes of a unit's telephone interface and its phone book, over the service's
// telephone and phone-book records.
namespace fw {

#pragma pack(push, 1)

// The telephone receive channel as the settings document stores it (136 bytes): its own size,
// the service record's bytes from the name to the noise canceller, then the ringer's cadence.
struct _STelcoRx {
    std::uint32_t size;
    std::uint8_t shared[offsetof(sTelcoRx, callerId) - sizeof(std::uint32_t)];
    std::uint8_t ringCadence;
    std::uint8_t ringOnTime;
    std::uint8_t ringOffTime;
};

#pragma pack(pop)

static_assert(sizeof(_STelcoRx) == 136);
static_assert(offsetof(_STelcoRx, ringCadence) == 133);

}  // namespace fw

namespace Settings {

class CXmlArchive;

// One entry of the unit's phone book.
class CPhonebookEntry final : public CSerialize<sPhoneBookEntry> {
  public:
    void serialize(CXmlArchive& archive, unsigned int version);

    CPhonebookEntry() { CPhonebookEntry::SetDefaults(); }

    // A number that is not empty, not marked erased (two 0xFF bytes first) and a phone number;
    // a speed dial of at most 20.
    bool IsValid() const override;
};

// The telephone receive channel: the service's record (its caller id unused) and the ringer's
// cadence, which the service does not keep.
class CTelcoRx final : public CSerialize<sTelcoRx> {
  public:
    static constexpr char kClassName[] = "CTelcoRx";

    void serialize(CXmlArchive& archive, unsigned int version);

    static constexpr std::uint32_t kRecordSize = sizeof(fw::_STelcoRx);

    std::uint8_t RingCadence = 0;
    std::uint8_t RingOnTime = 0;
    std::uint8_t RingOffTime = 0;

    CTelcoRx() { CTelcoRx::SetDefaults(); }

    // "Telco RX", the service's defaults, size 136, the cadence 0.
    void SetDefaults() override;
    // The numbers phone numbers, the service's ranges, a size of at least 136, the label rule
    // and the cadence within 0-1, 0-7 and 0-8.
    bool IsValid() const override;

    using CSerialize::FromRecord;
    using CSerialize::ToRecord;
    void ToRecord(fw::_STelcoRx& record) const;
    void FromRecord(const fw::_STelcoRx& record);
};

// The transmit channels of the telephone and of VoIP share the service's 46-byte record.
class CTransmitChannel : public CSerialize<sTelcoTx> {
  public:
    void serialize(CXmlArchive& archive, unsigned int version);

    bool IsValid() const override;

  protected:
    void LoadDefaults(std::u16string_view label);
};

class CTelcoTx final : public CTransmitChannel {
  public:
    static constexpr char kClassName[] = "CTelcoTx";

    CTelcoTx() { CTelcoTx::SetDefaults(); }

    void SetDefaults() override { LoadDefaults(u"Telco TX"); }
};

class CVoipTx final : public CTransmitChannel {
  public:
    CVoipTx() { CVoipTx::SetDefaults(); }

    void SetDefaults() override { LoadDefaults(u"Voip TX"); }
};

}  // namespace Settings
