#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "conversion/settings/serialize_base.h"
#include "service/records/site_values_record.h"

// The values every unit of a site shares, as the settings document keeps them: the service's
// record with the mail server's name inserted before its address.
namespace fw {

#pragma pack(push, 1)

struct _SSiteWideValues {
    // The service record's bytes up to the mail server's address; the size reads 962.
    std::uint8_t head[offsetof(sSiteValues, smtpServer)];
    char smtpServer[42];
    // The service record's bytes from the mail server's address on.
    std::uint8_t tail[sizeof(sSiteValues) - offsetof(sSiteValues, smtpServer)];
};

#pragma pack(pop)

static_assert(sizeof(_SSiteWideValues) == 962);
static_assert(offsetof(_SSiteWideValues, smtpServer) == 626);

}  // namespace fw

namespace Settings {

class CXmlArchive;

// The site-wide values (element "SiteValues"): the service's record, with its accounts in plain
// text, and the mail server's name.
class CSiteWideValues final : public CSerializeBase {
  public:
    void serialize(CXmlArchive& archive, unsigned int version);

    static constexpr std::uint32_t kRecordSize = sizeof(fw::_SSiteWideValues);

    sSiteValues Values{};
    std::string SMTPServer;

    CSiteWideValues() { CSiteWideValues::SetDefaults(); }

    // The service's defaults, with the accounts and communities of the registry's
    // SiteDefaults where set, site name "Site1", size 962 and no mail server name.
    virtual void SetDefaults();
    // A size of at least 962, six accounts set and not erased, the time and address rules, the
    // word rule on the SNMP texts and a mail address that is empty or holds an '@'.
    virtual bool IsValid() const;

    void ToRecord(fw::_SSiteWideValues& record) const;
    void FromRecord(const fw::_SSiteWideValues& record);
};

}  // namespace Settings
