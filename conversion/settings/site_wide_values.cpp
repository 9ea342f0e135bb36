/*
 * Sets up, checks and converts the values shared by a whole site. The object holds the service's
 * record plus a mail server name, while the stored form has that name inserted in the middle of
 * the record's bytes. ToRecord and FromRecord therefore split and rejoin the record around the
 * name, and the size field carries the stored form's length.
 */
#include "conversion/settings/site_wide_values.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "conversion/settings/text_rules.h"
#include "platform/registry/registry.h"
#include "service/records/site_defaults.h"

namespace Settings {

namespace {

constexpr std::uint8_t kErased = 0xFF;
constexpr std::size_t kErasedMarkAt = 9;

// An account field counts as set when it is not empty and does not have 0xFF at both index 0 and
// index 9; one such byte alone does not mark it erased. The field needs at least 10 characters.
// The casts matter where char is signed, as 0xFF would otherwise read as -1 and never match.
template <std::size_t N>
bool IsSetAccount(const char (&field)[N]) {
    const bool erased = static_cast<std::uint8_t>(field[0]) == kErased &&
                        static_cast<std::uint8_t>(field[kErasedMarkAt]) == kErased;
    return field[0] != '\0' && !erased;
}

}  // namespace

void CSiteWideValues::SetDefaults() {
    const SiteValueDefaults defaults = ReadSiteValueDefaults(platform::registry::Registry());
    InitSiteValuesRecord(Values, defaults);
    // Must follow InitSiteValuesRecord so that 962 stands; the service's record itself is 42 bytes
    // shorter, 920.
    Values.size = kRecordSize;
    // The service keeps its accounts scrambled; the document carries them plain.
    PutFieldText(Values.userName, defaults.userName);
    PutFieldText(Values.userPass, defaults.userPass);
    PutFieldText(Values.managerName, defaults.managerName);
    PutFieldText(Values.managerPass, defaults.managerPass);
    PutFieldText(Values.adminName, defaults.adminName);
    PutFieldText(Values.adminPass, defaults.adminPass);
    PutFieldText(Values.siteName, "Site1");
    SMTPServer.clear();
}

bool CSiteWideValues::IsValid() const {
    const auto& v = Values;
    const auto mail = unit_settings::FieldText(v.smtpEmail);
    return v.size >= kRecordSize && IsSetAccount(v.userName) && IsSetAccount(v.userPass) &&
           IsSetAccount(v.managerName) && IsSetAccount(v.managerPass) &&
           IsSetAccount(v.adminName) && IsSetAccount(v.adminPass) &&
           record::IsValid(site_values_record::kLayout, record::AsBytes(v)) &&
           IsAddress(v.address1) && IsAddress(v.address2) && IsAddress(v.timeServer1) &&
           IsAddress(v.timeServer2) && v.snmpAuthen <= 1 && v.snmpPrivacy <= 1 &&
           IsAddress(v.snmpManager) && IsAddress(v.smtpServer) &&
           IsWord(unit_settings::FieldText(v.snmpPrivateCommunity)) &&
           IsWord(unit_settings::FieldText(v.snmpPublicCommunity)) &&
           IsWord(unit_settings::FieldText(v.snmpContext)) &&
           IsWord(unit_settings::FieldText(v.snmpUserName)) &&
           (mail.empty() || mail.find('@') != std::string_view::npos);
}

// Copies bytes 0-625 to head, puts the name into the 42-byte field at 626 and copies the remaining
// 294 bytes to tail: 626 + 294 = 920, the whole service record.
void CSiteWideValues::ToRecord(fw::_SSiteWideValues& record) const {
    record = fw::_SSiteWideValues{};
    const auto bytes = record::AsBytes(Values);
    std::memcpy(record.head, bytes.data(), sizeof record.head);
    PutFieldText(record.smtpServer, SMTPServer);
    std::memcpy(record.tail, bytes.data() + sizeof record.head, sizeof record.tail);
}

// The two copies cover every byte of Values, so nothing of its former content remains, and the
// name is replaced as well.
void CSiteWideValues::FromRecord(const fw::_SSiteWideValues& record) {
    const auto bytes = record::AsBytes(Values);
    std::memcpy(bytes.data(), record.head, sizeof record.head);
    std::memcpy(bytes.data() + sizeof record.head, record.tail, sizeof record.tail);
    SMTPServer = unit_settings::FieldText(record.smtpServer);
}

}  // namespace Settings
