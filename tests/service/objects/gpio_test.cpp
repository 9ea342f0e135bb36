/*
 * Checks GPIO pins at three levels: the mapping between port, pin, state and command slot, the COM
 * interface with its context port, pin and active state, and the packets sent and received. The
 * fixture fetches the object from a unit of the test site and reads its slots and table under the
 * object's guard, for comparison with bytes built here. Sent packets collect in the capturing
 * engine until TakeSent takes them, so a test empties it before the step whose packets it counts.
 * Received packets go in through Deliver, after which slots, quality, change notices and the dirty
 * flag are compared.
 */
#include "service/objects/gpio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "service/codec/stored_command_text.h"
#include "service/store/byte_order.h"
#include "tests/service/objects/control_site.h"

namespace {

using gpio::List;
using gpio::SlotRef;
using sitetest::ControlSiteTest;

// Takes ints so that values such as 0xFE can be written without a narrowing error; each is cut to
// its low 8 bits.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> bytes;
    for (const int v : values) {
        bytes.push_back(static_cast<std::uint8_t>(v));
    }
    return bytes;
}

// Swaps a copy, so the caller's command keeps host order. The pointer pair selects the vector's
// range constructor, giving the 16 bytes in the order in which they travel.
std::vector<std::uint8_t> WireOf(const sStoredCommand& command) {
    sStoredCommand wire = command;
    SwapStoredCommand(wire);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&wire);
    return {bytes, bytes + sizeof wire};
}

TEST(GpioPins_FindSlot, MapsPortPinAndState) {
    struct Case {
        int port;
        int pin;
        bool active;
        std::optional<SlotRef> slot;
    };

    // Up to pin 16 of port 1, even pins hold status commands and odd pins edge commands, two pins
    // to a slot: pin 4 gives 4 / 2 - 1 = 1, and pin 3 also gives slot 1. Pins 17 to 24 continue
    // the status lists at slots 8 to 15. Port 2 pairs its pins up to 22, where pins 21 and 22
    // share slot 10.
    const Case cases[] = {
        {1, 4, true, SlotRef{List::StatusActive, 1, 1}},
        {1, 3, true, SlotRef{List::HighToLow, 1, 1}},
        {1, 3, false, SlotRef{List::LowToHigh, 1, 1}},
        {1, 17, true, SlotRef{List::StatusActive, 1, 8}},
        {1, 24, false, SlotRef{List::StatusInactive, 1, 15}},
        {1, 25, true, std::nullopt},
        {1, 25, false, std::nullopt},
        {2, 22, false, SlotRef{List::StatusInactive, 2, 10}},
        {2, 21, false, SlotRef{List::LowToHigh, 2, 10}},
        {2, 23, true, std::nullopt},
        {2, 24, false, std::nullopt},
        {3, 4, true, std::nullopt},
        {3, 1, false, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gpio::FindSlot(c.port, c.pin, c.active), c.slot)
            << c.port << "/" << c.pin << "/" << c.active;
        if (c.slot) {
            // Where a slot exists, the inverse mapping must lead back to the same pin and state.
            // The port needs no check here because the slot itself carries it.
            const std::optional<gpio::PinState> back = gpio::PinOfSlot(*c.slot);
            ASSERT_TRUE(back);
            EXPECT_EQ(back->pin, c.pin);
            EXPECT_EQ(back->active, c.active);
        }
    }
}

TEST(GpioPins_Orders, DocumentAndWireHoldEverySlotOnce) {
    // Port 1 has 16 + 16 status and 8 + 8 edge slots, 48 in all; port 2 adds 4 lists of 11, which
    // makes 92.
    EXPECT_EQ(gpio::WireOrder(1).size(), 48u);
    EXPECT_EQ(gpio::WireOrder(2).size(), 92u);
    const std::vector<SlotRef> document = gpio::DocumentOrder(2);
    std::vector<SlotRef> wire = gpio::WireOrder(2);
    ASSERT_EQ(document.size(), wire.size());
    // The document order pairs the two states of a slot, so 16 status pairs fill entries 0 to 31
    // and the edge pairs start at 32. The wire order runs through one list after another: the
    // inactive list starts at 16, and port 2 at 48.
    EXPECT_EQ(document[0], (SlotRef{List::StatusActive, 1, 0}));
    EXPECT_EQ(document[1], (SlotRef{List::StatusInactive, 1, 0}));
    EXPECT_EQ(document[32], (SlotRef{List::LowToHigh, 1, 0}));
    EXPECT_EQ(document[33], (SlotRef{List::HighToLow, 1, 0}));
    EXPECT_EQ(wire[16], (SlotRef{List::StatusInactive, 1, 0}));
    EXPECT_EQ(wire[48], (SlotRef{List::StatusActive, 2, 0}));
    for (const SlotRef& slot : document) {
        EXPECT_EQ(std::count(wire.begin(), wire.end(), slot), 1);
    }
}

class GpioTest : public ControlSiteTest {
  protected:
    // Uses EXPECT because GoogleTest's ASSERT macros return without a value and so cannot stand in
    // a function that returns one.
    com::ComPtr<IQVXGPIO> Gpio(UnitAt unit) {
        com::ComPtr<IQVXGPIO> gpio;
        EXPECT_EQ(Unit(unit)->get_QVXGPIO(gpio.ReleaseAndGetAddressOf()), S_OK);
        return gpio;
    }

    // The downcast is unchecked, so it holds only for an interface whose object really is a
    // CCOMQVXGPIO, as the units of this site hand out.
    static CCOMQVXGPIO& Object(IQVXGPIO* gpio) { return *static_cast<CCOMQVXGPIO*>(gpio); }

    // Returns a copy, which stays valid for the caller after the guard is released.
    static sStoredCommand SlotOf(IQVXGPIO* gpio, const SlotRef& slot) {
        CQVXBaseObj::Guard guard(Object(gpio));
        return Object(gpio).GetSlot(slot);
    }

    // Reads through the interface, so the port is the current context port: the same pin means
    // another slot after put_ContextPort.
    static std::u16string Text(IQVXGPIO* gpio, short pin, bool active) {
        BSTR text;
        EXPECT_EQ(gpio->get_GPIO(pin, com::ToVariantBool(active), &text), S_OK);
        return text;
    }

    // Copies the table out under the guard; tests keep such a copy to compare the whole state
    // before and after a step.
    static std::vector<std::uint8_t> Table(IQVXGPIO* gpio) {
        CQVXBaseObj::Guard guard(Object(gpio));
        const auto table = Object(gpio).BuildTable();
        return {table.begin(), table.end()};
    }
};

TEST_F(GpioTest, Defaults_PinCommandsOfTheModel) {
    com::ComPtr<IQVXGPIO> gpio = Gpio(kJyr);
    // The active and inactive defaults of pin 4 differ in bytes 11 and 15, each one higher in the
    // active command, so a mix-up of the two lists shows here.
    EXPECT_EQ(WireOf(SlotOf(gpio.Get(), {List::StatusActive, 1, 1})),
              Bytes({0x40, 0, 0, 0, 0xFE, 0xFE, 0, 0x29, 0, 1, 0x3E, 0x2C, 0xFF, 3, 0, 1}));
    EXPECT_EQ(WireOf(SlotOf(gpio.Get(), {List::StatusInactive, 1, 1})),
              Bytes({0x40, 0, 0, 0, 0xFE, 0xFE, 0, 0x29, 0, 1, 0x3E, 0x2B, 0xFF, 3, 0, 0}));
    EXPECT_EQ(Text(gpio.Get(), 4, true), u"#.. MUTE * M 1");
    EXPECT_EQ(Text(gpio.Get(), 2, true), u"");
    EXPECT_EQ(Text(gpio.Get(), 2, false), u"");
    EXPECT_EQ(Text(gpio.Get(), 17, true), u"#.. GATE 1");
    short value = 0;
    gpio->get_NumPins(&value);
    EXPECT_EQ(value, 25);
    gpio->get_NumPorts(&value);
    EXPECT_EQ(value, 2);
    VARIANT_BOOL valid = VARIANT_FALSE;
    gpio->get_IsDataValid(&valid);
    EXPECT_EQ(valid, VARIANT_TRUE);
    BSTR typeName;
    gpio->get_TypeName(&typeName);
    EXPECT_EQ(typeName, u"QVXGPIO");
}

TEST_F(GpioTest, ContextStatusAndProgrammable_ByModelPortAndPin) {
    struct Case {
        UnitAt unit;
        short port;
        short pin;
        bool status;
        bool programmable;
    };

    // Status and programmable are separate answers: pin 1 is programmable without being a status
    // pin, while pins 17 to 24 of a Jyr are status pins that cannot be programmed. The same pins
    // differ by model: 17 is programmable on a Plux but not on a Merq, where 21 and 24 are.
    const Case cases[] = {
        {kJyr, 1, 1, false, true},
        {kJyr, 1, 2, true, true},
        {kJyr, 1, 16, true, true},
        {kJyr, 1, 17, true, false},
        {kJyr, 1, 24, true, false},
        {kJyr, 1, 25, false, false},
        {kJyr, 2, 21, false, true},
        {kJyr, 2, 22, true, true},
        {kJyr, 2, 20, true, false},
        {kJyr, 2, 23, false, false},
        {kPlux, 1, 24, true, true},
        {kPlux, 1, 17, true, true},
        {kMerq, 1, 17, true, false},
        {kMerq, 1, 21, true, true},
        {kMerq, 1, 24, true, true},
        {kMerq, 2, 22, true, true},
        {kMerq, 2, 1, false, false},
    };
    for (const Case& c : cases) {
        com::ComPtr<IQVXGPIO> gpio = Gpio(c.unit);
        ASSERT_EQ(gpio->put_ContextPort(c.port), S_OK);
        ASSERT_EQ(gpio->put_ContextPin(c.pin), S_OK);
        VARIANT_BOOL status = VARIANT_FALSE;
        VARIANT_BOOL programmable = VARIANT_FALSE;
        gpio->get_ContextStatus(&status);
        gpio->get_ContextProgrammable(&programmable);
        const std::string label = std::to_string(c.unit.type) + " " + std::to_string(c.port) + "/" +
                                  std::to_string(c.pin);
        EXPECT_EQ(status, com::ToVariantBool(c.status)) << label;
        EXPECT_EQ(programmable, com::ToVariantBool(c.programmable)) << label;
    }
}

TEST_F(GpioTest, ContextPuts_RangesAndNoTraffic) {
    com::ComPtr<IQVXGPIO> gpio = Gpio(kJyr);
    EXPECT_EQ(gpio->put_ContextPin(26), kErrRange);
    EXPECT_EQ(ErrorText(), u"Value must be between 1 and 25.");
    EXPECT_EQ(gpio->put_ContextPin(0), kErrRange);
    EXPECT_EQ(gpio->put_ContextPort(3), kErrRange);
    EXPECT_EQ(ErrorText(), u"Value must be between 1 and 2.");
    // Pin 25 lies within the accepted range although it has no slot, so the put succeeds and the
    // text reads as empty. The text starts as "x" to show that the getter overwrites it.
    EXPECT_EQ(gpio->put_ContextPin(25), S_OK);
    BSTR text = u"x";
    EXPECT_EQ(gpio->get_ContextGPIO(&text), S_OK);
    EXPECT_EQ(text, u"");
    // A value that is neither VARIANT_TRUE nor VARIANT_FALSE is accepted and reads back as
    // VARIANT_FALSE.
    EXPECT_EQ(gpio->put_ContextActive(static_cast<VARIANT_BOOL>(5)), S_OK);
    VARIANT_BOOL active = VARIANT_TRUE;
    gpio->get_ContextActive(&active);
    EXPECT_EQ(active, VARIANT_FALSE);
    // The context belongs to the interface alone: moving it sends no packet and leaves the
    // document clean.
    EXPECT_TRUE(m_engine->TakeSent().empty());
    EXPECT_FALSE(DirtyOf(*gpio));
}

TEST_F(GpioTest, ContextGpioPut_TextsSlotsAndPackets) {
    com::ComPtr<IQVXGPIO> gpio = Gpio(kJyr);
    const std::vector<std::uint8_t> before = Table(gpio.Get());

    struct Refused {
        short pin;
        std::u16string text;
        std::u16string error;
    };

    // The third text compiles but needs two binary arguments, more than a slot can take, and so
    // has an error of its own. For pin 25 even an empty text is refused, since there is no slot to
    // clear.
    const Refused refused[] = {
        {3, u"#.. NOSUCH 1", u"Invalid command."},
        {3, u"garbage", u"Invalid command."},
        {3,
         u"#.. MINMAX 2 O -10.00 10.00",
         u"Valid command, but uses more than 1 binary argument."},
        {25, u"", u"No valid Pin/Active designation."},
    };
    for (const Refused& r : refused) {
        EXPECT_EQ(gpio->put_GPIO(r.pin, VARIANT_TRUE, r.text), kErrRange);
        EXPECT_EQ(ErrorText(), r.error);
    }
    EXPECT_EQ(Table(gpio.Get()), before);
    EXPECT_TRUE(m_engine->TakeSent().empty());

    // An empty text on pin 3 (port 1, active) clears its High2Low command and sends the pin.
    ASSERT_EQ(gpio->put_GPIO(3, VARIANT_TRUE, u""), S_OK);
    EXPECT_EQ(SlotOf(gpio.Get(), {List::HighToLow, 1, 1}).command, 0);
    std::vector<sitetest::CapturingEngine::Sent> sent = m_engine->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, cmd::kPgpio);
    EXPECT_EQ(sent[0].priority, 2);
    // The first word packs pin, port and state: 0x0003 is pin 3, 0x01 port 1 and 0x01 active. The
    // four zero words are the cleared 16-byte command.
    EXPECT_EQ(sent[0].args, (std::vector<std::uint32_t>{0x00030101, 0, 0, 0, 0}));
    EXPECT_TRUE(DirtyOf(*gpio));

    // A command on port 2, pin 22, inactive.
    ASSERT_EQ(gpio->put_ContextPort(2), S_OK);
    ASSERT_EQ(gpio->put_GPIO(22, VARIANT_FALSE, u"#.. MUTE 3 O 1"), S_OK);
    EXPECT_EQ(Text(gpio.Get(), 22, false), u"#.. MUTE 3 O 1");
    const sStoredCommand stored = SlotOf(gpio.Get(), {List::StatusInactive, 2, 10});
    EXPECT_TRUE(IsValidCmd(stored));
    sent = m_engine->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    const std::vector<std::uint8_t> wire = WireOf(stored);
    // 0x0016 is pin 22, 0x02 the port taken from the context and 0x00 inactive.
    EXPECT_EQ(sent[0].args[0], 0x00160200u);
    // The 16 command bytes travel as four big-endian words after the pin word, so word 1 is loaded
    // from bytes 4 to 7.
    for (std::size_t word = 0; word < 4; ++word) {
        EXPECT_EQ(sent[0].args[1 + word], byte_order::LoadBe32(&wire[4 * word])) << word;
    }
}

TEST_F(GpioTest, ReceivedPin_FillsOneSlotOnly) {
    com::ComPtr<IQVXGPIO> gpio = Gpio(kJyr);
    const std::vector<std::uint8_t> before = Table(gpio.Get());
    sStoredCommand command{};
    ASSERT_EQ(stored_command::FromText(u"#.. MUTE 5 O 1", command), stored_command::Compiled::Ok);
    // The pin word takes 4 bytes and the command 16; the other 44 keep the filler 0xAB, which must
    // not reach the table.
    std::vector<std::uint8_t> data(64, 0xAB);
    byte_order::StoreBe32(data.data(), 0x00040100);  // pin 4, port 1, inactive
    const std::vector<std::uint8_t> wire = WireOf(command);
    std::copy(wire.begin(), wire.end(), data.begin() + 4);
    CQVXBinPacket packet = FromUnit(kJyr, cmd::kPgpio, 0);
    packet.SetData(data.data(), data.size());
    Deliver(packet);

    std::vector<std::uint8_t> expected = before;
    // Slot 1 of the status inactive list of port 1 is the 18th command of the table.
    std::copy(wire.begin(), wire.end(), expected.begin() + 17 * 16);
    EXPECT_EQ(Table(gpio.Get()), expected);
    EXPECT_EQ(m_changes->Changes(), (std::vector<std::pair<short, ePropertyOrd>>{{1, PRP_CMD}}));
    EXPECT_TRUE(DirtyOf(*gpio));
}

TEST_F(GpioTest, SendAll_TheTableInNetworkOrder) {
    com::ComPtr<IQVXGPIO> gpio = Gpio(kMerq);
    ASSERT_EQ(gpio->put_GPIO(5, VARIANT_TRUE, u"#.. MUTE 2 O 1"), S_OK);
    // Drops the packet of the put, so that the count below covers SendComm alone. The put itself
    // makes the table differ from the model's defaults.
    m_engine->TakeSent();
    ASSERT_EQ(gpio->SendComm(VARIANT_FALSE, VARIANT_FALSE), S_OK);
    const std::vector<sitetest::CapturingEngine::Sent> sent = m_engine->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, cmd::kPutGet);
    EXPECT_EQ(sent[0].group, grp_GPIO);
    EXPECT_EQ(sent[0].channel, 0);
    ASSERT_EQ(sent[0].data.size(), CCOMQVXGPIO::kTableSize);

    CCOMQVXGPIO& object = Object(gpio.Get());
    std::vector<std::uint8_t> expected(CCOMQVXGPIO::kTableSize, 0);
    std::size_t offset = 0;
    // Builds the expected table list by list without using WireOrder, so an error in that order
    // cannot hide itself. The offset ends at 92 * 16 = 1472 bytes.
    for (int port = 1; port <= 2; ++port) {
        const int status = port == 1 ? 16 : 11;
        const int edge = port == 1 ? 8 : 11;
        for (const auto& [list, count] : {std::pair{List::StatusActive, status},
                                          std::pair{List::StatusInactive, status},
                                          std::pair{List::LowToHigh, edge},
                                          std::pair{List::HighToLow, edge}}) {
            for (int slot = 0; slot < count; ++slot) {
                CQVXBaseObj::Guard guard(object);
                const std::vector<std::uint8_t> wire = WireOf(object.GetSlot({list, port, slot}));
                std::copy(wire.begin(), wire.end(), expected.begin() + offset);
                offset += 16;
            }
        }
    }
    EXPECT_EQ(offset, CCOMQVXGPIO::kTableSize);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(sent[0].data[i], expected[i]) << i;
    }
    EXPECT_EQ(QualityOf(*gpio), QUALITY_PENDING_UP);
}

TEST_F(GpioTest, ReceivedTable_DamagedCommandTakesItsDefault) {
    com::ComPtr<IQVXGPIO> gpio = Gpio(kJyr);
    std::vector<std::uint8_t> table = Table(gpio.Get());
    // A changed first command, and a wrong checksum on the third (slot 2 of the active list).
    sStoredCommand command{};
    ASSERT_EQ(stored_command::FromText(u"#.. MUTE 7 O 1", command), stored_command::Compiled::Ok);
    const std::vector<std::uint8_t> wire = WireOf(command);
    std::copy(wire.begin(), wire.end(), table.begin());
    const sStoredCommand thirdDefault = SlotOf(gpio.Get(), {List::StatusActive, 1, 2});
    // Byte 43 of the table is byte 11 of the third command. Changing it alone leaves the rest of
    // the command intact, so the mismatch is what gets the slot refused.
    table[2 * 16 + 11] ^= 0x55;
    ClearDirty();
    Deliver(BlockFromUnit(kJyr, grp_GPIO, 0, table));

    EXPECT_EQ(Text(gpio.Get(), 2, true), u"#.. MUTE 7 O 1");
    // The default was copied before delivery. Slot 2 must hold it again, while the valid first
    // command of the same table was taken.
    EXPECT_EQ(std::memcmp(&thirdDefault,
                          &static_cast<const sStoredCommand&>(
                              SlotOf(gpio.Get(), {List::StatusActive, 1, 2})),
                          16),
              0);
    EXPECT_EQ(QualityOf(*gpio), QUALITY_CURRENT_ERROR);
    const auto errors = m_sink->Get().errors;
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].second.find(u"Invalid GPIO Active Pin"), std::u16string::npos);
    // The message counts from 1, so slot 2 is reported as index 3.
    EXPECT_NE(errors[0].second.find(u"Index: 3"), std::u16string::npos);
    EXPECT_EQ(m_changes->Changes(), (std::vector<std::pair<short, ePropertyOrd>>{{1, PRP_ALL}}));
    EXPECT_TRUE(DirtyOf(*gpio));
}

TEST_F(GpioTest, ReceivedTable_EqualOneLeavesTheDocumentClean) {
    com::ComPtr<IQVXGPIO> gpio = Gpio(kPlux);
    ClearDirty();
    // Delivers the object's own table back to it. Listeners still hear PRP_ALL, but as no command
    // differs the document stays clean.
    Deliver(BlockFromUnit(kPlux, grp_GPIO, 0, Table(gpio.Get())));
    EXPECT_FALSE(DirtyOf(*gpio));
    EXPECT_EQ(m_changes->Changes(), (std::vector<std::pair<short, ePropertyOrd>>{{1, PRP_ALL}}));
    EXPECT_EQ(QualityOf(*gpio), QUALITY_CURRENT);
}

TEST_F(GpioTest, ReceivedTable_EmptyAsksAgainAtTheTick) {
    com::ComPtr<IQVXGPIO> gpio = Gpio(kJyr);
    m_engine->connected = true;
    m_engine->TakeSent();
    Deliver(BlockFromUnit(kJyr, grp_GPIO, 0, {}));
    // An empty reply is not answered at once; the new query waits for the site's tick.
    EXPECT_TRUE(m_engine->TakeSent().empty());
    m_site->Tick();
    auto sent = m_engine->TakeSent();
    // The tick may send for other objects too, so everything except PUTGET packets of the GPIO
    // group is dropped before counting.
    std::erase_if(sent,
                  [](const auto& s) { return s.command != cmd::kPutGet || s.group != grp_GPIO; });
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].query);
    EXPECT_EQ(sent[0].group, grp_GPIO);
    EXPECT_EQ(QualityOf(*gpio), QUALITY_PENDING_DOWN);
}

}  // namespace
