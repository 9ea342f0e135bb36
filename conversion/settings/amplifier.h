#pragma once

#include "conversion/settings/amplifier_records.h"
#include "conversion/settings/output_channels.h"
#include "conversion/settings/serialize_base.h"

// The settings classes of the amplifier models' power-amplifier channels and channel groups.
namespace Settings {

class CXmlArchive;

// A power-amplifier channel. Its defaults and rule cover the record only; the delay display
// keeps its values.
class CPowerAmp final : public CSerialize<fw::_SPowerAmp>, public CDelayMembers {
  public:
    void serialize(CXmlArchive& archive, unsigned int version);

    CPowerAmp() { CPowerAmp::SetDefaults(); }

    // "PowerAmp <Index>" and the record's defaults.
    void SetDefaults() override;
    bool IsValid() const override;
};

// A group of amplifier channels; valid only on an amplifier model.
class CMultiChannel final : public CSerialize<fw::_SMultiChannel> {
  public:
    void serialize(CXmlArchive& archive, unsigned int version);

    CMultiChannel() { CMultiChannel::SetDefaults(); }

    void SetDefaults() override;
    bool IsValid() const override;
};

}  // namespace Settings
