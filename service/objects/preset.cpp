/*
 * Holds one preset of a unit as a fixed record (sPreset) plus a content buffer of serialized
 * packets that a recall applies. Most members work on decoded copies: matrix rows, pins, macro,
 * string and mixer selections, and two packet lists. ReadContentBuffer builds these from the
 * content, and WriteContentBuffer encodes them again when a write is pending. An edit runs from
 * BeginTrans to Commit or RollBack: the unit is snapshotted and plays the preset, Commit collects
 * the channel settings from it, and the unit is then put back. Matrix members use the preset's own
 * crosspoints where it has them and the unit's matrix otherwise.
 */
#include "service/objects/preset.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/text/code_page.h"
#include "service/codec/command_numbers.h"
#include "service/codec/stored_command_text.h"
#include "service/model/server_clipboard.h"
#include "service/objects/macro_content.h"
#include "service/objects/matrix.h"
#include "service/objects/nesting_level.h"
#include "service/objects/qfs_convert_content.h"
#include "service/objects/qfs_convert_record.h"
#include "service/objects/unit_obj.h"
#include "service/records/channel_record.h"
#include "service/store/byte_order.h"

namespace {

// The limits of put_Name and put_Description. ImportFromOld cuts a longer older name to fit, but
// does not take over a longer older description.
constexpr std::size_t kPresetNameCharacters = 16;
constexpr std::size_t kDescriptionCharacters = 31;
constexpr std::size_t kMaxPresetCommandText = 127;
// Slots per port: 25 pins with two states each. Port 1 uses slots 0 to 49 and port 2 uses 50 to
// 99.
constexpr std::size_t kPortSlots = 50;
constexpr std::size_t kMaxChunkBytes = kPutGetChunkSize;
// The longest content, in bytes, that ReceiveBlock considers at all. What a preset can hold is
// checked separately there, against kMaxContent.
constexpr std::size_t kMaxAnnouncedContent = 32768;
// This and the next three are the highest index a client may pass. Clients count from 1, the
// stored bits from 0.
constexpr short kPinConditions = 10;
constexpr short kMixers = 8;
constexpr short kMacros = 255;
constexpr short kStrings = 8;
// Set row flags are -1, the same as VARIANT_TRUE, so `included` can be handed out as a
// VARIANT_BOOL without conversion.
constexpr std::int16_t kSet = -1;
// The answer of the level getters when there is no unit matrix to ask.
constexpr double kNoLevel = -100.0;

// How deep local executions are nested on this thread: a preset may run a macro that recalls
// another preset.
thread_local int t_presetNesting = 0;

// The crosspoint each model lacks on a row: the column a row's own channel would take.
struct MissingCrosspoint {
    std::int32_t unitType;
    std::size_t firstRow;
    std::ptrdiff_t columnOffset;  // column = row + offset
};

constexpr MissingCrosspoint kMissingCrosspoints[] = {
    {50, 8, 1},
    {51, 12, 0},
    {55, 12, 0},
    {52, 2, 0},
    {53, 12, -12},
    {54, 12, 1},
};

bool IsMissingCrosspoint(std::int32_t unitType, std::size_t row, std::size_t column) {
    for (const MissingCrosspoint& missing : kMissingCrosspoints) {
        // For type 53, offset -12 gives column 0 on row 12 and column 3 on row 15; for type 50,
        // offset 1 gives column 9 on row 8. The sum is signed because the offset can be negative.
        if (missing.unitType == unitType && row >= missing.firstRow &&
            static_cast<std::ptrdiff_t>(column) ==
                static_cast<std::ptrdiff_t>(row) + missing.columnOffset) {
            return true;
        }
    }
    return false;
}

// Where an older row packet's mask bits lie on the models that wrote them: bits below
// `processing` are today's columns, bits from `processing` the processing columns, bits from
// `bus` the expansion-bus columns; none past `lastBit`.
struct OlderMaskLayout {
    std::int32_t unitType;
    std::size_t processing;
    std::size_t bus;
    std::size_t lastBit;
};

// In the first layout bits 0 to 9 are plain columns, 10 to 13 processing and 14 to 25 bus; in the
// second they are 0 to 11, 12 to 19 and 20 to 31. For a unit type not listed here, OlderRowMasks
// takes over just the four columns packed into the value.
constexpr OlderMaskLayout kOlderMaskLayouts[] = {
    {ID_QVXTykUnit, 10, 14, 25},
    {ID_QVXQarUnit, 12, 20, 31},
};

constexpr std::uint8_t kOldReferenceGroup = 21;
constexpr std::uint8_t kOldBusGroup = 8;
constexpr std::int16_t kOlderLayoutValue = -1;

// Equal groups match, 255 on either side matches any group, and grp_I matches grp_M or grp_L in
// both directions. grp_M and grp_L do not match each other.
bool GroupsMatchLoosely(std::int32_t a, std::int32_t b) {
    const auto inputOf = [](std::int32_t input, std::int32_t other) {
        return input == grp_I && (other == grp_M || other == grp_L);
    };
    return a == b || a == 255 || b == 255 || inputOf(a, b) || inputOf(b, a);
}

std::uint64_t MaskOf(const std::array<std::int16_t, matrix_record::kMaxColumns>& cross,
                     std::size_t columns) {
    std::uint64_t mask = 0;
    for (std::size_t column = 0; column < columns; ++column) {
        if (cross[column] != 0) {
            // Bit n stands for column n, so columns 0 and 3 give 9. The constant must be 64 bits
            // wide, or columns from 32 up would be lost.
            mask |= std::uint64_t{1} << column;
        }
    }
    return mask;
}

}  // namespace

CCOMQVXPreset::CCOMQVXPreset() {
    SetGroup(grp_S);
    // The model that UnitType falls back on while the preset has no unit above it.
    SetUnitModel(ID_QVXQarUnit);
}

bool CCOMQVXPreset::IsDefined() {
    // Pending edits are encoded first, so that the test sees the present content. The question is
    // therefore not free of effects: with a write pending, WriteContentBuffer also clears
    // m_presetDirty.
    WriteContentBuffer(false, false);
    return !m_content.empty() || !m_description.empty() || !m_name.empty();
}

void CCOMQVXPreset::SetListener(bool listener) {
    m_listener = listener;
    // A listening preset counts as being edited without a BeginTrans, so members that need edit
    // mode work although no snapshot was taken.
    m_inTransaction = listener;
    m_rowCopied.reset();
    // TellUnitDefined does nothing while m_listener is set, so the unit learns of changes made
    // while listening only now, after the flag has been cleared.
    if (!listener) {
        TellUnitDefined();
    }
}

// CQVXUnitChild

std::u16string CCOMQVXPreset::GetChildName() {
    return m_name;
}

HRESULT CCOMQVXPreset::SetChildName(std::u16string_view name) {
    return put_Name(BSTR(name));
}

bool CCOMQVXPreset::CapturePacket(std::unique_ptr<CQVXBinPacket>& packet) {
    const std::uint16_t command = packet->GetCommand();
    // Block writes, filters and matrix levels can be stored in a preset. Block queries cannot, as
    // they carry no setting.
    const bool eligible = (command == cmd::kPutGet && !packet->IsQuery()) ||
                          command == cmd::kFilter || command == cmd::kMtrxLvl;
    // Outside Collect no packet is taken over. Any packet shown to the preset then marks it as
    // changed, eligible or not, and stays with the caller.
    if (!m_capture) {
        m_presetDirty = true;
        m_writePending = true;
        return false;
    }
    if (!eligible) {
        return false;
    }
    // The packet is kept here, so its owner would go on waiting for the outcome of a send. It is
    // told that it is current, and this has to happen before SetOwner cuts the link.
    if (HasComm()) {
        packet->NotifyOwnerQuality(QUALITY_CURRENT);
    }
    packet->SetOwner(nullptr);
    if (command == cmd::kMtrxLvl) {
        // Levels have a list of their own, which get_Level searches and which WriteContentBuffer
        // and ApplyToUnit handle after the other records.
        packet->MarkValueSet();
        m_levels.AddOrReplace(std::move(packet));
    } else {
        m_records.AddOrReplace(std::move(packet));
    }
    return true;
}

// Tells whether a channel's settings belong to this preset: grp_X in every case, grp_G for
// channels 1 to 8 whose mixer is selected, and other channels when their matrix row is included.
// Without a matrix the last kind is answered with false.
bool CCOMQVXPreset::Captures(eGroup group, std::int32_t channel) {
    CCOMQVXMatrix* matrix = Matrix();
    if (group == grp_X) {
        return true;
    }
    if (group == grp_G) {
        return channel >= 1 && channel <= kMixers &&
               m_mixers[static_cast<std::size_t>(channel) - 1];
    }
    if (matrix == nullptr) {
        return false;
    }
    const std::optional<std::size_t> row = matrix->FindRow(group, channel);
    return row && *row < m_rows.size() && m_rows[*row].included != 0;
}

// With a connection the unit is told to recall the preset itself; without one, the stored packets
// are played into the local objects. Both ways end by noting this preset as the unit's last. An
// open edit is refused, and a preset without a unit returns S_OK without doing anything.
HRESULT CCOMQVXPreset::Execute() {
    Guard guard(*this);
    if (m_inTransaction) {
        return Error(kErrNotFound, preset_text::kEditMode);
    }
    CCOMQVXUnitObj* unit = Unit();
    if (unit == nullptr) {
        return S_OK;
    }
    if (HasComm()) {
        // QueryProperty sets the pending-down quality, so a preset whose record has been asked for
        // but has not arrived is refused here.
        if (GetQuality() <= QUALITY_PENDING_DOWN) {
            return Error(kErrNotFound, preset_text::kNotSynchronized);
        }
        std::unique_ptr<CQVXBinPacket> packet = CreateSetPacket(cmd::kPreset, 0);
        if (packet) {
            packet->SetAddress(static_cast<std::uint8_t>(m_number), grp_S, 2);
        }
        SendOwned(std::move(packet), kSetPriority);
        unit->SetLastPreset(static_cast<short>(m_number), VARIANT_FALSE);
        return S_OK;
    }
    // A preset whose macro recalls the same preset would otherwise recurse without end. The level
    // is held until Execute returns, so it also covers the macros run below.
    const NestingLevel level(t_presetNesting, CCOMQVXPreset::kMaxNesting);
    if (!level.Entered()) {
        return Error(kErrRange, preset_text::kNested);
    }
    ApplyToUnit(true);
    // Macros run after the preset's own settings have been applied, so what they set has the last
    // word. Bit 0 is macro 1.
    for (std::size_t macro = 0; macro < m_macros.size(); ++macro) {
        if (m_macros[macro]) {
            unit->RunMacroLocally(static_cast<std::int32_t>(macro) + 1);
        }
    }
    unit->SetLastPreset(static_cast<short>(m_number), VARIANT_FALSE);
    return S_OK;
}

// IQVXPreset

HRESULT CCOMQVXPreset::get_Name(BSTR* value) {
    return Get(value, [this] { return m_name; });
}

HRESULT CCOMQVXPreset::put_Name(const BSTR& value) {
    Guard guard(*this);
    if (value.size() > kPresetNameCharacters) {
        return Error(kErrRange, preset_text::kName);
    }
    if (m_name != std::u16string_view(value)) {
        m_name = value;
        Changed();
    }
    return S_OK;
}

HRESULT CCOMQVXPreset::get_PresetNo(short* value) {
    return Get(value, [this] { return static_cast<short>(m_number); });
}

HRESULT CCOMQVXPreset::get_PresetMode(short* value) {
    return Get(value, [this] { return static_cast<short>(m_inTransaction ? 1 : 0); });
}

HRESULT CCOMQVXPreset::get_CrossPointRow(short row, sCrossPoint* value) {
    if (!value) {
        return Error(kErrNotFound, preset_text::kGetRowPointer);
    }
    Guard guard(*this);
    if (row < 0 || static_cast<std::size_t>(row) >= NumRows()) {
        return Error(kErrRange, preset_text::kRowBounds);
    }
    const Row& stored = m_rows[static_cast<std::size_t>(row)];
    // Only the first NumCols() columns of the caller's structure are written; later ones keep
    // whatever they held.
    for (std::size_t column = 0; column < NumCols(); ++column) {
        value->Cross1[column] = stored.cross1[column];
        value->Cross2[column] = stored.cross2[column];
        value->Cross3[column] = stored.cross3[column];
    }
    value->Included = stored.included;
    return S_OK;
}

HRESULT CCOMQVXPreset::put_CrossPointRow(short row, const sCrossPoint* value) {
    if (!value) {
        return Error(kErrNotFound, preset_text::kPutRowPointer);
    }
    Guard guard(*this);
    if (row < 0 || static_cast<std::size_t>(row) >= NumRows()) {
        return Error(kErrRange, preset_text::kRowBounds);
    }
    PutRow(static_cast<std::size_t>(row), *value);
    return S_OK;
}

HRESULT CCOMQVXPreset::SetCrossPointRow(short index, const sCrossPoint* value) {
    if (!value) {
        return Error(kErrNotFound, preset_text::kRowPointer);
    }
    return put_CrossPointRow(index, value);
}

HRESULT CCOMQVXPreset::GetCrossPointRow(short index, sCrossPoint* value) {
    if (!value) {
        return Error(kErrNotFound, preset_text::kRowPointer);
    }
    return get_CrossPointRow(index, value);
}

HRESULT CCOMQVXPreset::get_PinMask(short index, ePinCondition* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRange(index, 1, kPinConditions)) {
        return RangeFailure(*error);
    }
    // Condition 1 is bit 0 and condition 10 is bit 9. The high mask is tested first, so a bit
    // present in both masks reads as PC_HIGH.
    const auto bit = static_cast<std::uint16_t>(1u << (index - 1));
    *value = (m_record.pinHigh & bit) != 0  ? PC_HIGH
             : (m_record.pinLow & bit) != 0 ? PC_LOW
                                            : PC_DONTCARE;
    return S_OK;
}

HRESULT CCOMQVXPreset::put_PinMask(short index, ePinCondition value) {
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRange(index, 1, kPinConditions)) {
        return RangeFailure(*error);
    }
    const auto bit = static_cast<std::uint16_t>(1u << (index - 1));
    std::uint16_t high = m_record.pinHigh;
    std::uint16_t low = m_record.pinLow;
    // Each case leaves the bit set in one mask at most. PC_LOW for index 3 sets 0x0004 in the low
    // mask and clears it in the high one.
    switch (value) {
        case PC_LOW:
            low |= bit;
            high &= static_cast<std::uint16_t>(~bit);
            break;
        case PC_DONTCARE:
            low &= static_cast<std::uint16_t>(~bit);
            high &= static_cast<std::uint16_t>(~bit);
            break;
        case PC_HIGH:
            high |= bit;
            low &= static_cast<std::uint16_t>(~bit);
            break;
        // A value outside the three conditions is accepted and changes nothing.
        default:
            return S_OK;
    }
    if (high != m_record.pinHigh || low != m_record.pinLow) {
        m_record.pinHigh = high;
        m_record.pinLow = low;
        Changed();
    }
    return S_OK;
}

// Shared by the mixer, macro and string selections. The index runs from 1 to `last`, so macro 255
// is read from bit 254, and the answer is 1 or 0 rather than a VARIANT_BOOL.
template <typename Flags>
HRESULT CCOMQVXPreset::GetFlag(const Flags& flags, short index, short last, short* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRange(index, 1, last)) {
        return RangeFailure(*error);
    }
    *value = flags[static_cast<std::size_t>(index) - 1] ? 1 : 0;
    return S_OK;
}

template <typename Flags>
HRESULT CCOMQVXPreset::PutFlag(Flags& flags, short index, short last, short value) {
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRange(index, 1, last)) {
        return RangeFailure(*error);
    }
    const auto position = static_cast<std::size_t>(index) - 1;
    if (value == (flags[position] ? 1 : 0)) {
        return S_OK;
    }
    flags[position] = value == -1;
    Changed();
    return S_OK;
}

HRESULT CCOMQVXPreset::get_MixerSelect(short index, short* value) {
    return GetFlag(m_mixers, index, kMixers, value);
}

HRESULT CCOMQVXPreset::put_MixerSelect(short index, short value) {
    return PutFlag(m_mixers, index, kMixers, value);
}

HRESULT CCOMQVXPreset::get_MacroSelect(short index, short* value) {
    return GetFlag(m_macros, index, kMacros, value);
}

HRESULT CCOMQVXPreset::put_MacroSelect(short index, short value) {
    return PutFlag(m_macros, index, kMacros, value);
}

HRESULT CCOMQVXPreset::get_StringSelect(short index, short* value) {
    return GetFlag(m_strings, index, kStrings, value);
}

HRESULT CCOMQVXPreset::put_StringSelect(short index, short value) {
    return PutFlag(m_strings, index, kStrings, value);
}

// Opens an edit by making the unit itself the working surface: it goes into preset mode and takes
// on the stored settings. Both snapshots must be taken before ApplyToUnit, or Commit and RollBack
// would bring back settings that already belong to the preset.
HRESULT CCOMQVXPreset::BeginTrans() {
    Guard guard(*this);
    CCOMQVXUnitObj* unit = Unit();
    if (unit == nullptr) {
        return Error(kErrRange, preset_text::kNoParent);
    }
    if (m_inTransaction) {
        return Error(kErrRange, preset_text::kInTransaction);
    }
    if (unit->IsPresetMode()) {
        return Error(kErrRange, preset_text::kUnitInPresetMode);
    }
    // A block arriving during the edit would replace the rows, pins and lists being worked on.
    if (GetQuality() == QUALITY_PENDING_DOWN) {
        return Error(kErrRange, preset_text::kIncoming);
    }
    m_rowCopied.reset();
    m_inTransaction = true;
    m_presetDirty = false;
    // This snapshot is the one RollBack goes back to. The unit's snapshot below is made with
    // ID_QVXPreset as the excepted type, which TakeSnapshot of a preset turns away, so it does not
    // replace this one.
    CQVXBaseObj::TakeSnapshot(false, ID_QVXNone);
    unit->SetPresetMode(true, m_number);
    unit->TakeSnapshot(true, ID_QVXPreset);
    // Gives the unit only the stored records and levels. Rows and pins stay in this object, where
    // the edit members read and change them.
    ApplyToUnit(false);
    return S_OK;
}

// Keeps an edit. Collect has to run while the unit still holds the edited settings, and the unit's
// own state is restored only at the very end. A listening preset stops after encoding its content:
// no block is sent and no snapshot restored.
HRESULT CCOMQVXPreset::Commit() {
    Guard guard(*this);
    CCOMQVXUnitObj* unit = Unit();
    if (unit == nullptr) {
        return Error(kErrRange, preset_text::kNoParent);
    }
    if (!m_inTransaction) {
        return Error(kErrRange, preset_text::kNoTransaction);
    }
    if (m_listener) {
        unit->SetPresetMode(true, -1);
    }
    const HRESULT collected = Collect();
    m_inTransaction = false;
    m_presetDirty = false;
    m_writePending = true;
    // Calls the base directly, because the override in this class would set m_presetDirty again
    // just after it was cleared.
    TQVXUnitControl::SetDirty(true);
    if (m_listener) {
        WriteContentBuffer(true, true);
        return collected;
    }
    unit->SetPresetMode(false, m_number);
    WorkingCopiesToRecord();
    // SendProperty encodes the content itself, since m_writePending was set above. Without a
    // connection the content has to be encoded here.
    if (HasComm()) {
        SendProperty(PRP_QVXPRESET);
    } else {
        WriteContentBuffer(true, true);
    }
    TellUnitDefined();
    // Puts the unit back without sending and without marking it dirty. The excepted type makes
    // presets ignore the call, so the preset just committed is not undone.
    unit->RestoreSnapshot(false, true, ID_QVXPreset, true, false);
    return collected;
}

HRESULT CCOMQVXPreset::RollBack() {
    Guard guard(*this);
    CCOMQVXUnitObj* unit = Unit();
    if (unit == nullptr) {
        return Error(kErrRange, preset_text::kNoParent);
    }
    if (!m_inTransaction) {
        return Error(kErrRange, preset_text::kNoTransaction);
    }
    m_inTransaction = false;
    m_presetDirty = false;
    unit->SetPresetMode(false, m_number);
    // Brings back what BeginTrans saved, without sending it. The base is called with ID_QVXNone,
    // so nothing is held back.
    CQVXBaseObj::RestoreSnapshot(false, false, ID_QVXNone, true, false);
    // The name and description live in members of their own, which must be refreshed from the
    // restored record.
    RecordToWorkingCopies();
    TellUnitDefined();
    unit->RestoreSnapshot(false, true, ID_QVXPreset, true, false);
    return S_OK;
}

// Each pin has two slots, inactive before active, and port 2 starts 50 further on: pin 2, active,
// on port 2 is 2 * 2 - 2 + 1 + 50 = 53. A port number other than 2 is taken as port 1. The pin
// must be 1 to 25, which the GPIO members check before calling.
std::size_t CCOMQVXPreset::SlotOf(short pin, short active, short portNum) {
    return static_cast<std::size_t>(pin) * 2 - 2 + (active != 0 ? 1 : 0) +
           (portNum == 2 ? kPortSlots : 0);
}

HRESULT CCOMQVXPreset::get_GPIO(short pin, short active, short portNum, BSTR* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    // Cleared before the checks, so a refused pin leaves an empty text. An empty text with S_OK
    // means that the pin has no command.
    value->clear();
    if (pin < 1 || pin > 25) {
        return Error(kErrRange, preset_text::kPin);
    }
    const sStoredCommand& command = m_pins[SlotOf(pin, active, portNum)].command;
    if (command.command == 0) {
        return S_OK;
    }
    const std::u16string text = stored_command::ToText(command);
    if (text.empty()) {
        return Error(kErrRange, preset_text::kCompile);
    }
    *value = text;
    return S_OK;
}

HRESULT CCOMQVXPreset::put_GPIO(short pin, short active, short portNum, const BSTR& value) {
    Guard guard(*this);
    if (pin < 1 || pin > 25) {
        return Error(kErrRange, preset_text::kPin);
    }
    if (value.size() > kMaxPresetCommandText) {
        return Error(kErrRange, preset_text::kCommandLength);
    }
    PinSlot& slot = m_pins[SlotOf(pin, active, portNum)];
    // Empty text removes the command but not the `has` mark, so a marked pin still gets a packet
    // in the content, with an empty command.
    if (value.empty()) {
        if (slot.command.command != 0) {
            slot.command = {};
            Changed();
        }
        return S_OK;
    }
    // Compiled into a local first: text that does not compile leaves the stored command as it was.
    sStoredCommand command{};
    switch (stored_command::FromText(value, command)) {
        case stored_command::Compiled::Ok:
            break;
        case stored_command::Compiled::TooManyWords:
            return Error(kErrRange, preset_text::kOneArgument);
        case stored_command::Compiled::Invalid:
            return Error(kErrRange, preset_text::kCompile);
    }
    slot.command = command;
    Changed();
    return S_OK;
}

HRESULT CCOMQVXPreset::get_PresetDirty(short* value) {
    return Get(value, [this] { return static_cast<short>(m_presetDirty ? 1 : 0); });
}

HRESULT CCOMQVXPreset::get_ContextRow(short* value) {
    return Get(value, [this] { return static_cast<short>(m_contextRow); });
}

HRESULT CCOMQVXPreset::get_HasGPIO(short pin, short active, short portNum, short* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    if (pin < 1 || pin > 25) {
        return Error(kErrRange, preset_text::kPinGet);
    }
    *value = m_pins[SlotOf(pin, active, portNum)].has ? 1 : 0;
    return S_OK;
}

HRESULT CCOMQVXPreset::put_HasGPIO(short pin, short active, short portNum, short value) {
    Guard guard(*this);
    if (pin < 1 || pin > 25) {
        return Error(kErrRange, preset_text::kPin);
    }
    PinSlot& slot = m_pins[SlotOf(pin, active, portNum)];
    // This mark, not the command, decides whether the pin gets a packet in WriteContentBuffer and
    // ApplyToUnit. A command put on an unmarked pin is kept in memory but not encoded.
    if (slot.has != (value != 0)) {
        slot.has = value != 0;
        Changed();
    }
    return S_OK;
}

HRESULT CCOMQVXPreset::get_Description(BSTR* value) {
    return Get(value, [this] { return AnsiToWide(m_description); });
}

HRESULT CCOMQVXPreset::put_Description(const BSTR& value) {
    Guard guard(*this);
    if (value.size() > kDescriptionCharacters) {
        return Error(kErrRange, preset_text::kDescription);
    }
    // Converted before the comparison, because the description is held in the narrow form that the
    // record uses.
    std::string text = WideToAnsi(value);
    if (text != m_description) {
        m_description = std::move(text);
        Changed();
    }
    return S_OK;
}

HRESULT CCOMQVXPreset::get_GetChannelObject(short channel, LONG group, IDispatch** value) {
    if (!value) {
        return E_POINTER;
    }
    *value = nullptr;
    Guard guard(*this);
    CCOMQVXUnitObj* unit = Unit();
    if (unit == nullptr) {
        return Error(kErrNotFound, preset_text::kObjectNotFound);
    }
    return unit->get_GetChannelObject(channel, group, value);
}

HRESULT CCOMQVXPreset::SetPresetDirty() {
    Guard guard(*this);
    m_presetDirty = true;
    m_writePending = true;
    return S_OK;
}

template <typename Call>
HRESULT CCOMQVXPreset::ForwardToMatrix(Call call) {
    // The lock is taken before the matrix is looked up and held through the call, so the unit's
    // matrix is used under it.
    Guard guard(*this);
    CCOMQVXMatrix* matrix = Matrix();
    return matrix ? call(*matrix) : Error(kErrNotFound, preset_text::kNoMatrixParent);
}

// IQVXMatrix: the preset's own crosspoints and inclusion, the unit matrix for the rest.

std::optional<std::pair<std::size_t, std::size_t>> CCOMQVXPreset::CellOf(int srcChannel,
                                                                         eGroup srcGroup,
                                                                         int destChannel,
                                                                         eGroup destGroup) {
    CCOMQVXMatrix* matrix = Matrix();
    if (matrix == nullptr) {
        return std::nullopt;
    }
    const std::optional<CCOMQVXMatrix::Cell> cell =
        matrix->Locate({srcChannel, srcGroup, destChannel, destGroup});
    // A cell the matrix knows but that lies outside the rows or columns of the preset counts as
    // not found. get_Status and put_Status then pass the address on to the unit's matrix.
    if (!cell || cell->row >= NumRows() || cell->column >= NumCols()) {
        return std::nullopt;
    }
    return std::pair{cell->row, cell->column};
}

HRESULT CCOMQVXPreset::get_Status(
    int srcChannel, eGroup srcGroup, int destChannel, eGroup destGroup, eMatrixStatus* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    CCOMQVXMatrix* matrix = nullptr;
    if (const HRESULT hr = NeedMatrix(matrix, preset_text::kNoUnitMatrix); hr != S_OK) {
        return hr;
    }
    const auto cell = CellOf(srcChannel, srcGroup, destChannel, destGroup);
    if (!cell) {
        return matrix->get_Status(srcChannel, srcGroup, destChannel, destGroup, value);
    }
    *value = static_cast<eMatrixStatus>(StateOf(cell->first, cell->second));
    return S_OK;
}

HRESULT CCOMQVXPreset::put_Status(
    int srcChannel, eGroup srcGroup, int destChannel, eGroup destGroup, eMatrixStatus value) {
    Guard guard(*this);
    const auto cell = CellOf(srcChannel, srcGroup, destChannel, destGroup);
    CCOMQVXMatrix* matrix = nullptr;
    // When the address has no cell, NumRows() takes the place of the row. That skips the test for
    // an included row, but still demands a matrix and an open edit.
    if (const HRESULT hr = CheckEditableRow(matrix, cell ? cell->first : NumRows()); hr != S_OK) {
        return hr;
    }
    if (!cell) {
        // Nothing is written for an address outside the preset. The matrix is asked for its status
        // only to get its verdict on the address, and the state is thrown away.
        eMatrixStatus ignored = MTRX_DISABLED;
        return matrix->get_Status(srcChannel, srcGroup, destChannel, destGroup, &ignored);
    }
    SetStateOf(cell->first, cell->second, value);
    return S_OK;
}

HRESULT CCOMQVXPreset::get_Level(
    int srcChannel, eGroup srcGroup, int destChannel, eGroup destGroup, double* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    std::optional<double> listed;
    // Word 0 of a level packet holds, from the top byte down, the source channel, source group,
    // destination channel and destination group; word 1 is the signed level in hundredths, so
    // -1250 reads as -12.5. The source group is compared loosely, the destination group exactly,
    // and the first match in the list counts.
    m_levels.ForEach([&](const CQVXBinPacket& packet) {
        const std::uint32_t word = packet.GetArg(0);
        if (!listed && static_cast<int>(word >> 24) == srcChannel &&
            GroupsMatchLoosely(static_cast<std::int32_t>((word >> 16) & 0xFF), srcGroup) &&
            static_cast<int>((word >> 8) & 0xFF) == destChannel &&
            static_cast<std::int32_t>(word & 0xFF) == destGroup) {
            listed = static_cast<std::int32_t>(packet.GetArg(1)) / 100.0;
        }
    });
    if (listed) {
        *value = *listed;
        return S_OK;
    }
    CCOMQVXMatrix* matrix = Matrix();
    if (matrix == nullptr) {
        *value = kNoLevel;
        return S_OK;
    }
    return matrix->get_Level(srcChannel, srcGroup, destChannel, destGroup, value);
}

HRESULT CCOMQVXPreset::put_Level(
    int srcChannel, eGroup srcGroup, int destChannel, eGroup destGroup, double value) {
    Guard guard(*this);
    const auto cell = CellOf(srcChannel, srcGroup, destChannel, destGroup);
    CCOMQVXMatrix* matrix = nullptr;
    if (const HRESULT hr = CheckEditableRow(matrix, cell ? cell->first : NumRows()); hr != S_OK) {
        return hr;
    }
    // The level goes to the unit's live matrix and is not stored here. Collect fetches it at
    // Commit, for the crosspoints that are switched on.
    return matrix->put_Level(srcChannel, srcGroup, destChannel, destGroup, value);
}

HRESULT CCOMQVXPreset::get_SrcChannel(int* value) {
    return ForwardToMatrix([&](CCOMQVXMatrix& matrix) { return matrix.get_SrcChannel(value); });
}

HRESULT CCOMQVXPreset::put_SrcChannel(int value) {
    return ForwardToMatrix([&](CCOMQVXMatrix& matrix) { return matrix.put_SrcChannel(value); });
}

HRESULT CCOMQVXPreset::get_SrcGroup(eGroup* value) {
    return ForwardToMatrix([&](CCOMQVXMatrix& matrix) { return matrix.get_SrcGroup(value); });
}

HRESULT CCOMQVXPreset::put_SrcGroup(eGroup value) {
    return ForwardToMatrix([&](CCOMQVXMatrix& matrix) { return matrix.put_SrcGroup(value); });
}

HRESULT CCOMQVXPreset::get_DestChannel(int* value) {
    return ForwardToMatrix([&](CCOMQVXMatrix& matrix) { return matrix.get_DestChannel(value); });
}

HRESULT CCOMQVXPreset::put_DestChannel(int value) {
    return ForwardToMatrix([&](CCOMQVXMatrix& matrix) { return matrix.put_DestChannel(value); });
}

HRESULT CCOMQVXPreset::get_DestGroup(eGroup* value) {
    return ForwardToMatrix([&](CCOMQVXMatrix& matrix) { return matrix.get_DestGroup(value); });
}

HRESULT CCOMQVXPreset::put_DestGroup(eGroup value) {
    return ForwardToMatrix([&](CCOMQVXMatrix& matrix) { return matrix.put_DestGroup(value); });
}

HRESULT CCOMQVXPreset::get_ContextStatus(eMatrixStatus* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    CCOMQVXMatrix* matrix = nullptr;
    if (const HRESULT hr = NeedMatrix(matrix, preset_text::kNoUnitMatrix); hr != S_OK) {
        return hr;
    }
    // The address is the matrix's current context, but the state is read through get_Status, so
    // the preset's own crosspoint is answered where it has one.
    const CCOMQVXMatrix::Address& context = matrix->GetContext();
    return get_Status(context.srcChannel,
                      static_cast<eGroup>(context.srcGroup),
                      context.destChannel,
                      static_cast<eGroup>(context.destGroup),
                      value);
}

HRESULT CCOMQVXPreset::put_ContextStatus(eMatrixStatus value) {
    Guard guard(*this);
    CCOMQVXMatrix* matrix = nullptr;
    if (const HRESULT hr = NeedMatrix(matrix, preset_text::kNoUnitMatrix); hr != S_OK) {
        return hr;
    }
    const CCOMQVXMatrix::Address context = matrix->GetContext();
    return put_Status(context.srcChannel,
                      static_cast<eGroup>(context.srcGroup),
                      context.destChannel,
                      static_cast<eGroup>(context.destGroup),
                      value);
}

HRESULT CCOMQVXPreset::get_ContextLevel(double* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    CCOMQVXMatrix* matrix = Matrix();
    if (matrix == nullptr) {
        *value = kNoLevel;
        return S_OK;
    }
    // Gives the live level of the matrix, without the search through the captured levels that
    // get_Level makes first.
    return matrix->get_ContextLevel(value);
}

HRESULT CCOMQVXPreset::put_ContextLevel(double value) {
    Guard guard(*this);
    CCOMQVXMatrix* matrix = nullptr;
    if (const HRESULT hr = NeedMatrix(matrix, preset_text::kNoUnitMatrix); hr != S_OK) {
        return hr;
    }
    const CCOMQVXMatrix::Address context = matrix->GetContext();
    return put_Level(context.srcChannel,
                     static_cast<eGroup>(context.srcGroup),
                     context.destChannel,
                     static_cast<eGroup>(context.destGroup),
                     value);
}

HRESULT CCOMQVXPreset::get_StatusRow(short row, com::SafeArray* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    CCOMQVXMatrix* matrix = nullptr;
    if (const HRESULT hr = NeedMatrix(matrix, preset_text::kNoUnitMatrix); hr != S_OK) {
        return hr;
    }
    if (row < 0 || static_cast<std::size_t>(row) >= NumRows()) {
        return Error(kErrRange, preset_text::kRowRange);
    }
    // Reading a whole row of states needs an open edit, whereas get_Status for a single crosspoint
    // does not.
    if (!m_inTransaction) {
        return Error(kErrRange, preset_text::kNotPresetMode);
    }
    std::optional<com::SafeArray> states = com::SafeArray::Create(VT_I2, NumCols());
    if (!states) {
        return E_OUTOFMEMORY;
    }
    for (std::size_t column = 0; column < NumCols(); ++column) {
        states->PutElement(column,
                           com::Variant(static_cast<std::int16_t>(
                               StateOf(static_cast<std::size_t>(row), column))));
    }
    *value = std::move(*states);
    return S_OK;
}

HRESULT CCOMQVXPreset::get_LevelRow(short row, com::SafeArray* value) {
    Guard guard(*this);
    CCOMQVXMatrix* matrix = Matrix();
    if (matrix == nullptr) {
        return Error(kErrNotFound, preset_text::kNoUnitMatrix);
    }
    return matrix->get_LevelRow(row, value);
}

HRESULT CCOMQVXPreset::get_MatrixArray(sMatrixArray* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    CCOMQVXMatrix* matrix = Matrix();
    // Included rows show the preset's states, with levels read from the live matrix in hundredths
    // and 0.0 for a disabled crosspoint. Other rows show MTRX_INVALID where the matrix prohibits a
    // crosspoint and MTRX_DISABLED elsewhere. The bounds are tested at each cell because NumRows()
    // and NumCols() fall back to the maximum when the matrix has no table.
    for (std::size_t row = 0; row < NumRows(); ++row) {
        for (std::size_t column = 0; column < NumCols(); ++column) {
            const bool prohibited = matrix && matrix->HasTable() && row < matrix->GetRowCount() &&
                                    column < matrix->GetColumnCount() &&
                                    matrix->CellAt({row, column}).state == MTRX_INVALID;
            if (m_rows[row].included != 0) {
                const std::int32_t state = StateOf(row, column);
                value->Status[row][column] = static_cast<eMatrixStatus>(state);
                value->Level[row][column] =
                    state != MTRX_DISABLED && matrix && matrix->HasTable() &&
                            row < matrix->GetRowCount() && column < matrix->GetColumnCount()
                        ? matrix->CellAt({row, column}).level / 100.0
                        : 0.0;
            } else {
                value->Status[row][column] = prohibited ? MTRX_INVALID : MTRX_DISABLED;
                value->Level[row][column] = 0.0;
            }
        }
    }
    return S_OK;
}

HRESULT CCOMQVXPreset::get_NumRows(short* value) {
    return Get(value, [this] { return static_cast<short>(NumRows()); });
}

HRESULT CCOMQVXPreset::get_NumCols(short* value) {
    return Get(value, [this] { return static_cast<short>(NumCols()); });
}

HRESULT CCOMQVXPreset::get_GetRowGroup(short row, eGroup* value) {
    return ForwardToMatrix(
        [&](CCOMQVXMatrix& matrix) { return matrix.get_GetRowGroup(row, value); });
}

HRESULT CCOMQVXPreset::get_GetRowChannel(short row, short* value) {
    return ForwardToMatrix(
        [&](CCOMQVXMatrix& matrix) { return matrix.get_GetRowChannel(row, value); });
}

HRESULT CCOMQVXPreset::get_GetColGroup(short column, eGroup* value) {
    return ForwardToMatrix(
        [&](CCOMQVXMatrix& matrix) { return matrix.get_GetColGroup(column, value); });
}

HRESULT CCOMQVXPreset::get_GetColChannel(short column, short* value) {
    return ForwardToMatrix(
        [&](CCOMQVXMatrix& matrix) { return matrix.get_GetColChannel(column, value); });
}

HRESULT CCOMQVXPreset::get_GetRowGateable(short row, VARIANT_BOOL* value) {
    return ForwardToMatrix(
        [&](CCOMQVXMatrix& matrix) { return matrix.get_GetRowGateable(row, value); });
}

HRESULT CCOMQVXPreset::get_GetRowName(short row, BSTR* value) {
    return ForwardToMatrix(
        [&](CCOMQVXMatrix& matrix) { return matrix.get_GetRowName(row, value); });
}

HRESULT CCOMQVXPreset::get_GetColName(short column, BSTR* value) {
    return ForwardToMatrix(
        [&](CCOMQVXMatrix& matrix) { return matrix.get_GetColName(column, value); });
}

HRESULT CCOMQVXPreset::get_GetRowIndex(short channel, eGroup group, short* value) {
    return ForwardToMatrix(
        [&](CCOMQVXMatrix& matrix) { return matrix.get_GetRowIndex(channel, group, value); });
}

HRESULT CCOMQVXPreset::get_GetColIndex(short channel, eGroup group, short* value) {
    return ForwardToMatrix(
        [&](CCOMQVXMatrix& matrix) { return matrix.get_GetColIndex(channel, group, value); });
}

HRESULT CCOMQVXPreset::get_MatrixLabels(sMatrixLabels* value) {
    return ForwardToMatrix([&](CCOMQVXMatrix& matrix) { return matrix.get_MatrixLabels(value); });
}

HRESULT CCOMQVXPreset::get_ColumnLabel(short index, BSTR* value) {
    return ForwardToMatrix(
        [&](CCOMQVXMatrix& matrix) { return matrix.get_ColumnLabel(index, value); });
}

HRESULT CCOMQVXPreset::get_RowLabel(short index, BSTR* value) {
    return ForwardToMatrix(
        [&](CCOMQVXMatrix& matrix) { return matrix.get_RowLabel(index, value); });
}

HRESULT CCOMQVXPreset::MatrixClear() {
    return ForwardToMatrix([&](CCOMQVXMatrix& matrix) { return matrix.MatrixClear(); });
}

HRESULT CCOMQVXPreset::get_PresetMatrix(VARIANT_BOOL* value) {
    return Get(value, [] { return VARIANT_TRUE; });
}

HRESULT CCOMQVXPreset::get_PresetInclude(short row, VARIANT_BOOL* value) {
    if (!value) {
        return E_POINTER;
    }
    Guard guard(*this);
    if (row < 0 || static_cast<std::size_t>(row) >= NumRows()) {
        return Error(kErrRange, preset_text::kRowRange);
    }
    *value = m_rows[static_cast<std::size_t>(row)].included;
    return S_OK;
}

HRESULT CCOMQVXPreset::put_PresetInclude(short row, VARIANT_BOOL value) {
    Guard guard(*this);
    if (row < 0 || static_cast<std::size_t>(row) >= NumRows()) {
        return Error(kErrRange, preset_text::kRowRange);
    }
    if (!m_inTransaction) {
        return Error(kErrRange, preset_text::kNotPresetMode);
    }
    IncludeRow(static_cast<std::size_t>(row), value != 0);
    return S_OK;
}

// CQVXBaseObj

void CCOMQVXPreset::SetDirty(bool dirty) {
    // Clearing leaves m_presetDirty and m_writePending alone, so resetting the base flag cannot
    // cancel a pending write.
    if (dirty) {
        m_presetDirty = true;
        m_writePending = true;
    }
    TQVXUnitControl::SetDirty(dirty);
}

void CCOMQVXPreset::TakeSnapshot(bool withChildren, eObjectType exceptType) {
    // Presets stay out of snapshots made around an edit (ID_QVXPreset) or with ID_QVXMacro as the
    // excepted type. RestoreSnapshot makes the same test, and the two must stay alike so that a
    // restore has a matching snapshot to go back to.
    if (exceptType == ID_QVXPreset || exceptType == ID_QVXMacro) {
        return;
    }
    CQVXBaseObj::TakeSnapshot(withChildren, exceptType);
}

void CCOMQVXPreset::RestoreSnapshot(
    bool send, bool withChildren, eObjectType exceptType, bool fireDataChanged, bool setDirty) {
    if (exceptType == ID_QVXPreset || exceptType == ID_QVXMacro) {
        return;
    }
    CQVXBaseObj::RestoreSnapshot(send, withChildren, exceptType, fireDataChanged, setDirty);
}

bool CCOMQVXPreset::IsDataValid() {
    return IsValidPresetRecord(m_record);
}

void CCOMQVXPreset::SetDefaults() {
    InitPresetRecord(m_record);
    m_name.clear();
    m_description.clear();
    m_content.clear();
    // Forced, since with no read pending the call would return at once and leave the rows, pins
    // and selections of the former preset in place.
    ReadContentBuffer(true);
}

void CCOMQVXPreset::OpenDefault(bool /*withChildren*/, bool /*updateRemote*/) {
    SetDefaults();
}

void CCOMQVXPreset::Copy(int level, bool withChildren) {
    TQVXUnitControl::Copy(level, withChildren);
    if (const std::shared_ptr<core::ServerClipboard>& clipboard = GetClipboard()) {
        const auto operation = clipboard->OperationLock();
        // The number is kept beside the copied record so that PasteRecord can look the record up
        // under it.
        clipboard->SetCopiedPreset(m_number);
    }
}

// A preset copied alone is looked up under its own number, so that it pastes into this one.
void CCOMQVXPreset::PasteRecord(int level, bool withChildren, eObjectType tag, bool send) {
    const std::shared_ptr<core::ServerClipboard>& clipboard = GetClipboard();
    if (!clipboard) {
        return;
    }
    const auto operation = clipboard->OperationLock();
    // `other` below holds only if the clipboard has exactly one record and it came from a preset
    // with a different number. A copy of several records is looked up under the usual numbers.
    const std::int32_t copied = clipboard->GetCopiedPreset();
    const std::int32_t number = m_number;
    const bool other = clipboard->Store().GetCount() == 1 && copied != 0 && copied != number &&
                       GetIndexLevel() == 1;
    if (other) {
        // With preset 3 copied and pasted into 7, index 1 is 3 while the base looks for the
        // record, and 7 again afterwards. The own number was saved beforehand, because
        // OnAddressChanged takes m_number from the index.
        SetIndex(1, static_cast<std::uint32_t>(copied));
    }
    TQVXUnitControl::Paste(level, withChildren, tag, send);
    if (other) {
        SetIndex(1, static_cast<std::uint32_t>(number));
    }
}

void CCOMQVXPreset::Paste(int level, bool withChildren, eObjectType tag, bool send) {
    const bool inTransaction = m_inTransaction;
    // An open edit is dropped and begun again, so that the new snapshots hold the unit's own state
    // and the stored preset rather than the abandoned changes. The flag was copied to a local
    // first, as RollBack clears the member.
    if (inTransaction) {
        RollBack();
        BeginTrans();
    }
    PasteRecord(level, withChildren, tag, send);
    if (inTransaction) {
        // BeginTrans played the former content; the unit must now take on the pasted settings, so
        // that the edit goes on from them.
        ApplyToUnit(false);
    }
    TellUnitDefined();
    if (GetPushOnConnect()) {
        SendProperty(PRP_QVXPRESET);
    }
}

void CCOMQVXPreset::LoadFromStore(int level,
                                  bool withChildren,
                                  mem::CMemObjCollection* store,
                                  bool convert,
                                  bool suppressDataChanged) {
    TQVXUnitControl::LoadFromStore(level, withChildren, store, convert, suppressDataChanged);
    TellUnitDefined();
    if (GetPushOnConnect()) {
        SendProperty(PRP_QVXPRESET);
    }
}

bool CCOMQVXPreset::QueryProperty(ePropertyOrd propertyOrd) {
    if (propertyOrd != PRP_QVXPRESET ||
        !SendOwned(CreateBlockQueryPacket(static_cast<std::uint8_t>(m_number), grp_S, 1, 1),
                   kQueryPriority)) {
        return false;
    }
    SetQuality(QUALITY_PENDING_DOWN);
    return true;
}

// Presets take no part in the transfers of a connect: the unit's preset mask decides.
void CCOMQVXPreset::ReceiveComm(bool /*withChildren*/, bool /*critical*/) {
    SetQuality(QUALITY_CURRENT);
}

void CCOMQVXPreset::SendComm(bool /*withChildren*/, bool /*critical*/) {}

bool CCOMQVXPreset::SendProperty(ePropertyOrd propertyOrd) {
    if (propertyOrd != PRP_QVXPRESET) {
        return false;
    }
    // Must come before the record is copied: encoding may change `words`, and both the wire record
    // and the block size depend on it.
    WriteContentBuffer(false, true);
    sPreset wire = m_record;
    // Only the copy changes byte order; m_record stays in host order.
    SwapPresetRecord(wire);
    // The content is filled up with zeros to whole 4-byte words. For 10 bytes `words` is 3, so 12
    // bytes follow the record.
    std::vector<std::uint8_t> block(sizeof wire + std::size_t{m_record.words} * 4);
    std::memcpy(block.data(), &wire, sizeof wire);
    std::copy(m_content.begin(), m_content.end(), block.begin() + sizeof wire);
    std::unique_ptr<CQVXBinPacket> packet =
        CreateBlockSetPacket(static_cast<std::uint8_t>(m_number),
                             grp_S,
                             1,
                             block.data(),
                             block.size(),
                             kPutGetChunkSize);
    if (!packet) {
        return false;
    }
    // The transfer mark lasts for one packet: it is passed on only when pushing on connect is
    // enabled, and cleared below in either case.
    if (m_transfer && GetPushOnConnect()) {
        packet->SetFlags(packet->GetFlags() | kFlagTransfer);
    }
    m_transfer = false;
    packet->SetTimeout(kBlockTimeoutMs);
    packet->SetOwner(PacketOwner());
    // Set before the send, so that a failure can replace it with the error quality.
    SetQuality(QUALITY_PENDING_UP);
    if (!SendPacket(packet, kSetPriority)) {
        SetQuality(QUALITY_CURRENT_ERROR);
        return false;
    }
    return true;
}

bool CCOMQVXPreset::ReceivePacket(CQVXBinPacket& packet) {
    // False tells the caller that the packet belongs to another group or preset and was not taken.
    if (packet.GetGroup() != grp_S || packet.GetChannel() != m_number) {
        return false;
    }
    if (packet.GetCommand() != cmd::kPutGet) {
        return CQVXBaseObj::ReceivePacket(packet);
    }
    ReceiveBlock(packet);
    return true;
}

// Takes in a block, whole or in chunks. The first piece brings the record and the start of the
// content, and later pieces are appended while m_chunksPending counts down. Decoding, the event
// and the news to the unit wait for the last piece.
void CCOMQVXPreset::ReceiveBlock(const CQVXBinPacket& packet) {
    const std::vector<std::uint8_t>& data = packet.GetRawData();
    if (m_chunksPending == 0) {
        // A later chunk of a block that was not taken is not a new record. The connection
        // hands over a block read in several chunks whole.
        if (packet.GetArg(2) > 1 || data.size() < sizeof(sPreset) ||
            data.size() > sizeof(sPreset) + kMaxAnnouncedContent) {
            return;
        }
        sPreset record{};
        std::memcpy(&record, data.data(), sizeof record);
        SwapPresetRecord(record);
        // The record announces its content in 4-byte words, so words = 3 means 12 bytes. The
        // length is bounded before it is used for any copy.
        const std::size_t length = std::size_t{record.words} * 4;
        if (length > kMaxAnnouncedContent) {
            return;
        }
        // Content beyond what a preset holds would be cut: the stored preset stays.
        if ((record.words != 0 && !IsValidPresetRecord(record)) ||
            length > preset_record::kMaxContent) {
            GetIdentityText(preset_text::kInvalidRecord, packet.GetDeviceId(), m_number, grp_S, 0);
            return;
        }
        // The smaller of what has arrived and what was announced: with 12 bytes announced and 20
        // following the record, 12 are used.
        const std::size_t firstContent = std::min(data.size() - sizeof record, length);
        const auto content = data.begin() + sizeof record;
        // When a block that came in one piece matches the stored record and content, no event is
        // fired and the working copies stay as they are.
        m_receiveChanged =
            std::memcmp(&record, &m_record, sizeof record) != 0 ||
            (length != 0 && (m_content.size() < firstContent ||
                             !std::equal(content, content + firstContent, m_content.begin())));
        // The whole block is the record and its content, cut into chunks.
        m_chunksPending =
            data.size() == kMaxChunkBytes
                ? static_cast<std::uint32_t>((sizeof record + length + kMaxChunkBytes - 1) /
                                             kMaxChunkBytes) -
                      1
                : 0;
        if (m_receiveChanged) {
            m_record = record;
            m_content.assign(content, content + firstContent);
        }
    } else {
        --m_chunksPending;
        m_receiveChanged = true;
        const std::size_t length = std::size_t{m_record.words} * 4;
        const std::size_t room = length > m_content.size() ? length - m_content.size() : 0;
        const std::size_t taken = std::min({data.size(), room, kMaxChunkBytes});
        m_content.insert(m_content.end(), data.begin(), data.begin() + taken);
    }
    // The count of chunks is rounded up and the first one taken off: a record and content filling
    // two and a half chunks need 3, so 2 are still to come. A preset that fits one chunk exactly
    // gives 1 - 1 = 0 and is finished at once.
    if (m_chunksPending != 0) {
        return;
    }
    SetQuality(GetConnectedQuality());
    if (m_receiveChanged) {
        // Decoding clears m_presetDirty, so the flag has to be set after it.
        ReadContentBuffer(true);
        RecordToWorkingCopies();
        FireDataChanged(PRP_ALL, 0);
        m_presetDirty = true;
    }
    m_receiveChanged = false;
    // Runs for an unchanged block too, so the unit's note of which presets exist is renewed with
    // each completed block.
    TellUnitDefined();
}

void CCOMQVXPreset::SetTransferFlag(bool transfer) {
    m_transfer = transfer;
}

void CCOMQVXPreset::OnAddressChanged() {
    TQVXUnitControl::OnAddressChanged();
    // Only an index at level 1 from 1 to 32 is a preset number; with any other address m_number
    // keeps its value.
    if (GetIndexLevel() == 1 && GetOwnIndex() >= 1 && GetOwnIndex() <= 32) {
        m_number = static_cast<std::int32_t>(GetOwnIndex());
    }
}

void CCOMQVXPreset::GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) {
    typeName = kTypeName;
    objectType = ID_QVXPreset;
}

int CCOMQVXPreset::Serialize(SerialDirection direction,
                             SerialTarget target,
                             std::uint8_t* buffer,
                             std::size_t size) {
    // Pending edits are encoded so that the output holds the present content. Content too large
    // for a preset is reported only for a save, not for other passes that do not load.
    if (direction != SerialDirection::Load) {
        WriteContentBuffer(false, direction == SerialDirection::Save);
    }
    QVXSerialize serializer(direction, target, buffer, size);
    // Everything is read into locals, and the members are replaced only once each field has been
    // read. A short buffer or an excessive length therefore leaves the preset unchanged.
    sPreset record = m_record;
    auto length = static_cast<std::uint16_t>(m_content.size());
    if (serializer.SerializeBlock(true, false, &record, sizeof record) < 0 ||
        serializer.SerializeShortField(true, false, length) < 0 ||
        length > preset_record::kMaxContent) {
        return QVXSerialize::kErrorBufferSize;
    }
    std::vector<std::uint8_t> content = m_content;
    // On a load this makes room for the bytes about to be read; otherwise the content already has
    // this size.
    content.resize(length);
    if (length > 0 && serializer.SerializeBlock(true, false, content.data(), length) < 0) {
        return QVXSerialize::kErrorBufferSize;
    }
    if (direction == SerialDirection::Load) {
        m_record = record;
        m_content = std::move(content);
        RecordToWorkingCopies();
        ReadContentBuffer(true);
    }
    return serializer.GetCount();
}

std::unique_ptr<CQfsBase> CCOMQVXPreset::CreateImporter(const mem::CMemObj& record) {
    // Makes the decoding in ReadContentBuffer expect the older packet layouts. ImportFromOld
    // clears the flag on both of its ways out.
    m_imported = true;
    return qfs::ReadOlder<CQfsConvertPreset>(record);
}

void CCOMQVXPreset::ImportFromOld(CQfsBase& importer) {
    const auto* older = dynamic_cast<const CQfsConvertPreset*>(&importer);
    if (older == nullptr) {
        m_imported = false;
        return;
    }
    const std::span<const std::uint8_t> content = older->Content();
    m_content.assign(content.begin(), content.end());
    // Has to be set before decoding, because ReadContentBuffer decodes nothing when `words` is 0.
    // It rounds up, so 5 bytes give 2 words.
    m_record.words = static_cast<std::uint16_t>((m_content.size() + 3) / 4);
    ReadContentBuffer(true);
    m_imported = false;
    // Kept from now on in today's packet layout.
    m_writePending = true;
    if (const std::string name = older->Name(); !name.empty()) {
        put_Name(BSTR(AnsiToWide(name).substr(0, kPresetNameCharacters)));
    }
    // A description longer than a preset keeps is refused, as its put refuses it.
    if (const std::string description = older->Description();
        !description.empty() && description.size() <= kDescriptionCharacters) {
        put_Description(BSTR(AnsiToWide(description)));
    }
    WorkingCopiesToRecord();
    m_record.pinHigh = older->PinHigh();
    m_record.pinLow = older->PinLow();
    // Copied masks may have the same bit in both. Reading each condition and putting it back
    // settles that: such a bit reads as PC_HIGH, and the put then clears it in the low mask.
    for (short condition = 1; condition <= kPinConditions; ++condition) {
        ePinCondition value = PC_DONTCARE;
        get_PinMask(condition, &value);
        put_PinMask(condition, value);
    }
}

// Helpers

CCOMQVXUnitObj* CCOMQVXPreset::Unit() {
    return dynamic_cast<CCOMQVXUnitObj*>(GetParent());
}

CCOMQVXMatrix* CCOMQVXPreset::Matrix() {
    CCOMQVXUnitObj* unit = Unit();
    // Null when the preset has no unit, or when the unit's matrix is absent or of another class.
    // Each user has to test for it.
    return unit ? dynamic_cast<CCOMQVXMatrix*>(unit->GetMatrix()) : nullptr;
}

std::size_t CCOMQVXPreset::NumRows() {
    const CCOMQVXMatrix* matrix = Matrix();
    // The row count can change during the object's life: it is the maximum until the matrix has
    // its table, and the matrix's own count, capped at that maximum, from then on.
    return matrix && matrix->HasTable() ? std::min(matrix->GetRowCount(), matrix_record::kMaxRows)
                                        : matrix_record::kMaxRows;
}

std::size_t CCOMQVXPreset::NumCols() {
    const CCOMQVXMatrix* matrix = Matrix();
    return matrix && matrix->HasTable()
               ? std::min(matrix->GetColumnCount(), matrix_record::kMaxColumns)
               : matrix_record::kMaxColumns;
}

std::size_t CCOMQVXPreset::Gateable() {
    const CCOMQVXMatrix* matrix = Matrix();
    return matrix ? matrix->GetGateableCount() : 0;
}

eObjectType CCOMQVXPreset::UnitType() {
    CCOMQVXUnitObj* unit = Unit();
    return unit ? unit->GetTypeID() : GetUnitModel();
}

std::uint8_t CCOMQVXPreset::DeviceId() {
    return static_cast<std::uint8_t>(GetIndex(0));
}

void CCOMQVXPreset::Changed() {
    m_presetDirty = true;
    m_writePending = true;
    // The base is called directly, but together with the two flags above the effect is the same as
    // SetDirty(true) on this class.
    TQVXUnitControl::SetDirty(true);
}

HRESULT CCOMQVXPreset::NeedMatrix(CCOMQVXMatrix*& matrix, std::u16string_view missing) {
    matrix = Matrix();
    return matrix ? S_OK : Error(kErrNotFound, missing);
}

HRESULT CCOMQVXPreset::CheckEditableRow(CCOMQVXMatrix*& matrix, std::size_t row) {
    if (const HRESULT hr = NeedMatrix(matrix, preset_text::kNoUnitMatrix); hr != S_OK) {
        return hr;
    }
    // The refusals come in a fixed order: no matrix, no open edit, row not included. A row at or
    // above NumRows() passes the last test, and put_Status and put_Level rely on that for
    // addresses without a cell.
    if (!m_inTransaction) {
        return Error(kErrRange, preset_text::kNotPresetMode);
    }
    if (row < NumRows() && m_rows[row].included == 0) {
        return Error(kErrRange, preset_text::kRowNotIncluded);
    }
    return S_OK;
}

std::int32_t CCOMQVXPreset::StateOf(std::size_t row, std::size_t column) {
    const CCOMQVXMatrix* matrix = Matrix();
    // A crosspoint that the unit's matrix holds invalid is invalid here as well, whatever flags
    // the preset has stored for it.
    if (matrix && matrix->HasTable() && row < matrix->GetRowCount() &&
        column < matrix->GetColumnCount() && matrix->CellAt({row, column}).state == MTRX_INVALID) {
        return MTRX_INVALID;
    }
    const Row& stored = m_rows[row];
    // Rows from Gateable() on know only on and off, held in cross1; without a matrix that is every
    // row. On the gateable rows below it cross3 is tested before cross2 and cross2 before cross1,
    // so the first one found set decides.
    if (row >= Gateable()) {
        return stored.cross1[column] != 0 ? MTRX_ENABLED : MTRX_DISABLED;
    }
    if (stored.cross3[column] != 0) {
        return MTRX_PREAEC;
    }
    if (stored.cross2[column] != 0) {
        return MTRX_NONGATED;
    }
    return stored.cross1[column] != 0 ? MTRX_GATED : MTRX_DISABLED;
}

void CCOMQVXPreset::SetStateOf(std::size_t row, std::size_t column, std::int32_t state) {
    // While listening, even an unchanged state goes through, so that Changed runs for it.
    if (!m_listener && StateOf(row, column) == state) {
        return;
    }
    Row& stored = m_rows[row];
    // At most one of the three flags ends up set. MTRX_GATED and MTRX_ENABLED share cross1, and
    // StateOf tells them apart by whether the row is gateable.
    stored.cross1[column] = state == MTRX_GATED || state == MTRX_ENABLED ? kSet : 0;
    stored.cross2[column] = state == MTRX_NONGATED ? kSet : 0;
    stored.cross3[column] = state == MTRX_PREAEC ? kSet : 0;
    Changed();
}

void CCOMQVXPreset::PutRow(std::size_t row, const sCrossPoint& value) {
    Row& stored = m_rows[row];
    const std::int32_t unitType = UnitType();
    // Putting a row also includes it, and that alone counts as a change even if all its flags stay
    // the same.
    bool changed = stored.included != kSet;
    stored.included = kSet;
    for (std::size_t column = 0; column < NumCols(); ++column) {
        const bool missing = IsMissingCrosspoint(unitType, row, column);
        const auto put = [&](std::array<std::int16_t, matrix_record::kMaxColumns>& cross,
                             VARIANT_BOOL flag) {
            // A crosspoint that the unit model lacks is forced to 0, whatever the caller passed.
            const std::int16_t wanted = missing ? std::int16_t{0} : flag;
            if (cross[column] != wanted) {
                cross[column] = wanted;
                changed = true;
            }
        };
        put(stored.cross1, value.Cross1[column]);
        put(stored.cross2, value.Cross2[column]);
        put(stored.cross3, value.Cross3[column]);
    }
    if (changed) {
        Changed();
    }
}

void CCOMQVXPreset::IncludeRow(std::size_t row, bool include) {
    const std::int16_t value = include ? kSet : 0;
    if (m_rows[row].included == value) {
        return;
    }
    CCOMQVXMatrix* matrix = Matrix();
    // The first inclusion in an edit copies the row from the live matrix. The mark stops a later
    // one from overwriting the user's changes, so taking a row out and putting it back keeps them.
    // BeginTrans and SetListener clear the marks.
    if (include && !m_rowCopied[row] && matrix && matrix->HasTable() &&
        row < matrix->GetRowCount()) {
        m_rowCopied[row] = true;
        Row& stored = m_rows[row];
        const bool gateable = row < Gateable();
        for (std::size_t column = 0; column < NumCols(); ++column) {
            const std::uint8_t state = matrix->CellAt({row, column}).state;
            // On a row without gating, any nonzero state other than MTRX_INVALID counts as on and
            // goes to cross1. On a gateable row the states are spread over the three arrays.
            stored.cross1[column] = state == MTRX_GATED || state == MTRX_ENABLED ||
                                            (!gateable && state != 0 && state != MTRX_INVALID)
                                        ? kSet
                                        : 0;
            stored.cross2[column] = gateable && state == MTRX_NONGATED ? kSet : 0;
            stored.cross3[column] = gateable && state == MTRX_PREAEC ? kSet : 0;
        }
    }
    m_rows[row].included = value;
    // get_ContextRow answers with this row, the last one included or taken out.
    m_contextRow = row;
    Changed();
    const int level = GetIndexLevel();
    const std::uint32_t own = GetOwnIndex();
    // The row stands at index level 2 only while the event is fired; the saved level and index are
    // put back right after.
    SetIndex(2, static_cast<std::uint32_t>(row));
    FireDataChanged(PRP_PRESETROW, 0);
    SetIndex(level, own);
}

// Rebuilds both packet lists from the unit. While m_capture is set, CapturePacket keeps the
// eligible packets handed to it, so asking a channel to send its properties stores them here. The
// selected mixers are asked first, then the inputs of the included rows, and then the outputs and
// levels of their crosspoints.
HRESULT CCOMQVXPreset::Collect() {
    CCOMQVXUnitObj* unit = Unit();
    if (unit == nullptr) {
        return Error(kErrNotFound, preset_text::kNoCollectParent);
    }
    // Records of channels no longer selected must go, so the lists start empty.
    m_records.RemoveAll();
    m_levels.RemoveAll();
    m_capture = true;
    for (std::size_t mixer = 0; mixer < m_mixers.size(); ++mixer) {
        if (m_mixers[mixer]) {
            CollectChannel(*unit, grp_G, static_cast<std::int32_t>(mixer) + 1);
        }
    }
    CCOMQVXMatrix* matrix = Matrix();
    if (matrix != nullptr && matrix->HasTable()) {
        for (std::size_t row = 0; row < NumRows(); ++row) {
            if (m_rows[row].included == 0) {
                continue;
            }
            const CCOMQVXMatrix::Channel input = matrix->GetInputMap(row);
            CollectChannel(*unit, input.group, input.channel);
        }
        for (std::size_t row = 0; row < NumRows(); ++row) {
            if (m_rows[row].included == 0) {
                continue;
            }
            const CCOMQVXMatrix::Channel input = matrix->GetInputMap(row);
            for (std::size_t column = 0; column < NumCols(); ++column) {
                const Row& stored = m_rows[row];
                bool send = stored.cross1[column] != 0 || stored.cross2[column] != 0 ||
                            stored.cross3[column] != 0;
                // A listening preset also collects crosspoints of row 0 that are off. Three kinds
                // are left out: an output that is the same channel as the input, the pairing of
                // grp_TELCORX with grp_TELCOTX, and outputs in grp_P, grp_E or grp_F.
                if (!send && m_listener && row == 0) {
                    const CCOMQVXMatrix::Channel output = matrix->GetOutputMap(column);
                    const bool ownObject =
                        output.group == input.group && output.channel == input.channel;
                    const bool telephone =
                        input.group == grp_TELCORX && output.group == grp_TELCOTX;
                    const bool excluded =
                        output.group == grp_P || output.group == grp_E || output.group == grp_F;
                    send = !ownObject && !telephone && !excluded;
                }
                if (send) {
                    CollectCrosspoint(*unit, *matrix, row, column);
                }
            }
        }
    }
    // From here on CapturePacket no longer takes packets over.
    m_capture = false;
    return S_OK;
}

void CCOMQVXPreset::CollectChannel(CCOMQVXUnitObj& unit, std::int32_t group, std::int32_t channel) {
    unit.SendFor(unit.GetTypeID(),
                 static_cast<std::int32_t>(DeviceId()),
                 static_cast<eGroup>(group),
                 channel,
                 PRP_ALL);
}

void CCOMQVXPreset::CollectCrosspoint(CCOMQVXUnitObj& unit,
                                      CCOMQVXMatrix& matrix,
                                      std::size_t row,
                                      std::size_t column) {
    const CCOMQVXMatrix::Channel input = matrix.GetInputMap(row);
    const CCOMQVXMatrix::Channel output = matrix.GetOutputMap(column);
    CollectChannel(unit, output.group, output.channel);
    matrix.SetContextAndSendLevel({input.channel, input.group, output.channel, output.group});
}

std::unique_ptr<CQVXBinPacket> CCOMQVXPreset::RowPacket(std::size_t row) {
    CCOMQVXMatrix* matrix = Matrix();
    const CCOMQVXMatrix::Channel input =
        matrix ? matrix->GetInputMap(row) : CCOMQVXMatrix::Channel{};
    std::unique_ptr<CQVXBinPacket> packet = CreateSetPacket(cmd::kMtrx2, 0);
    if (!packet) {
        return nullptr;
    }
    const Row& stored = m_rows[row];
    const std::uint64_t masks[] = {MaskOf(stored.cross1, NumCols()),
                                   MaskOf(stored.cross2, NumCols()),
                                   MaskOf(stored.cross3, NumCols())};
    // The channel goes in the top byte and the group in the one below: channel 3 of group 2 gives
    // 0x03020000. The low half stays 0.
    packet->SetArg(0,
                   (static_cast<std::uint32_t>(input.channel & 0xFF) << 24) |
                       (static_cast<std::uint32_t>(input.group & 0xFF) << 16));
    for (std::size_t m = 0; m < 3; ++m) {
        // Words 1 to 6 carry the three masks, low half first. Column 33 of cross1 is thus bit 1 of
        // word 2, and DecodeRow puts the halves together the same way.
        packet->SetArg(1 + 2 * m, static_cast<std::uint32_t>(masks[m]));
        packet->SetArg(2 + 2 * m, static_cast<std::uint32_t>(masks[m] >> 32));
    }
    return packet;
}

std::unique_ptr<CQVXBinPacket> CCOMQVXPreset::PinPacket(std::size_t slot) const {
    std::unique_ptr<CQVXBinPacket> packet = CreateSetPacket(cmd::kPgpio, 0);
    if (!packet) {
        return nullptr;
    }
    // Undoes SlotOf: slot 53 is port 2 and place 3 within it, so the pin is 3 / 2 + 1 = 2 and the
    // state 1. Word 0 becomes 2 * 65536 + 2 * 256 + 1, or 0x00020201.
    const std::size_t port = slot >= kPortSlots ? 2 : 1;
    const std::size_t inPort = slot % kPortSlots;
    const std::uint32_t pin = static_cast<std::uint32_t>(inPort / 2 + 1);
    const std::uint32_t state = static_cast<std::uint32_t>(inPort % 2);
    packet->SetArg(0, (pin << 16) | static_cast<std::uint32_t>(port * 256 + state));
    // A marked pin without a command is written as zeros, which DecodePin turns back into a marked
    // pin without one.
    std::uint8_t wire[sizeof(sStoredCommand)] = {};
    if (m_pins[slot].command.command != 0) {
        stored_command::ToWire(m_pins[slot].command, wire);
    }
    for (std::size_t word = 0; word < sizeof wire / 4; ++word) {
        packet->SetArg(1 + word, byte_order::LoadBe32(wire + 4 * word));
    }
    return packet;
}

// Encodes the working copies and replaces the content only if the result fits. When it does not,
// the former content and its word count stay and the result is false; `report` decides only
// whether that is announced.
bool CCOMQVXPreset::WriteContentBuffer(bool force, bool report) {
    if (!m_writePending && !force) {
        return true;
    }
    m_presetDirty = false;
    m_writePending = false;
    m_readPending = false;
    std::vector<std::uint8_t> content;
    const auto append = [&content](const CQVXBinPacket& packet) {
        CQVXBinPacket copy(packet);
        // Stored packets carry kDeviceThis in place of a real address, so the content does not
        // depend on the unit's own id. ReadContentBuffer and ApplyToUnit fill in the actual type
        // and id.
        copy.SetDeviceType(kDeviceThis);
        copy.SetDeviceId(kDeviceThis);
        const std::vector<std::uint8_t> wire = copy.Serialize();
        content.insert(content.end(), wire.begin(), wire.end());
    };
    // The order is rows, records, levels, pins, macros, strings. ApplyToUnit gives the first four
    // to the unit in the same order.
    for (std::size_t row = 0; row < NumRows(); ++row) {
        if (m_rows[row].included != 0) {
            if (std::unique_ptr<CQVXBinPacket> packet = RowPacket(row)) {
                append(*packet);
            }
        }
    }
    m_records.ForEach(append);
    m_levels.ForEach(append);
    for (std::size_t slot = 0; slot < kPinSlots; ++slot) {
        if (m_pins[slot].has) {
            if (std::unique_ptr<CQVXBinPacket> packet = PinPacket(slot)) {
                append(*packet);
            }
        }
    }
    // Macros are written with numbers from 1 and strings with indices from 0. ReadContentBuffer
    // reverses this, so macro 1 and string 0 each come back as bit 0.
    for (std::size_t macro = 0; macro < m_macros.size(); ++macro) {
        if (m_macros[macro]) {
            append(*CreateSetPacket(cmd::kMacro, static_cast<std::int32_t>(macro) + 1));
        }
    }
    for (std::size_t text = 0; text < m_strings.size(); ++text) {
        if (m_strings[text]) {
            std::unique_ptr<CQVXBinPacket> packet = CreateSetPacket(cmd::kString, 0);
            packet->SetArg(0, static_cast<std::uint32_t>(text));
            append(*packet);
        }
    }
    if (content.size() > preset_record::kMaxContent) {
        // Still to be written: the next save or download reports it again.
        m_writePending = true;
        if (report) {
            GetIdentityText(preset_text::kTooLarge, DeviceId(), m_number, grp_S, 0);
        }
        return false;
    }
    m_content = std::move(content);
    m_record.words = static_cast<std::uint16_t>((m_content.size() + 3) / 4);
    return true;
}

// Discards the working copies and decodes them anew from m_content. Edits not yet encoded are
// lost, which is why it is called where the content has just been replaced.
void CCOMQVXPreset::ReadContentBuffer(bool force) {
    if (!m_readPending && !force) {
        return;
    }
    m_presetDirty = false;
    m_writePending = false;
    m_readPending = false;
    m_rows = {};
    m_macros.reset();
    m_strings.reset();
    m_mixers.reset();
    m_pins = {};
    m_records.RemoveAll();
    m_levels.RemoveAll();
    // With no content or a count above the limit, the preset is left with nothing selected, since
    // all was cleared above.
    if (m_record.words < 1 || m_record.words > preset_record::kMaxWords) {
        return;
    }
    CQVXBinPacketCollection packets;
    std::vector<std::uint16_t> skipped;
    macro_content::Decode(m_content, m_imported, packets, &skipped);
    // Commands that could not be taken over from the content are reported one at a time, so the
    // user sees each of them.
    for (const std::uint16_t command : skipped) {
        ReportUnconverted(command);
    }
    const std::uint8_t deviceType = ObjectTypeToDeviceType(UnitType());
    // The lists add at the front: filled from the content's end, they list what was written.
    std::vector<std::unique_ptr<CQVXBinPacket>> records;
    std::vector<std::unique_ptr<CQVXBinPacket>> levels;
    for (std::size_t i = 0; i < packets.GetCount(); ++i) {
        auto packet = std::make_unique<CQVXBinPacket>(*packets.GetAt(i));
        packet->SetDeviceType(deviceType);
        packet->SetDeviceId(DeviceId());
        switch (packet->GetCommand()) {
            case cmd::kFilter:
            case cmd::kPutGet:
                // A mixer's selection is not stored by itself: a record for one of its channels in
                // the content is what marks it as selected.
                if (packet->GetGroup() == grp_G && packet->GetChannel() >= 1 &&
                    packet->GetChannel() <= kMixers) {
                    m_mixers[packet->GetChannel() - 1u] = true;
                }
                records.push_back(m_imported ? TodaysRecordPacket(std::move(packet))
                                             : std::move(packet));
                break;
            case cmd::kMacro:
                // The number comes from stored data, so it is checked before it is used as an
                // index. Values outside 1 to 255 are dropped.
                if (const std::uint32_t macro = packet->GetArg(0); macro >= 1 && macro <= 255) {
                    m_macros[macro - 1] = true;
                }
                break;
            case cmd::kMtrxLvl:
                if (m_imported) {
                    packet->NormalizeAddressKinds();
                }
                packet->MarkValueSet();
                levels.push_back(std::move(packet));
                break;
            case cmd::kString:
                if (const std::uint32_t text = packet->GetArg(0); text < 8) {
                    m_strings[text] = true;
                }
                break;
            case cmd::kPgpio:
                DecodePin(*packet);
                break;
            case cmd::kMtrx2:
                DecodeRow(*packet);
                break;
            // An unknown command is dropped without notice, unless the content comes from the
            // older format, where the loss is reported.
            default:
                if (m_imported) {
                    ReportUnconverted(packet->GetCommand());
                }
                break;
        }
    }
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        m_records.AddOrReplace(std::move(*it));
    }
    for (auto it = levels.rbegin(); it != levels.rend(); ++it) {
        m_levels.AddOrReplace(std::move(*it));
    }
}

void CCOMQVXPreset::DecodeRow(CQVXBinPacket& packet) {
    CCOMQVXMatrix* matrix = Matrix();
    std::uint32_t word = packet.GetArg(0);
    // Older rows name the bus as group 8. It is replaced before the row is looked up: 0x05080000
    // keeps channel 5 and takes on grp_E.
    if (m_imported && ((word >> 16) & 0xFF) == kOldBusGroup) {
        word = (word & 0xFF00FFFFu) | (std::uint32_t{grp_E} << 16);
    }
    // A row the unit does not have is skipped rather than taken as row 0.
    const std::optional<std::size_t> found =
        matrix ? matrix->FindRow(static_cast<std::int32_t>((word >> 16) & 0xFF),
                                 static_cast<std::int32_t>(word >> 24))
               : std::nullopt;
    if (!found || *found >= NumRows()) {
        return;
    }
    Row& stored = m_rows[*found];
    // The presence of a row packet is what includes a row, even if all its masks are zero.
    stored.included = kSet;
    const auto mask = [&packet](std::size_t first) {
        return (std::uint64_t{packet.GetArg(first + 1)} << 32) | packet.GetArg(first);
    };
    const std::array<std::uint64_t, 3> masks =
        m_imported ? OlderRowMasks(packet) : std::array{mask(1), mask(3), mask(5)};
    for (std::size_t column = 0; column < NumCols(); ++column) {
        stored.cross1[column] = ((masks[0] >> column) & 1u) != 0 ? kSet : 0;
        stored.cross2[column] = ((masks[1] >> column) & 1u) != 0 ? kSet : 0;
        stored.cross3[column] = ((masks[2] >> column) & 1u) != 0 ? kSet : 0;
    }
}

// Converts the two 32-bit masks of an older row packet to today's column numbers. The third mask
// stays zero, as no older bits are read into it.
std::array<std::uint64_t, 3> CCOMQVXPreset::OlderRowMasks(const CQVXBinPacket& packet) {
    std::array<std::uint64_t, 3> masks{};
    CCOMQVXUnitObj* unit = Unit();
    const OlderMaskLayout* layout = nullptr;
    for (const OlderMaskLayout& candidate : kOlderMaskLayouts) {
        if (candidate.unitType == UnitType()) {
            layout = &candidate;
        }
    }
    const std::size_t columns = NumCols();
    const auto set = [columns](std::uint64_t& mask, std::size_t column) {
        // Columns that the unit does not have are dropped, and a shift by 64 or more would be
        // undefined.
        if (column < columns && column < 64) {
            mask |= std::uint64_t{1} << column;
        }
    };
    if (layout != nullptr && unit != nullptr) {
        const unit_model::ChannelCounts& counts = unit->GetModelCounts();
        // Today outputs and telephone transmitters come first, then the bus columns, then
        // processing, while the older bits have processing before the bus. With 12 columns in the
        // first part and 12 bus columns, bit 11 of the ID_QVXTykUnit layout goes to 12 + 12 + 1 =
        // 25 and bit 14 to 12.
        const auto outputs = static_cast<std::size_t>(counts.outputs + counts.telcoTx);
        const auto bus = static_cast<std::size_t>(counts.expansionAudio);
        for (std::size_t m = 0; m < 2; ++m) {
            const std::uint32_t older = packet.GetArg(1 + m);
            for (std::size_t bit = 0; bit <= layout->lastBit; ++bit) {
                if (((older >> bit) & 1u) == 0) {
                    continue;
                }
                if (bit < layout->processing) {
                    set(masks[m], bit);
                } else if (bit < layout->bus) {
                    set(masks[m], outputs + bus + (bit - layout->processing));
                } else if (bit < layout->bus + bus) {
                    set(masks[m], outputs + (bit - layout->bus));
                }
            }
        }
    }
    // The last four columns ride in the value: high byte for the first mask, low for the second.
    const auto value = static_cast<std::uint16_t>(packet.GetArg(0));
    // With 40 columns, the value 0x0201 sets column 37 in the first mask (bit 9) and column 36 in
    // the second (bit 0). Fewer than 4 columns would make the subtraction wrap around, so the loop
    // is then skipped.
    for (std::size_t bit = 0; bit < 4 && columns >= 4; ++bit) {
        if (((value >> (8 + bit)) & 1u) != 0) {
            set(masks[0], columns - 4 + bit);
        }
        if (((value >> bit) & 1u) != 0) {
            set(masks[1], columns - 4 + bit);
        }
    }
    return masks;
}

std::unique_ptr<CQVXBinPacket> CCOMQVXPreset::TodaysRecordPacket(
    std::unique_ptr<CQVXBinPacket> older) {
    // Older references were group 21.
    const std::uint8_t group =
        older->GetGroup() == kOldReferenceGroup ? std::uint8_t{grp_V} : older->GetGroup();
    // Only block writes need a new head. A filter packet keeps its form and just gets the
    // translated group.
    if (older->GetCommand() != cmd::kPutGet) {
        older->SetAddress(older->GetChannel(), group, older->GetValue());
        return older;
    }
    // Today's block head around the older record, which its object reads in the older layout.
    const std::vector<std::uint8_t>& data = older->GetRawData();
    // `data` belongs to `older`, which therefore has to stay alive until the new packet has been
    // built.
    std::unique_ptr<CQVXBinPacket> packet = CreateBlockSetPacket(
        older->GetChannel(), group, 1, data.data(), data.size(), kPutGetChunkSize);
    packet->SetValue(kOlderLayoutValue);
    packet->SetDeviceType(older->GetDeviceType());
    packet->SetDeviceId(older->GetDeviceId());
    return packet;
}

void CCOMQVXPreset::ReportUnconverted(std::uint16_t command) {
    std::u16string what;
    switch (command) {
        case macro_content::kOldWallPlate:
            what = u"WallPlate command";
            break;
        case macro_content::kOldPirRemote:
            what = u"PirRemote command";
            break;
        default:
            what = u"Command #" + AnsiToWide(std::to_string(command));
            break;
    }
    std::u16string unitName;
    // Without a unit or a readable name the message goes out with the name left empty.
    if (CCOMQVXUnitObj* unit = Unit()) {
        BSTR name;
        if (unit->get_Name(&name) == S_OK) {
            unitName = std::u16string(name).substr(0, kPresetNameCharacters);
        }
    }
    FireConversionError(
        qfs::kConversionPacket,
        u"Packet for " + what + u" for unit name " + unitName + u" can't be processed.");
}

void CCOMQVXPreset::DecodePin(const CQVXBinPacket& packet) {
    const std::uint32_t word = packet.GetArg(0);
    const std::size_t pin = word >> 16;
    const std::size_t state = word & 0xFF;
    const std::size_t port = (word >> 8) & 0xFF;
    // Pin 0 has to be turned away here, because the unsigned sum below can wrap to a valid slot:
    // for state 1 on port 2, 0 - 2 + 1 + 50 gives 49, which belongs to pin 25 on port 1.
    if (pin < 1) {
        return;
    }
    const std::size_t slot = pin * 2 - 2 + (state != 0 ? 1 : 0) + (port == 2 ? kPortSlots : 0);
    if (slot >= kPinSlots) {
        return;
    }
    m_pins[slot].has = true;
    // The buffer takes the pin word and the command after it, so the command begins at byte 4. A
    // packet with 4 bytes or fewer is decoded with a command length of 0.
    std::uint8_t data[4 + sizeof(sStoredCommand)] = {};
    const std::size_t length = packet.GetData(data, sizeof data, true);
    const sStoredCommand command = stored_command::FromWire(data + 4, length > 4 ? length - 4 : 0);
    // Command number 0 means that there is none, so any arguments that came with it are dropped
    // too.
    m_pins[slot].command = command.command != 0 ? command : sStoredCommand{};
}

// Plays stored packets into the unit's objects as if they had been received. `withPins` covers the
// matrix rows as well as the pins: Execute passes true, while BeginTrans and Paste pass false.
// Macros are left to Execute.
void CCOMQVXPreset::ApplyToUnit(bool withPins) {
    CCOMQVXUnitObj* unit = Unit();
    if (unit == nullptr) {
        return;
    }
    const std::uint8_t deviceType = ObjectTypeToDeviceType(unit->GetTypeID());
    const auto give = [&](const CQVXBinPacket& stored) {
        // The unit gets a copy addressed to it and marked as stored, so the packets in the lists
        // remain as they were.
        CQVXBinPacket packet(stored);
        packet.SetDeviceType(deviceType);
        packet.SetDeviceId(DeviceId());
        packet.SetDirection(PacketDirection::Stored);
        unit->ReceivePacket(packet);
    };
    if (withPins) {
        for (std::size_t row = 0; row < NumRows(); ++row) {
            if (m_rows[row].included != 0) {
                if (std::unique_ptr<CQVXBinPacket> packet = RowPacket(row)) {
                    give(*packet);
                }
            }
        }
    }
    m_records.ForEach(give);
    m_levels.ForEach(give);
    if (withPins) {
        for (std::size_t slot = 0; slot < kPinSlots; ++slot) {
            if (m_pins[slot].has) {
                if (std::unique_ptr<CQVXBinPacket> packet = PinPacket(slot)) {
                    give(*packet);
                }
            }
        }
    }
}

void CCOMQVXPreset::TellUnitDefined() {
    // A listening preset keeps quiet; SetListener(false) reports for it afterwards.
    if (CCOMQVXUnitObj* unit = Unit(); unit != nullptr && !m_listener) {
        unit->SetPresetExists(m_number, IsDefined());
    }
}

void CCOMQVXPreset::WorkingCopiesToRecord() {
    channel_record::SetText(m_record.name, sizeof m_record.name / sizeof(char16_t), m_name);
    // Zeroed first, so that no tail of a longer former description remains behind a shorter new
    // one.
    std::fill(std::begin(m_record.description), std::end(m_record.description), '\0');
    std::copy_n(m_description.begin(),
                std::min(m_description.size(), kDescriptionCharacters),
                m_record.description);
}

void CCOMQVXPreset::RecordToWorkingCopies() {
    m_name = channel_record::GetText(m_record.name, sizeof m_record.name / sizeof(char16_t));
    const char* begin = m_record.description;
    // The search ends at the field's last byte, so a description without a terminator is still
    // read within bounds, and then cut to 31 characters.
    m_description.assign(begin, std::find(begin, begin + sizeof m_record.description, '\0'));
    if (m_description.size() > kDescriptionCharacters) {
        m_description.resize(kDescriptionCharacters);
    }
}
