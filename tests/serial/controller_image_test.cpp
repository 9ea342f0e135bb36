/*
 * Checks the controller's 1958-byte image from three sides: the checksum and validation functions,
 * the packet that owns the image, and the key and record objects that edit parts of it. The layout
 * the tests rely on is a 32-byte header, eight key blocks of 240 bytes, and the checksum digits at
 * 32 + 8 * 240 = 1952. Tests edit through a record's setters, read the bytes back from the packet
 * or the key, and compare them at fixed offsets or with the simulator's default image. Where
 * events matter, the sinks write to one shared log, so the order across packet, key and record can
 * be compared too.
 */
#include "serial/controller_image.h"

#include <gtest/gtest.h>

#include <span>

#include "serial/controller_packet.h"
#include "tests/serial/image_sinks.h"
#include "tests/sim/keypad_image.h"

namespace serial {
namespace {

using sim::KeypadImage;
using test::EventLog;

// Goes through one named interface, so the conversion to IUnknown stays unambiguous if the class
// has several COM bases. The cast adds no reference: the caller's ComPtr must outlive the use of
// the result.
IUnknown* Unknown(const com::ComPtr<QVXControllerPacket>& packet) {
    return static_cast<IQVXControllerPacket*>(packet.Get());
}

// Copies the array out, so a result can be kept as a "before" snapshot while the packet is edited
// further. The array pointer is used unchecked: the value must hold a byte array.
std::vector<std::uint8_t> Bytes(const VARIANT& value) {
    const auto bytes = value.Get<com::SafeArray>()->Bytes();
    return {bytes.begin(), bytes.end()};
}

// EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and so cannot stand in
// a function that returns one.
std::vector<std::uint8_t> PacketBytes(IQVXControllerPacket& packet) {
    VARIANT value;
    EXPECT_EQ(packet.get_SerialPacket(&value), S_OK);
    return Bytes(value);
}

// Reads the key's own view of its block, which can differ from the same range of the packet's
// image; the Mute test below relies on that difference.
std::vector<std::uint8_t> KeyBytes(IQVXControllerUserKey& key) {
    VARIANT value;
    EXPECT_EQ(key.get_UserKey(&value), S_OK);
    return Bytes(value);
}

// The checksum is the two's complement of the byte sum, kept to 16 bits. Here 1952 bytes of 1 sum
// to 0x07A0, and 0x10000 - 0x07A0 = 0xF860.
TEST(ControllerImage_Checksum, NegatedSixteenBitSumWrittenInHex) {
    std::array<std::uint8_t, image::kSize> bytes{};
    std::fill_n(bytes.begin(), image::kChecksumField, 1);
    EXPECT_EQ(image::ControllerImageChecksum(std::span(bytes).first(image::kChecksumField)),
              0xF860);
    image::WriteControllerImageChecksum(bytes);
    // The value is stored as four upper-case hex characters at 1952 to 1955, followed by a zero
    // byte.
    EXPECT_EQ(std::string(bytes.begin() + 1952, bytes.begin() + 1956), "F860");
    EXPECT_EQ(bytes[1956], 0);

    // 0xFF + 0xFF + 0x02 = 0x0200, whose low byte is 0, so a sum kept in 8 bits would give 0 here
    // instead of 0xFE00.
    std::array<std::uint8_t, 3> wraps{0xFF, 0xFF, 0x02};
    EXPECT_EQ(image::ControllerImageChecksum(wraps), 0xFE00);
    EXPECT_EQ(image::ControllerImageChecksum({}), 0);
}

TEST(ControllerImage_Validate, WholeImagesOnly) {
    const KeypadImage good = KeypadImage::Default();
    EXPECT_TRUE(image::ValidateControllerImage(good.bytes));
    EXPECT_TRUE(image::IsControllerImageStart(good.bytes));
    // One byte short of the full 1958: the size is part of what makes an image valid.
    EXPECT_FALSE(image::ValidateControllerImage(std::span(good.bytes).first(1957)));

    struct Damage {
        const char* what;
        std::size_t offset;
        std::uint8_t byte;
    };

    // One byte is changed per row and the checksum is not rewritten afterwards. Offset 500 lies in
    // the second key's block, which runs from 272 to 511.
    const Damage rows[] = {
        {"start", 1, 'x'},
        {"length", 4, '7'},
        {"mark", 12, 'd'},
        {"checksum", 1952, '0'},
        {"a key byte", 500, 0x55},
    };
    for (const Damage& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh copy for each row, so that one row's damage cannot make the next row fail
        // validation.
        KeypadImage damaged = good;
        damaged.bytes[row.offset] = row.byte;
        EXPECT_FALSE(image::ValidateControllerImage(damaged.bytes));
    }
}

// gtest builds a new fixture object for each test, so each one starts from a newly made packet and
// edits do not carry over.
class ControllerPacketTest : public ::testing::Test {
  protected:
    // For a key index outside the packet the returned pointer is null, and Press and Active would
    // dereference it. The test of such indexes therefore calls the packet directly.
    com::ComPtr<IQVXControllerUserKey> Key(eQVXControllerUserKeys k) const {
        com::ComPtr<IQVXControllerUserKey> key;
        EXPECT_EQ(packet->get_QVXControllerUserKey(k, key.ReleaseAndGetAddressOf()), S_OK);
        return key;
    }

    // The key fetched here is a temporary released at the end of its statement; the returned
    // record is held by its own reference.
    com::ComPtr<IQVXControllerCommand> Press(eQVXControllerUserKeys k) const {
        com::ComPtr<IQVXControllerCommand> command;
        Key(k)->get_QVXControllerCommand(command.ReleaseAndGetAddressOf());
        return command;
    }

    com::ComPtr<IQVXControllerCmdResponse> Active(eQVXControllerUserKeys k) const {
        com::ComPtr<IQVXControllerCmdResponse> response;
        Key(k)->get_QVXControllerCmdResponseEnable(response.ReleaseAndGetAddressOf());
        return response;
    }

    // Two tests set this to null inside an event. Key, Press and Active dereference it, so they
    // must not be called after that.
    com::ComPtr<QVXControllerPacket> packet = com::Make<QVXControllerPacket>();
};

TEST_F(ControllerPacketTest, New_IsTheDefaultImageByteForByte) {
    const std::vector<std::uint8_t> bytes = PacketBytes(*packet);
    const KeypadImage golden = KeypadImage::Default();
    ASSERT_EQ(bytes.size(), golden.bytes.size());
    // Compared byte by byte so that a failure names the first differing offset. The size check
    // before it keeps both indexes in range.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        ASSERT_EQ(bytes[i], golden.bytes[i]) << "at " << i;
    }
    EXPECT_TRUE(image::ValidateControllerImage(bytes));
    LONG size = 0;
    EXPECT_EQ(packet->get_PacketSize(&size), S_OK);
    EXPECT_EQ(size, 1958);

    // Each key's block equals its part of the image.
    for (int k = 0; k < 8; ++k) {
        // Key k starts at 32 + 240 * k: key 0 at 32, key 7 at 1712, ending at 1952 where the
        // checksum begins.
        const auto block = KeyBytes(*Key(static_cast<eQVXControllerUserKeys>(k)));
        EXPECT_TRUE(std::equal(block.begin(), block.end(), bytes.begin() + 32 + 240 * k));
    }
}

TEST_F(ControllerPacketTest, Default_BringsBackTheDefaultImage) {
    const auto golden = KeypadImage::Default().bytes;
    const std::vector<std::uint8_t> expected(golden.begin(), golden.end());
    // One edit in a key's block and one in the header, so Default has to restore both areas.
    Press(QVXControllerUserKey_User2)->put_Command(u"PRESET");
    packet->put_DialTypeID(DOVRANCE_QZ);
    // Proves that the edits took effect; without it the final comparison would pass even if
    // Default did nothing.
    ASSERT_NE(PacketBytes(*packet), expected);
    EXPECT_EQ(packet->Default(), S_OK);
    EXPECT_EQ(PacketBytes(*packet), expected);
}

// Follows one setter call through its effects: events on three levels, emptied texts, the image
// bytes, the key's block and the valid flag.
TEST_F(ControllerPacketTest, MutePressSetToNone_TheWholeChain) {
    auto log = std::make_shared<EventLog>();
    const auto sink = com::Make<test::RecordingImageSink>(log);
    const auto key = Key(QVXControllerUserKey_Mute);
    const auto press = Press(QVXControllerUserKey_Mute);
    const test::Advised onPacket(
        Unknown(packet), _IQVXControllerPacketEvents::kIid, sink->Unknown());
    const test::Advised onKey(key.Get(), _IQVXControllerUserKeyEvents::kIid, sink->Unknown());
    const test::Advised onPress(press.Get(), _IQVXControllerCommandEvents::kIid, sink->Unknown());
    ASSERT_TRUE(onPacket.Connected() && onKey.Connected() && onPress.Connected());
    const std::vector<std::uint8_t> before = PacketBytes(*packet);

    ASSERT_EQ(press->put_Command(u"NONE"), S_OK);

    EXPECT_EQ(*log,
              (EventLog{// Each level's own sink came first, so each event reaches the test
                        // from the top down.
                        "packet.ValidEntry 0 0",
                        "key.ValidEntry 0 0",
                        "command.ValidEntry 0 0",
                        "packet.PropChange 0 2",
                        "key.PropChange 0 2",
                        "command.PropChange 0 2"}));
    BSTR text;
    press->get_Command(&text);
    EXPECT_EQ(text, u"NONE");
    press->get_Channel(&text);
    EXPECT_EQ(text, u"");
    press->get_Group(&text);
    EXPECT_EQ(text, u"");
    press->get_Options(&text);
    EXPECT_EQ(text, u"");

    const std::vector<std::uint8_t> after = PacketBytes(*packet);
    EXPECT_TRUE(image::ValidateControllerImage(after));
    // Mute is key 0, so its block follows the header directly. Within a block the press command is
    // at 8, the release command at 68 and the two responses at 128 and 184. Commands take 60 bytes
    // and responses 56: 184 + 56 = 240.
    const std::size_t block = 32;
    EXPECT_EQ(after[block], 0);
    // The press record, cleared to its unit type and device id.
    EXPECT_EQ(after[block + 8], '3');
    EXPECT_EQ(after[block + 9], '*');
    EXPECT_TRUE(std::all_of(
        after.begin() + block + 10, after.begin() + block + 68, [](auto b) { return b == 0; }));
    // The image keeps the release command and both responses; the key's block only their first
    // two bytes.
    EXPECT_TRUE(std::equal(
        before.begin() + block + 68, before.begin() + block + 240, after.begin() + block + 68));
    // After NONE the two views disagree past the press record, so the block must be checked by
    // itself and not against the image.
    const std::vector<std::uint8_t> keyBlock = KeyBytes(*key);
    EXPECT_EQ(keyBlock[128], '3');
    EXPECT_EQ(keyBlock[129], '0');
    EXPECT_EQ(keyBlock[130], 0);
    EXPECT_EQ(keyBlock[184], '3');
    EXPECT_EQ(keyBlock[185], '*');
    EXPECT_EQ(keyBlock[186], 0);
    EXPECT_EQ(keyBlock[69], '*');
    EXPECT_EQ(keyBlock[9], '*');
    // Starts as true, so the false below must have been written by the call.
    VARIANT_BOOL valid = VARIANT_TRUE;
    key->get_validEntry(&valid);
    EXPECT_EQ(valid, VARIANT_FALSE);
}

// Setting a command name also empties the fields that command has no use for, so a setter's
// position in the sequence matters: a channel must be set after the name if the name clears it.
TEST_F(ControllerPacketTest, CommandNames_ClearWhatTheyDoNotUse) {
    const auto press = Press(QVXControllerUserKey_User1);
    press->put_Channel(u"12");
    press->put_Group(u"O");
    press->put_Command(u"macro");
    BSTR text;
    press->get_Command(&text);
    EXPECT_EQ(text, u"macro");
    press->get_Channel(&text);
    EXPECT_EQ(text, u"");

    // Both fields are filled again in each round, since the command set before has emptied at
    // least the group. These two names keep the channel and drop the group.
    for (const char16_t* name : {u"SPEEDDIAL", u"preset"}) {
        press->put_Channel(u"12");
        press->put_Group(u"O");
        press->put_Command(name);
        press->get_Channel(&text);
        EXPECT_EQ(text, u"12");
        press->get_Group(&text);
        EXPECT_EQ(text, u"");
    }

    // Value is trimmed when stored. Setting gain then clears it, and an empty command name is
    // stored as NONE.
    const auto active = Active(QVXControllerUserKey_Mute);
    active->put_Value(u" 5 ");
    active->get_Value(&text);
    EXPECT_EQ(text, u"5");
    active->put_Command(u"gain");
    active->get_Value(&text);
    EXPECT_EQ(text, u"");
    active->put_Command(u"");
    active->get_Command(&text);
    EXPECT_EQ(text, u"NONE");

    // A name of 16 characters is not cut to fit; the command becomes NONE.
    press->put_Command(u"0123456789ABCDEF");
    press->get_Command(&text);
    EXPECT_EQ(text, u"NONE");
}

TEST_F(ControllerPacketTest, UnitAndDeviceCharacters) {
    const auto press = Press(QVXControllerUserKey_User1);
    const auto active = Active(QVXControllerUserKey_User1);

    struct TypeRow {
        int value;
        HRESULT result;
        char stored;
        int readBack;
    };

    // Row order matters: the refused values 36 and -1 must leave the Z that 35 stored. From 10 up,
    // values map to letters, so 16 gives 'A' + 6 = 'G' and 35 gives 'A' + 25 = 'Z'; 254 and 255
    // have characters of their own.
    const TypeRow commandRows[] = {
        {254, S_OK, '.', 254},
        {255, S_OK, '*', 255},
        {16, S_OK, 'G', 16},
        {10, S_OK, 'A', 10},
        {35, S_OK, 'Z', 35},
        {36, E_INVALIDARG, 'Z', 35},
        {-1, E_INVALIDARG, 'Z', 35},
    };
    for (const TypeRow& row : commandRows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(press->put_TypeID(static_cast<eTypeID>(row.value)), row.result);
        eTypeID value;
        press->get_TypeID(&value);
        EXPECT_EQ(value, row.readBack);
        VARIANT bytes;
        press->get_SerialCommand(&bytes);
        EXPECT_EQ(Bytes(bytes)[0], row.stored);
    }
    EXPECT_EQ(active->put_TypeID(MASTER), E_INVALIDARG);
    EXPECT_EQ(active->put_TypeID(DOVRANCE_MORK), S_OK);

    struct DeviceRow {
        short value;
        char stored;
        short readBack;
    };

    // The special characters run the other way round from the unit types: here the lower number,
    // -2, is '*' and -1 is '.'. Ordinary numbers use the same digits and letters, 11 giving 'B'.
    const DeviceRow deviceRows[] = {{-2, '*', -2}, {-1, '.', -1}, {11, 'B', 11}, {0, '0', 0}};
    for (const DeviceRow& row : deviceRows) {
        SCOPED_TRACE(row.value);
        active->put_DeviceID(row.value);
        short value;
        active->get_DeviceID(&value);
        EXPECT_EQ(value, row.readBack);
        VARIANT bytes;
        active->get_SerialResponse(&bytes);
        EXPECT_EQ(Bytes(bytes)[1], row.stored);
    }
}

TEST_F(ControllerPacketTest, Texts_FitTheirFieldsOrClearThem) {
    const auto active = Active(QVXControllerUserKey_User3);
    const auto press = Press(QVXControllerUserKey_User3);
    BSTR text;
    // This text is 19 characters long and keeps its leading blank, as LCD text is not trimmed. One
    // character more and the field is cleared rather than cut.
    active->put_LCDText(u" 19 characters 1234");
    active->get_LCDText(&text);
    EXPECT_EQ(text, u" 19 characters 1234");
    active->put_LCDText(u"20 characters 123456");
    active->get_LCDText(&text);
    EXPECT_EQ(text, u"");
    // Options lose the blanks at both ends but keep the one inside.
    press->put_Options(u"  -6 -30  ");
    press->get_Options(&text);
    EXPECT_EQ(text, u"-6 -30");
    press->put_Channel(u"1234");
    press->get_Channel(&text);
    EXPECT_EQ(text, u"");
}

TEST_F(ControllerPacketTest, ByteArrays_WrongSizesChangeNothing) {
    const auto key = Key(QVXControllerUserKey_VolUp);
    const auto press = Press(QVXControllerUserKey_VolUp);
    const auto active = Active(QVXControllerUserKey_VolUp);
    const std::vector<std::uint8_t> before = PacketBytes(*packet);
    const std::vector<std::uint8_t> keyBefore = KeyBytes(*key);

    // Sizes on both sides of the 60 bytes a command record takes, and the empty array.
    for (const std::size_t size : {59u, 61u, 0u}) {
        EXPECT_EQ(
            press->put_SerialCommand(com::Variant::FromBytes(std::vector<std::uint8_t>(size, 'x'))),
            E_INVALIDARG);
    }
    // 60 bytes would suit a command record, but a response record is shorter.
    EXPECT_EQ(active->put_SerialResponse(com::Variant::FromBytes(std::vector<std::uint8_t>(60))),
              E_INVALIDARG);
    EXPECT_EQ(key->put_UserKey(com::Variant::FromBytes(std::vector<std::uint8_t>(239))),
              E_INVALIDARG);
    // The number 240 equals the block's size but is not an array: the type is checked as well as
    // the length.
    EXPECT_EQ(key->put_UserKey(com::Variant(std::int32_t{240})), E_INVALIDARG);
    EXPECT_EQ(packet->put_SerialPacket(com::Variant::FromBytes(std::vector<std::uint8_t>(1957))),
              E_INVALIDARG);
    EXPECT_EQ(PacketBytes(*packet), before);
    EXPECT_EQ(KeyBytes(*key), keyBefore);

    // Right sizes are taken as they are.
    std::vector<std::uint8_t> image = before;
    // Offset 342: the block of key 1, its release command at 68, then past the unit type and
    // device characters to the first letter of the name. That is why the name reads back as XAMP
    // below.
    image[32 + 240 + 68 + 2] = 'X';
    // 'Z' is no hex digit, so this image cannot pass validation. It is still accepted and returned
    // unchanged: the setter neither checks nor rewrites the checksum.
    image[1952] = 'Z';
    EXPECT_EQ(packet->put_SerialPacket(com::Variant::FromBytes(image)), S_OK);
    EXPECT_EQ(PacketBytes(*packet), image);
    BSTR text;
    com::ComPtr<IQVXControllerCommand> release;
    key->get_QVXControllerCommandRelease(release.ReleaseAndGetAddressOf());
    release->get_Command(&text);
    EXPECT_EQ(text, u"XAMP");
}

TEST_F(ControllerPacketTest, DialSettings_RewriteTheChecksumAndFire) {
    auto log = std::make_shared<EventLog>();
    const auto sink = com::Make<test::RecordingImageSink>(log);
    const test::Advised onPacket(
        Unknown(packet), _IQVXControllerPacketEvents::kIid, sink->Unknown());
    // The dial belongs to no key, and its events carry -1 where the Mute key's carry 0. The
    // refused MASTER fires nothing and leaves the type as it was.
    EXPECT_EQ(packet->put_DialTypeID(DOVRANCE_MORK), S_OK);
    EXPECT_EQ(packet->put_DialDeviceID(-1), S_OK);
    EXPECT_EQ(packet->put_DialTypeID(MASTER), E_INVALIDARG);
    EXPECT_EQ(*log, (EventLog{"packet.PropChange -1 0", "packet.PropChange -1 0"}));
    const auto bytes = PacketBytes(*packet);
    // The dial's two characters are the last bytes of the header, just before the first key block.
    EXPECT_EQ(bytes[30], 'G');
    EXPECT_EQ(bytes[31], '.');
    EXPECT_TRUE(image::ValidateControllerImage(bytes));
    eTypeID type;
    short device;
    packet->get_DialTypeID(&type);
    packet->get_DialDeviceID(&device);
    EXPECT_EQ(type, DOVRANCE_MORK);
    EXPECT_EQ(device, -1);
}

TEST_F(ControllerPacketTest, KeysOutsideTheImage_NoObject) {
    // A raw pointer with a non-null start value shows that the call itself writes null; a ComPtr
    // would try to release the made-up address.
    IQVXControllerUserKey* key = reinterpret_cast<IQVXControllerUserKey*>(1);
    // 65536 has zero low 16 bits, so an index cut to 16 bits would pass for key 0. The result
    // S_FALSE is a COM success code, so callers must test the pointer and not just SUCCEEDED.
    for (const int k : {8, -1, 65536}) {
        EXPECT_EQ(packet->get_QVXControllerUserKey(static_cast<eQVXControllerUserKeys>(k), &key),
                  S_FALSE);
        EXPECT_EQ(key, nullptr);
    }
    // A record moved to a key index the packet does not have changes nothing of the image.
    const auto press = Press(QVXControllerUserKey_User5);
    const auto before = PacketBytes(*packet);
    press->put_UserKeyIndex(9);
    press->put_Command(u"LOST");
    EXPECT_EQ(PacketBytes(*packet), before);
}

TEST_F(ControllerPacketTest, SinkReleasesThePacketInsideItsEvent_NothingUsedAfterFree) {
    auto log = std::make_shared<EventLog>();
    const auto sink = com::Make<test::RecordingImageSink>(log);
    const auto press = Press(QVXControllerUserKey_VolDown);
    auto advised = std::make_unique<test::Advised>(
        Unknown(packet), _IQVXControllerPacketEvents::kIid, sink->Unknown());
    // Runs while put_Options is still on the stack: the connection is ended first, then the test's
    // packet reference is dropped. The objects involved must keep themselves alive until the call
    // has returned.
    sink->duringPacketEvent = [&] {
        advised.reset();
        packet = nullptr;
    };
    EXPECT_EQ(press->put_Options(u"1"), S_OK);
    EXPECT_EQ(packet, nullptr);
    // The key and the packet are gone; the record lives on, and tells nobody.
    EXPECT_EQ(press->put_Options(u"2"), S_OK);
    EXPECT_EQ(*log, (EventLog{"packet.PropChange 2 2"}));
}

// Unlike the test above, the test holds the key too and also listens on the record itself, so an
// event is still due after the packet and the key have been let go.
TEST_F(ControllerPacketTest, KeyReleasedWhileItsRecordsFire) {
    auto log = std::make_shared<EventLog>();
    const auto sink = com::Make<test::RecordingImageSink>(log);
    auto key = Key(QVXControllerUserKey_User4);
    com::ComPtr<IQVXControllerCmdResponse> inactive;
    key->get_QVXControllerCmdResponseDisable(inactive.ReleaseAndGetAddressOf());
    const test::Advised onRecord(
        inactive.Get(), _IQVXControllerCmdResponseEvents::kIid, sink->Unknown());
    auto advised = std::make_unique<test::Advised>(
        Unknown(packet), _IQVXControllerPacketEvents::kIid, sink->Unknown());
    sink->duringPacketEvent = [&] {
        advised.reset();
        key = nullptr;
        packet = nullptr;
    };
    EXPECT_EQ(inactive->put_LCDText(u"Away"), S_OK);
    EXPECT_EQ(inactive->put_LCDText(u"Back"), S_OK);
    // The first change reaches the packet's sink and then, after the release, the record's. The
    // second reaches just the record's sink, whose connection is still in place.
    EXPECT_EQ(
        *log,
        (EventLog{"packet.PropChange 6 5", "response.PropChange 6 5", "response.PropChange 6 5"}));
}

}  // namespace
}  // namespace serial
