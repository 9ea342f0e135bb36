/*
 * Turns the raw bytes of a discovery answer into a checked record and decides when two records
 * mean the same unit. AcceptReply is the gate: it checks the size before it copies, then the
 * header fields, then picks the link from the flags byte and the address slot that belongs to that
 * link. A record keeps the whole reply and decodes most fields on demand; the link and the address
 * text are stored beside it, so Assign sets all three together.
 */
#include "locator/connection.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "locator/ipv4_address.h"

namespace locator {

namespace {

// Offsets of the discovery reply.
constexpr std::size_t kMarker = 0;
constexpr std::size_t kLength = 2;
constexpr std::size_t kFamily = 4;
constexpr std::size_t kAddress = 8;
constexpr std::size_t kUniqueId = 24;
constexpr std::size_t kName = 29;
constexpr std::size_t kNameEnd = 504;  // a name without NUL ends before this
constexpr std::size_t kUsbAddress = 504;
constexpr std::size_t kFlags = 514;

constexpr std::uint8_t kReplyMarker = 0x77;
constexpr std::uint8_t kFlagUsb = 0x01;

struct ProductType {
    std::uint8_t productCode;
    eObjectType type;
};

constexpr std::array<ProductType, 8> kProductTypes{{
    {1, ID_QVXQarUnit},
    {2, ID_QVXWyzUnit},
    {3, ID_QVXTykUnit},
    {10, ID_DovranceQZUnit},
    {13, ID_DovranceSarnUnit},
    {16, ID_DovranceMorkUnit},
    {17, ID_DovranceDulveUnit},
    {18, ID_DovranceHobriUnit},
}};

std::uint32_t LoadBe32(const std::uint8_t* bytes) {
    // The bytes are widened first because a top byte of 0x80 or more, shifted by 24 as a plain
    // int, would not fit.
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

std::uint16_t LoadBe16(const std::uint8_t* bytes) {
    // For example 0x02 0x04 gives 2 * 256 + 4 = 516, the length AcceptReply asks for.
    return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}

eConnectionType LinkOf(const CQVXConnection::Reply& reply) {
    return (reply[kFlags] & kFlagUsb) != 0 ? CONN_USB : CONN_ETH;
}

std::uint32_t AddressOf(const CQVXConnection::Reply& reply, eConnectionType type) {
    return LoadBe32(&reply[type == CONN_USB ? kUsbAddress : kAddress]);
}

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
    // The form with both ends compares lengths too, so "QZ1" and "QZ10" differ and neither string
    // is read past its end.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

}  // namespace

CQVXConnection::CQVXConnection(const Reply& reply, eConnectionType type) {
    Assign(reply, type);
}

void CQVXConnection::Assign(const Reply& reply, eConnectionType type) {
    m_reply = reply;
    m_type = type;
    m_addressText = IPv4Text(AddressOf(reply, type));
}

bool CQVXConnection::IsSame(const CQVXConnection& listed, const CQVXConnection& candidate) {
    if (listed.m_type != candidate.m_type) {
        return false;
    }
    // The address is asked first, so two records with one address on one link match even when
    // their ids differ.
    if (listed.m_addressText == candidate.m_addressText) {
        return true;
    }
    // One id is enough to decide: an id of 0 against 5 means different units, and the names are
    // not consulted.
    if (listed.UniqueId() != 0 || candidate.UniqueId() != 0) {
        return listed.UniqueId() == candidate.UniqueId();
    }
    const std::string name = listed.Name();
    return !name.empty() && EqualIgnoringAsciiCase(name, candidate.Name());
}

std::string CQVXConnection::Name() const {
    const auto* first = m_reply.data() + kName;
    const auto* last = m_reply.data() + kNameEnd;
    return std::string(first, std::find(first, last, 0));
}

eObjectType CQVXConnection::DeviceType() const {
    return ObjectTypeOfProductCode(ProductCode());
}

std::uint32_t CQVXConnection::UniqueId() const {
    return LoadBe32(&m_reply[kUniqueId]);
}

std::string CQVXConnection::UniqueIdText() const {
    // Eight digits and the NUL; an id of 0x1A2B becomes "00001A2B".
    char text[9] = {};
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(UniqueId()));
    return text;
}

std::optional<CQVXConnection> AcceptReply(const std::uint8_t* bytes, std::size_t length) {
    if (bytes == nullptr || length != kDiscoveryReplySize) {
        return std::nullopt;
    }
    CQVXConnection::Reply reply;
    std::memcpy(reply.data(), bytes, reply.size());
    if (reply[kMarker] != kReplyMarker || reply[kFamily] != CFM_QVX2 ||
        LoadBe16(&reply[kLength]) != kDiscoveryReplySize) {
        return std::nullopt;
    }
    const eConnectionType type = LinkOf(reply);
    // The address is taken from the slot of the reply's own link, so a USB reply with an empty USB
    // address is refused even if its Ethernet address is set.
    if (AddressOf(reply, type) == 0) {
        return std::nullopt;
    }
    return CQVXConnection(reply, type);
}

eObjectType ObjectTypeOfProductCode(std::uint8_t productCode) {
    for (const ProductType& entry : kProductTypes) {
        if (entry.productCode == productCode) {
            return entry.type;
        }
    }
    return ID_QVXNone;
}

}  // namespace locator
