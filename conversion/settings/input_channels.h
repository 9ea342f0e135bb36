#pragma once

#include <cstdint>
#include <map>

#include "conversion/settings/serialize_base.h"
#include "service/records/channel_record.h"
#include "service/records/filter_record.h"
#include "service/records/input_record.h"
#include "service/records/mic_record.h"

// The settings classes of a unit's inputs over the service's records: the attached-device
// entry, a filter band, the microphone and the line input. Members are the records' fields.
namespace fw {

using _SAgc = sAGCSubRecord;

}  // namespace fw

namespace Settings {

class CXmlArchive;

// The device entry of an input or output (144 bytes): all zero by default, always valid.
class CDataBaseInfo final : public CSerialize<sIOSubRecord> {
  public:
    void serialize(CXmlArchive& archive, unsigned int version);

    CDataBaseInfo() { CDataBaseInfo::SetDefaults(); }

    void SetDefaults() override;
    bool IsValid() const override;
};

// One filter band of a microphone or processing block, with the owner's filter selection.
class CFilter final : public CSerialize<sFilterBand> {
  public:
    void serialize(CXmlArchive& archive, unsigned int version);

    // Filter selection of the owner: 0 to 2.
    std::uint8_t Filtsel = 1;

    CFilter() { CFilter::SetDefaults(); }

    // Every field 0 (the band off), Filtsel 1.
    void SetDefaults() override;
    bool IsValid() const override;
};

// A microphone input; its defaults and rule follow UnitType.
class CMicrophone final : public CSerialize<sMic> {
  public:
    static constexpr char kClassName[] = "CMicrophone";

    void serialize(CXmlArchive& archive, unsigned int version);

    // The four bands, keyed by the microphone's key with filter type 4 and the band number.
    std::map<std::uint64_t, CFilter> Filter;

    CMicrophone() { CMicrophone::SetDefaults(); }

    // "Input <Index>", the model's reference, no echo cancelling on models without it.
    void SetDefaults() override;
    bool IsValid() const override;
};

class CLineInput final : public CSerialize<sInput> {
  public:
    static constexpr char kClassName[] = "CLineInput";

    void serialize(CXmlArchive& archive, unsigned int version);

    CLineInput() { CLineInput::SetDefaults(); }

    // "Input <Index>"; the same model-independent defaults as a microphone's first 196 bytes.
    void SetDefaults() override;
    bool IsValid() const override;
};

}  // namespace Settings
