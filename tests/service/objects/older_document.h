#pragma once

// Site documents of the older format, built here byte for byte: the site's record, the unit
// records of the four older layouts, and zero-filled records for every other object with an
// older kind, in the order the older software stored them (each unit followed by its objects).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "service/codec/unit_models.h"
#include "service/idl/object_types.h"
#include "service/model/base_obj.h"
#include "service/objects/site_unit_table.h"
#include "service/records/unit_settings.h"
#include "service/store/mem_obj.h"
#include "service/store/mem_obj_collection.h"

namespace oldertest {

inline void PutWord(std::vector<std::uint8_t>& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

// A string field: its 16-bit length, then its characters.
inline void PutString(std::vector<std::uint8_t>& bytes, const std::string& text) {
    PutWord(bytes, static_cast<std::uint16_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// The site's older record, field by field; `fields` cuts it after that many.
struct OldSite {
    std::string name = "Old site";
    std::string author = "Author";
    std::string company = "Company";
    std::string building = "Building";
    std::string description = "Description";
    std::string version = "3.1";
    std::string tcpAddress = "127.0.0.1";
    std::int16_t tcpPort = 23;
    int fields = 23;

    std::vector<std::uint8_t> Bytes() const {
        std::vector<std::uint8_t> bytes;
        const auto field = [&](int number, auto put) {
            if (number <= fields) {
                put();
            }
        };
        const auto text = [&](int number, const std::string& value) {
            field(number, [&] { PutString(bytes, value); });
        };
        const auto word = [&](int number, std::uint16_t value) {
            field(number, [&] { PutWord(bytes, value); });
        };
        const auto byte = [&](int number) { field(number, [&] { bytes.push_back(0x5A); }); };
        text(1, name);
        text(2, author);
        text(3, company);
        text(4, building);
        text(5, "not taken");
        text(6, description);
        word(7, 0x1111);
        field(8, [&] { bytes.insert(bytes.end(), {1, 2, 3, 4}); });
        word(9, 0x2222);
        byte(10);
        text(11, "eleven");
        text(12, "twelve");
        text(13, "thirteen");
        byte(14);
        text(15, "fifteen");
        text(16, "sixteen");
        byte(17);
        word(18, 0x3333);
        text(19, version);
        byte(20);
        text(21, tcpAddress);
        word(22, static_cast<std::uint16_t>(tcpPort));
        byte(23);
        return bytes;
    }
};

inline constexpr int kHeld = -1;

// Where each older layout (Tyk, Wexlin, Wyz, Kasdre, the order of Layouts()) keeps a settings
// field; kHeld: nowhere.
struct MappedField {
    std::size_t to;
    std::size_t size;
    int from[4];
};

#define OLDERTEST_AT(field) \
    offsetof(unit_settings::sUnitSettings, field), sizeof(unit_settings::sUnitSettings::field)

inline const MappedField kSettingsMap[] = {
    {OLDERTEST_AT(unitId), {21, 21, 21, 21}},
    {OLDERTEST_AT(deviceId), {25, 25, 25, 25}},
    {OLDERTEST_AT(audioMaster), {26, 26, kHeld, 26}},
    {OLDERTEST_AT(versionMajor), {28, 28, 27, 28}},
    {OLDERTEST_AT(versionMinor), {31, 31, 30, 31}},
    {OLDERTEST_AT(versionBuild), {34, 34, 33, 34}},
    {OLDERTEST_AT(timeoutMeterChannel), {40, 40, kHeld, 40}},
    {OLDERTEST_AT(timeoutMeterGroup), {41, 41, kHeld, 41}},
    {OLDERTEST_AT(timeoutMeterPosition), {42, 42, kHeld, 42}},
    {OLDERTEST_AT(flowControl), {126, 126, 120, 126}},
    {OLDERTEST_AT(serEcho), {129, 129, 123, 129}},
    {OLDERTEST_AT(frontPanelTimeout), {130, 130, kHeld, 130}},
    {OLDERTEST_AT(signalGeneratorTimeout), {152, 153, kHeld, 152}},
    {OLDERTEST_AT(countryCode), {153, kHeld, 137, kHeld}},
};

#undef OLDERTEST_AT

// One piece of an older unit record in reading order: a block of the assembled record, the
// description string, or the 16-bit fields.
struct Piece {
    enum Kind { Block, Description, Words } kind;

    std::size_t at = 0;
    std::size_t size = 0;  // bytes of a block, count of words
};

struct OldLayout {
    eObjectType type;
    std::size_t size;  // of the assembled record
    std::vector<Piece> pieces;
    std::size_t phoneBook;  // 0: none
};

inline const std::vector<OldLayout>& Layouts() {
    static const std::vector<OldLayout> layouts{
        {ID_QVXTykUnit,
         1692,
         {{Piece::Description},
          {Piece::Block, 0, 168},
          {Piece::Words, 0, 3},
          {Piece::Block, 424, 648},
          {Piece::Block, 1072, 620}},
         1072},
        {ID_QVXQarUnit,
         1073,
         {{Piece::Description},
          {Piece::Block, 0, 155},
          {Piece::Words, 0, 3},
          {Piece::Block, 425, 648},
          {Piece::Block, 155, 14}},
         0},
        {ID_QVXPluxUnit,
         1662,
         {{Piece::Description},
          {Piece::Block, 0, 138},
          {Piece::Words, 0, 1},
          {Piece::Block, 394, 648},
          {Piece::Block, 1042, 620}},
         1042},
        {ID_DovranceMorkUnit,
         1071,
         {{Piece::Description},
          {Piece::Block, 0, 152},
          {Piece::Words, 0, 3},
          {Piece::Block, 423, 648},
          {Piece::Block, 152, 15}},
         0},
    };
    return layouts;
}

inline std::size_t ColumnOf(eObjectType type) {
    for (std::size_t i = 0; i < Layouts().size(); ++i) {
        if (Layouts()[i].type == type) {
            return i;
        }
    }
    return 0;
}

// A unit record of an older layout: the assembled record is written at its offsets, then the
// record is laid out in reading order.
class OldUnit {
  public:
    // A record that holds the model's default settings.
    explicit OldUnit(eObjectType type)
        : m_column(ColumnOf(type)), m_layout(Layouts()[m_column]), m_record(m_layout.size, 0) {
        const unit_model::UnitModel* model = unit_model::FindUnitModel(type);
        Settings(unit_settings::DefaultSettings(model ? model->deviceType : 0));
    }

    // The mapped fields of a settings record, and its name.
    OldUnit& Settings(const unit_settings::sUnitSettings& settings) {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&settings);
        for (const MappedField& field : kSettingsMap) {
            if (field.from[m_column] != kHeld) {
                std::memcpy(&m_record.at(static_cast<std::size_t>(field.from[m_column])),
                            bytes + field.to,
                            field.size);
            }
        }
        std::memcpy(m_record.data(), settings.name, 15);
        return *this;
    }

    OldUnit& Byte(std::size_t at, std::uint8_t value) {
        m_record.at(at) = value;
        return *this;
    }

    OldUnit& Text(std::size_t at, const std::string& text) {
        std::memcpy(&m_record.at(at), text.data(), text.size());
        return *this;
    }

    OldUnit& Name(const std::string& name) {
        std::fill_n(m_record.begin(), 15, 0);
        return Text(0, name);
    }

    OldUnit& UnitId(std::uint32_t id) {
        for (std::size_t i = 0; i < 4; ++i) {
            m_record.at(21 + i) = static_cast<std::uint8_t>(id >> (8 * i));
        }
        return *this;
    }

    OldUnit& DeviceId(std::uint8_t id) { return Byte(25, id); }

    OldUnit& Description(std::string text) {
        m_description = std::move(text);
        return *this;
    }

    OldUnit& Words(std::vector<std::uint16_t> words) {
        m_words = std::move(words);
        return *this;
    }

    // Program string 1 to 8 of the 648-byte block.
    OldUnit& ProgramString(std::size_t number, const std::string& text) {
        return Text(ProgramStrings() + (number - 1) * 81, text);
    }

    // Phone-book entry 1 to 10.
    OldUnit& PhoneEntry(std::size_t number, const std::string& name, const std::string& dial) {
        const std::size_t at = m_layout.phoneBook + (number - 1) * 62;
        return Text(at, name).Text(at + 21, dial);
    }

    std::vector<std::uint8_t> Bytes() const {
        std::vector<std::uint8_t> bytes;
        for (const Piece& piece : m_layout.pieces) {
            switch (piece.kind) {
                case Piece::Description:
                    PutString(bytes, m_description);
                    break;
                case Piece::Block:
                    bytes.insert(
                        bytes.end(),
                        m_record.begin() + static_cast<std::ptrdiff_t>(piece.at),
                        m_record.begin() + static_cast<std::ptrdiff_t>(piece.at + piece.size));
                    break;
                case Piece::Words:
                    for (std::size_t i = 0; i < piece.size; ++i) {
                        PutWord(bytes, i < m_words.size() ? m_words[i] : 0);
                    }
                    break;
            }
        }
        return bytes;
    }

  private:
    std::size_t ProgramStrings() const {
        for (const Piece& piece : m_layout.pieces) {
            if (piece.kind == Piece::Block && piece.size == 648) {
                return piece.at;
            }
        }
        return 0;
    }

    std::size_t m_column;
    const OldLayout& m_layout;
    std::vector<std::uint8_t> m_record;
    std::string m_description;
    std::vector<std::uint16_t> m_words;
};

// The older kinds of the site's records.
inline constexpr std::uint32_t kOldSiteKind = 5;
inline constexpr std::uint32_t kOldMatrixKind = 7;
inline constexpr std::uint32_t kOldMatrixCompanionKind = 32;

// The records of an older document in their order.
class OldDocument {
  public:
    OldDocument& Add(std::uint32_t kind,
                     std::vector<std::uint8_t> data,
                     std::uint32_t index0 = 0,
                     std::uint32_t index1 = 0,
                     std::uint32_t index2 = 0,
                     std::uint32_t index3 = 0) {
        mem::CMemObj record(kind, index0, index1, index2, index3);
        record.SetData(std::move(data));
        m_records.push_back(std::move(record));
        return *this;
    }

    OldDocument& Site(const OldSite& site) { return Add(kOldSiteKind, site.Bytes()); }

    OldDocument& Unit(eObjectType type, std::uint32_t deviceId, const OldUnit& unit) {
        return Add(
            static_cast<std::uint32_t>(site_units::OlderRecordType(type)), unit.Bytes(), deviceId);
    }

    // A zero-filled record for every object below `unit` (a unit of a live site) that has an
    // older kind, at the address where its load looks for it.
    OldDocument& ObjectsOf(CQVXBaseObj& unit, std::size_t size = 2048) {
        for (CQVXBaseObj* child : unit.GetChildren()) {
            AddObject(*child, size);
        }
        return *this;
    }

    std::vector<std::uint8_t> Image() const {
        mem::CMemObjCollection store;
        store.SetModified(true);
        for (const mem::CMemObj& record : m_records) {
            store.Add(record);
        }
        return store.Serialize();
    }

    // The image alone, as older files hold it.
    void Write(const std::filesystem::path& path) const {
        const std::vector<std::uint8_t> image = Image();
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(image.data()),
                   static_cast<std::streamsize>(image.size()));
    }

  private:
    void AddObject(CQVXBaseObj& object, std::size_t size) {
        const int kind = object.GetOldFormatKind();
        if (kind != 0) {
            const auto& a = object.GetAddress();
            // Older Merq documents keep their telephone transmit channel as channel 0.
            std::u16string typeName;
            eObjectType type = ID_QVXNone;
            object.GetObjectTypeName(typeName, type);
            const bool zeroChannel =
                object.GetUnitModel() == ID_QVXTykUnit && type == ID_QVXTelcoTX;
            const std::uint32_t channel = zeroChannel ? 0 : a[1];
            Add(static_cast<std::uint32_t>(kind),
                std::vector<std::uint8_t>(size, 0),
                a[0],
                channel,
                a[2],
                a[3]);
            if (static_cast<std::uint32_t>(kind) == kOldMatrixKind) {
                Add(kOldMatrixCompanionKind,
                    std::vector<std::uint8_t>(size, 0),
                    a[0],
                    a[1],
                    a[2],
                    a[3]);
            }
        }
        for (CQVXBaseObj* child : object.GetChildren()) {
            AddObject(*child, size);
        }
    }

    std::vector<mem::CMemObj> m_records;
};

}  // namespace oldertest
