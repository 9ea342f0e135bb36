#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "conversion/settings/serialize_base.h"
#include "conversion/settings/voip_records.h"

// The settings classes of the Nirv model's VoIP interface.
namespace Settings {

class CXmlArchive;

class CVoipRx final : public CSerialize<fw::_SVoipRx> {
  public:
    void serialize(CXmlArchive& archive, unsigned int version);

    CVoipRx() { CVoipRx::SetDefaults(); }

    // "Voip RX" and the table's defaults.
    void SetDefaults() override;
    // The four numbers phone numbers, then the table's ranges, the gain rule and the label
    // rule.
    bool IsValid() const override;
};

class CVoipCommon final : public CSerialize<fw::_SVoipCommon> {
  public:
    void serialize(CXmlArchive& archive, unsigned int version);

    static constexpr std::size_t kCodecs = sizeof(fw::_SVoipCommon::codecPriority);

    // A copy of the record's codec list, which the document writes as a sequence.
    std::array<std::uint8_t, kCodecs> CodecPriority{};

    CVoipCommon() { CVoipCommon::SetDefaults(); }

    // The table's defaults and the codecs 255 down to 248, then nine 0.
    void SetDefaults() override;
    bool IsValid() const override;

    // The record with CodecPriority in its codec list, and back.
    void ToRecord(fw::_SVoipCommon& record) const;
    void FromRecord(const fw::_SVoipCommon& record);
};

// The dial plan text a new dial plan holds: "<TSDIALPLAN>", its SYSCONFIG line, the digit map
// for the SIP target domain (or a line saying there is none) and the closing tag, each line
// ended by LF. Written zero-terminated into buffer, which must hold at least 8,100 bytes; false,
// leaving it untouched, for a smaller one.
inline constexpr std::size_t kDialPlanBytes = 8100;
bool BuildDefaultDialPlan(std::span<char> buffer, std::string_view domain);

class CVoipDialPlan final : public CSerialize<fw::_SVoipDialPlan> {
  public:
    void serialize(CXmlArchive& archive, unsigned int version);

    // The dial plan document, each byte as two hexadecimal digits.
    std::string DialPlanData;

    CVoipDialPlan() { CVoipDialPlan::SetDefaults(); }

    // The table's defaults ("911", "9", "91", "9011", "0") and the default plan without a
    // domain.
    void SetDefaults() override;
    // A dial plan that names a domain and has a line that is not its SYSCONFIG (the data is
    // decoded first; undecodable data is invalid), then the table's ranges, terminated texts,
    // a phone number for the emergency number and prefixes for the four prefixes and the
    // operator extension.
    bool IsValid() const override;
};

// A certificate file carried whole.
class CGetTLSChunkType final : public CSerializeBase {
  public:
    void serialize(CXmlArchive& archive, unsigned int version);

    std::string fileName;
    std::uint32_t fileSize = 0;
    std::string fileData;

    void SetDefaults();

    bool IsValid() const { return true; }

    // The texts cut to their fields and terminated.
    void ToRecord(fw::_SGetTLSChunkType& record) const;
    void FromRecord(const fw::_SGetTLSChunkType& record);
};

class CVoipProxy final : public CSerialize<fw::_SVoipProxy> {
  public:
    void serialize(CXmlArchive& archive, unsigned int version);

    static constexpr std::size_t kCaCerts = 5;
    static constexpr std::size_t kCertificateFiles = 7;

    // The CA certificate file names by index (0 to 4).
    std::map<std::int32_t, std::string> SipCACerts;
    std::array<CGetTLSChunkType, kCertificateFiles> CertificateData{};

    CVoipProxy() { CVoipProxy::SetDefaults(); }

    // The table's defaults, the account from the site defaults ("admin" and "hodrevan" unless
    // the registry's SipAuthUser and SipAuthPassword replace them) and five empty CA entries.
    void SetDefaults() override;
    // The table's ranges and a TLS port apart from the TCP port.
    bool IsValid() const override;

    // The record with the CA names of SipCACerts (indices outside 0-4 are not written), and
    // back.
    void ToRecord(fw::_SVoipProxy& record) const;
    void FromRecord(const fw::_SVoipProxy& record);
};

}  // namespace Settings
