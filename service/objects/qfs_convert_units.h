#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "service/idl/object_types.h"
#include "service/objects/qfs_convert_record.h"
#include "service/records/unit_settings.h"

// One field of an older unit record in reading order, with the offset where the older software
// kept it in its assembled record (the 16-bit fields, which the assembled record lacks, lie
// after its end).
struct OldPlacedField {
    OldField field;
    std::uint16_t at;
};

// Where an older unit layout keeps what the unit takes beyond its settings record: offsets into
// the importer's image.
struct OldUnitParts {
    std::uint16_t description;
    std::uint16_t programStrings;
    std::optional<std::uint16_t> phoneBook;
};

// One named entry of an older phone book, with its speed dial (1 to 10).
struct OldPhoneEntry {
    short speedDial;
    std::string name;
    std::string number;
};

// The importer of an older unit record: the settings by the layout's copy table (the name then
// cleaned), the description, the program strings and, where the layout has one, the phone book.
class CQfsConvertUnit : public CQfsConvertRecord {
  public:
    static constexpr std::size_t kOldNameCharacters = 15;
    static constexpr std::size_t kDescriptionSize = 256;
    static constexpr std::size_t kPhoneEntries = 10;
    static constexpr std::size_t kPhoneNameSize = 21;
    static constexpr std::size_t kPhoneNumberSize = 41;
    static constexpr std::size_t kPhoneNameCharacters = 16;

    eObjectType GetUnitType() const { return m_unitType; }

    std::string Description() const;
    // Each string ends within its field.
    unit_settings::ProgramStrings ProgramStrings() const;
    // The entries whose name is not empty, in their order.
    std::vector<OldPhoneEntry> PhoneBook() const;

  protected:
    CQfsConvertUnit(eObjectType unitType, const OldRecordMap& map, const OldUnitParts& parts)
        : CQfsConvertRecord(map), m_unitType(unitType), m_parts(parts) {}

    void ApplyRules(std::span<std::uint8_t> record) const override;

  private:
    eObjectType m_unitType;
    const OldUnitParts& m_parts;
};

// Merq (unit type 50).
class CQfsConvertQVXTykUnit final : public CQfsConvertUnit {
  public:
    CQfsConvertQVXTykUnit();
};

// Jyr (unit type 51).
class CQfsConvertWexlinUnit final : public CQfsConvertUnit {
  public:
    CQfsConvertWexlinUnit();
};

// Plux (unit type 52).
class CQfsConvertQVXWyzUnit final : public CQfsConvertUnit {
  public:
    CQfsConvertQVXWyzUnit();
};

// Kasdre (unit type 55).
class CQfsConvertKasdreUnit final : public CQfsConvertUnit {
  public:
    CQfsConvertKasdreUnit();
};

namespace qfs {

// The importer of a unit type's older record, none for a type the older format did not know.
std::unique_ptr<CQfsConvertUnit> MakeUnitImporter(eObjectType unitType);

// An older unit name made a host name as far as blanks and dashes go: a leading digit becomes
// 'X', one leading and one trailing '-' go, and so do all blanks.
std::string CleanOlderUnitName(std::string name);

}  // namespace qfs
