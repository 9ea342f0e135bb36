#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/log/conversion_log.h"
#include "conversion/settings/site_settings.h"
#include "service/store/mem_obj.h"

// Turns the document record of one object, as the service saves it, into its settings object
// in the unit it belongs to, and logs what fails its test. Records are read with the service's
// own record layouts; a short or damaged record is read only as far as it goes.
namespace conversion {

// One end of the matrix: the group and channel of an input (a row) or an output (a column).
struct MatrixEnd {
    std::uint8_t group = 0;
    std::uint8_t channel = 0;
};

// What the walk of the object tree knows of an object beside its record.
struct ObjectContext {
    // The object's own unit type and that of its unit (object-model codes, 50 to 55). For a
    // filter band the unit is its owner's parent.
    std::int32_t unitType = 0;
    std::int32_t parentUnitType = 0;
    // The record's first two indexes: the unit's device id and the object's number.
    std::uint32_t unitId = 0;
    std::uint32_t index = 0;
    // A filter band: its number and its owner's object type (7 or 16) and number.
    std::uint32_t filterNumber = 0;
    std::int32_t ownerType = 0;
    std::uint32_t ownerIndex = 0;
    // The document that holds the object has the older format (the site's protocol version and
    // every preset's version follow it).
    bool olderFormat = false;
    // The matrix and the presets: the inputs and outputs of the unit's matrix in row and
    // column order.
    std::vector<MatrixEnd> matrixRows;
    std::vector<MatrixEnd> matrixColumns;
};

// Presets of more command bytes than this are not converted.
inline constexpr std::size_t kMaxPresetCommandBytes = 5183;

// Removes every '^' and '|' from a label.
void StripLabel(std::u16string& label);

// The bytes of a file-password text: each character narrowed to its low byte, read as
// hexadecimal digit pairs from the end (an odd count as if a '0' stood in front); a character
// that is no digit ends the reading, and the whole bytes read before it remain, in text order.
std::vector<std::uint8_t> DecodeFilePassword(std::u16string_view text);

// The settings matrix of a crosspoint table (cells in row order, as the service keeps them for
// the unit's device type) and the ends of the context, for the model of context.unitType: the
// grid cleared, each crosspoint with a value placed at its row and column (6 further on for
// rows of processing blocks and faders and columns of those and of virtual references), then
// the six expansion-bus crosspoints. outside is set when a crosspoint fell outside the model's
// grid; it is left out.
Settings::CMatrix MatrixSettings(std::span<const std::uint8_t> cells,
                                 const ObjectContext& context,
                                 bool& outside);

// Turns the command bytes of a macro or preset (objectType 12 or 11) of an older document into
// today's packets before they convert; what only the object model knows (older record layouts)
// comes in through it.
using OlderCommandRewrite = std::function<std::vector<std::uint8_t>(
    std::int32_t objectType, std::span<const std::uint8_t> commands, const ObjectContext& context)>;

// One conversion run over a settings root and a log, both owned by the caller. Not
// thread-safe: one walk at a time.
class CObjectConversion {
  public:
    // olderCommands, when given, rewrites the commands of macros and presets whose context has
    // the older format.
    CObjectConversion(Settings::CSiteSettings& root,
                      ConversionLog& log,
                      OlderCommandRewrite olderCommands = {});

    // Converts record (its type is the object type) into the settings tree. False for a type
    // that converts nothing (meter views, reference selections, web designers, meters and
    // every type this converter does not know).
    bool Convert(const mem::CMemObj& record, const ObjectContext& context);

    // Converts record as Convert does and writes its settings object alone to path (owner-only,
    // the old file replaced only by a whole document). A microphone or processing block takes
    // the bands of filters (its filter children in order, band n from 1) that have a frequency,
    // level, bandwidth or type. False, with "Unable to write settings file." logged, when the
    // file could not be written; false without a line for a kind that is not exported.
    bool ExportSettings(const mem::CMemObj& record,
                        std::span<const mem::CMemObj> filters,
                        const ObjectContext& context,
                        const std::filesystem::path& path);

  private:
    void Microphone(const mem::CMemObj& record, const ObjectContext& context);
    void LineInput(const mem::CMemObj& record, const ObjectContext& context);
    void Output(const mem::CMemObj& record, const ObjectContext& context);
    void Fader(const mem::CMemObj& record, const ObjectContext& context);
    void ProcessingChannel(const mem::CMemObj& record, const ObjectContext& context);
    void TelcoTx(const mem::CMemObj& record, const ObjectContext& context);
    void TelcoRx(const mem::CMemObj& record, const ObjectContext& context);
    void VirtualReference(const mem::CMemObj& record, const ObjectContext& context);
    void GatingGroup(const mem::CMemObj& record, const ObjectContext& context);
    void EbusReference(const mem::CMemObj& record, const ObjectContext& context);
    void EbusAudio(const mem::CMemObj& record, const ObjectContext& context);
    void Filter(const mem::CMemObj& record, const ObjectContext& context);
    void SignalGenerator(const mem::CMemObj& record, const ObjectContext& context);
    void PhoneBook(const mem::CMemObj& record, const ObjectContext& context);
    void TimedEvents(const mem::CMemObj& record, const ObjectContext& context);
    void Macro(const mem::CMemObj& record, const ObjectContext& context);
    void Preset(const mem::CMemObj& record, const ObjectContext& context);
    void Site(const mem::CMemObj& record, const ObjectContext& context);
    void Matrix(const mem::CMemObj& record, const ObjectContext& context);
    void SiteValues(const mem::CMemObj& record, const ObjectContext& context);
    void Unit(const mem::CMemObj& record, const ObjectContext& context);
    void Gpio(const mem::CMemObj& record, const ObjectContext& context);

    // The channels copied whole from their record, with their own unit type, stored in the
    // unit's member and tested.
    template <typename Object, typename Member>
    void OwnChannel(const mem::CMemObj& record,
                    const ObjectContext& context,
                    std::int32_t objectType,
                    std::u16string_view kind,
                    Member Settings::CUnit::*member);

    // While exporting: writes object to the export path, its filter bands attached first.
    template <typename Object>
    void Export(Object& object, std::u16string_view kind, const ObjectContext& context);

    // Logs "Object is invalid" for the object named kind.
    void LogInvalid(std::int32_t unitType,
                    std::uint32_t unitId,
                    std::u16string_view kind,
                    std::uint32_t index);

    // The command bytes of a macro or preset, rewritten when they come from an older document.
    std::vector<std::uint8_t> Commands(std::int32_t objectType,
                                       std::vector<std::uint8_t> commands,
                                       const ObjectContext& context) const;

    Settings::CSiteSettings& m_root;
    ConversionLog& m_log;
    OlderCommandRewrite m_olderCommands;

    // The export under way: its path, the owner's filter children and whether it was written.
    struct PendingExport {
        std::filesystem::path path;
        std::span<const mem::CMemObj> filters;
        bool written = false;
    };

    std::optional<PendingExport> m_export;
    // The site's name once the site has converted; its site values take it.
    std::optional<std::string> m_siteName;
};

}  // namespace conversion
