/*
 * Holds a stored command for the states of a unit's control pins and converts it between client
 * text, packet bytes and the saved document. The context (port, pin, active) picks the slot that
 * the text properties read and write; a write compiles the text, stores it, marks the object dirty
 * and sends that one pin. The whole table travels as a block, built by BuildTable and taken in by
 * ReceiveTable, which must walk the slots in the same wire order. Slots are kept in host order and
 * swapped only at the packet boundary.
 */
#include "service/objects/gpio.h"

#include <algorithm>
#include <cstring>

#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/codec/stored_command_text.h"
#include "service/store/byte_order.h"

namespace {

using gpio::List;
using gpio::SlotRef;

// A command takes 16 bytes (1,472 / 92), in memory as on the wire, so this one size serves the
// offsets, the copies and the comparisons.
constexpr std::size_t kCommandSize = sizeof(sStoredCommand);
// PGPIO: word 0 names the pin, the four words after it carry its command.
constexpr std::size_t kPinCommandWord = 1;

// The complaint about a damaged command of a list in the unit's table.
std::u16string_view InvalidPinText(List list) {
    switch (list) {
        case List::StatusActive:
            return u"Invalid GPIO Active Pin";
        case List::StatusInactive:
            return u"Invalid GPIO Inactive Pin";
        case List::LowToHigh:
            return u"Invalid GPIO Low2High Pin";
        case List::HighToLow:
            return u"Invalid GPIO High2Low Pin";
    }
    // Reached for a list value that the switch does not name; the text is then empty.
    return {};
}

// Bytes taken by the given number of ports: 46 commands of 16 bytes make 736 for one port and
// 1,472 for two.
std::size_t TableBytes(int ports) {
    return gpio::WireOrder(ports).size() * kCommandSize;
}

}  // namespace

// The slots are still zero after construction; SetVariant or SetDefaults fills them with commands
// that suit the unit model.
CCOMQVXGPIO::CCOMQVXGPIO() {
    SetGroup(grp_GPIO);
    SetUnitModel(ID_QVXQarUnit);
}

// Ports count from 1 and the array from 0, so port 2 is found at index 1. The indexes are not
// checked here: a SlotRef must come from FindSlot, an order function or a loop that stays within
// the gpio limits.
const sStoredCommand& CCOMQVXGPIO::GetSlot(const SlotRef& slot) const {
    return m_slots[static_cast<std::size_t>(slot.list)][static_cast<std::size_t>(slot.port - 1)]
                  [static_cast<std::size_t>(slot.slot)];
}

// Reuses the const lookup so that the index arithmetic exists once. Dropping const is sound
// because this method can be called only on a non-const object.
sStoredCommand& CCOMQVXGPIO::Slot(const SlotRef& slot) {
    return const_cast<sStoredCommand&>(std::as_const(*this).GetSlot(slot));
}

sStoredCommand CCOMQVXGPIO::DefaultOf(const SlotRef& slot) const {
    sStoredCommand command{};
    // A slot without a pin yields nothing here, and its default is then built for pin 0, inactive.
    const std::optional<gpio::PinState> pin = gpio::PinOfSlot(slot);
    BuildStoredCommand(command,
                       slot.port,
                       pin ? pin->pin : 0,
                       pin && pin->active ? 1 : 0,
                       ObjectTypeToDeviceType(GetUnitModel()));
    return command;
}

// Empty when the context names no slot. Callers must test for this: reading then gives empty text,
// while clearing is refused.
std::optional<SlotRef> CCOMQVXGPIO::ContextSlot() const {
    return gpio::FindSlot(m_contextPort, m_contextPin, m_contextActive != 0);
}

std::array<std::uint8_t, CCOMQVXGPIO::kTableSize> CCOMQVXGPIO::BuildTable() const {
    // Starts zeroed at full size, so with one port the first 736 bytes carry commands and the
    // remaining 736 stay zero.
    std::array<std::uint8_t, kTableSize> table{};
    std::size_t offset = 0;
    for (const SlotRef& slot : gpio::WireOrder(m_numPorts)) {
        stored_command::ToWire(GetSlot(slot), table.data() + offset);
        offset += kCommandSize;
    }
    return table;
}

void CCOMQVXGPIO::SetPortCount(std::int32_t ports) {
    // Out-of-range counts are pulled in rather than refused: 0 becomes 1. Keeping the count within
    // 1 to kPorts is what keeps the order functions inside m_slots.
    m_numPorts = static_cast<std::int16_t>(std::clamp(ports, 1, gpio::kPorts));
}

// IQVXGPIO

HRESULT CCOMQVXGPIO::get_ContextPin(short* value) {
    return Get(value, [this] { return m_contextPin; });
}

HRESULT CCOMQVXGPIO::put_ContextPin(short value) {
    Guard guard(*this);
    if (std::optional<RangeError> error = CheckRange(value, 1, gpio::kNumPins)) {
        return RangeFailure(*error);
    }
    m_contextPin = value;
    return S_OK;
}

HRESULT CCOMQVXGPIO::get_ContextActive(VARIANT_BOOL* value) {
    return Get(value, [this] { return com::ToVariantBool(m_contextActive != 0); });
}

HRESULT CCOMQVXGPIO::put_ContextActive(VARIANT_BOOL value) {
    Guard guard(*this);
    // Only VARIANT_TRUE, which is -1, means active; any other value, 1 included, is stored as
    // inactive.
    m_contextActive = value == VARIANT_TRUE ? 1 : 0;
    return S_OK;
}

HRESULT CCOMQVXGPIO::get_ContextGPIO(BSTR* value) {
    Guard guard(*this);
    return GetContextText(value);
}

HRESULT CCOMQVXGPIO::put_ContextGPIO(const BSTR& value) {
    Guard guard(*this);
    return PutContextText(value);
}

// Moves the context as a side effect, so a later ContextGPIO call addresses the same pin. The port
// is not a parameter: the current context port applies.
HRESULT CCOMQVXGPIO::get_GPIO(short pin, VARIANT_BOOL active, BSTR* value) {
    Guard guard(*this);
    if (const HRESULT hr = SetContext(pin, active); FAILED(hr)) {
        return hr;
    }
    return GetContextText(value);
}

// The context has already moved when the text is compiled, and it stays moved if the text is
// refused.
HRESULT CCOMQVXGPIO::put_GPIO(short pin, VARIANT_BOOL active, const BSTR& value) {
    Guard guard(*this);
    if (const HRESULT hr = SetContext(pin, active); FAILED(hr)) {
        return hr;
    }
    return PutContextText(value);
}

HRESULT CCOMQVXGPIO::get_NumPins(short* value) {
    return Get(value, [] { return static_cast<short>(gpio::kNumPins); });
}

HRESULT CCOMQVXGPIO::get_NumPorts(short* value) {
    return Get(value, [this] { return m_numPorts; });
}

HRESULT CCOMQVXGPIO::get_ContextPort(short* value) {
    return Get(value, [this] { return m_contextPort; });
}

HRESULT CCOMQVXGPIO::put_ContextPort(short value) {
    Guard guard(*this);
    // The upper limit is this object's port count, not gpio::kPorts: with one port, 2 is refused
    // and the old context port stays.
    if (std::optional<RangeError> error = CheckRange(value, 1, m_numPorts)) {
        return RangeFailure(*error);
    }
    m_contextPort = value;
    return S_OK;
}

// Depends on the unit model as well as on port and pin; the active state plays no part.
HRESULT CCOMQVXGPIO::get_ContextProgrammable(VARIANT_BOOL* value) {
    return Get(value, [this] {
        return com::ToVariantBool(
            gpio::IsProgrammable(GetUnitModel(), m_contextPort, m_contextPin));
    });
}

HRESULT CCOMQVXGPIO::get_ContextStatus(VARIANT_BOOL* value) {
    return Get(value, [this] {
        return com::ToVariantBool(gpio::IsStatusPin(m_contextPort, m_contextPin));
    });
}

HRESULT CCOMQVXGPIO::SetContext(short pin, VARIANT_BOOL active) {
    // Checked before either field is written, so a refused pin leaves the whole context as it was.
    if (std::optional<RangeError> error = CheckRange(pin, 1, gpio::kNumPins)) {
        return RangeFailure(*error);
    }
    m_contextPin = pin;
    m_contextActive = active == VARIANT_TRUE ? 1 : 0;
    return S_OK;
}

HRESULT CCOMQVXGPIO::GetContextText(BSTR* value) {
    if (!value) {
        return E_POINTER;
    }
    // A context without a slot is not an error when reading: the caller gets empty text and S_OK.
    const std::optional<SlotRef> slot = ContextSlot();
    *value = slot ? stored_command::ToText(GetSlot(*slot)) : std::u16string();
    return S_OK;
}

HRESULT CCOMQVXGPIO::PutContextText(const BSTR& value) {
    const std::optional<SlotRef> slot = ContextSlot();
    // Empty text clears the slot, which needs a slot to exist.
    if (value.empty()) {
        if (!slot) {
            return Error(kErrRange, gpio_text::kNoSlot);
        }
        Slot(*slot) = stored_command::Empty();
    } else {
        // Compiled into a local first, so text that is refused leaves the slot, the dirty flag and
        // the unit untouched.
        sStoredCommand command{};
        switch (stored_command::FromText(value, command)) {
            case stored_command::Compiled::Invalid:
                return Error(kErrRange, gpio_text::kInvalidCommand);
            case stored_command::Compiled::TooManyWords:
                return Error(kErrRange, gpio_text::kTooManyWords);
            case stored_command::Compiled::Ok:
                break;
        }
        if (slot) {
            Slot(*slot) = command;
        }
    }
    SetDirty(true);
    // Must follow the store, because CreatePinPacket reads the command back from the slot.
    SendProperty(PRP_CMD);
    return S_OK;
}

// CQVXBaseObj

bool CCOMQVXGPIO::IsDataValid() {
    // Covers the full array, including a port beyond m_numPorts, so one invalid command there also
    // makes the object invalid.
    return std::all_of(m_slots.begin(), m_slots.end(), [](const auto& ports) {
        return std::all_of(ports.begin(), ports.end(), [](const auto& slots) {
            return std::all_of(slots.begin(), slots.end(), IsValidCmd);
        });
    });
}

// Fills the full array and not just the ports in use, so commands are already there if
// SetPortCount later raises the count. Nothing is sent or marked dirty.
void CCOMQVXGPIO::SetDefaults() {
    for (int list = 0; list < gpio::kLists; ++list) {
        for (int port = 1; port <= gpio::kPorts; ++port) {
            for (int slot = 0; slot < gpio::kSlots; ++slot) {
                const SlotRef ref{static_cast<List>(list), port, slot};
                Slot(ref) = DefaultOf(ref);
            }
        }
    }
}

bool CCOMQVXGPIO::QueryProperty(ePropertyOrd propertyOrd) {
    // The pins can be asked for only as the whole table; a query for a single property is refused.
    if (propertyOrd != PRP_ALL) {
        return false;
    }
    if (!SendOwned(CreateBlockQueryPacket(0, grp_GPIO, 1, 1), kQueryPriority)) {
        return false;
    }
    // Set only once the query has gone out; ReceiveTable replaces it when a full table arrives.
    SetQuality(QUALITY_PENDING_DOWN);
    return true;
}

bool CCOMQVXGPIO::SendProperty(ePropertyOrd propertyOrd) {
    if (propertyOrd == PRP_CMD) {
        std::unique_ptr<CQVXBinPacket> packet = CreatePinPacket();
        return packet && SendPacket(packet, kSetPriority);
    }
    if (propertyOrd != PRP_ALL) {
        return false;
    }
    const std::array<std::uint8_t, kTableSize> table = BuildTable();
    if (!SendOwned(
            CreateBlockSetPacket(0, grp_GPIO, 1, table.data(), table.size(), kPutGetChunkSize),
            kSetPriority)) {
        return false;
    }
    // While a preset is being recorded, the quality is left as it is.
    if (!IsRecordingPreset()) {
        SetQuality(QUALITY_PENDING_UP);
    }
    return true;
}

std::unique_ptr<CQVXBinPacket> CCOMQVXGPIO::CreatePinPacket() const {
    std::unique_ptr<CQVXBinPacket> packet = CreateSetPacket(cmd::kPgpio, 0);
    if (!packet) {
        return nullptr;
    }
    // Packs pin, port and state into one word: pin 3 of port 1, active, gives 0x00030101. The
    // casts to unsigned come before the shifts so that no sign bit spreads into the upper half.
    packet->SetArg(0,
                   (static_cast<std::uint32_t>(static_cast<std::uint16_t>(m_contextPin)) << 16) |
                       (static_cast<std::uint32_t>(m_contextPort & 0xFF) << 8) | m_contextActive);
    const std::optional<SlotRef> slot = ContextSlot();
    std::uint8_t wire[kCommandSize] = {};
    // Without a slot, or with command number 0, the four command words go out as zeros and
    // leftover bytes in the slot are not sent.
    if (slot && GetSlot(*slot).command != 0) {
        stored_command::ToWire(GetSlot(*slot), wire);
    }
    for (std::size_t word = 0; word < kCommandSize / 4; ++word) {
        // ToWire leaves network-order bytes while SetArg takes a word value, so bytes 00 01 02 03
        // become 0x00010203. The 16 bytes fill words 1 to 4.
        packet->SetArg(kPinCommandWord + word, byte_order::LoadBe32(wire + 4 * word));
    }
    return packet;
}

bool CCOMQVXGPIO::ReceivePacket(CQVXBinPacket& packet) {
    switch (packet.GetCommand()) {
        case cmd::kPgpio:
            ReceivePin(packet);
            return true;
        case cmd::kPutGet:
            // A block for another group or channel leaves the switch and is offered to the base
            // class.
            if (packet.GetGroup() != grp_GPIO || packet.GetChannel() != 0) {
                break;
            }
            ReceiveTable(packet);
            return true;
        default:
            break;
    }
    return CQVXBaseObj::ReceivePacket(packet);
}

void CCOMQVXGPIO::ReceivePin(const CQVXBinPacket& packet) {
    const std::uint32_t word = packet.GetArg(0);
    // Undoes the packing of CreatePinPacket: 0x00030101 is read as port 1, pin 3, active. The
    // packet's own address is used, so the context does not move.
    const std::optional<SlotRef> slot = gpio::FindSlot(
        static_cast<int>((word >> 8) & 0xFF), static_cast<int>(word >> 16), (word & 0xFF) != 0);
    std::uint8_t data[4 * (kPinCommandWord + kCommandSize / 4)] = {};
    const std::size_t length = packet.GetData(data, sizeof data, true);
    if (slot) {
        constexpr std::size_t kCommandOffset = 4 * kPinCommandWord;
        // The test keeps the unsigned subtraction from wrapping: 20 bytes leave 16 for the
        // command, and 4 or fewer leave 0.
        Slot(*slot) = stored_command::FromWire(
            data + kCommandOffset, length > kCommandOffset ? length - kCommandOffset : 0);
    }
    // The slot is updated in either case; the change event and the dirty flag are for packets that
    // are not value sets.
    if (!packet.IsValueSet()) {
        FireDataChanged(PRP_CMD, 0);
        SetDirty(true);
    }
}

void CCOMQVXGPIO::ReceiveTable(const CQVXBinPacket& packet) {
    const std::vector<std::uint8_t>& data = packet.GetRawData();
    if (data.empty()) {
        AskForRecordAgain();
        return;
    }
    RecordArrived();
    // Exactly the commands that are read must be there.
    if (data.size() < TableBytes(m_numPorts)) {
        return;
    }
    bool failed = false;
    bool changed = false;
    std::size_t offset = 0;
    for (const SlotRef& slot : gpio::WireOrder(m_numPorts)) {
        sStoredCommand command{};
        // Copied out because the raw bytes need not be aligned for a command, then swapped to host
        // order before the check.
        std::memcpy(&command, data.data() + offset, kCommandSize);
        offset += kCommandSize;
        SwapStoredCommand(command);
        if (!IsValidCmd(command)) {
            GetIdentityText(
                InvalidPinText(slot.list), packet.GetDeviceId(), 0, grp_GPIO, slot.slot + 1);
            // Only the damaged command is replaced and the loop goes on, so the other slots still
            // take what the unit sent.
            command = DefaultOf(slot);
            failed = true;
        }
        // Compared after any replacement, so a default that equals the stored command does not
        // count as a change.
        if (std::memcmp(&command, &GetSlot(slot), kCommandSize) != 0) {
            Slot(slot) = command;
            changed = true;
        }
    }
    // One damaged command is enough for the error quality, although the slots now hold defaults in
    // its place. The data event fires even when nothing changed; the dirty flag needs a real
    // difference.
    SetQuality(failed ? QUALITY_CURRENT_ERROR : GetConnectedQuality());
    FireDataChanged(PRP_ALL, 0);
    if (changed) {
        SetDirty(true);
    }
}

void CCOMQVXGPIO::SetVariant(eObjectType unitModel) {
    // The base call comes first because the defaults are built from GetUnitModel. Commands edited
    // earlier are overwritten.
    CQVXBaseObj::SetVariant(unitModel);
    SetDefaults();
}

void CCOMQVXGPIO::GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) {
    typeName = kTypeName;
    objectType = ID_QVXGPIO;
}

// The unit keeps the pins as channel 0 of the group, whatever the object's own index.
CQVXBaseObj::RecordPlace CCOMQVXGPIO::RecordMissingPlace() const {
    RecordPlace place = CQVXBaseObj::RecordMissingPlace();
    place.channel = 0;
    return place;
}

int CCOMQVXGPIO::Serialize(SerialDirection direction,
                           SerialTarget target,
                           std::uint8_t* buffer,
                           std::size_t size) {
    QVXSerialize serializer(direction, target, buffer, size);
    // Uses the document order, which is separate from the wire order. Loading and saving share
    // this loop, so the port count must be the same for both, or the block sizes will not agree.
    for (const SlotRef& slot : gpio::DocumentOrder(m_numPorts)) {
        if (serializer.SerializeBlock(true, false, &Slot(slot), kCommandSize) < 0) {
            return QVXSerialize::kErrorBufferSize;
        }
    }
    return serializer.GetCount();
}
