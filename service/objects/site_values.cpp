/*
 * Holds one site-wide settings record, lets COM callers edit it property by property, and moves it
 * to and from units as packets. A put checks its input before it touches m_record, and a changed
 * value leaves through SendProperty under the field's ordinal. SendProperty turns that ordinal
 * into a whole-record block or a single command, and SendPacket addresses the result. In the other
 * direction ReceivePacket passes a whole record to ReceiveRecord and a single command to
 * ApplyReport, which write m_record directly. Sending and receiving look fields up in the same
 * tables, so one row settles both.
 */
#include "service/objects/site_values.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/text/code_page.h"
#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/objects/shared_address.h"
#include "service/store/byte_order.h"

namespace {

// Together with grp_U this is the record's address: QueryFor, SendFor and ReceivePacket match on
// the pair, and the block packets are built with it.
constexpr std::uint8_t kChannel = 2;
// PutAccount counts this in UTF-16 units. The stored account fields are handled as 13 bytes, one
// more than this.
constexpr std::size_t kAccountCharacters = 12;
// The SMTP command carries at most 40 bytes of the e-mail field, while ApplyReport passes
// kEmailReadBytes, one more, as the length when it reads the field back.
constexpr std::size_t kEmailBytes = 40;
constexpr std::size_t kEmailReadBytes = 41;

// The cast checks nothing. An ordinal that no table row or branch of SendProperty knows makes that
// method return false without sending.
constexpr ePropertyOrd Ord(int ordinal) {
    return static_cast<ePropertyOrd>(ordinal);
}

// The ordinals the site values send by (the type library gives them no names).
constexpr ePropertyOrd kOrdSnmpManager = Ord(25);
constexpr ePropertyOrd kOrdSnmpPort = Ord(26);
constexpr ePropertyOrd kOrdSnmpUserId = Ord(31);
constexpr ePropertyOrd kOrdSnmpAuthKey = Ord(32);
constexpr ePropertyOrd kOrdSnmpPrivacyKey = Ord(33);
constexpr ePropertyOrd kOrdSnmpAuthen = Ord(34);
constexpr ePropertyOrd kOrdSnmpPrivacy = Ord(35);
constexpr ePropertyOrd kOrdSmtp = PRP_SMTPSERVERIP;
constexpr ePropertyOrd kOrdTimeServers = Ord(45);
// Shared by the daylight flag, the zone offset and the zone name: a change to one of them sends
// all three in a kTimeLocale command.
constexpr ePropertyOrd kOrdTimeLocale = Ord(46);

// Commands of the site values.
constexpr std::uint16_t kTimeLocale = 34;
// These numbers serve both directions: SendProperty builds a command with them and ApplyReport
// recognises a report by them.
constexpr std::uint16_t kSnmpWriteComm = 81;
constexpr std::uint16_t kSnmpManagerIp = 82;
constexpr std::uint16_t kLocCountry = 88;
constexpr std::uint16_t kLocState = 89;
constexpr std::uint16_t kLocCity = 90;
constexpr std::uint16_t kLocCompany = 91;
constexpr std::uint16_t kLocBuilding = 92;
constexpr std::uint16_t kLocRegion = 94;
constexpr std::uint16_t kSmtpServer = 141;
constexpr std::uint16_t kNtpServer = 142;
constexpr std::uint16_t kSnmpManagerPort = 151;
constexpr std::uint16_t kSnmpReadComm = 152;
constexpr std::uint16_t kSnmpContext = 172;
constexpr std::uint16_t kSnmpUserName = 173;
constexpr std::uint16_t kSnmpUserId = 174;
constexpr std::uint16_t kSnmpAuthKey = 175;
constexpr std::uint16_t kSnmpPrivacyKey = 176;
constexpr std::uint16_t kSnmpAuthen = 177;
constexpr std::uint16_t kSnmpPrivacy = 178;
constexpr std::uint16_t kLocSiteName = 185;

// A byte block of the record that travels one byte an argument word.
struct KeyBlock {
    // SendProperty finds the row by the ordinal, ApplyReport finds it by the command, so both must
    // be unique within the table.
    ePropertyOrd ordinal;
    std::uint16_t command;
    std::size_t offset;
    // A count of bytes and also of argument words. The block is copied by this count, so a zero
    // byte inside it does not end it.
    std::size_t size;
};

// No put of this class edits these three blocks, but they still travel alone when SendProperty is
// given their ordinal or a report brings them in. The sizes are written out here and must match
// the fields in sSiteValues.
constexpr KeyBlock kKeyBlocks[] = {
    {kOrdSnmpUserId, kSnmpUserId, offsetof(sSiteValues, snmpUserId), 12},
    {kOrdSnmpAuthKey, kSnmpAuthKey, offsetof(sSiteValues, snmpAuthKey), 16},
    {kOrdSnmpPrivacyKey, kSnmpPrivacyKey, offsetof(sSiteValues, snmpPrivacyKey), 20},
};

// The record keeps its texts in the ANSI code page, so comparisons and character checks against it
// are made on this form and not on the UTF-16 input.
std::string Narrow(std::u16string_view text) {
    return WideToAnsi(text);
}

// An empty text passes, which lets a caller clear a field and lets IsDataValid accept unset ones.
// The cast to unsigned char is needed because isalnum is undefined for negative char values.
bool IsLettersAndDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0;
    });
}

// Zero stands for an address that is not set, so it passes without being a valid host address.
bool IsAcceptableAddress(std::uint32_t address) {
    return address == 0 || IsValidHostAddress(address, false);
}

// An address kept in network byte order as the argument word that carries it, and back.
std::uint32_t AddressWord(std::uint32_t address) {
    return ntohl(address);
}

// The inverse of AddressWord: ApplyReport uses it so that a received address can be compared
// directly with the stored one.
std::uint32_t AddressOfWord(std::uint32_t word) {
    return htonl(word);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes must be compared first, because std::equal is given no end for b and would read
    // past a shorter one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

// A text property: its field, its limit, the ordinal that sends it and the command it travels
// in (0 for one sent with others).
struct CCOMQVXSiteValues::TextRule {
    // A byte offset into sSiteValues, resolved by Field, which lets one constexpr row describe a
    // member without an object at hand.
    std::size_t offset;
    // Bytes of the field including its terminator. It bounds each strnlen, so a field without a
    // terminator is still read within its own limits.
    std::size_t capacity;
    // One less than the capacity in the rows below. PutText tests it against UTF-16 units, and the
    // packet code uses it as the length of the text argument.
    std::size_t maxCharacters;
    ePropertyOrd ordinal;
    std::uint16_t command;
    // When set, PutText refuses other characters. IsDataValid makes the same check on received
    // records from its own list of fields, so the two must be kept in step.
    bool lettersAndDigits;
};

namespace {

using Rule = CCOMQVXSiteValues::TextRule;

// Read as: 65 bytes in the record, at most 64 characters accepted, sent under ordinal 37 in
// command 88, with no limit on which characters are used.
constexpr Rule kCountry{offsetof(sSiteValues, country), 65, 64, Ord(37), kLocCountry, false};
constexpr Rule kState{offsetof(sSiteValues, state), 65, 64, Ord(39), kLocState, false};
constexpr Rule kCity{offsetof(sSiteValues, city), 65, 64, Ord(40), kLocCity, false};
constexpr Rule kCompany{offsetof(sSiteValues, company), 65, 64, Ord(41), kLocCompany, false};
constexpr Rule kBuilding{offsetof(sSiteValues, building), 65, 64, Ord(42), kLocBuilding, false};
constexpr Rule kRegion{offsetof(sSiteValues, region), 65, 64, Ord(44), kLocRegion, false};
constexpr Rule kSiteName{offsetof(sSiteValues, siteName), 65, 64, PRP_NAME, kLocSiteName, false};
// Command 0, and left out of kSingleTexts on purpose of its shared ordinal: in that table
// kOrdTimeLocale would match the text branch of SendProperty first, and the daylight flag and
// offset would no longer be sent.
constexpr Rule kTimeZoneName{offsetof(sSiteValues, timeZoneName), 65, 64, kOrdTimeLocale, 0, false};
constexpr Rule kPrivateCommunity{
    offsetof(sSiteValues, snmpPrivateCommunity), 31, 30, Ord(27), kSnmpWriteComm, true};
constexpr Rule kPublicCommunity{
    offsetof(sSiteValues, snmpPublicCommunity), 31, 30, Ord(28), kSnmpReadComm, true};
constexpr Rule kContext{offsetof(sSiteValues, snmpContext), 31, 30, Ord(29), kSnmpContext, true};
constexpr Rule kSnmpUser{offsetof(sSiteValues, snmpUserName), 31, 30, Ord(30), kSnmpUserName, true};

// The texts that travel alone, each in a command of its own.
constexpr Rule kSingleTexts[] = {kCountry,
                                 kState,
                                 kCity,
                                 kCompany,
                                 kBuilding,
                                 kRegion,
                                 kSiteName,
                                 kPrivateCommunity,
                                 kPublicCommunity,
                                 kContext,
                                 kSnmpUser};

}  // namespace

// Group and unit model are set once here, and the record's defaults are not filled in by this
// body; that is the work of SetDefaults.
CCOMQVXSiteValues::CCOMQVXSiteValues() {
    SetGroup(grp_U);
    SetUnitModel(ID_QVXQarUnit);
}

// Only stores the values. The record in use stays as it is until SetDefaults runs.
void CCOMQVXSiteValues::SetRecordDefaults(SiteValueDefaults defaults) {
    m_defaults = std::move(defaults);
}

// Takes no Guard itself, unlike the COM getter of the same value, so a caller that can run beside
// a put must hold the lock.
std::u16string CCOMQVXSiteValues::GetSiteName() const {
    return AnsiToWide(std::string(m_record.siteName, strnlen(m_record.siteName, 65)));
}

// Goes through the same rule as put_SiteName, so the 64-character limit and the sending apply here
// too.
HRESULT CCOMQVXSiteValues::SetSiteName(std::u16string_view name) {
    return PutText(kSiteName, BSTR(name));
}

// Unscrambles the stored accounts one by one and returns the level of the first whose password and
// name both match, or 0 if none does. It reads m_record without taking a Guard.
std::int32_t CCOMQVXSiteValues::AccessLevelOf(std::u16string_view user,
                                              std::u16string_view password) const {
    const std::string name = Narrow(user);
    const std::string pass = Narrow(password);

    struct Account {
        const char* name;
        const char* pass;
        std::int32_t level;
    };

    // The order decides ties: if the manager and user accounts hold the same login, the manager
    // row is met first and the result is 2, not 1.
    const Account accounts[] = {{m_record.adminName, m_record.adminPass, 3},
                                {m_record.managerName, m_record.managerPass, 2},
                                {m_record.userName, m_record.userPass, 1}};
    for (const Account& account : accounts) {
        if (EqualsIgnoringCase(GetScrambled(account.pass, 13), pass) &&
            EqualsIgnoringCase(GetScrambled(account.name, 13), name)) {
            return account.level;
        }
    }
    return 0;
}

// Gets and puts.

HRESULT CCOMQVXSiteValues::GetText(std::size_t offset, std::size_t capacity, BSTR* value) {
    // The lambda bounds the text by the field's capacity and widens it. Pointer and result
    // handling are left to Get, which the simple getters share.
    return Get(value, [&] {
        return AnsiToWide(std::string(Field(offset), strnlen(Field(offset), capacity)));
    });
}

// Tests the length, then the character set, and only then lets the field change, so a refused
// value leaves the record as it was.
HRESULT CCOMQVXSiteValues::PutText(const TextRule& rule, const BSTR& value) {
    Guard guard(*this);
    const std::string narrow = Narrow(value);
    // Counts the UTF-16 units of the input, not the bytes of the narrowed text. With a limit of
    // 30, a 30-character community passes and one of 31 is refused.
    if (value.size() > rule.maxCharacters) {
        return Error(kErrRange, site_values_text::kTooMany);
    }
    if (rule.lettersAndDigits && !IsLettersAndDigits(narrow)) {
        return Error(kErrRange, site_values_text::kLettersAndDigits);
    }
    // The base class does the storing, given the field, its full capacity and the ordinal to send
    // by. The put reports S_OK whatever comes of that.
    SetAnsiProperty(rule.ordinal, Field(rule.offset), rule.capacity, value, true, true);
    return S_OK;
}

// The account fields are stored scrambled in 13 bytes, so they cannot be read with GetText.
HRESULT CCOMQVXSiteValues::GetAccount(char* field, BSTR* value) {
    return Get(value, [field] { return AnsiToWide(GetScrambled(field, 13)); });
}

// Shared by the names and passwords of the three accounts. The error text names the limit but
// never the value.
HRESULT CCOMQVXSiteValues::PutAccount(char* field, const BSTR& value) {
    Guard guard(*this);
    if (value.size() > kAccountCharacters) {
        return Error(kErrRange, site_values_text::kAccount);
    }
    const std::string narrow = Narrow(value);
    // Compares in plain form, so writing the same value again neither marks the object dirty nor
    // causes any traffic.
    if (narrow != GetScrambled(field, 13)) {
        PutScrambled(field, 13, narrow);
        SetDirty(true);
        // Accounts have no command of their own in the tables here, so changing one sends the
        // whole record.
        SendProperty(PRP_SITE);
    }
    return S_OK;
}

HRESULT CCOMQVXSiteValues::GetFlag(std::uint8_t field, VARIANT_BOOL* value) {
    return Get(value, [field] { return com::ToVariantBool(field != 0); });
}

// Takes the field by reference so that one body serves both SNMP flags, with the ordinal telling
// PutValue which property it is.
HRESULT CCOMQVXSiteValues::PutFlag(std::uint8_t& field,
                                   VARIANT_BOOL value,
                                   ePropertyOrd propertyOrd) {
    Guard guard(*this);
    // Only VARIANT_TRUE, which is -1, stores 1. Any other value, a plain 1 included, stores 0.
    PutValue(field, static_cast<std::uint8_t>(value == VARIANT_TRUE ? 1 : 0), propertyOrd);
    return S_OK;
}

// The text getters and puts that follow only bind a rule row to GetText or PutText; limits and
// commands belong in the row, not here.
HRESULT CCOMQVXSiteValues::get_Country(BSTR* value) {
    return GetText(kCountry.offset, kCountry.capacity, value);
}

HRESULT CCOMQVXSiteValues::put_Country(const BSTR& value) {
    return PutText(kCountry, value);
}

HRESULT CCOMQVXSiteValues::get_State(BSTR* value) {
    return GetText(kState.offset, kState.capacity, value);
}

HRESULT CCOMQVXSiteValues::put_State(const BSTR& value) {
    return PutText(kState, value);
}

HRESULT CCOMQVXSiteValues::get_City(BSTR* value) {
    return GetText(kCity.offset, kCity.capacity, value);
}

HRESULT CCOMQVXSiteValues::put_City(const BSTR& value) {
    return PutText(kCity, value);
}

HRESULT CCOMQVXSiteValues::get_Company(BSTR* value) {
    return GetText(kCompany.offset, kCompany.capacity, value);
}

HRESULT CCOMQVXSiteValues::put_Company(const BSTR& value) {
    return PutText(kCompany, value);
}

HRESULT CCOMQVXSiteValues::get_Building(BSTR* value) {
    return GetText(kBuilding.offset, kBuilding.capacity, value);
}

HRESULT CCOMQVXSiteValues::put_Building(const BSTR& value) {
    return PutText(kBuilding, value);
}

HRESULT CCOMQVXSiteValues::get_Region(BSTR* value) {
    return GetText(kRegion.offset, kRegion.capacity, value);
}

HRESULT CCOMQVXSiteValues::put_Region(const BSTR& value) {
    return PutText(kRegion, value);
}

// The two time servers are read one at a time but written together by NTPServers.
HRESULT CCOMQVXSiteValues::get_Time1(BSTR* value) {
    return Get(value, [this] { return GetIPAddressText(m_record.timeServer1); });
}

HRESULT CCOMQVXSiteValues::get_Time2(BSTR* value) {
    return Get(value, [this] { return GetIPAddressText(m_record.timeServer2); });
}

HRESULT CCOMQVXSiteValues::get_Daylight(VARIANT_BOOL* value) {
    return Get(value, [this] { return com::ToVariantBool(m_record.daylight != 0); });
}

HRESULT CCOMQVXSiteValues::put_Daylight(VARIANT_BOOL value) {
    Guard guard(*this);
    // Normalised to 0 or 1, the only values IsDataValid accepts for this field.
    const std::uint32_t daylight = value == VARIANT_TRUE ? 1 : 0;
    if (daylight != m_record.daylight) {
        // The same order recurs in the puts below: store, mark dirty, send. SendProperty reads the
        // value out of m_record, so the store has to come first. Its result is not used, so the
        // put succeeds with no connection and the edit stays in the record, marked dirty.
        m_record.daylight = daylight;
        SetDirty(true);
        SendProperty(kOrdTimeLocale);
    }
    return S_OK;
}

HRESULT CCOMQVXSiteValues::get_TimeZone(int* value) {
    return Get(value, [this] { return static_cast<int>(m_record.timeZone); });
}

HRESULT CCOMQVXSiteValues::put_TimeZone(int value) {
    Guard guard(*this);
    // Both ends are allowed. IsDataValid applies the same limits to a received record, so the two
    // tests must change together.
    if (value < -site_values_record::kTimeZoneLimit || value > site_values_record::kTimeZoneLimit) {
        return Error(kErrRange, site_values_text::kTimeZone);
    }
    if (value != m_record.timeZone) {
        m_record.timeZone = value;
        SetDirty(true);
        SendProperty(kOrdTimeLocale);
    }
    return S_OK;
}

HRESULT CCOMQVXSiteValues::get_TimeZoneName(BSTR* value) {
    return GetText(kTimeZoneName.offset, kTimeZoneName.capacity, value);
}

HRESULT CCOMQVXSiteValues::put_TimeZoneName(const BSTR& value) {
    return PutText(kTimeZoneName, value);
}

HRESULT CCOMQVXSiteValues::get_UserName(BSTR* value) {
    return GetAccount(m_record.userName, value);
}

HRESULT CCOMQVXSiteValues::put_UserName(const BSTR& value) {
    return PutAccount(m_record.userName, value);
}

HRESULT CCOMQVXSiteValues::get_UserPass(BSTR* value) {
    return GetAccount(m_record.userPass, value);
}

HRESULT CCOMQVXSiteValues::put_UserPass(const BSTR& value) {
    return PutAccount(m_record.userPass, value);
}

HRESULT CCOMQVXSiteValues::get_ManagerName(BSTR* value) {
    return GetAccount(m_record.managerName, value);
}

HRESULT CCOMQVXSiteValues::put_ManagerName(const BSTR& value) {
    return PutAccount(m_record.managerName, value);
}

HRESULT CCOMQVXSiteValues::get_ManagerPass(BSTR* value) {
    return GetAccount(m_record.managerPass, value);
}

HRESULT CCOMQVXSiteValues::put_ManagerPass(const BSTR& value) {
    return PutAccount(m_record.managerPass, value);
}

HRESULT CCOMQVXSiteValues::get_AdminName(BSTR* value) {
    return GetAccount(m_record.adminName, value);
}

HRESULT CCOMQVXSiteValues::put_AdminName(const BSTR& value) {
    return PutAccount(m_record.adminName, value);
}

HRESULT CCOMQVXSiteValues::get_AdminPass(BSTR* value) {
    return GetAccount(m_record.adminPass, value);
}

HRESULT CCOMQVXSiteValues::put_AdminPass(const BSTR& value) {
    return PutAccount(m_record.adminPass, value);
}

HRESULT CCOMQVXSiteValues::get_SNMPEnableAuthen(VARIANT_BOOL* value) {
    return GetFlag(m_record.snmpAuthen, value);
}

HRESULT CCOMQVXSiteValues::put_SNMPEnableAuthen(VARIANT_BOOL value) {
    return PutFlag(m_record.snmpAuthen, value, kOrdSnmpAuthen);
}

HRESULT CCOMQVXSiteValues::get_SNMPManagerIP(BSTR* value) {
    return Get(value, [this] { return GetIPAddressText(m_record.snmpManager); });
}

// Parses into a local, so text that does not parse returns its range error and leaves the stored
// address alone.
HRESULT CCOMQVXSiteValues::put_SNMPManagerIP(const BSTR& value) {
    Guard guard(*this);
    std::uint32_t address = 0;
    if (std::optional<RangeError> error = ParseIPAddressText(Narrow(value), false, address)) {
        return RangeFailure(*error);
    }
    if (address != m_record.snmpManager) {
        m_record.snmpManager = address;
        SetDirty(true);
        SendProperty(kOrdSnmpManager);
    }
    return S_OK;
}

// Has no matching put: the server address is written by SMTPServer together with the e-mail
// address.
HRESULT CCOMQVXSiteValues::get_SMTPServerIP(BSTR* value) {
    return Get(value, [this] { return GetIPAddressText(m_record.smtpServer); });
}

HRESULT CCOMQVXSiteValues::get_SNMPManagerPort(std::uint16_t* value) {
    return Get(value, [this] { return static_cast<std::uint16_t>(m_record.snmpManagerPort); });
}

// The parameter type is the only limit, so each value from 0 to 65535 is accepted.
HRESULT CCOMQVXSiteValues::put_SNMPManagerPort(std::uint16_t value) {
    Guard guard(*this);
    if (value != m_record.snmpManagerPort) {
        m_record.snmpManagerPort = value;
        SetDirty(true);
        SendProperty(kOrdSnmpPort);
    }
    return S_OK;
}

HRESULT CCOMQVXSiteValues::get_SNMPEnablePrivacy(VARIANT_BOOL* value) {
    return GetFlag(m_record.snmpPrivacy, value);
}

HRESULT CCOMQVXSiteValues::put_SNMPEnablePrivacy(VARIANT_BOOL value) {
    return PutFlag(m_record.snmpPrivacy, value, kOrdSnmpPrivacy);
}

HRESULT CCOMQVXSiteValues::get_SNMPPrivateCommunity(BSTR* value) {
    return GetText(kPrivateCommunity.offset, kPrivateCommunity.capacity, value);
}

HRESULT CCOMQVXSiteValues::put_SNMPPrivateCommunity(const BSTR& value) {
    return PutText(kPrivateCommunity, value);
}

HRESULT CCOMQVXSiteValues::get_SNMPPublicCommunity(BSTR* value) {
    return GetText(kPublicCommunity.offset, kPublicCommunity.capacity, value);
}

HRESULT CCOMQVXSiteValues::put_SNMPPublicCommunity(const BSTR& value) {
    return PutText(kPublicCommunity, value);
}

HRESULT CCOMQVXSiteValues::get_SNMPContext(BSTR* value) {
    return GetText(kContext.offset, kContext.capacity, value);
}

HRESULT CCOMQVXSiteValues::put_SNMPContext(const BSTR& value) {
    return PutText(kContext, value);
}

HRESULT CCOMQVXSiteValues::get_SNMPUserName(BSTR* value) {
    return GetText(kSnmpUser.offset, kSnmpUser.capacity, value);
}

HRESULT CCOMQVXSiteValues::put_SNMPUserName(const BSTR& value) {
    return PutText(kSnmpUser, value);
}

HRESULT CCOMQVXSiteValues::get_SMTPServerEmail(BSTR* value) {
    // Does by hand what Get does for the other getters, because GetEmailText can fail and its
    // error has to be passed on.
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    // One byte longer than the field and zeroed, so the copy is terminated even when the stored
    // field is full to its last byte.
    char field[sizeof m_record.smtpEmail + 1] = {};
    std::memcpy(field, m_record.smtpEmail, sizeof m_record.smtpEmail);
    if (std::optional<RangeError> error = GetEmailText(field, *value)) {
        return RangeFailure(*error);
    }
    return S_OK;
}

HRESULT CCOMQVXSiteValues::get_SiteName(BSTR* value) {
    return GetText(kSiteName.offset, kSiteName.capacity, value);
}

HRESULT CCOMQVXSiteValues::put_SiteName(const BSTR& value) {
    return PutText(kSiteName, value);
}

// Replaces the server address and e-mail address as a pair. Both inputs are checked before either
// is stored, so a bad one changes nothing.
HRESULT CCOMQVXSiteValues::SMTPServer(const BSTR& serverIP, const BSTR& serverEmail) {
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckEmailText(serverEmail)) {
        return RangeFailure(*error);
    }
    std::uint32_t address = 0;
    if (std::optional<RangeError> error = ParseIPAddressText(Narrow(serverIP), false, address)) {
        return RangeFailure(*error);
    }
    const std::string email = Narrow(serverEmail);
    // Nothing is sent if both halves match what is stored; a difference in either one sends the
    // pair.
    if (address == m_record.smtpServer &&
        email == std::string_view(m_record.smtpEmail, strnlen(m_record.smtpEmail, 42))) {
        return S_OK;
    }
    m_record.smtpServer = address;
    // Clears the whole field first, so a shorter address leaves no tail of the old one. The
    // leftover bytes would travel in the whole record and count in the memcmp of ReceiveRecord.
    std::memset(m_record.smtpEmail, 0, sizeof m_record.smtpEmail);
    std::memcpy(m_record.smtpEmail, email.data(), email.size());
    SetDirty(true);
    SendProperty(kOrdSmtp);
    return S_OK;
}

// Both addresses are parsed before either is stored, and one command carries the two, so a failure
// in the second does not leave the first one changed.
HRESULT CCOMQVXSiteValues::NTPServers(const BSTR& server1, const BSTR& server2) {
    Guard guard(*this);
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    if (std::optional<RangeError> error = ParseIPAddressText(Narrow(server1), false, first)) {
        return RangeFailure(*error);
    }
    if (std::optional<RangeError> error = ParseIPAddressText(Narrow(server2), false, second)) {
        return RangeFailure(*error);
    }
    if (first != m_record.timeServer1 || second != m_record.timeServer2) {
        m_record.timeServer1 = first;
        m_record.timeServer2 = second;
        SetDirty(true);
        SendProperty(kOrdTimeServers);
    }
    return S_OK;
}

// CQVXBaseObj

bool CCOMQVXSiteValues::IsDataValid() {
    const sSiteValues& r = m_record;
    // Bounded views, because a record under test may hold fields with no terminator. These are the
    // fields whose rules ask for letters and digits.
    const std::string_view snmpTexts[] = {
        {r.snmpContext, strnlen(r.snmpContext, sizeof r.snmpContext)},
        {r.snmpPrivateCommunity, strnlen(r.snmpPrivateCommunity, sizeof r.snmpPrivateCommunity)},
        {r.snmpPublicCommunity, strnlen(r.snmpPublicCommunity, sizeof r.snmpPublicCommunity)},
        {r.snmpUserName, strnlen(r.snmpUserName, sizeof r.snmpUserName)},
    };
    const std::string_view email(r.smtpEmail, strnlen(r.smtpEmail, sizeof r.smtpEmail));
    // The record's own size field must cover at least the struct, and a larger value passes. Unset
    // addresses and empty texts also pass, while an e-mail address that is not empty needs an '@'.
    // ReceiveRecord relies on this test to decide whether to keep what arrived.
    return r.size >= sizeof r && r.daylight <= 1 &&
           r.timeZone >= -site_values_record::kTimeZoneLimit &&
           r.timeZone <= site_values_record::kTimeZoneLimit && IsAcceptableAddress(r.address1) &&
           IsAcceptableAddress(r.address2) && IsAcceptableAddress(r.timeServer1) &&
           IsAcceptableAddress(r.timeServer2) && IsAcceptableAddress(r.smtpServer) &&
           IsAcceptableAddress(r.snmpManager) && r.snmpAuthen <= 1 && r.snmpPrivacy <= 1 &&
           std::all_of(std::begin(snmpTexts), std::end(snmpTexts), IsLettersAndDigits) &&
           (email.empty() || email.find('@') != std::string_view::npos);
}

void CCOMQVXSiteValues::SetDefaults() {
    InitSiteValuesRecord(m_record, m_defaults);
}

// Answers a general request by group and channel alone. Unit model, device and item are ignored
// because the record belongs to the site, and false means the request was not for this object or
// could not be sent.
bool CCOMQVXSiteValues::QueryFor(eObjectType /*unitModel*/,
                                 std::int32_t /*deviceId*/,
                                 eGroup group,
                                 std::int32_t channel,
                                 std::int32_t /*item*/) {
    return group == grp_U && channel == kChannel && QueryProperty(PRP_ALL);
}

// The sending twin of QueryFor, with the same match on group and channel.
bool CCOMQVXSiteValues::SendFor(eObjectType /*unitModel*/,
                                std::int32_t /*deviceId*/,
                                eGroup group,
                                std::int32_t channel,
                                std::int32_t /*item*/) {
    return group == grp_U && channel == kChannel && SendProperty(PRP_ALL);
}

bool CCOMQVXSiteValues::QueryProperty(ePropertyOrd propertyOrd) {
    // The record can only be read whole: a request for a single property is refused and sends
    // nothing.
    if (propertyOrd != PRP_ALL) {
        return false;
    }
    std::unique_ptr<CQVXBinPacket> packet = CreateBlockQueryPacket(kChannel, grp_U, 1, 1);
    packet->SetOwner(PacketOwner());
    if (!SendPacket(packet, 1)) {
        return false;
    }
    // Set only once the packet was accepted, so a failed send leaves the earlier quality.
    // ReceiveRecord later moves it to QUALITY_CURRENT.
    SetQuality(QUALITY_PENDING_DOWN);
    return true;
}

// Works in three stages: the whole record goes out at once and returns, otherwise the tables and
// then the fixed branches build one packet, and the tail sends it. Its argument layouts are the
// ones ApplyReport reads, so a change here needs the same change there.
bool CCOMQVXSiteValues::SendProperty(ePropertyOrd propertyOrd) {
    if (!HasComm()) {
        return false;
    }
    const sSiteValues& r = m_record;
    std::unique_ptr<CQVXBinPacket> packet;
    // Creates the packet in the outer variable and reports whether there is one, so a branch can
    // chain its arguments with && and skip them when creation fails.
    auto single = [&packet](std::uint16_t command) {
        packet = CreateSetPacket(command, 0);
        return packet != nullptr;
    };
    if (propertyOrd == PRP_ALL || propertyOrd == PRP_SITE) {
        // The swap to wire order works on a copy, since m_record must stay in host form for the
        // getters and for later comparisons.
        sSiteValues wire = r;
        SwapSiteValuesRecord(wire);
        const auto bytes = record::AsBytes(std::as_const(wire));
        packet =
            CreateBlockSetPacket(kChannel, grp_U, 1, bytes.data(), bytes.size(), kPutGetChunkSize);
        packet->SetOwner(PacketOwner());
        if (!SendPacket(packet, 2)) {
            return false;
        }
        // Only the whole-record send changes the quality; single commands leave it alone.
        SetQuality(QUALITY_PENDING_UP);
        return true;
    }
    if (const auto* rule =
            std::find_if(std::begin(kSingleTexts),
                         std::end(kSingleTexts),
                         [propertyOrd](const Rule& r) { return r.ordinal == propertyOrd; });
        rule != std::end(kSingleTexts)) {
        // Returning here drops the packet, so a text that does not fit its argument is not sent at
        // all.
        if (!single(rule->command) ||
            !packet->SetArgString(
                0,
                std::string_view(Field(rule->offset), strnlen(Field(rule->offset), rule->capacity)),
                rule->maxCharacters)) {
            return false;
        }
    } else if (const auto* block = std::find_if(
                   std::begin(kKeyBlocks),
                   std::end(kKeyBlocks),
                   [propertyOrd](const KeyBlock& b) { return b.ordinal == propertyOrd; });
               block != std::end(kKeyBlocks)) {
        if (!single(block->command)) {
            return false;
        }
        for (std::size_t i = 0; i < block->size; ++i) {
            // One byte to each argument, so the 16-byte block fills arguments 0 to 15. The cast
            // keeps a byte of 0xF0 at 240 instead of sign-extending it to 0xFFFFFFF0.
            packet->SetArg(i, static_cast<std::uint8_t>(Field(block->offset)[i]));
        }
    } else if (propertyOrd == kOrdSnmpManager) {
        single(kSnmpManagerIp) && packet->SetArg(0, AddressWord(r.snmpManager));
    } else if (propertyOrd == kOrdSnmpPort) {
        single(kSnmpManagerPort) && packet->SetArg(0, r.snmpManagerPort);
    } else if (propertyOrd == kOrdSnmpAuthen) {
        single(kSnmpAuthen) && packet->SetArg(0, r.snmpAuthen);
    } else if (propertyOrd == kOrdSnmpPrivacy) {
        single(kSnmpPrivacy) && packet->SetArg(0, r.snmpPrivacy);
    } else if (propertyOrd == kOrdSmtp) {
        // Address in argument 0, e-mail address in argument 1, always both, whichever of them
        // changed.
        single(kSmtpServer) && packet->SetArg(0, AddressWord(r.smtpServer)) &&
            packet->SetArgString(
                1, std::string_view(r.smtpEmail, strnlen(r.smtpEmail, kEmailBytes)), kEmailBytes);
    } else if (propertyOrd == kOrdTimeServers) {
        single(kNtpServer) && packet->SetArg(0, AddressWord(r.timeServer1)) &&
            packet->SetArg(1, AddressWord(r.timeServer2));
    } else if (propertyOrd == kOrdTimeLocale) {
        // The signed offset travels as its 32-bit pattern: -3600 goes out as 4294963696, and
        // ApplyReport casts it back to -3600.
        single(kTimeLocale) && packet->SetArg(0, r.daylight) &&
            packet->SetArg(1, static_cast<std::uint32_t>(r.timeZone)) &&
            packet->SetArgString(
                2, std::string_view(r.timeZoneName, strnlen(r.timeZoneName, 64)), 64);
    }
    // Reached with no packet when creation failed or when the ordinal matched no table row and no
    // branch.
    if (!packet) {
        return false;
    }
    packet->SetOwner(PacketOwner());
    return SendPacket(packet, 2);
}

// The queries and sends of this class pass through here, so the shared addressing is applied in
// one place.
bool CCOMQVXSiteValues::SendPacket(std::unique_ptr<CQVXBinPacket>& packet, int priority) {
    if (!packet) {
        return false;
    }
    // Must come before the base call, which hands the packet on. The builders above set no unit of
    // their own.
    AddressSharedPacket(*packet);
    return CQVXBaseObj::SendPacket(packet, priority);
}

// Sorts a packet in three steps: wrong address, whole record, single report. Commands that
// ApplyReport does not know go on to the base class.
bool CCOMQVXSiteValues::ReceivePacket(CQVXBinPacket& packet) {
    // Packets that name no channel get past this test, because a single report can be recognised
    // by its command alone.
    if (packet.IsChannelAddressed() &&
        (packet.GetGroup() != grp_U || packet.GetChannel() != kChannel)) {
        return false;
    }
    if (packet.GetCommand() == cmd::kPutGet) {
        // A block carries no command number that tells which record it holds, so here group and
        // channel must match even if the packet is not marked as channel-addressed.
        if (packet.GetGroup() != grp_U || packet.GetChannel() != kChannel) {
            return false;
        }
        if (packet.GetRawData().empty()) {
            // A unit that holds no site values yet: asked again on the site's tick, a few times.
            AskForRecordAgain();
            return true;
        }
        ReceiveRecord(packet);
        return true;
    }
    ePropertyOrd propertyOrd = PRP_ALL;
    const bool handled = ApplyReport(packet, propertyOrd);
    if (!handled) {
        return CQVXBaseObj::ReceivePacket(packet);
    }
    // One wildcard among type, device, group and channel is enough. Such a report has been applied
    // to the record, yet false is returned, so the result does not mean that nothing was done.
    const bool toAll = packet.GetDeviceType() == kDeviceAll || packet.GetDeviceId() == kDeviceAll ||
                       packet.GetGroup() == kAnyGroup || packet.GetChannel() == kAnyChannel;
    return !toAll;
}

// Finds the field by command, first in the two tables and then in the switch, and writes it
// straight into m_record. The puts are not used, since they would send the value out again.
// Returns false only for an unknown command, with propertyOrd left untouched.
bool CCOMQVXSiteValues::ApplyReport(CQVXBinPacket& packet, ePropertyOrd& propertyOrd) {
    const std::uint16_t command = packet.GetCommand();
    bool changed = false;
    // Adds to changed instead of replacing it, so a report with two addresses counts as a change
    // if either one differs.
    auto address = [&](std::size_t arg, std::uint32_t& field) {
        const std::uint32_t value = AddressOfWord(packet.GetArg(arg));
        changed = changed || value != field;
        field = value;
    };
    auto text = [&](std::size_t arg, char* field, std::size_t length) {
        // The update stands to the left of || so that it always runs; the other way round, an
        // earlier change would short-circuit it and the text would not be stored.
        changed = UpdateAnsiFieldFromPacket(packet, arg, length, field).changed || changed;
    };
    if (const auto* rule = std::find_if(std::begin(kSingleTexts),
                                        std::end(kSingleTexts),
                                        [command](const Rule& r) { return r.command == command; });
        rule != std::end(kSingleTexts)) {
        propertyOrd = rule->ordinal;
        text(0, Field(rule->offset), rule->maxCharacters);
    } else if (const auto* block =
                   std::find_if(std::begin(kKeyBlocks),
                                std::end(kKeyBlocks),
                                [command](const KeyBlock& b) { return b.command == command; });
               block != std::end(kKeyBlocks)) {
        propertyOrd = block->ordinal;
        for (std::size_t i = 0; i < block->size; ++i) {
            // Keeps the low byte of the argument word, undoing the byte-per-word layout of
            // SendProperty.
            const auto byte = static_cast<char>(packet.GetArg(i) & 0xFF);
            changed = changed || Field(block->offset)[i] != byte;
            Field(block->offset)[i] = byte;
        }
    } else {
        switch (command) {
            case kTimeLocale: {
                propertyOrd = kOrdTimeLocale;
                std::uint32_t daylight = m_record.daylight;
                // The helper works on unsigned 32-bit numbers, so the signed offset passes through
                // its bit pattern and is cast back after the update.
                auto zone = static_cast<std::uint32_t>(m_record.timeZone);
                changed = UpdateNumberFieldFromPacket(packet, 0, daylight).changed;
                // Same operand order as in the text lambda: the second number must be read even if
                // the first one already changed.
                changed = UpdateNumberFieldFromPacket(packet, 1, zone).changed || changed;
                m_record.daylight = daylight;
                m_record.timeZone = static_cast<std::int32_t>(zone);
                UpdateAnsiFieldFromPacket(packet, 2, 64, m_record.timeZoneName);
                break;
            }
            case kSnmpManagerIp: {
                propertyOrd = kOrdSnmpManager;
                std::uint32_t field = m_record.snmpManager;
                address(0, field);
                m_record.snmpManager = field;
                break;
            }
            case kSmtpServer: {
                propertyOrd = kOrdSmtp;
                std::uint32_t field = m_record.smtpServer;
                address(0, field);
                m_record.smtpServer = field;
                text(1, m_record.smtpEmail, kEmailReadBytes);
                break;
            }
            case kNtpServer: {
                propertyOrd = kOrdTimeServers;
                std::uint32_t first = m_record.timeServer1;
                std::uint32_t second = m_record.timeServer2;
                address(0, first);
                address(1, second);
                m_record.timeServer1 = first;
                m_record.timeServer2 = second;
                break;
            }
            case kSnmpManagerPort: {
                propertyOrd = kOrdSnmpPort;
                // The field is narrower than the 32-bit number the helper updates, so it goes
                // through a local and is cast back.
                std::uint32_t port = m_record.snmpManagerPort;
                changed = UpdateNumberFieldFromPacket(packet, 0, port).changed;
                m_record.snmpManagerPort = static_cast<std::uint16_t>(port);
                break;
            }
            case kSnmpAuthen:
            case kSnmpPrivacy: {
                // The two flags share one body, and the command selects both the ordinal to report
                // and the field to update.
                propertyOrd = command == kSnmpAuthen ? kOrdSnmpAuthen : kOrdSnmpPrivacy;
                std::uint8_t& flag =
                    command == kSnmpAuthen ? m_record.snmpAuthen : m_record.snmpPrivacy;
                std::uint32_t value = flag;
                changed = UpdateNumberFieldFromPacket(packet, 0, value).changed;
                flag = static_cast<std::uint8_t>(value);
                break;
            }
            default:
                return false;
        }
    }
    // A report that repeats the stored values raises no event and does not mark the object dirty,
    // but still counts as handled.
    if (changed) {
        FireDataChanged(propertyOrd, 0);
        SetDirty(true);
    }
    return true;
}

// A short or invalid record is named as the site's values, not by the unit that sent it: the
// read went to whichever unit the site is connected through.
void CCOMQVXSiteValues::ReceiveRecord(const CQVXBinPacket& packet) {
    const std::vector<std::uint8_t>& data = packet.GetRawData();
    // Longer data is accepted, and only the first sizeof(sSiteValues) bytes of it are used.
    if (data.size() < sizeof(sSiteValues)) {
        RefuseRecord(site_values_text::kInvalidRecord);
        return;
    }
    // Serves twice: to put the old record back if the new one fails validation, and to tell
    // whether anything changed.
    const sSiteValues stored = m_record;
    std::memcpy(&m_record, data.data(), sizeof m_record);
    // Swapping and terminating must both precede IsDataValid, which tests host-order numbers. They
    // also bring the record into the form of the stored copy before the two are compared.
    SwapSiteValuesRecord(m_record);
    TerminateSiteValuesTexts(m_record);
    if (!IsDataValid()) {
        m_record = stored;
        RefuseRecord(site_values_text::kInvalidRecord);
        return;
    }
    // Called only for a record that passed; the refused ones end in RefuseRecord instead.
    RecordArrived();
    if (std::memcmp(&stored, &m_record, sizeof m_record) != 0) {
        FireDataChanged(PRP_ALL, 0);
        SetDirty(true);
    }
    // Set even when the record is identical, because the answer confirms that the stored values
    // are the ones the unit holds.
    SetQuality(QUALITY_CURRENT);
}

void CCOMQVXSiteValues::GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) {
    typeName = kTypeName;
    objectType = ID_QVXSiteValues;
}

// Named by channel and group alone: the values are the site's, not one unit's, and their index
// under the site is no device id.
CQVXBaseObj::RecordPlace CCOMQVXSiteValues::RecordMissingPlace() const {
    return {kNoUnit, kChannel, grp_U};
}

int CCOMQVXSiteValues::Serialize(SerialDirection direction,
                                 SerialTarget target,
                                 std::uint8_t* buffer,
                                 std::size_t size) {
    // One block covers the whole struct in either direction, so the layout of sSiteValues is also
    // the serialised layout. The accounts go through it in their scrambled form.
    QVXSerialize serializer(direction, target, buffer, size);
    // A negative result is turned into kErrorBufferSize; otherwise the caller gets the
    // serializer's count.
    if (serializer.SerializeBlock(true, true, &m_record, sizeof m_record) < 0) {
        return QVXSerialize::kErrorBufferSize;
    }
    return serializer.GetCount();
}
