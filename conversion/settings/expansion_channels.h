#pragma once

#include "conversion/settings/serialize_base.h"
#include "service/records/expansion_record.h"

// The settings classes of a unit's expansion bus over the service's records: the bus's audio
// channels and its reference channels.
namespace Settings {

class CXmlArchive;

// A bus audio channel: the names of its from-bus and to-bus sides.
class CEbusAudioChannel final : public CSerialize<sEAudioChannel> {
  public:
    void serialize(CXmlArchive& archive, unsigned int version);

    CEbusAudioChannel() { CEbusAudioChannel::SetDefaults(); }

    // "From Exp. <letter>" and "To Exp. <letter>": 'O' to 'Z' for Index 1 to 12, then 'I' on.
    void SetDefaults() override;
    bool IsValid() const override;
};

// A bus reference and the source it follows; which sources the model offers decides validity.
class CEbusReferenceChannel final : public CSerialize<sERefChannel> {
  public:
    void serialize(CXmlArchive& archive, unsigned int version);

    CEbusReferenceChannel() { CEbusReferenceChannel::SetDefaults(); }

    // "Ebus Ref. <Index>", no source.
    void SetDefaults() override;
    bool IsValid() const override;
};

}  // namespace Settings
