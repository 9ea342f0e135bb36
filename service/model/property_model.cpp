/*
 * Checks values before they are put into properties and copies received packet arguments into
 * stored fields. The range, address and e-mail checks return an error text, or nothing when the
 * value is acceptable, and leave storing to the caller apart from the parsed address and converted
 * text they hand out. The packet functions write the field themselves and report whether it
 * changed; the three on/off variants share one template, so they follow the same toggle rule.
 */
#include "service/model/property_model.h"

#include <arpa/inet.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/com/error_info.h"
#include "platform/text/code_page.h"
#include "service/codec/bin_packet.h"
#include "service/codec/hundredths.h"
#include "service/idl/channel_interfaces.h"

namespace {

constexpr std::size_t kMaxIPAddressText = 15;
constexpr std::size_t kMaxEmailLength = 41;

RangeError BadBounds() {
    return {u"Lower boundary is greater then upper boundary."};
}

template <typename T>
std::optional<RangeError> CheckIntegerRange(T value, T lo, T hi) {
    // Reversed bounds are reported before the value is looked at, since no value could satisfy
    // them.
    if (hi < lo) {
        return BadBounds();
    }
    if (lo <= value && value <= hi) {
        return std::nullopt;
    }
    return RangeError{com::RangeErrorText(lo, hi)};
}

std::u16string RealBoundText(double bound) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2g", bound);
    return std::u16string(text, text + std::strlen(text));
}

// The value a packet carries for an on/off field and whether its argument toggles.
struct OnOffArg {
    std::int32_t value;
    bool toggle;
};

OnOffArg ReadOnOffArg(const CQVXBinPacket& packet, int argIndex) {
    // A negative index takes the packet's own value, but the toggle mark still comes from argument
    // 0.
    if (argIndex < 0) {
        return {packet.GetValue(), packet.IsToggleArg(0)};
    }
    const auto index = static_cast<std::size_t>(argIndex);
    return {static_cast<std::int32_t>(packet.GetArg(index)), packet.IsToggleArg(index)};
}

template <typename Field>
PacketApply ApplyOnOff(CQVXBinPacket& packet, int argIndex, Field& field) {
    PacketApply result{true, false};
    const OnOffArg arg = ReadOnOffArg(packet, argIndex);
    // A 32-bit field takes the argument's bits as they travel; narrower fields compare values.
    bool same = false;
    if constexpr (std::is_same_v<Field, std::uint32_t>) {
        same = static_cast<std::uint32_t>(arg.value) == field;
    } else {
        same = arg.value == field;
    }
    // This test comes before the toggle is resolved, so a field that already equals the argument
    // returns unchanged and the packet is left as it came.
    if (same) {
        return result;
    }
    std::int32_t value = arg.value;
    // With the toggle mark, 2 turns a field of 0 into 1 and a field of 1 into 0; a field of 5
    // becomes 1. Without the mark, 2 is stored as an ordinary value. Writing the result back lets
    // later users of the packet see the resolved state instead of toggling again.
    if (value == TOGGLE && arg.toggle) {
        value = field == 1 ? 0 : 1;
        packet.SetToggleArg(value);
    }
    field = static_cast<Field>(value);
    result.changed = true;
    return result;
}

}  // namespace

std::optional<RangeError> CheckRange(std::int32_t value, std::int32_t lo, std::int32_t hi) {
    return CheckIntegerRange<std::int64_t>(value, lo, hi);
}

std::optional<RangeError> CheckRangeShort(std::int16_t value, std::int16_t lo, std::int16_t hi) {
    return CheckIntegerRange<std::int64_t>(value, lo, hi);
}

bool IsRealValue(double value) {
    return std::isfinite(value);
}

std::optional<RangeError> CheckRangeReal(double value, double lo, double hi) {
    if (hi < lo) {
        return BadBounds();
    }
    // NaN and the infinities must be kept away from ToHundredths, as they have no integer
    // equivalent; they fall through to the ordinary range text.
    if (IsRealValue(value)) {
        const std::int32_t v = ToHundredths(value);
        // Both sides are rounded, so with an upper bound of 20 a value of 20.004 becomes 2000 and
        // passes, whereas InRealRange would refuse it.
        if (ToHundredths(lo) <= v && v <= ToHundredths(hi)) {
            return std::nullopt;
        }
    }
    return RangeError{com::RangeErrorText(RealBoundText(lo), RealBoundText(hi))};
}

bool InRealRange(double value, double lo, double hi) {
    return IsRealValue(value) && lo <= value && value <= hi;
}

std::int16_t ToHundredthsShort(double x) {
    const std::int32_t hundredths = ToHundredths(x);
    // Clamps instead of letting the cast wrap: 400.0 becomes 40000 and is stored as 32767, which
    // stands for 327.67.
    if (hundredths > std::numeric_limits<std::int16_t>::max()) {
        return std::numeric_limits<std::int16_t>::max();
    }
    if (hundredths < std::numeric_limits<std::int16_t>::min()) {
        return std::numeric_limits<std::int16_t>::min();
    }
    return static_cast<std::int16_t>(hundredths);
}

PacketApply ApplyOnOffArgByte(CQVXBinPacket& packet, int argIndex, std::uint8_t& field) {
    return ApplyOnOff(packet, argIndex, field);
}

PacketApply ApplyOnOffArgShort(CQVXBinPacket& packet, int argIndex, std::int16_t& field) {
    return ApplyOnOff(packet, argIndex, field);
}

PacketApply UpdateWideFieldFromPacket(const CQVXBinPacket& packet,
                                      std::size_t argIndex,
                                      std::size_t n,
                                      char16_t* field) {
    std::u16string text = packet.GetArgWideString(argIndex, n);
    // Cutting to n characters leaves field[n] free for the terminator. The field must already be
    // terminated on entry, because the comparison below reads it up to its zero.
    text.resize(std::min(text.size(), n));
    const bool changed = std::u16string_view(field) != text;
    std::copy(text.begin(), text.end(), field);
    field[text.size()] = u'\0';
    return {true, changed};
}

PacketApply UpdateAnsiFieldFromPacket(const CQVXBinPacket& packet,
                                      std::size_t argIndex,
                                      std::size_t n,
                                      char* field) {
    std::string text = packet.GetArgString(argIndex, n);
    text.resize(std::min(text.size(), n));
    // The length search stops after n + 1 bytes, so an old field without a terminator is not read
    // past its end.
    const bool changed = std::string_view(field, strnlen(field, n + 1)) != text;
    // Clearing the whole field first removes the tail of a longer old text and supplies the
    // terminator.
    std::memset(field, 0, n + 1);
    std::memcpy(field, text.data(), text.size());
    return {true, changed};
}

PacketApply UpdateNumberFieldFromPacket(CQVXBinPacket& packet, int argIndex, std::uint32_t& field) {
    return ApplyOnOff(packet, argIndex, field);
}

bool IsValidHostAddress(std::uint32_t address, bool allowZeroEnds) {
    const std::uint32_t host = ntohl(address);
    const std::uint32_t first = host >> 24;
    const std::uint32_t last = host & 0xFF;
    if (first == 255 || last == 255) {
        return false;
    }
    return allowZeroEnds || (first != 0 && last != 0);
}

std::optional<RangeError> ParseIPAddressText(std::string_view text,
                                             bool allowZeroEnds,
                                             std::uint32_t& address) {
    if (text.size() > kMaxIPAddressText) {
        return RangeError{u"Too many characters."};
    }
    const RangeError invalid{u"Invalid IP Address."};
    in_addr parsed{};
    // inet_pton needs a zero-terminated string, which a string_view does not promise.
    const std::string copy(text);
    if (::inet_pton(AF_INET, copy.c_str(), &parsed) != 1 || parsed.s_addr == INADDR_NONE) {
        return invalid;
    }
    if (parsed.s_addr != 0 && !IsValidHostAddress(parsed.s_addr, allowZeroEnds)) {
        return invalid;
    }
    address = parsed.s_addr;
    return std::nullopt;
}

std::u16string GetIPAddressText(std::uint32_t address) {
    in_addr value{};
    value.s_addr = address;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &value, text, sizeof text);
    return std::u16string(text, text + std::strlen(text));
}

std::optional<RangeError> CheckEmailText(std::u16string_view text) {
    if (text.size() > kMaxEmailLength) {
        return RangeError{u"Email address is too long."};
    }
    // Only the presence of both characters is tested, not their order or place. Empty text passes,
    // which lets the property be cleared.
    if (!text.empty() && (text.find(u'@') == std::u16string_view::npos ||
                          text.find(u'.') == std::u16string_view::npos)) {
        return RangeError{u"Email address is invalid."};
    }
    return std::nullopt;
}

std::optional<RangeError> GetEmailText(const char* field, std::u16string& text) {
    // The field must be zero-terminated. Its length is counted in stored bytes before conversion,
    // and text stays untouched on refusal.
    const std::string_view stored(field);
    if (stored.size() > kMaxEmailLength) {
        return RangeError{u"Email address is too long."};
    }
    text = AnsiToWide(stored);
    return std::nullopt;
}
