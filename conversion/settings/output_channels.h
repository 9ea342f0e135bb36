#pragma once

#include <cstdint>
#include <map>

#include "conversion/settings/input_channels.h"
#include "conversion/settings/serialize_base.h"
#include "service/records/channel_record.h"
#include "service/records/output_record.h"
#include "service/records/proc_block_record.h"
#include "service/records/virtual_ref_record.h"

// The settings classes of a unit's outputs and routing points over the service's records:
// outputs, faders, processing blocks and the two kinds of virtual reference.
namespace fw {

using _SCompressor = sCompressor;

}  // namespace fw

namespace Settings {

class CXmlArchive;

// Output <Index>, or "Speaker" at -10 dB on the model's loudspeaker output.
class COutput final : public CSerialize<sOutput> {
  public:
    static constexpr char kClassName[] = "COutput";

    void serialize(CXmlArchive& archive, unsigned int version);

    COutput() { COutput::SetDefaults(); }

    void SetDefaults() override;
    bool IsValid() const override;
};

class CFader final : public CSerialize<sChannelHead> {
  public:
    static constexpr char kClassName[] = "CFader";

    void serialize(CXmlArchive& archive, unsigned int version);

    CFader() { CFader::SetDefaults(); }

    // "Fader <Index>".
    void SetDefaults() override;
    bool IsValid() const override;
};

// What a processing block and a power amplifier keep beside their record: how the delay is
// shown (a distance at a temperature, in one of four units) and their filter bands.
struct CDelayMembers {
    static constexpr double kDefaultUnitDistance = 1.0;
    static constexpr double kDefaultTemperature = 70.0;

    double UnitDistance = kDefaultUnitDistance;  // 0 to 250
    double Temperature = kDefaultTemperature;    // 0 to 120
    std::int16_t DelayUnits = 0;                 // 0 to 3
    // Keyed by the owner's key with filter type 4 and the band number.
    std::map<std::uint64_t, CFilter> Filter;

    // The three numbers to their defaults; the bands stay.
    void ResetDelayDisplay();
    bool HasValidDelayDisplay() const;
};

class CProcessingChannel final : public CSerialize<sProcBlock>, public CDelayMembers {
  public:
    static constexpr char kClassName[] = "CProcessingChannel";

    void serialize(CXmlArchive& archive, unsigned int version);

    CProcessingChannel() { CProcessingChannel::SetDefaults(); }

    // "Process <letter>" ('A' for Index 1), and the delay display's defaults.
    void SetDefaults() override;
    // The record with a delay of at most 250 ms on every model, and the delay display.
    bool IsValid() const override;
};

// A reference that follows one output; only models with virtual references take one.
class CVirtualReference final : public CSerialize<sVirtualRef> {
  public:
    void serialize(CXmlArchive& archive, unsigned int version);

    CVirtualReference() { CVirtualReference::SetDefaults(); }

    // "Virtual Ref. <Index>", output 0.
    void SetDefaults() override;
    bool IsValid() const override;
};

// The amplifier models' virtual reference: the same record, outputs below 9.
class CPAVirtualReference final : public CSerialize<sVirtualRef> {
  public:
    void serialize(CXmlArchive& archive, unsigned int version);

    CPAVirtualReference() { CPAVirtualReference::SetDefaults(); }

    // "PA Virt. Ref. <Index>", output 0.
    void SetDefaults() override;
    bool IsValid() const override;
};

}  // namespace Settings
