/*
 * Checks requested channel settings, turns stored settings into outgoing packets and applies
 * received packets to the stored records. Values from a caller pass through the put checks, which
 * write nothing and hand back either a storable number or a refusal. CreatePropertyPacket reads
 * the records to build a command, and ApplyPacket runs the other way, trying the head's commands
 * before those of the attached device. Nothing is kept between calls: the records and packets
 * belong to the caller, and the Received result tells it what changed. ApplyPacket does not look
 * at the address, so AddressesChannel has to be asked first.
 */
#include "service/objects/channel_core.h"

#include <algorithm>

#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"

namespace channel {

namespace {

// Both the highest on/off value a put accepts and the request to flip the stored one.
constexpr std::int32_t kToggle = 2;
constexpr std::size_t kNameCharacters = channel_record::kNameCharacters;
constexpr std::size_t kSerialCharacters = channel_record::kSerialCharacters;

// CheckRangeReal yields an error when the value is out of range, so an empty result means the
// value is accepted.
bool InGainRange(double value) {
    return !CheckRangeReal(value, kGainMinDb, kGainMaxDb);
}

// A packet of `command` carrying `characters` wide characters of `text` from word 1.
std::unique_ptr<CQVXBinPacket> TextPacket(std::uint16_t command,
                                          const void* field,
                                          std::size_t capacity,
                                          std::size_t characters) {
    std::unique_ptr<CQVXBinPacket> packet = CreateSetPacket(command, 0);
    // A packet that could not be created skips the text step and is returned as null. A text that
    // cannot be written also gives null, so callers never receive a half-filled packet and have
    // one failure to test for.
    if (packet &&
        !packet->SetArgWideString(1, channel_record::GetText(field, capacity), characters)) {
        return nullptr;
    }
    return packet;
}

// The text rule: `characters` wide characters from word 1 replace the field when they differ.
Received ApplyText(const CQVXBinPacket& packet,
                   void* field,
                   std::size_t capacity,
                   std::size_t characters,
                   ePropertyOrd propertyOrd) {
    std::u16string text = packet.GetArgWideString(1, characters);
    // The minimum lets resize only shorten the text; a shorter one is not padded with null
    // characters.
    text.resize(std::min(text.size(), characters));
    return {true, channel_record::SetText(field, capacity, text), propertyOrd, false};
}

Received ApplyOnOffShort(CQVXBinPacket& packet,
                         std::int16_t& field,
                         ePropertyOrd propertyOrd,
                         int argIndex = -1) {
    const PacketApply applied = ApplyOnOffArgShort(packet, argIndex, field);
    return {true, applied.changed, propertyOrd, false};
}

Received ApplyGain(const CQVXBinPacket& packet, sChannelHead& head) {
    std::int32_t gain = packet.GetValue();
    if (packet.IsRelative()) {
        // Packed fields are copied before they are compared.
        const std::int32_t minimum = head.minGain;
        // std::clamp requires its lower bound not to exceed the upper one, so stored limits that
        // are crossed collapse to the minimum. The explicit template type also makes max work on a
        // converted copy instead of a reference into the packed head.
        const std::int32_t maximum = std::max<std::int32_t>(minimum, head.maxGain);
        // The sum is formed in 32 bits, so a large step is limited before it is narrowed. With
        // limits -6000 and 1000, a gain of 900 and a step of 300 give 1200, which is stored as
        // 1000.
        gain = std::clamp(head.gain + gain, minimum, maximum);
    }
    const bool changed = gain != head.gain;
    head.gain = static_cast<std::int16_t>(gain);
    return {true, changed, PRP_GAIN, false};
}

Received ApplyHead(CQVXBinPacket& packet, sChannelHead& head) {
    switch (packet.GetCommand()) {
        case cmd::kGain:
            return ApplyGain(packet, head);
        case cmd::kLabel: {
            Received received = ApplyText(
                packet, head.name, channel_record::kTextCapacity, kNameCharacters, PRP_NAME);
            // Set only for the channel's own label; a new attached-device name goes through
            // ApplyText alone and leaves this flag false.
            received.nameChanged = received.changed;
            return received;
        }
        case cmd::kMute: {
            // The on/off helper writes through a reference, which must not point into a packed
            // record. It therefore works on a local that is copied back afterwards; the other byte
            // and short fields here follow the same pattern.
            std::uint8_t mute = head.mute;
            const Received received = ApplyOnOffByte(packet, mute, PRP_MUTE);
            head.mute = mute;
            return received;
        }
        case cmd::kMin: {
            std::int16_t minimum = head.minGain;
            const Received received = ApplyOnOffShort(packet, minimum, PRP_MIN);
            head.minGain = minimum;
            return received;
        }
        case cmd::kMax: {
            std::int16_t maximum = head.maxGain;
            const Received received = ApplyOnOffShort(packet, maximum, PRP_MAX);
            head.maxGain = maximum;
            return received;
        }
        case cmd::kMinMax: {
            std::int16_t minimum = head.minGain;
            std::int16_t maximum = head.maxGain;
            // Each limit is applied in its own statement. Joined in one || expression, a changed
            // minimum would short-circuit the second call and the new maximum would be lost.
            const bool minChanged = ApplyOnOffShort(packet, minimum, PRP_MINMAX).changed;
            const bool maxChanged = ApplyOnOffShort(packet, maximum, PRP_MINMAX, 1).changed;
            head.minGain = minimum;
            head.maxGain = maximum;
            return {true, minChanged || maxChanged, PRP_MINMAX, false};
        }
        default:
            // The default result has handled false, which is what lets ApplyPacket go on to the
            // attached-device commands.
            return {};
    }
}

Received ApplyIO(CQVXBinPacket& packet, sIOSubRecord& io) {
    switch (packet.GetCommand()) {
        case cmd::kManufacturer:
            return ApplyText(packet,
                             io.extManufacturer,
                             channel_record::kTextCapacity,
                             kNameCharacters,
                             PRP_EXTMANUFACTURER);
        case cmd::kModel:
            return ApplyText(
                packet, io.extModel, channel_record::kTextCapacity, kNameCharacters, PRP_EXTMODEL);
        case cmd::kDeviceSerial:
            return ApplyText(packet,
                             io.extSerialNo,
                             channel_record::kSerialCapacity,
                             kSerialCharacters,
                             PRP_EXTSERIALNO);
        case cmd::kDeviceName:
            return ApplyText(
                packet, io.extName, channel_record::kTextCapacity, kNameCharacters, PRP_EXTNAME);
        case cmd::kDeviceType: {
            std::uint8_t type = io.extType;
            const Received received = ApplyOnOffByte(packet, type, PRP_EXTTYPE);
            io.extType = type;
            return received;
        }
        case cmd::kDeviceSubType: {
            std::uint8_t subType = io.extSubType;
            const Received received = ApplyOnOffByte(packet, subType, PRP_EXTSUBTYPE);
            io.extSubType = subType;
            return received;
        }
        default:
            return {};
    }
}

}  // namespace

std::optional<std::uint8_t> ResolveOnOffPut(std::int32_t value, std::uint8_t current) {
    if (value < 0 || value > kToggle) {
        return std::nullopt;
    }
    if (value == kToggle) {
        return static_cast<std::uint8_t>(current == 1 ? 0 : 1);
    }
    // Only 0 and 1 get this far, so the narrowing loses nothing.
    return static_cast<std::uint8_t>(value);
}

LevelPut CheckGainPut(double value) {
    if (std::optional<RangeError> error = CheckRangeReal(value, kGainMinDb, kGainMaxDb)) {
        return {0, std::move(error->text)};
    }
    // Converted only after the range check: the accepted span of -65.0 to 20.0 dB becomes -6500 to
    // 2000, which fits a 16-bit field.
    return {ToHundredthsShort(value), std::nullopt};
}

LevelPut CheckMinPut(double value, const sChannelHead& head) {
    LevelPut put = CheckGainPut(value);
    // The error is tested first because a refused put carries 0 hundredths. With a stored maximum
    // of -1000, that 0 would look too high and replace the range message with the wrong one. A
    // minimum equal to the maximum is accepted.
    if (!put.error && put.hundredths > head.maxGain) {
        put.error = std::u16string(text::kAboveMax);
    }
    return put;
}

LevelPut CheckMaxPut(double value, const sChannelHead& head) {
    LevelPut put = CheckGainPut(value);
    // The same guard mirrored: with a stored minimum of 500, the 0 of a refused put would
    // otherwise count as below it.
    if (!put.error && put.hundredths < head.minGain) {
        put.error = std::u16string(text::kBelowMin);
    }
    return put;
}

// The first failing test decides the message: the minimum's range, the maximum's range, then their
// order. The stored limits are not consulted because the pair is judged on its own, so 5.0 and
// -5.0 are refused as 500 > -500. The error is a view of a constant text and needs no owner.
MinMaxPut CheckSetMinMax(double minVal, double maxVal) {
    if (!InGainRange(minVal)) {
        return {0, 0, text::kMinValRange};
    }
    if (!InGainRange(maxVal)) {
        return {0, 0, text::kMaxValRange};
    }
    const std::int16_t minimum = ToHundredthsShort(minVal);
    const std::int16_t maximum = ToHundredthsShort(maxVal);
    if (minimum > maximum) {
        return {0, 0, text::kMinAboveMaxVal};
    }
    return {minimum, maximum, std::nullopt};
}

bool FitsText(std::u16string_view text, std::size_t maxCharacters) {
    // Length is counted in UTF-16 units, so a character stored as a surrogate pair uses two.
    return text.size() <= maxCharacters;
}

std::unique_ptr<CQVXBinPacket> CreatePropertyPacket(ePropertyOrd propertyOrd,
                                                    const sChannelHead& head,
                                                    const sIOSubRecord* io) {
    switch (propertyOrd) {
        case PRP_NAME:
            return TextPacket(
                cmd::kLabel, head.name, channel_record::kTextCapacity, kNameCharacters);
        case PRP_MUTE:
            return CreateValueSetPacket(cmd::kMute, head.mute);
        case PRP_MIN:
            return CreateValueSetPacket(cmd::kMin, head.minGain);
        case PRP_MAX:
            return CreateValueSetPacket(cmd::kMax, head.maxGain);
        case PRP_MINMAX: {
            std::unique_ptr<CQVXBinPacket> packet =
                CreateValueSetPacket(cmd::kMinMax, head.minGain);
            if (packet) {
                // Widening to a signed 32-bit value first keeps the sign: -1000 travels as
                // 0xFFFFFC18. Word 1 is also where ApplyHead reads the maximum of a received
                // packet.
                packet->SetArg(1, static_cast<std::uint32_t>(std::int32_t{head.maxGain}));
            }
            return packet;
        }
        case PRP_GAIN:
            return CreateValueSetPacket(cmd::kGain, head.gain);
        default:
            break;
    }
    // Tested only after the head's properties, so a channel without a sub-record can still send
    // those.
    if (io == nullptr) {
        return nullptr;
    }
    switch (propertyOrd) {
        case PRP_EXTTYPE:
            return CreateValueSetPacket(cmd::kDeviceType, io->extType);
        case PRP_EXTSUBTYPE:
            return CreateValueSetPacket(cmd::kDeviceSubType, io->extSubType);
        case PRP_EXTNAME:
            return TextPacket(
                cmd::kDeviceName, io->extName, channel_record::kTextCapacity, kNameCharacters);
        case PRP_EXTMANUFACTURER:
            return TextPacket(cmd::kManufacturer,
                              io->extManufacturer,
                              channel_record::kTextCapacity,
                              kNameCharacters);
        case PRP_EXTMODEL:
            return TextPacket(
                cmd::kModel, io->extModel, channel_record::kTextCapacity, kNameCharacters);
        case PRP_EXTSERIALNO:
            return TextPacket(cmd::kDeviceSerial,
                              io->extSerialNo,
                              channel_record::kSerialCapacity,
                              kSerialCharacters);
        default:
            return nullptr;
    }
}

bool AddressesChannel(const CQVXBinPacket& packet, eGroup group, std::int32_t number) {
    if (!packet.IsChannelAddressed()) {
        // A true result means only that the address does not rule the packet out; ApplyPacket
        // still decides whether the command is known.
        return true;
    }
    return (packet.GetChannel() == number || packet.GetChannel() == kAnyChannel) &&
           GroupsMatch(packet.GetGroup(), group);
}

Received ApplyPacket(CQVXBinPacket& packet, sChannelHead& head, sIOSubRecord* io) {
    Received received = ApplyHead(packet, head);
    // The sub-record is tried only when the head did not take the command. A head command that
    // changed nothing still counts as handled and stops here.
    if (!received.handled && io != nullptr) {
        received = ApplyIO(packet, *io);
    }
    return received;
}

Received ChangedFields(const std::vector<ePropertyOrd>& changed) {
    Received received;
    received.handled = true;
    // An empty list leaves the result handled but unchanged, with propertyOrd at its default. The
    // test also keeps front() and begin() + 1 valid. Of three ordinals, the first goes to
    // propertyOrd and the other two to alsoChanged.
    if (!changed.empty()) {
        received.changed = true;
        received.propertyOrd = changed.front();
        received.alsoChanged.assign(changed.begin() + 1, changed.end());
    }
    return received;
}

Received ApplyOnOffByte(CQVXBinPacket& packet,
                        std::uint8_t& field,
                        ePropertyOrd propertyOrd,
                        int argIndex) {
    // Updates the caller's byte directly, and handled is reported as true even when the value
    // stays the same.
    const PacketApply applied = ApplyOnOffArgByte(packet, argIndex, field);
    return {true, applied.changed, propertyOrd, false};
}

}  // namespace channel
