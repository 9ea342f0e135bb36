#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "locator/locator_types.h"

namespace locator {

inline constexpr std::uint16_t kDiscoveryPort = 3487;
inline constexpr std::array<std::uint8_t, 2> kDiscoveryRequest{0x77, 0x04};
inline constexpr std::size_t kDiscoveryReplySize = 516;

// One unit found by discovery: the reply it sent, exactly as it came (multi-byte fields
// big-endian), and the link it came over. The address text is that of the link: the unit's
// USB-side address for CONN_USB, its Ethernet address otherwise.
class CQVXConnection {
  public:
    using Reply = std::array<std::uint8_t, kDiscoveryReplySize>;

    CQVXConnection(const Reply& reply, eConnectionType type);

    void Assign(const Reply& reply, eConnectionType type);

    // Whether `candidate` is the unit of `listed`: the same link, and the same address text or
    // the same unique id; two units without a unique id (0) are told apart by name, a listed
    // record without a name matching nothing but its own address.
    static bool IsSame(const CQVXConnection& listed, const CQVXConnection& candidate);

    std::int32_t Family() const { return m_reply[4]; }

    eConnectionType ConnectionType() const { return m_type; }

    const std::string& AddressText() const { return m_addressText; }

    // The name's single-byte characters up to the first NUL, at most 475 of them.
    std::string Name() const;

    std::uint8_t ProductCode() const { return m_reply[20]; }

    eObjectType DeviceType() const;

    std::uint8_t DeviceId() const { return m_reply[21]; }

    std::uint32_t UniqueId() const;

    // The unique id as eight upper-case hexadecimal digits.
    std::string UniqueIdText() const;

    std::uint16_t Status() const { return 0; }

    const Reply& Bytes() const { return m_reply; }

  private:
    Reply m_reply{};
    eConnectionType m_type = CONN_NONE;
    std::string m_addressText;
};

// A discovery reply as a record: exactly 516 bytes with marker 0x77, family CFM_QVX2 and length
// field 516, whose address for its link (bit 0 of the flags: USB) is not 0.0.0.0. None for
// anything else.
std::optional<CQVXConnection> AcceptReply(const std::uint8_t* bytes, std::size_t length);

// The device type of a unit model's product code; ID_QVXNone for an unknown code.
eObjectType ObjectTypeOfProductCode(std::uint8_t productCode);

}  // namespace locator
