#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/idl/object_types.h"
#include "service/idl/property_ord.h"
#include "service/model/property_model.h"
#include "service/records/channel_record.h"

class CQVXBinPacket;

// The rules every audio channel class shares (the channel contract): the checks of its puts,
// the commands that carry its properties to the unit, and how a received packet changes its
// head and attached-device sub-record. Pure logic over the records; the COM face is channel.h.
namespace channel {

namespace text {
inline constexpr std::u16string_view kTooManyCharacters = u"Too many characters.";
inline constexpr std::u16string_view kOnOffToggle = u"Value must be between OFF(0) and TOGGLE(2).";
inline constexpr std::u16string_view kAboveMax = u"Cannot set to > Max";
inline constexpr std::u16string_view kBelowMin = u"Cannot set to < Min";
inline constexpr std::u16string_view kMinValRange = u"MinVal must be -65.0 to 20.0.";
inline constexpr std::u16string_view kMaxValRange = u"MaxVal must be -65.0 to 20.0.";
inline constexpr std::u16string_view kMinAboveMaxVal = u"MinVal must be less than MaxVal.";
inline constexpr std::u16string_view kInvalidType = u"Invalid Type.";
}  // namespace text

// Gains and limits in dB.
inline constexpr double kGainMinDb = -65.0;
inline constexpr double kGainMaxDb = 20.0;

// An on/off/toggle put: none (refused with kOnOffToggle) outside 0 to 2; else the byte to
// store, with a toggle resolved against `current` (1 becomes 0, anything else 1), so that a
// record never holds 2.
std::optional<std::uint8_t> ResolveOnOffPut(std::int32_t value, std::uint8_t current);

// Gain, Min and Max puts (dB), in hundredths, or the refusal's text.
struct LevelPut {
    std::int16_t hundredths = 0;
    std::optional<std::u16string> error;
};

LevelPut CheckGainPut(double value);
LevelPut CheckMinPut(double value, const sChannelHead& head);
LevelPut CheckMaxPut(double value, const sChannelHead& head);

// SetMinMax(min, max): the two limits in hundredths, or the refusal's text. Both are tested in
// hundredths; equal values pass.
struct MinMaxPut {
    std::int16_t minimum = 0;
    std::int16_t maximum = 0;
    std::optional<std::u16string_view> error;
};

MinMaxPut CheckSetMinMax(double minVal, double maxVal);

// A text put: refused (kTooManyCharacters) above `maxCharacters`.
bool FitsText(std::u16string_view text, std::size_t maxCharacters);

// The set packet of a property of the head or the sub-record (io may be null for channels
// without one); none for another property. Channel and group are the object's to add.
std::unique_ptr<CQVXBinPacket> CreatePropertyPacket(ePropertyOrd propertyOrd,
                                                    const sChannelHead& head,
                                                    const sIOSubRecord* io);

// Whether a packet addresses the channel: a channel-addressed command must carry its number or
// 255 and a group matching `group` (equal, 255, or 1 for inputs); other commands pass.
bool AddressesChannel(const CQVXBinPacket& packet, eGroup group, std::int32_t number);

// What a received packet did to the records.
struct Received {
    bool handled = false;  // a command of the contract
    bool changed = false;
    ePropertyOrd propertyOrd = PRP_ALL;
    bool nameChanged = false;  // the meters are to be given the name
    // DataChanged even without a change; the document stays clean.
    bool announce = false;
    // Further ordinals that changed with the packet, raised after propertyOrd.
    std::vector<ePropertyOrd> alsoChanged{};
};

// Applies a packet of the contract (GAIN, LABEL, MUTE, MIN, MAX, MINMAX and, with io, the
// attached-device commands) to the records. On/off values are taken as sent; a 2 on a toggle
// argument flips the stored value and the packet is rewritten with the result. A relative GAIN
// adds its step and stays within the stored limits. Anything else: not handled.
Received ApplyPacket(CQVXBinPacket& packet, sChannelHead& head, sIOSubRecord* io);

// A command that carries several fields at once (AGCSET, COMPRESS): handled, with one ordinal
// per changed field, in the given order.
Received ChangedFields(const std::vector<ePropertyOrd>& changed);

// The on/off rule on a byte of a class's own record (NOM, AGC and the like).
Received ApplyOnOffByte(CQVXBinPacket& packet,
                        std::uint8_t& field,
                        ePropertyOrd propertyOrd,
                        int argIndex = -1);

}  // namespace channel
