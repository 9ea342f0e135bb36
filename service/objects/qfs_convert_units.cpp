/*
 * Describes four older unit layouts as constant tables and builds the importers on them. Each
 * layout lists its fields in reading order with their offsets in the assembled record. One shared
 * settings table names its sources by those offsets, and compile-time helpers turn them into
 * offsets in the importer's image. The resulting field lists and copy tables drive the base
 * class's read and copy steps, after which the unit's name is cleaned in place. The description,
 * program strings and phone book are read from the image on request, so the older record must have
 * been read before.
 */
#include "service/objects/qfs_convert_units.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <iterator>

namespace {

using K = OldCopyKind;
using unit_settings::sUnitSettings;

constexpr OldPlacedField Block(std::uint16_t size, std::uint16_t at) {
    return {{OldFieldKind::Block, size}, at};
}

constexpr OldPlacedField String(std::uint16_t size, std::uint16_t at) {
    return {{OldFieldKind::String, size}, at};
}

constexpr OldPlacedField Word(std::uint16_t at) {
    return {{OldFieldKind::Word, 2}, at};
}

// The four layouts: fields in reading order, each with its offset in the assembled record.
constexpr auto kTykLayout = std::to_array<OldPlacedField>({
    String(256, 168),
    Block(168, 0),
    Word(1692),
    Word(1694),
    Word(1696),
    Block(648, 424),
    Block(620, 1072),
});
// The offsets cover the assembled record without gap or overlap: 155 + 14 = 169, + 256 = 425, +
// 648 = 1073, then the three words up to 1079. A changed size therefore shifts the offsets of what
// lies behind it.
constexpr auto kWexlinLayout = std::to_array<OldPlacedField>({
    String(256, 169),
    Block(155, 0),
    Word(1073),  // last preset
    Word(1075),  // last macro
    Word(1077),
    Block(648, 425),
    Block(14, 155),
});
constexpr auto kWyzLayout = std::to_array<OldPlacedField>({
    String(256, 138),
    Block(138, 0),
    Word(1662),
    Block(648, 394),
    Block(620, 1042),
});
constexpr auto kKasdreLayout = std::to_array<OldPlacedField>({
    String(256, 167),
    Block(152, 0),
    Word(1071),  // last preset
    Word(1073),  // last macro
    Word(1075),
    Block(648, 423),
    Block(15, 152),
});

// Drops the offsets and keeps the order, because the record is read purely in sequence.
template <std::size_t N>
constexpr std::array<OldField, N> FieldsOf(const std::array<OldPlacedField, N>& layout) {
    std::array<OldField, N> fields{};
    for (std::size_t i = 0; i < N; ++i) {
        fields[i] = layout[i].field;
    }
    return fields;
}

// The importer's image holds the fields one after the other in reading order: where an offset
// of the assembled record lies there.
template <std::size_t N>
constexpr std::uint16_t From(const std::array<OldPlacedField, N>& layout, std::uint16_t at) {
    // `image` adds up the sizes of the fields passed so far. For offset 21 of the Tyk layout, the
    // 256-byte string placed at 168 does not hold it, so the count moves to 256; the block placed
    // at 0 does, which gives 256 + 21 = 277.
    std::uint16_t image = 0;
    for (const OldPlacedField& placed : layout) {
        if (at >= placed.at && at < placed.at + placed.field.size) {
            return static_cast<std::uint16_t>(image + (at - placed.at));
        }
        image = static_cast<std::uint16_t>(image + placed.field.size);
    }
    throw "offset outside the layout";  // fails the constant evaluation
}

// Zero cannot mark a missing source, since the name lies at offset 0.
constexpr int kNone = -1;

// A settings field and where each layout keeps it (Tyk, Wexlin, Wyz, Kasdre; kNone: the field
// keeps its value).
struct SettingsSource {
    std::uint16_t to;
    K kind;
    // Counts only for the Bytes kind; the other kinds carry their own width, and their rows hold
    // 0.
    std::uint16_t size;
    // Offsets in the assembled record, not in the image; CopiesOf translates them.
    std::array<int, 4> from;
};

#define SETTING(field) static_cast<std::uint16_t>(offsetof(sUnitSettings, field))

// The columns follow the order Tyk, Wexlin, Wyz, Kasdre, and the column numbers given to CopiesOf
// depend on it. A new row needs an entry for each layout, because an entry left out would become
// 0, which is a valid offset.
constexpr SettingsSource kSettingsSources[] = {
    {SETTING(name), K::Bytes, CQfsConvertUnit::kOldNameCharacters, {0, 0, 0, 0}},
    {SETTING(unitId), K::Long, 0, {21, 21, 21, 21}},
    {SETTING(deviceId), K::Byte, 0, {25, 25, 25, 25}},
    {SETTING(audioMaster), K::Byte, 0, {26, 26, kNone, 26}},
    {SETTING(versionMajor), K::Byte, 0, {28, 28, 27, 28}},
    {SETTING(versionMinor), K::Byte, 0, {31, 31, 30, 31}},
    {SETTING(versionBuild), K::Byte, 0, {34, 34, 33, 34}},
    {SETTING(timeoutMeterChannel), K::Byte, 0, {40, 40, kNone, 40}},
    {SETTING(timeoutMeterGroup), K::Byte, 0, {41, 41, kNone, 41}},
    {SETTING(timeoutMeterPosition), K::Byte, 0, {42, 42, kNone, 42}},
    {SETTING(flowControl), K::Byte, 0, {126, 126, 120, 126}},
    {SETTING(serEcho), K::Byte, 0, {129, 129, 123, 129}},
    {SETTING(frontPanelTimeout), K::Word, 0, {130, 130, kNone, 130}},
    {SETTING(signalGeneratorTimeout), K::Byte, 0, {152, 153, kNone, 152}},
    {SETTING(countryCode), K::Byte, 0, {153, kNone, 137, kNone}},
    // The low bytes of the 16-bit fields.
    {SETTING(lastPreset), K::Byte, 0, {kNone, 1073, kNone, 1071}},
    {SETTING(lastMacro), K::Byte, 0, {kNone, 1075, kNone, 1073}},
};

#undef SETTING

// The array has room for a copy from every settings row, and `count` tells how many are in use.
// Wyz lacks 8 of the 17 sources, so it uses 9.
struct CopyTable {
    std::array<OldCopy, std::size(kSettingsSources)> copies{};
    std::size_t count = 0;
};

template <std::size_t N>
constexpr CopyTable CopiesOf(const std::array<OldPlacedField, N>& layout, std::size_t column) {
    CopyTable table;
    for (const SettingsSource& source : kSettingsSources) {
        // A source the layout lacks yields no copy at all, so the stored setting survives the
        // import.
        if (source.from[column] != kNone) {
            table.copies[table.count++] = {
                From(layout, static_cast<std::uint16_t>(source.from[column])),
                source.to,
                source.kind,
                source.size};
        }
    }
    return table;
}

// These tables need static lifetime: the maps hold spans over them, and each importer keeps a
// reference to its map.
constexpr auto kTykFields = FieldsOf(kTykLayout);
constexpr auto kWexlinFields = FieldsOf(kWexlinLayout);
constexpr auto kWyzFields = FieldsOf(kWyzLayout);
constexpr auto kKasdreFields = FieldsOf(kKasdreLayout);

// The number must be the layout's own column in the settings table. A wrong one would still
// compile wherever its offsets happen to lie inside the layout.
constexpr CopyTable kTykCopies = CopiesOf(kTykLayout, 0);
constexpr CopyTable kWexlinCopies = CopiesOf(kWexlinLayout, 1);
constexpr CopyTable kWyzCopies = CopiesOf(kWyzLayout, 2);
constexpr CopyTable kKasdreCopies = CopiesOf(kKasdreLayout, 3);

// The span ends at `count`. The unused entries behind it are zeroed, which reads as a Byte copy
// from 0 to 0, and would overwrite the first byte of the record.
constexpr OldRecordMap kTykMap{kTykFields, {kTykCopies.copies.data(), kTykCopies.count}};
constexpr OldRecordMap kWexlinMap{kWexlinFields,
                                  {kWexlinCopies.copies.data(), kWexlinCopies.count}};
constexpr OldRecordMap kWyzMap{kWyzFields, {kWyzCopies.copies.data(), kWyzCopies.count}};
constexpr OldRecordMap kKasdreMap{kKasdreFields,
                                  {kKasdreCopies.copies.data(), kKasdreCopies.count}};

// Image offsets again: the description comes first at 0, the program strings at 256 + 168 + 3 * 2
// = 430, and the phone book at 430 + 648 = 1078.
constexpr OldUnitParts kTykParts{
    From(kTykLayout, 168), From(kTykLayout, 424), From(kTykLayout, 1072)};
// The empty last part means the layout has no phone book.
constexpr OldUnitParts kWexlinParts{From(kWexlinLayout, 169), From(kWexlinLayout, 425), {}};
constexpr OldUnitParts kWyzParts{
    From(kWyzLayout, 138), From(kWyzLayout, 394), From(kWyzLayout, 1042)};
constexpr OldUnitParts kKasdreParts{From(kKasdreLayout, 167), From(kKasdreLayout, 423), {}};

// 21 + 41 = 62 bytes, so ten entries fill the 620-byte block of the Tyk and Wyz layouts.
constexpr std::size_t kPhoneEntrySize =
    CQfsConvertUnit::kPhoneNameSize + CQfsConvertUnit::kPhoneNumberSize;

}  // namespace

CQfsConvertQVXTykUnit::CQfsConvertQVXTykUnit()
    : CQfsConvertUnit(ID_QVXTykUnit, kTykMap, kTykParts) {}

CQfsConvertWexlinUnit::CQfsConvertWexlinUnit()
    : CQfsConvertUnit(ID_QVXQarUnit, kWexlinMap, kWexlinParts) {}

CQfsConvertQVXWyzUnit::CQfsConvertQVXWyzUnit()
    : CQfsConvertUnit(ID_QVXWyzUnit, kWyzMap, kWyzParts) {}

CQfsConvertKasdreUnit::CQfsConvertKasdreUnit()
    : CQfsConvertUnit(ID_DovranceMorkUnit, kKasdreMap, kKasdreParts) {}

std::string CQfsConvertUnit::Description() const {
    return Text(m_parts.description, kDescriptionSize);
}

unit_settings::ProgramStrings CQfsConvertUnit::ProgramStrings() const {
    unit_settings::ProgramStrings strings{};
    // The strings lie back to back, so one running offset serves them all and is not reset between
    // them.
    std::size_t at = m_parts.programStrings;
    for (unit_settings::ProgramString& text : strings) {
        for (char& c : text) {
            c = static_cast<char>(Byte(at++));
        }
    }
    // The raw bytes need not hold a terminator, so each string is ended within its field before it
    // is handed out.
    unit_settings::EndProgramStrings(strings);
    return strings;
}

std::vector<OldPhoneEntry> CQfsConvertUnit::PhoneBook() const {
    std::vector<OldPhoneEntry> entries;
    if (!m_parts.phoneBook) {
        return entries;
    }
    for (std::size_t i = 0; i < kPhoneEntries; ++i) {
        // The third Tyk entry, for example, starts at 1078 + 2 * 62 = 1202.
        const std::size_t at = *m_parts.phoneBook + i * kPhoneEntrySize;
        std::string name = Text(at, kPhoneNameSize);
        if (name.empty()) {
            continue;
        }
        name.resize(std::min(name.size(), kPhoneNameCharacters));
        // The speed dial is the entry's place in the book, not its place in the result: with the
        // second entry unnamed, the third still gets 3. An entry with a name but no number is
        // kept.
        entries.push_back({static_cast<short>(i + 1),
                           std::move(name),
                           Text(at + kPhoneNameSize, kPhoneNumberSize)});
    }
    return entries;
}

void CQfsConvertUnit::ApplyRules(std::span<std::uint8_t> record) const {
    constexpr std::size_t kName = offsetof(sUnitSettings, name);
    constexpr std::size_t kNameSize = sizeof(sUnitSettings::name);
    // A record too short to hold the whole name field is left as the copies made it.
    if (record.size() < kName + kNameSize) {
        return;
    }
    auto* field = reinterpret_cast<char*>(record.data() + kName);
    // Only the first 15 bytes come from the older record; whatever the field held behind them must
    // not be taken into the name.
    const std::string name =
        qfs::CleanOlderUnitName(std::string(field, strnlen(field, kOldNameCharacters)));
    // Cleaning can shorten the name but never lengthens it, so the field is zeroed first to remove
    // the tail of the longer text.
    std::memset(field, 0, kNameSize);
    std::memcpy(field, name.data(), name.size());
}

namespace qfs {

// The importer comes back without data: ConvertFromBuffer has to run before anything is taken from
// it. Callers must expect null for other unit types.
std::unique_ptr<CQfsConvertUnit> MakeUnitImporter(eObjectType unitType) {
    switch (unitType) {
        case ID_QVXTykUnit:
            return std::make_unique<CQfsConvertQVXTykUnit>();
        case ID_QVXQarUnit:
            return std::make_unique<CQfsConvertWexlinUnit>();
        case ID_QVXWyzUnit:
            return std::make_unique<CQfsConvertQVXWyzUnit>();
        case ID_DovranceMorkUnit:
            return std::make_unique<CQfsConvertKasdreUnit>();
        default:
            return nullptr;
    }
}

// "1st Floor-" becomes "Xst Floor-", then "Xst Floor", then "XstFloor". Emptiness is tested anew
// at each step because the one before may have removed the last character: a lone "-" ends as an
// empty name.
std::string CleanOlderUnitName(std::string name) {
    if (!name.empty() && name.front() >= '0' && name.front() <= '9') {
        name.front() = 'X';
    }
    if (!name.empty() && name.front() == '-') {
        name.erase(name.begin());
    }
    if (!name.empty() && name.back() == '-') {
        name.pop_back();
    }
    std::erase(name, ' ');
    return name;
}

}  // namespace qfs
