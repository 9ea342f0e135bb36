/*
 * Tests how a discovery reply becomes a connection record, and when two records stand for one
 * unit. Fields gives a good reply, Accept builds its bytes, with faults if asked, and passes them
 * to AcceptReply, and Record turns chosen values into a record for the comparisons. Each case
 * changes only what it is about, so a refusal or a mismatch points to that one value.
 */
#include "locator/connection.h"

#include <gtest/gtest.h>

#include "tests/sim/discovery_responder.h"

namespace locator {
namespace {

constexpr std::uint32_t kEthernet = 0x0A000105;  // 10.0.1.5
constexpr std::uint32_t kUsb = 0xA9FE0002;       // 169.254.0.2

// Both addresses are set and differ, so a test can tell which one a record took. The unique id
// starts with zeros to show that its text is padded to eight digits.
sim::DiscoveryReplyFields Fields() {
    sim::DiscoveryReplyFields fields;
    fields.address = kEthernet;
    fields.usbAddress = kUsb;
    fields.productCode = 10;
    fields.deviceId = 3;
    fields.uniqueId = 0x0012ABCD;
    fields.name = "Board Room";
    return fields;
}

std::optional<CQVXConnection> Accept(const sim::DiscoveryReplyFields& fields,
                                     const sim::Faults& faults = {}) {
    const std::vector<std::uint8_t> bytes = sim::BuildDiscoveryReply(fields, faults);
    return AcceptReply(bytes.data(), bytes.size());
}

// Writes `address` to both address fields, so the record has it whichever link `usb` selects. The
// result is dereferenced unchecked: the values must make an acceptable reply, so `address` must
// not be 0.
CQVXConnection Record(std::uint32_t address,
                      std::uint32_t uniqueId,
                      const std::string& name,
                      bool usb = false) {
    sim::DiscoveryReplyFields fields = Fields();
    fields.address = address;
    fields.usbAddress = address;
    fields.uniqueId = uniqueId;
    fields.name = name;
    fields.overUsb = usb;
    return *Accept(fields);
}

TEST(AcceptReply, EthernetReply_GivesEveryField) {
    const auto record = Accept(Fields());
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Family(), CFM_QVX2);
    EXPECT_EQ(record->ConnectionType(), CONN_ETH);
    EXPECT_EQ(record->AddressText(), "10.0.1.5");
    EXPECT_EQ(record->Name(), "Board Room");
    EXPECT_EQ(record->ProductCode(), 10);
    EXPECT_EQ(record->DeviceType(), ID_DovranceQZUnit);
    EXPECT_EQ(record->DeviceId(), 3);
    EXPECT_EQ(record->UniqueId(), 0x0012ABCDu);
    EXPECT_EQ(record->UniqueIdText(), "0012ABCD");
    EXPECT_EQ(record->Status(), 0);
}

// The same reply as in the Ethernet test apart from the flag, which decides both the connection
// type and the address used.
TEST(AcceptReply, UsbFlag_TakesTheUsbAddress) {
    sim::DiscoveryReplyFields fields = Fields();
    fields.overUsb = true;
    const auto record = Accept(fields);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->ConnectionType(), CONN_USB);
    EXPECT_EQ(record->AddressText(), "169.254.0.2");
}

// The wrong sizes lie on both sides of the right one, so a longer reply is refused just like a
// shorter one. A zero address counts on the link in use: in the USB row the Ethernet address is
// still 10.0.1.5.
TEST(AcceptReply, MalformedReplies_AreIgnored) {
    struct Case {
        const char* what;
        sim::Faults faults;
        bool overUsb;
        std::uint32_t address;
    };

    sim::Faults family1;
    family1.discoveryFamily = 1;
    sim::Faults family2;
    family2.discoveryFamily = 2;
    sim::Faults length515;
    length515.discoveryLength = 515;
    sim::Faults size515;
    size515.discoverySize = 515;
    sim::Faults size517;
    size517.discoverySize = 517;
    const Case cases[] = {
        {"family 1", family1, false, kEthernet},
        {"family 2", family2, false, kEthernet},
        {"length field 515", length515, false, kEthernet},
        {"515 bytes", size515, false, kEthernet},
        {"517 bytes", size517, false, kEthernet},
        {"Ethernet address 0.0.0.0", {}, false, 0},
        {"USB address 0.0.0.0", {}, true, 0},
    };
    for (const Case& c : cases) {
        sim::DiscoveryReplyFields fields = Fields();
        fields.overUsb = c.overUsb;
        (c.overUsb ? fields.usbAddress : fields.address) = c.address;
        EXPECT_FALSE(Accept(fields, c.faults)) << c.what;
    }
    std::vector<std::uint8_t> bytes = sim::BuildDiscoveryReply(Fields(), {});
    // Spoils only the first byte of a reply that is otherwise good.
    bytes[0] = 0x78;
    EXPECT_FALSE(AcceptReply(bytes.data(), bytes.size()));
    // The size is right here, so the refusal has to come from the null pointer itself.
    EXPECT_FALSE(AcceptReply(nullptr, kDiscoveryReplySize));
}

// Of 600 characters 475 remain, as the name may not run on into the address behind it. An empty
// name is accepted and stays empty.
TEST(AcceptReply, NameWithoutNul_EndsBeforeTheUsbAddress) {
    sim::DiscoveryReplyFields fields = Fields();
    fields.name = std::string(600, 'x');
    EXPECT_EQ(Accept(fields)->Name(), std::string(475, 'x'));
    fields.name.clear();
    EXPECT_EQ(Accept(fields)->Name(), "");
}

// Codes 4 and 14 lie in gaps between known models, 0 and 255 at the ends of the byte's range; they
// map to ID_QVXNone instead of failing.
TEST(ObjectTypeOfProductCode, EveryModelAndUnknownCodes) {
    const std::pair<std::uint8_t, eObjectType> cases[] = {
        {1, ID_QVXQarUnit},
        {2, ID_QVXWyzUnit},
        {3, ID_QVXTykUnit},
        {10, ID_DovranceQZUnit},
        {13, ID_DovranceSarnUnit},
        {16, ID_DovranceMorkUnit},
        {17, ID_DovranceDulveUnit},
        {18, ID_DovranceHobriUnit},
        {0, ID_QVXNone},
        {4, ID_QVXNone},
        {14, ID_QVXNone},
        {255, ID_QVXNone},
    };
    for (const auto& [code, type] : cases) {
        // The cast prints the code as a number; a std::uint8_t would be streamed as a character.
        EXPECT_EQ(ObjectTypeOfProductCode(code), type) << int(code);
    }
}

TEST(CQVXConnection_IsSame, OneUnitPerLinkByAddressUniqueIdOrName) {
    constexpr std::uint32_t kOther = 0x0A000106;

    struct Case {
        const char* what;
        CQVXConnection listed;
        CQVXConnection candidate;
        bool same;
    };

    // Records on different links never match here, even with equal address and id. On one link an
    // equal address is enough. Otherwise two nonzero ids decide, whatever the names: 7 and 7
    // match, 1 and 2 do not. Names count, ignoring case, when both ids are 0 and the names are not
    // empty. With ids 0 and 5 the equal name "A" does not help.
    const Case cases[] = {
        {"same address", Record(kEthernet, 1, "A"), Record(kEthernet, 2, "B"), true},
        {"same unique id, new address", Record(kEthernet, 7, "A"), Record(kOther, 7, "B"), true},
        {"one name, unique ids differ",
         Record(kEthernet, 1, "Dovrance"),
         Record(kOther, 2, "Dovrance"),
         false},
        {"no unique ids, one name in other case",
         Record(kEthernet, 0, "Board Room"),
         Record(kOther, 0, "BOARD ROOM"),
         true},
        {"no unique ids, no names", Record(kEthernet, 0, ""), Record(kOther, 0, ""), false},
        {"no unique ids, names differ", Record(kEthernet, 0, "A"), Record(kOther, 0, "B"), false},
        {"one unique id missing", Record(kEthernet, 0, "A"), Record(kOther, 5, "A"), false},
        {"Ethernet and USB", Record(kEthernet, 7, "A"), Record(kEthernet, 7, "A", true), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CQVXConnection::IsSame(c.listed, c.candidate), c.same) << c.what;
    }
}

TEST(CQVXConnection_Copy, IsDeepAndAssignReplacesEverything) {
    CQVXConnection record = Record(kEthernet, 1, "A");
    const CQVXConnection copy = record;
    // The source record is a temporary that is gone after this statement, so the checks on
    // `record` below hold only if Assign took the bytes over.
    record.Assign(Record(kUsb, 2, "B", true).Bytes(), CONN_USB);
    EXPECT_EQ(copy.Name(), "A");
    EXPECT_EQ(copy.AddressText(), "10.0.1.5");
    EXPECT_EQ(record.Name(), "B");
    EXPECT_EQ(record.AddressText(), "169.254.0.2");
    EXPECT_EQ(record.ConnectionType(), CONN_USB);
}

}  // namespace
}  // namespace locator
