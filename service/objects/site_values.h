/*
 * Declares the COM object for the settings common to a whole site, along with its error texts. The
 * properties are thin wrappers: a few private helpers do the work on one record, m_record,
 * reaching a field by offset, pointer or rule row. The overrides of the base class carry that same
 * record to and from units, validate it and serialise it. The time servers and the SMTP pair have
 * getters but no single puts, since NTPServers and SMTPServer replace both values of a pair at
 * once.
 */
#pragma once

#include <cstdint>
#include <string_view>

#include "service/idl/site_values_interfaces.h"
#include "service/model/base_obj_com.h"
#include "service/records/site_defaults.h"
#include "service/records/site_values_record.h"

// Texts of the site values.
namespace site_values_text {
// Names no number because PutText uses it for fields with different limits, 30 and 64 characters.
inline constexpr std::u16string_view kTooMany = u"Too many characters.";
// The limits are spelled out in the text, while put_TimeZone tests against kTimeZoneLimit, so a
// new limit needs a new text as well.
inline constexpr std::u16string_view kTimeZone =
    u"Time Zone must be between -86400 and 86400 seconds from UDT.";
// The 12 repeats kAccountCharacters, which PutAccount tests, and has to follow it.
inline constexpr std::u16string_view kAccount = u"Value must be <= 12 Bytes.";
inline constexpr std::u16string_view kLettersAndDigits = u"Value must be letters and digits only.";
// Used both for a record that is too short and for one that fails IsDataValid.
inline constexpr std::u16string_view kInvalidRecord = u"Invalid Site Wide object";
}  // namespace site_values_text

// The settings every unit of a site shares (kwQVXSiteValues, object type 27, group U channel 2):
// the 920-byte record, edited with its rules, sent whole or field by field to every unit, read
// back from the connected unit and validated. The site's fixed child with index 2. No password,
// community or key is ever put in an error text.
class CCOMQVXSiteValues final
    : public TQVXBaseObj<CCOMQVXSiteValues, IQVXSiteValues, CLSID_kwQVXSiteValues> {
  public:
    static constexpr std::u16string_view kTypeName = u"QVXSiteValues";

    CCOMQVXSiteValues();

    // The accounts and communities SetDefaults gives a record from now on.
    void SetRecordDefaults(SiteValueDefaults defaults);

    // The record (under the tree lock).
    const sSiteValues& GetNetSettings() const { return m_record; }

    // The site name, and the access level (0 none, 1 user, 2 manager, 3 administrator) of a login
    // compared without regard to case with the accounts, administrator first.
    std::u16string GetSiteName() const;
    // Applies the rule of put_SiteName and can fail with the same range error.
    HRESULT SetSiteName(std::u16string_view name);
    std::int32_t AccessLevelOf(std::u16string_view user, std::u16string_view password) const;

    // Reads the record without taking a Guard, as GetNetSettings does.
    bool IsDaylight() const { return m_record.daylight != 0; }

    // IQVXSiteValues
    HRESULT get_Country(BSTR* value) override;
    HRESULT put_Country(const BSTR& value) override;
    HRESULT get_State(BSTR* value) override;
    HRESULT put_State(const BSTR& value) override;
    HRESULT get_City(BSTR* value) override;
    HRESULT put_City(const BSTR& value) override;
    HRESULT get_Company(BSTR* value) override;
    HRESULT put_Company(const BSTR& value) override;
    HRESULT get_Building(BSTR* value) override;
    HRESULT put_Building(const BSTR& value) override;
    HRESULT get_Region(BSTR* value) override;
    HRESULT put_Region(const BSTR& value) override;
    HRESULT get_Time1(BSTR* value) override;
    HRESULT get_Time2(BSTR* value) override;
    HRESULT get_Daylight(VARIANT_BOOL* value) override;
    HRESULT put_Daylight(VARIANT_BOOL value) override;
    // Seconds, positive or negative, and sent together with the daylight flag and the zone name.
    HRESULT get_TimeZone(int* value) override;
    HRESULT put_TimeZone(int value) override;
    HRESULT get_TimeZoneName(BSTR* value) override;
    HRESULT put_TimeZoneName(const BSTR& value) override;
    HRESULT get_UserName(BSTR* value) override;
    HRESULT put_UserName(const BSTR& value) override;
    HRESULT get_UserPass(BSTR* value) override;
    HRESULT put_UserPass(const BSTR& value) override;
    HRESULT get_ManagerName(BSTR* value) override;
    HRESULT put_ManagerName(const BSTR& value) override;
    HRESULT get_ManagerPass(BSTR* value) override;
    HRESULT put_ManagerPass(const BSTR& value) override;
    HRESULT get_AdminName(BSTR* value) override;
    HRESULT put_AdminName(const BSTR& value) override;
    HRESULT get_AdminPass(BSTR* value) override;
    HRESULT put_AdminPass(const BSTR& value) override;
    HRESULT get_SNMPEnableAuthen(VARIANT_BOOL* value) override;
    HRESULT put_SNMPEnableAuthen(VARIANT_BOOL value) override;
    HRESULT get_SNMPManagerIP(BSTR* value) override;
    HRESULT put_SNMPManagerIP(const BSTR& value) override;
    HRESULT get_SMTPServerIP(BSTR* value) override;
    HRESULT get_SNMPManagerPort(std::uint16_t* value) override;
    HRESULT put_SNMPManagerPort(std::uint16_t value) override;
    HRESULT get_SNMPEnablePrivacy(VARIANT_BOOL* value) override;
    HRESULT put_SNMPEnablePrivacy(VARIANT_BOOL value) override;
    HRESULT get_SNMPPrivateCommunity(BSTR* value) override;
    HRESULT put_SNMPPrivateCommunity(const BSTR& value) override;
    HRESULT get_SNMPPublicCommunity(BSTR* value) override;
    HRESULT put_SNMPPublicCommunity(const BSTR& value) override;
    HRESULT get_SNMPContext(BSTR* value) override;
    HRESULT put_SNMPContext(const BSTR& value) override;
    HRESULT get_SNMPUserName(BSTR* value) override;
    HRESULT put_SNMPUserName(const BSTR& value) override;
    HRESULT get_SMTPServerEmail(BSTR* value) override;
    HRESULT get_SiteName(BSTR* value) override;
    HRESULT put_SiteName(const BSTR& value) override;
    // Sets both values or neither, and sends them in one command.
    HRESULT SMTPServer(const BSTR& serverIP, const BSTR& serverEmail) override;
    HRESULT NTPServers(const BSTR& server1, const BSTR& server2) override;

    // CQVXBaseObj
    bool IsDataValid() override;
    // Rebuilds the record from m_defaults, so SetRecordDefaults has to be called first for its
    // values to count.
    void SetDefaults() override;
    bool QueryFor(eObjectType unitModel,
                  std::int32_t deviceId,
                  eGroup group,
                  std::int32_t channel,
                  std::int32_t item) override;
    bool SendFor(eObjectType unitModel,
                 std::int32_t deviceId,
                 eGroup group,
                 std::int32_t channel,
                 std::int32_t item) override;
    // Accepts PRP_ALL only; single properties cannot be asked for.
    bool QueryProperty(ePropertyOrd propertyOrd) override;
    bool ReceivePacket(CQVXBinPacket& packet) override;
    // PRP_ALL and PRP_SITE send the whole record, other known ordinals a single command. Returns
    // false without a connection or for an unknown ordinal.
    bool SendProperty(ePropertyOrd propertyOrd) override;
    // Overridden to put the shared address on a packet before the base class sends it. A null
    // packet returns false.
    bool SendPacket(std::unique_ptr<CQVXBinPacket>& packet, int priority) override;
    void GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) override;
    RecordPlace RecordMissingPlace() const override;
    int Serialize(SerialDirection direction,
                  SerialTarget target,
                  std::uint8_t* buffer,
                  std::size_t size) override;

    // A text property's field, limit and command (defined with the properties).
    struct TextRule;

  private:
    // The offset is not checked, so it must come from offsetof on sSiteValues, as it does in the
    // rule tables. Access through char pointers is what allows any member to be reached this way.
    char* Field(std::size_t offset) { return reinterpret_cast<char*>(&m_record) + offset; }

    const char* Field(std::size_t offset) const {
        return reinterpret_cast<const char*>(&m_record) + offset;
    }

    HRESULT GetText(std::size_t offset, std::size_t capacity, BSTR* value);
    HRESULT PutText(const TextRule& rule, const BSTR& value);
    // The pointer must lead to one of the scrambled 13-byte account fields of m_record; a plain
    // text field would come out garbled.
    HRESULT GetAccount(char* field, BSTR* value);
    HRESULT PutAccount(char* field, const BSTR& value);
    HRESULT GetFlag(std::uint8_t field, VARIANT_BOOL* value);
    HRESULT PutFlag(std::uint8_t& field, VARIANT_BOOL value, ePropertyOrd propertyOrd);
    // Replaces the record only if the new one is long enough and valid; otherwise the old one
    // stays.
    void ReceiveRecord(const CQVXBinPacket& packet);
    // Sets propertyOrd to the property that a known command belongs to, and returns whether the
    // command was known.
    bool ApplyReport(CQVXBinPacket& packet, ePropertyOrd& propertyOrd);

    // The single state behind the properties. IP addresses are kept in network byte order,
    // accounts scrambled, and the copy sent to units is swapped separately.
    sSiteValues m_record{};
    // Read by SetDefaults only; changing it does not alter m_record.
    SiteValueDefaults m_defaults;
};
