#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "service/store/record_layout.h"

// The settings every unit of a site shares: 920 bytes in host order in memory and documents,
// addresses in network byte order, texts narrow and zero-terminated. The account names and
// passwords are kept scrambled (see Scramble).
#pragma pack(push, 1)

struct sSiteValues {
    std::uint32_t size;  // 920
    std::uint32_t address1;
    std::uint32_t address2;
    std::uint32_t timeServer1;
    std::uint32_t timeServer2;
    std::uint32_t daylight;  // 0 or 1
    std::int32_t timeZone;   // seconds from UTC, -86400 to 86400
    char timeZoneName[65];
    char country[65];
    char state[65];
    char city[65];
    char company[65];
    char building[65];
    char region[65];
    char userName[13];
    char userPass[13];
    char managerName[13];
    char managerPass[13];
    char adminName[13];
    char adminPass[13];
    char siteName[65];
    std::uint32_t smtpServer;
    char snmpContext[31];
    std::uint8_t snmpAuthen;
    std::uint8_t snmpPrivacy;
    std::uint32_t snmpManager;
    std::uint16_t snmpManagerPort;
    char snmpPrivateCommunity[31];
    char snmpPublicCommunity[31];
    char snmpUserName[31];
    char smtpEmail[42];
    std::uint8_t snmpUserId[12];
    std::uint8_t snmpAuthKey[16];
    std::uint8_t snmpPrivacyKey[20];
    std::uint8_t unused[68];
};

#pragma pack(pop)

static_assert(sizeof(sSiteValues) == 920);
static_assert(offsetof(sSiteValues, userName) == 483);
static_assert(offsetof(sSiteValues, siteName) == 561);
static_assert(offsetof(sSiteValues, snmpManagerPort) == 667);
static_assert(offsetof(sSiteValues, smtpEmail) == 762);

namespace site_values_record {

inline constexpr std::int32_t kTimeZoneLimit = 86400;

// The numbers the units read big-endian; every other field travels as it is stored.
inline constexpr record::Field kFields[] = {
    record::RecordSize(sizeof(sSiteValues)),
    record::Value(offsetof(sSiteValues, daylight), record::FieldKind::U32, 1, 0, 1),
    record::Value(offsetof(sSiteValues, timeZone), record::FieldKind::I32, -25200, -86400, 86400),
    record::Value(offsetof(sSiteValues, snmpManagerPort), record::FieldKind::U16, 162, 0, 0xFFFF),
};
inline constexpr record::Layout kLayout{sizeof(sSiteValues), kFields};
static_assert(record::IsWellFormed(kLayout));

// The texts of the record: offset and capacity (terminator included).
struct TextField {
    std::size_t offset;
    std::size_t capacity;
};

inline constexpr TextField kTexts[] = {
    {offsetof(sSiteValues, timeZoneName), 65},
    {offsetof(sSiteValues, country), 65},
    {offsetof(sSiteValues, state), 65},
    {offsetof(sSiteValues, city), 65},
    {offsetof(sSiteValues, company), 65},
    {offsetof(sSiteValues, building), 65},
    {offsetof(sSiteValues, region), 65},
    {offsetof(sSiteValues, userName), 13},
    {offsetof(sSiteValues, userPass), 13},
    {offsetof(sSiteValues, managerName), 13},
    {offsetof(sSiteValues, managerPass), 13},
    {offsetof(sSiteValues, adminName), 13},
    {offsetof(sSiteValues, adminPass), 13},
    {offsetof(sSiteValues, siteName), 65},
    {offsetof(sSiteValues, snmpContext), 31},
    {offsetof(sSiteValues, snmpPrivateCommunity), 31},
    {offsetof(sSiteValues, snmpPublicCommunity), 31},
    {offsetof(sSiteValues, snmpUserName), 31},
    {offsetof(sSiteValues, smtpEmail), 42},
};

}  // namespace site_values_record

// The accounts and SNMP communities a new record takes.
struct SiteValueDefaults {
    std::string userName = "Tessaryn";
    std::string userPass = "Brenlowe";
    std::string managerName = "Tessaryn";
    std::string managerPass = "Brenlowe";
    std::string adminName = "Tessaryn";
    std::string adminPass = "Brenlowe";
    std::string snmpPublicCommunity = "norvek";
    std::string snmpPrivateCommunity = "salvint";
};

// A new record: zeroes, then the defaults of its numbers and of `defaults` (texts cut to their
// fields).
void InitSiteValuesRecord(sSiteValues& values, const SiteValueDefaults& defaults = {});
// Size, Daylight, TimeZone and the manager port between host and network order.
void SwapSiteValuesRecord(sSiteValues& values);
// Puts a terminator at the end of every text field, for a record from outside.
void TerminateSiteValuesTexts(sSiteValues& values);

// The fixed byte substitution the accounts are kept in. It hides the names and passwords from a
// casual look at a document or a packet, and is no protection: anyone with this table reads them.
// It maps 0 to 0, so a scrambled text stays terminated.
std::uint8_t ScrambleByte(std::uint8_t byte);
std::uint8_t UnscrambleByte(std::uint8_t byte);
// A text into a field of `capacity` bytes, scrambled and terminated (cut to capacity - 1), and
// back (up to the first zero within the field).
void PutScrambled(char* field, std::size_t capacity, std::string_view text);
std::string GetScrambled(const char* field, std::size_t capacity);
