#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

#include "conversion/settings/serialize_base.h"
#include "service/store/record_layout.h"

// A preset of the settings model: its 77-byte record head, its description and version, and
// its commands as hexadecimal packets.
namespace fw {

#pragma pack(push, 1)

struct _SPreset {
    std::uint32_t size;
    char16_t label[17];
    std::int16_t length;  // bytes of the preset's command data
    std::uint16_t yesMask;
    std::uint16_t noMask;
    std::uint8_t state;
    char description[32];
};

#pragma pack(pop)

static_assert(sizeof(_SPreset) == 77);
static_assert(offsetof(_SPreset, length) == 38);
static_assert(offsetof(_SPreset, state) == 44);
static_assert(offsetof(_SPreset, description) == 45);

}  // namespace fw

namespace preset_settings {

using P = fw::_SPreset;
using record::FieldKind;

// The length and the masks are the unit's to interpret; only the state is range-tested.
inline constexpr record::Field kFields[] = {
    record::RecordSize(sizeof(P)),
    record::Name(),
    record::Value(offsetof(P, length), FieldKind::I16, 0, INT16_MIN, INT16_MAX),
    record::Value(offsetof(P, yesMask), FieldKind::U16, 0, 0, UINT16_MAX),
    record::Value(offsetof(P, noMask), FieldKind::U16, 0, 0, UINT16_MAX),
    record::Switch(offsetof(P, state)),
    record::Opaque(offsetof(P, description), sizeof(P::description)),
};
inline constexpr record::Layout kLayout{sizeof(P), kFields};
static_assert(record::IsWellFormed(kLayout));

}  // namespace preset_settings

namespace Settings {

// A preset keeps its record's fields as members of its own, beside its version and commands.
class CPreset final : public CSerializeBase {
  public:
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
    void ToRecord(fw::_SPreset& record) const;
    void FromRecord(const fw::_SPreset& record);
};

}  // namespace Settings
