#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "conversion/settings/serialize_base.h"
#include "service/records/preset_record.h"

namespace Settings {

class CXmlArchive;

// A preset of the settings model keeps the fields of the unit's preset record as members of its
// own, beside its description, version and commands as hexadecimal packets. `Length` is the
// record's content length field, `YesMask` and `NoMask` its pin conditions high and low.
class CPreset final : public CSerializeBase {
  public:
    static constexpr char kClassName[] = "CPreset";

    void serialize(CXmlArchive& archive, unsigned int version);

    static constexpr const char* kDefaultVersion = "2.0.0";

    std::uint32_t Size = 0;
    std::u16string Label;
    std::int16_t Length = 0;
    std::uint16_t YesMask = 0;
    std::uint16_t NoMask = 0;
    std::uint8_t State = 0;
    std::string Description;
    std::string Version;
    // The preset's commands, each a binary command in hexadecimal.
    std::list<std::string> HexPackets;

    CPreset() { CPreset::SetDefaults(); }

    // The default record and version "2.0.0"; the commands stay as they are.
    virtual void SetDefaults();
    // The record's ranges and the label rule.
    virtual bool IsValid() const;

    // The label cut to 16 characters and the description to 31 bytes, both terminated.
    void ToRecord(sPreset& record) const;
    void FromRecord(const sPreset& record);
};

}  // namespace Settings
