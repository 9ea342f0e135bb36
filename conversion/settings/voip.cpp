/*
 * Gives a unit's VoIP records their defaults and validity rules and converts them to and from
 * their fixed-size form. Where values are held beside Record, as in CodecPriority and SipCACerts,
 * ToRecord lays them over a copy of Record and FromRecord refills them, so the outer copy wins on
 * the way out. The dial plan is kept as hex text: SetDefaults builds plain text and encodes it,
 * and IsValid decodes it and looks at its lines. A proxy's default SIP account comes from the
 * registry, with built-in values as the fallback.
 */
#include "conversion/settings/voip.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "conversion/settings/record_label.h"
#include "conversion/settings/text_rules.h"
#include "platform/registry/registry.h"
#include "platform/text/hex.h"
#include "service/records/site_defaults.h"
#include "service/records/text_field.h"

namespace Settings {

namespace {

constexpr std::array<std::uint8_t, CVoipCommon::kCodecs> kDefaultCodecs{
    255, 254, 253, 252, 251, 250, 249, 248};

constexpr std::string_view kPlanOpen = "<TSDIALPLAN>\n";
constexpr std::string_view kPlanSysConfig =
    "\t<SYSCONFIG DIALTIME=\"120000\" FIRST_DIGIT_WAIT=\"30000\" INTER_DIGIT_WAIT=\"30000\" "
    "TERMINATION_DIGIT=\"#\"/>\n";
constexpr std::string_view kPlanDigitMapHead =
    "\t<DIGITMAP MATCH=\"+&\" MIN_DIGITS=\"1\" MAX_DIGITS=\"44\" STRIP_FIRST_DIGITS=\"0\" "
    "ADD_PREFIX_AFTER_STRIP=\"\" DIAL_STRING=\"sip:+&@";
constexpr std::string_view kPlanDigitMapTail = "\"/>\n";
// The closing words of kPlanNoDomainLine, by which IsUsablePlan knows a plan built without a
// domain; the two texts must change together.
constexpr std::string_view kNoDomain = "No SIP target domain (proxy) specified.\n";
constexpr std::string_view kPlanNoDomainLine =
    "\tDefault Dial Plan will not work. No SIP target domain (proxy) specified.\n";
constexpr std::string_view kPlanClose = "</TSDIALPLAN>\n";
constexpr std::string_view kSysConfigWord = "sysconfig";
constexpr std::size_t kMaxPlanLine = 255;

// The SIP account a new proxy takes: the SiteDefaults values SipAuthUser and SipAuthPassword
// where they are set.
struct SipAccount {
    std::string user = "admin";
    std::string password = "hodrevan";
};

SipAccount ReadSipAccount() {
    SipAccount account;
    const auto key = platform::registry::Registry().OpenKey(platform::registry::Hive::LocalMachine,
                                                            site_defaults::kKey);
    if (!key) {
        return account;
    }
    // Each value replaces its built-in counterpart on its own, so one may come from the registry
    // while the other stays as it was.
    if (const auto user = key.Value().QueryString("SipAuthUser")) {
        account.user = user.Value();
    }
    if (const auto password = key.Value().QueryString("SipAuthPassword")) {
        account.password = password.Value();
    }
    return account;
}

// "3C54" gives the bytes 3C and 54, the text "<T". An odd count or a character that is no hex
// digit gives nullopt, not a partial result.
std::optional<std::string> DecodeHex(std::string_view digits) {
    if (digits.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(digits.size() / 2);
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int high = platform::text::HexDigitValue(digits[i]);
        const int low = platform::text::HexDigitValue(digits[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes += static_cast<char>(high << 4 | low);
    }
    return bytes;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        // ASCII letters only, so the result does not depend on the locale.
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

// A plan that names a domain and has a line besides its SYSCONFIG (empty lines do not count).
bool IsUsablePlan(std::string_view plan) {
    plan = plan.substr(0, kDialPlanBytes);
    if (plan.find(kNoDomain) != std::string_view::npos) {
        return false;
    }
    std::size_t start = 0;
    while (start <= plan.size()) {
        // When no LF follows, find gives npos and min turns it into the end of the plan, so a last
        // line without one is tested too.
        const std::size_t end = std::min(plan.find('\n', start), plan.size());
        // Only the first 255 characters of a line are searched, in lower case, so SYSCONFIG is
        // found in whatever case it is written.
        const std::string line = Lower(plan.substr(start, std::min(end - start, kMaxPlanLine)));
        if (!line.empty() && line.find(kSysConfigWord) == std::string::npos) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

template <std::size_t N>
bool IsTerminated(const char (&field)[N]) {
    return field[N - 1] == '\0';
}

}  // namespace

void CVoipRx::SetDefaults() {
    record::Initialise(voip_settings::kRxLayout, record::AsBytes(Record));
    SetLabel(Record, u"Voip RX");
}

bool CVoipRx::IsValid() const {
    return IsPhoneNumber(unit_settings::FieldText(Record.lastNumber)) &&
           IsPhoneNumber(unit_settings::FieldText(Record.localNumber)) &&
           IsPhoneNumber(unit_settings::FieldText(Record.transferNumber)) &&
           IsPhoneNumber(unit_settings::FieldText(Record.conferenceNumber)) &&
           record::IsValid(voip_settings::kRxLayout, record::AsBytes(Record)) &&
           channel_record::HasOrderedLimits(Record.head) && HasValidLabel(Record);
}

void CVoipCommon::SetDefaults() {
    record::Initialise(voip_settings::kCommonLayout, record::AsBytes(Record));
    std::copy(kDefaultCodecs.begin(), kDefaultCodecs.end(), Record.codecPriority);
    // Kept in step with Record, since ToRecord overwrites the record's priorities with these.
    CodecPriority = kDefaultCodecs;
}

bool CVoipCommon::IsValid() const {
    return record::IsValid(voip_settings::kCommonLayout, record::AsBytes(Record));
}

void CVoipCommon::ToRecord(fw::_SVoipCommon& record) const {
    record = Record;
    std::copy(CodecPriority.begin(), CodecPriority.end(), record.codecPriority);
}

void CVoipCommon::FromRecord(const fw::_SVoipCommon& record) {
    Record = record;
    std::copy(
        std::begin(record.codecPriority), std::end(record.codecPriority), CodecPriority.begin());
}

bool BuildDefaultDialPlan(std::span<char> buffer, std::string_view domain) {
    if (buffer.size() < kDialPlanBytes) {
        return false;
    }
    std::string plan(kPlanOpen);
    plan += kPlanSysConfig;
    if (domain.empty()) {
        plan += kPlanNoDomainLine;
    } else {
        // With the domain "pbx" the dial string reads sip:+&@pbx.
        plan += kPlanDigitMapHead;
        plan += domain;
        plan += kPlanDigitMapTail;
    }
    plan += kPlanClose;
    // A domain too long for the buffer is cut; the text stays terminated.
    const std::size_t length = std::min(plan.size(), buffer.size() - 1);
    std::copy_n(plan.begin(), length, buffer.begin());
    buffer[length] = '\0';
    return true;
}

void CVoipDialPlan::SetDefaults() {
    record::Initialise(voip_settings::kDialPlanLayout, record::AsBytes(Record));
    PutFieldText(Record.emergExt, "911");
    PutFieldText(Record.localPrefix, "9");
    PutFieldText(Record.longDistPrefix, "91");
    PutFieldText(Record.internationalPrefix, "9011");
    PutFieldText(Record.operatorExtension, "0");
    // The size is exactly what BuildDefaultDialPlan asks for, so its result need not be tested;
    // the empty domain selects the no-domain line.
    std::vector<char> plan(kDialPlanBytes);
    BuildDefaultDialPlan(plan, {});
    // Built from a pointer, the view ends at the first zero, so the unused rest of the buffer is
    // not encoded.
    const std::string_view text(plan.data());
    DialPlanData = platform::text::FormatHex(
        {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

bool CVoipDialPlan::IsValid() const {
    // Empty data means there is no plan to judge, and passes. Otherwise the hex must decode and
    // IsUsablePlan must accept the text, which it does not for a plan without a domain.
    if (!DialPlanData.empty()) {
        const auto plan = DecodeHex(DialPlanData);
        if (!plan || !IsUsablePlan(*plan)) {
            return false;
        }
    }
    const auto& r = Record;
    // The terminator tests stand before the text rules. emergExt may be empty; the four fields
    // read through IsDialPrefix may not.
    return record::IsValid(voip_settings::kDialPlanLayout, record::AsBytes(r)) &&
           IsTerminated(r.emergExt) && IsTerminated(r.localPrefix) &&
           IsTerminated(r.longDistPrefix) && IsTerminated(r.internationalPrefix) &&
           IsTerminated(r.operatorExtension) &&
           IsPhoneNumber(unit_settings::FieldText(r.emergExt)) &&
           IsDialPrefix(unit_settings::FieldText(r.localPrefix)) &&
           IsDialPrefix(unit_settings::FieldText(r.longDistPrefix)) &&
           IsDialPrefix(unit_settings::FieldText(r.internationalPrefix)) &&
           IsDialPrefix(unit_settings::FieldText(r.operatorExtension));
}

void CGetTLSChunkType::SetDefaults() {
    fileName.clear();
    fileSize = 0;
    fileData.clear();
}

void CGetTLSChunkType::ToRecord(fw::_SGetTLSChunkType& record) const {
    // Starting from zeros keeps earlier content out of the bytes that the texts do not fill.
    record = fw::_SGetTLSChunkType{};
    PutFieldText(record.fileName, fileName);
    record.fileSize = fileSize;
    PutFieldText(record.fileData, fileData);
}

void CGetTLSChunkType::FromRecord(const fw::_SGetTLSChunkType& record) {
    fileName = unit_settings::FieldText(record.fileName);
    fileSize = record.fileSize;
    fileData = unit_settings::FieldText(record.fileData);
}

void CVoipProxy::SetDefaults() {
    record::Initialise(voip_settings::kProxyLayout, record::AsBytes(Record));
    const SipAccount account = ReadSipAccount();
    PutFieldText(Record.sipAuthUser, account.user);
    PutFieldText(Record.sipAuthPassword, account.password);
    // Passing the object's own Record makes the assignment inside a self-assignment; the call is
    // there to refill SipCACerts from it.
    FromRecord(Record);
}

bool CVoipProxy::IsValid() const {
    // The layout tests fields one by one, so the rule that the two ports differ needs its own
    // comparison.
    return record::IsValid(voip_settings::kProxyLayout, record::AsBytes(Record)) &&
           Record.sipTlsPort != Record.sipTcpPort;
}

void CVoipProxy::ToRecord(fw::_SVoipProxy& record) const {
    record = Record;
    for (std::size_t i = 0; i < kCaCerts; ++i) {
        const auto found = SipCACerts.find(static_cast<std::int32_t>(i));
        // A missing key is written as an empty text; keys below 0 or from kCaCerts up are not
        // looked up.
        PutFieldText(record.sipCaCerts[i], found == SipCACerts.end() ? "" : found->second);
    }
}

void CVoipProxy::FromRecord(const fw::_SVoipProxy& record) {
    Record = record;
    SipCACerts.clear();
    for (std::size_t i = 0; i < kCaCerts; ++i) {
        // Every slot gets an entry, empty ones too, so the map then holds exactly kCaCerts
        // entries.
        SipCACerts[static_cast<std::int32_t>(i)] = unit_settings::FieldText(record.sipCaCerts[i]);
    }
}

}  // namespace Settings
