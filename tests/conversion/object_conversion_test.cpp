/*
 * Feeds CObjectConversion hand-built binary records and checks what lands in the settings tree,
 * what the log says and what exported files contain. The helpers lay a record out as a plain
 * struct, a document stream or a table of cells and wrap it in a memory object that carries type,
 * unit and index; an ObjectContext beside it names the model, the owner and the matrix ends. The
 * tests on the fixture share one tree and one log between the calls of a test, so the order of
 * calls matters: a microphone has to be converted before its filter bands, and the site before the
 * site values. Expected log lines are compared whole in many tests, so an extra message fails them
 * too.
 */
#include "conversion/objects/object_conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "conversion/objects/command_packets.h"
#include "conversion/settings/gpio_defaults.h"
#include "conversion/settings/record_label.h"
#include "platform/text/hex.h"
#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/idl/object_types.h"
#include "service/records/expansion_record.h"
#include "service/records/fader_record.h"
#include "service/records/gating_group_record.h"
#include "service/records/gpio_pins.h"
#include "service/records/input_record.h"
#include "service/records/macro_record.h"
#include "service/records/matrix_record.h"
#include "service/records/mic_record.h"
#include "service/records/output_record.h"
#include "service/records/phone_book_record.h"
#include "service/records/preset_record.h"
#include "service/records/proc_block_record.h"
#include "service/records/site_record.h"
#include "service/records/site_values_record.h"
#include "service/records/telco_rx_record.h"
#include "service/records/telco_tx_record.h"
#include "service/records/text_field.h"
#include "service/records/timed_event_record.h"
#include "service/records/unit_settings.h"
#include "service/records/virtual_ref_record.h"
#include "service/store/serialize.h"
#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace {

using conversion::CObjectConversion;
using conversion::ObjectContext;
using Settings::MakeObjectKey;
using Settings::MakeUnitKey;

// Object-model unit types and the object types of the records below.
constexpr std::int32_t kMerq = 50;
constexpr std::int32_t kJyr = 51;
constexpr std::int32_t kPlux = 52;
constexpr std::int32_t kSarn = 54;

// Copies the raw bytes of the record, so R has to be a plain struct or an array of them. R is
// deduced by reference, so an array such as the ten timed events goes in whole and sizeof covers
// all ten. Unit and index end up in the object's key, where the fixture's Convert reads them back.
template <typename R>
mem::CMemObj Record(std::int32_t type, const R& record, std::uint32_t unitId, std::uint32_t index) {
    mem::CMemObj object(static_cast<std::uint32_t>(type), unitId, index, 0, 0);
    object.CopyData(reinterpret_cast<const std::uint8_t*>(&record), sizeof record);
    return object;
}

// Raw content under unit 2 and index 1, which is the fixture's Jyr unit when converted as kJyr.
// The vector may have any length, also none, so this is the way to build cut or damaged records.
mem::CMemObj Bytes(std::int32_t type, const std::vector<std::uint8_t>& bytes) {
    mem::CMemObj object(static_cast<std::uint32_t>(type), 2, 1, 0, 0);
    object.CopyData(bytes.data(), bytes.size());
    return object;
}

// Only the channel differs from call to call, so a test can tell which packet of a stream came
// back and in what order.
std::vector<std::uint8_t> MutePacket(std::uint8_t channel) {
    CQVXBinPacket packet;
    packet.InitSet(cmd::kMute, 1);
    packet.SetAddress(channel, 3, 1);
    return packet.Serialize();
}

// An MTRX2 packet with the same mask in its three mask pairs.
std::vector<std::uint8_t> MatrixPacket(std::uint64_t mask) {
    CQVXBinPacket packet;
    packet.SetCommand(cmd::kMtrx2);
    // Each pair takes the low 32 bits of the mask first and the high 32 bits second: the mask
    // 0x100401 becomes 0x100401 and 0.
    for (const std::size_t word : {1u, 3u, 5u}) {
        packet.SetArgPair(
            word, static_cast<std::uint32_t>(mask), static_cast<std::uint32_t>(mask >> 32));
    }
    return packet.Serialize();
}

// The document form of a macro or preset as the service saves it.
template <typename R>
mem::CMemObj CommandObject(std::int32_t type,
                           R record,
                           const std::vector<std::uint8_t>& commands,
                           bool description) {
    // Room for the record, the two-byte command length, the commands and 300 bytes more, enough
    // for the 256-byte text and its own length. The surplus is cut off once everything is written.
    std::vector<std::uint8_t> buffer(sizeof record + 2 + commands.size() + 300);
    QVXSerialize serializer(SerialDirection::Save, SerialTarget::DOC, buffer.data(), buffer.size());
    auto length = static_cast<std::uint16_t>(commands.size());
    std::vector<std::uint8_t> content = commands;
    char text[256] = "Opens the room";
    serializer.SerializeBlock(true, false, &record, sizeof record);
    serializer.SerializeShortField(true, false, length);
    // Without commands the stream goes from a length of 0 straight to the description or its end.
    if (!content.empty()) {
        serializer.SerializeBlock(true, false, content.data(), content.size());
    }
    if (description) {
        serializer.SerializeStringField(true, false, text, sizeof text);
    }
    // Has to add up to exactly what was written above, or zero bytes would trail the record or its
    // end would be lost. The description is stored as a two-byte length and its characters without
    // a terminator, so "Opens the room" takes 2 + 14 = 16 bytes.
    buffer.resize(sizeof record + 2 + commands.size() + (description ? 2 + std::strlen(text) : 0));
    // Unit 2 and index 4 are fixed here, which is why the macro and preset tests look under a key
    // with 2 and 4 in it.
    mem::CMemObj object(static_cast<std::uint32_t>(type), 2, 4, 0, 0);
    object.SetData(buffer);
    return object;
}

std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
    std::vector<std::uint8_t> joined;
    for (const auto& part : parts) {
        joined.insert(joined.end(), part.begin(), part.end());
    }
    return joined;
}

// A filter band of the owner's type and number on the unit.
ObjectContext BandContext(std::int32_t unitType,
                          std::uint32_t unitId,
                          std::int32_t ownerType,
                          std::uint32_t ownerIndex,
                          std::uint32_t band) {
    // unitType stays at its default, so the band finds its unit through parentUnitType and its
    // owner through ownerType and ownerIndex. The index repeats the owner's, and filterNumber
    // alone tells the bands of one owner apart.
    ObjectContext context;
    context.parentUnitType = unitType;
    context.unitId = unitId;
    context.index = ownerIndex;
    context.filterNumber = band;
    context.ownerType = ownerType;
    context.ownerIndex = ownerIndex;
    return context;
}

// Begins each test with a new log and a tree of four units: Jyr 2, Plux 3, Merq 1 and Sarn 4.
// Tests that need a missing unit use another number, such as 9 for Jyr.
class ObjectConversionTest : public ::testing::Test {
  protected:
    ObjectConversionTest() {
        m_log.Open(m_path, "1.0.0.0");
        // The first key argument is the settings tree's own model number, not the object type from
        // the constants above: 1 for Jyr (51), 2 for Plux (52), 3 for Merq (50) and 13 for Sarn
        // (54).
        m_root.Units_Jyr[MakeUnitKey(1, 2)] = Settings::CUnit_Jyr();
        m_root.Units_Plux[MakeUnitKey(2, 3)] = Settings::CUnit_Plux();
        m_root.Units_Merq[MakeUnitKey(3, 1)] = Settings::CUnit_Merq();
        m_root.Units_Sarn[MakeUnitKey(13, 4)] = Settings::CUnit_Sarn();
    }

    // Takes the first entry of the map, which is unit 2 as long as it is the only Jyr unit. A test
    // that adds another one reads it by its key instead.
    Settings::CUnit& Jyr() { return m_root.Units_Jyr.begin()->second; }

    // The lines of the log after its header.
    std::vector<std::string> Errors() const {
        // Reads the file anew on each call, so the list covers the whole test up to this point.
        // The log is still open then, so its lines have to reach the file as they are written.
        std::ifstream file(m_path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(file, line);) {
            if (line.rfind("ERROR", 0) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    // Builds the context from the object's own key. With one type given, it serves as both the
    // unit type and the parent's; with 0 and kJyr the unit type stays 0 and only the parent names
    // the model. A true result means that the kind is one that converts, not that something was
    // stored.
    bool Convert(const mem::CMemObj& record, std::int32_t unitType, std::int32_t parent = 0) {
        ObjectContext context;
        context.unitType = unitType;
        context.parentUnitType = parent == 0 ? unitType : parent;
        context.unitId = record.GetIndex(0);
        context.index = record.GetIndex(1);
        return m_conversion.Convert(record, context);
    }

    // The order of these members matters, since they are built from top to bottom: the path needs
    // the folder, and the conversion at the end is given the tree and the log. Destruction runs
    // the other way, so the conversion goes first and the folder last.
    test::TempDir m_dir;
    std::filesystem::path m_path = m_dir.Path() / "convert.log";
    conversion::ConversionLog m_log;
    Settings::CSiteSettings m_root;
    CObjectConversion m_conversion{m_root, m_log};
};

TEST_F(ObjectConversionTest, Microphone_LabelStrippedStoredAndInvalidOneLogged) {
    sMic mic{};
    InitMicRecord(mic, 3, 1);
    Settings::SetLabel(mic, u"^Lobby|Mic");
    ASSERT_TRUE(Convert(Record(ID_QVXMIC, mic, 2, 3), kJyr));
    // The key arguments after the leading 0 are the model number 1, the unit 2, the object kind
    // (16 for a microphone) and the index 3. The last two are 0 here and are filled for filter
    // bands.
    const std::uint64_t key = MakeObjectKey(0, 1, 2, 16, 3, 0, 0);
    ASSERT_EQ(Jyr().Microphone.count(key), 1u);
    EXPECT_EQ(Settings::Label(Jyr().Microphone.at(key).Record), u"LobbyMic");
    EXPECT_EQ(Jyr().Microphone.at(key).UnitType, 1);
    EXPECT_TRUE(Errors().empty());

    // With 11 the record fails its check, yet it is stored and replaces the entry under the same
    // key. A failed check on a microphone adds a log line and does not keep the values out.
    mic.mixerSelect = 11;
    Convert(Record(ID_QVXMIC, mic, 2, 3), kJyr);
    EXPECT_EQ(Jyr().Microphone.at(key).Record.mixerSelect, 11);
    EXPECT_EQ(Errors(),
              std::vector<std::string>{
                  "ERROR #1: Unit: 12, Object: Microphone, Index: 3 Object is invalid"});
}

TEST_F(ObjectConversionTest, ChannelRecords_EachInItsMapUnderItsKey) {
    sChannelHead fader{};
    InitFaderRecord(fader, 2);
    Convert(Record(ID_QVXFader, fader, 2, 2), kJyr);
    EXPECT_EQ(Settings::Label(Jyr().Fader.at(MakeObjectKey(0, 1, 2, 24, 2, 0, 0)).Record),
              u"Fader 2");

    sVirtualRef ref{};
    InitVirtualRefRecord(ref, 1);
    ref.trackingOutput = 12;
    // The unit type is 0 here, so the parent's type alone has to lead to the Jyr map.
    Convert(Record(ID_QVXVirtualRef, ref, 2, 1), 0, kJyr);
    EXPECT_EQ(Jyr().VirtualReference.at(MakeObjectKey(0, 1, 2, 19, 1, 0, 0)).Record.trackingOutput,
              12);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ObjectConversionTest, TelephoneReceive_CadenceKeepsTheSettingsValues) {
    sTelcoRx telco{};
    InitTelcoRxRecord(telco);
    telco.hookLength = 600;
    Settings::SetLabel(telco, u"Line|1");
    // The fill gives the caller ID bytes that a new settings object does not have, so the
    // comparison at the end can tell whether they were carried over.
    std::memset(telco.callerId, 0x41, sizeof telco.callerId);
    // Set before the conversion so that the test can see the unit's old value go.
    Jyr().TelcoRx.RingCadence = 1;
    Convert(Record(ID_QVXTelcoRX, telco, 2, 1), kJyr);
    const Settings::CTelcoRx& rx = Jyr().TelcoRx;
    // The unary plus, here and in later checks, hands the macro a copy of the number. EXPECT_EQ
    // takes its arguments by reference, which a field of a packed struct cannot be bound to.
    EXPECT_EQ(+rx.Record.hookLength, 600);
    EXPECT_EQ(Settings::Label(rx.Record), u"Line1");
    // A fresh settings object takes the place of the unit's: its cadence, not the unit's.
    EXPECT_EQ(rx.RingCadence, 0);
    EXPECT_EQ(rx.RingOnTime, Settings::CTelcoRx().RingOnTime);
    const Settings::CTelcoRx fresh;
    // Compares raw bytes from offset 133 for the length of callerId with those of a new object:
    // the 0x41 bytes of the source must not show up there.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const std::uint8_t*>(&rx.Record) + 133,
                          reinterpret_cast<const std::uint8_t*>(&fresh.Record) + 133,
                          sizeof rx.Record.callerId),
              0);
}

TEST_F(ObjectConversionTest, GatingGroupOfPluxAndBandWithoutFrequency_NotStored) {
    sGatingGroup group{};
    InitGatingGroupRecord(group, 1);
    // A gating group on Plux is passed over without an error, while the same record on the Jyr
    // unit below is stored. The model decides this, not the content.
    Convert(Record(ID_QVXGatingGroup, group, 3, 1), 0, kPlux);
    EXPECT_TRUE(m_root.Units_Plux.begin()->second.GatingGroup.empty());
    Convert(Record(ID_QVXGatingGroup, group, 2, 1), 0, kJyr);
    EXPECT_EQ(Jyr().GatingGroup.size(), 1u);

    sMic mic{};
    InitMicRecord(mic, 1, 1);
    Convert(Record(ID_QVXMIC, mic, 2, 1), kJyr);
    // The band has a gain but a frequency of 0, which is enough to leave it out on conversion.
    // Convert still returns true and logs nothing. Export is less strict and keeps a band with any
    // value set.
    sFilterBand band{};
    band.gainSlope = 300;
    const ObjectContext context = BandContext(kJyr, 2, ID_QVXMIC, 1, 1);
    mem::CMemObj filter = Record(ID_QVXFilter, band, 2, 1);
    EXPECT_TRUE(m_conversion.Convert(filter, context));
    EXPECT_TRUE(Jyr().Microphone.begin()->second.Filter.empty());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ObjectConversionTest, FilterBand_StoredWithItsOwnerOrLoggedWhenTheOwnerIsMissing) {
    sMic mic{};
    InitMicRecord(mic, 1, 1);
    Convert(Record(ID_QVXMIC, mic, 2, 1), kJyr);

    // A stored filter is the band followed by one more byte, which becomes Filtsel. The struct is
    // packed so that no padding comes after that byte and sizeof is exactly the band plus one.
    struct {
        sFilterBand band;
        std::uint8_t filtsel;
    } __attribute__((packed)) stored{{100000, -300, 100, 2, 1}, 2};

    mem::CMemObj filter(ID_QVXFilter, 2, 1, 3, 0);
    filter.CopyData(reinterpret_cast<const std::uint8_t*>(&stored), sizeof stored);
    m_conversion.Convert(filter, BandContext(kJyr, 2, ID_QVXMIC, 1, 3));
    const auto& bands = Jyr().Microphone.begin()->second.Filter;
    ASSERT_EQ(bands.size(), 1u);
    // The band's key is its microphone's key with the last two places filled: 4 and the band
    // number 3.
    EXPECT_EQ(bands.begin()->first, MakeObjectKey(0, 1, 2, 16, 1, 4, 3));
    EXPECT_EQ(bands.begin()->second.Filtsel, 2);

    // The same band of a microphone that was never stored, then the walk goes on.
    m_conversion.Convert(filter, BandContext(kJyr, 2, ID_QVXMIC, 7, 3));
    sChannelHead fader{};
    InitFaderRecord(fader, 1);
    Convert(Record(ID_QVXFader, fader, 2, 1), kJyr);
    // The index in the message is the band number 3, not the 7 of the missing microphone. The
    // single line also shows that the first band and the fader were converted without complaint.
    EXPECT_EQ(Errors(),
              std::vector<std::string>{
                  "ERROR #1: Unit: 12, Object: Filter, Index: 3 CUnit_Jyr Microphone not found"});
    EXPECT_EQ(Jyr().Fader.size(), 1u);
}

TEST_F(ObjectConversionTest, ExpansionReference_OlderGroupAndChannelsOutOfRange) {
    struct Case {
        std::uint8_t channel;
        std::uint8_t group;
        std::uint8_t expectedChannel;
        std::uint8_t expectedGroup;
    };

    // Group 21 becomes 20 and the channel 3 stays. Channels 0 and 65 lie outside 1 to 64, and then
    // the group is cleared with the channel: {65, 2} becomes {0, 0}. {64, 6} is the upper edge and
    // stays as it is.
    for (const Case& c :
         {Case{3, 21, 3, 20}, Case{65, 2, 0, 0}, Case{0, 6, 0, 0}, Case{64, 6, 64, 6}}) {
        sERefChannel ref{};
        InitERefRecord(ref, 1);
        ref.outputRef = c.channel;
        ref.outputRefGroup = c.group;
        Convert(Record(ID_QVXERefChannel, ref, 2, 1), 0, kJyr);
        // The four cases use the same unit and index, so each replaces the entry of the one before
        // and the first entry of the map is the result just converted.
        const sERefChannel& stored = Jyr().EbusReferenceChannel.begin()->second.Record;
        EXPECT_EQ(stored.outputRef, c.expectedChannel) << +c.channel;
        EXPECT_EQ(stored.outputRefGroup, c.expectedGroup) << +c.channel;
    }
}

TEST_F(ObjectConversionTest, SignalGenerator_ThirtyByteRecordUnderAUnitKey) {
    // The source record has 14 bytes, of which the first four stay 0. The settings record is
    // longer and reports a size of 30, so the conversion has to move field by field and not copy
    // the block.
    std::vector<std::uint8_t> bytes(14);
    bytes[4] = 2;     // channel
    bytes[5] = 3;     // group: microphones
    bytes[6] = 1;     // on
    bytes[7] = 3;     // tone
    // Low byte first: 0x30 and 0xF8 make 0xF830, which is 63536 unsigned and 63536 - 65536 = -2000
    // as a signed 16-bit number.
    bytes[8] = 0x30;  // amplitude -2000
    bytes[9] = 0xF8;
    const std::uint32_t frequency = 100000;
    std::memcpy(&bytes[10], &frequency, 4);
    Convert(Bytes(ID_QVXSignalGenerator, bytes), 0, kJyr);
    const Settings::CSignalGenerator& generator = Jyr().SignalGenerator;
    EXPECT_EQ(+generator.Record.size, 30u);
    EXPECT_EQ(generator.Record.channel, 2);
    EXPECT_EQ(+generator.Record.amplitude, -2000);
    EXPECT_EQ(+generator.Record.frequency, 100000u);
    // The model part of this key is 0, unlike the 1 in the key of the Jyr unit that holds the
    // generator.
    EXPECT_EQ(generator.key, MakeUnitKey(0, 2));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ObjectConversionTest, PhoneBook_OnlyModelsWithOneAndEntriesWithANumber) {
    // Twenty entries and four more bytes that stay 0. Entries without a number are not stored, so
    // only the two filled in below can turn up.
    std::vector<std::uint8_t> book(20 * sizeof(sPhoneBookEntry) + 4);
    auto* entries = reinterpret_cast<sPhoneBookEntry*>(book.data());
    std::strcpy(entries[0].number, "5551234");
    std::strcpy(entries[2].number, "555-1");  // invalid: logged and kept

    struct Case {
        std::int32_t unitType;
        std::uint32_t unitId;
        std::size_t expected;
    };

    // The same book goes to one unit of each model. Merq, Plux and Sarn take both entries, the
    // invalid one included; Jyr takes none.
    for (const Case& c :
         {Case{kMerq, 1, 2}, Case{kPlux, 3, 2}, Case{kSarn, 4, 2}, Case{kJyr, 2, 0}}) {
        mem::CMemObj record(ID_QVXPhoneBook, c.unitId, 1, 0, 0);
        record.CopyData(book.data(), book.size());
        Convert(record, 0, c.unitType);
        const Settings::CUnit* unit =
            Settings::FindUnitSettings(c.unitType, static_cast<std::int32_t>(c.unitId), m_root);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->Phonebook.size(), c.expected) << c.unitType;
    }
    // One message for each of the four models: the invalid number is reported for Jyr as well,
    // although its entries are not stored.
    EXPECT_EQ(Errors().size(), 4u);
}

TEST_F(ObjectConversionTest, TimedEvents_EmptySkippedInvalidDroppedKeysRenumbered) {
    const fw::_sBinCmd1 mute = Settings::DefaultGpioCommand(1, 5, 1, 1);
    // Guards the test's own data: with a command of 0 the filled slots might not differ from the
    // empty ones, and the counts below would prove nothing.
    ASSERT_NE(+mute.command, 0);
    sTimedEventRecord events[10] = {};
    for (int i = 0; i < 4; ++i) {
        events[i].command = mute;
        events[i].startTime = 100u * static_cast<std::uint32_t>(i + 1);
    }
    // This makes the second event invalid. The slots then hold start times 100, 200 (invalid),
    // 300, 400, an empty slot, and 900.
    events[1].reoccurMin = 60;
    events[5].command = mute;
    events[5].startTime = 900;
    // An entry from before, to show that the conversion rebuilds the map rather than adding to it:
    // the size of 4 below leaves no room for key 77.
    Jyr().TimedEvent[77] = Settings::CTimedEvent();
    Convert(Record(ID_QVXTimedEvents, events, 2, 1), 0, kJyr);
    const auto& stored = Jyr().TimedEvent;
    // Keys run from 1 without gaps, so neither the dropped event nor the empty slot leaves a hole:
    // 100, 300, 400 and 900 get 1 to 4. The message, in contrast, gives the position in the source
    // record, counted from 0, hence index 1 for the event at 200.
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(+stored.at(1).Record.startTime, 100);
    EXPECT_EQ(+stored.at(2).Record.startTime, 300);
    EXPECT_EQ(+stored.at(3).Record.startTime, 400);
    EXPECT_EQ(+stored.at(4).Record.startTime, 900);
    EXPECT_EQ(Errors(),
              std::vector<std::string>{
                  "ERROR #1: Unit: 12, Object: Timed Event, Index: 1 Object is invalid"});
}

TEST_F(ObjectConversionTest, UnitNotConverted_NothingStoredAndNothingThrown) {
    sChannelHead fader{};
    InitFaderRecord(fader, 1);
    // There is no unit 9 in the tree, and a fader does not create one. The result is true all the
    // same, because the kind is known; only the kinds tested further down give false.
    EXPECT_TRUE(Convert(Record(ID_QVXFader, fader, 9, 1), kJyr));
    mem::CMemObj events(ID_QVXTimedEvents, 9, 1, 0, 0);
    EXPECT_TRUE(Convert(events, 0, kJyr));
    for (const auto& [key, unit] : m_root.Units_Jyr) {
        EXPECT_TRUE(unit.Fader.empty());
    }
}

TEST_F(ObjectConversionTest, DamagedRecords_ReadOnlyAsFarAsTheyGo) {
    for (const std::int32_t type : std::initializer_list<std::int32_t>{ID_QVXMIC,
                                                                       ID_QVXTelcoRX,
                                                                       ID_QVXERefChannel,
                                                                       ID_QVXFilter,
                                                                       ID_QVXSignalGenerator,
                                                                       ID_QVXPhoneBook,
                                                                       ID_QVXTimedEvents}) {
        // The lengths range from an empty record to 81 bytes and are tried on every kind in the
        // list. Filling with 0xFF sets all bits of whatever field is read. Only the return value
        // is checked, as the outcome in the tree differs by kind.
        for (const std::size_t length : {0u, 1u, 3u, 13u, 45u, 81u}) {
            EXPECT_TRUE(Convert(Bytes(type, std::vector<std::uint8_t>(length, 0xFF)), kJyr, kJyr))
                << type << " " << length;
        }
    }
}

TEST_F(ObjectConversionTest, IndexOutsideTheKey_LoggedNotThrown) {
    sChannelHead fader{};
    InitFaderRecord(fader, 1);
    // An index that the key cannot hold stops this one object and not the walk: Convert returns
    // true and the message carries the index as it was given.
    EXPECT_TRUE(Convert(Record(ID_QVXFader, fader, 2, 300), kJyr));
    EXPECT_EQ(Errors(),
              std::vector<std::string>{
                  "ERROR #1: Unit: 12, Object: Fader, Index: 300 Invalid object ID"});
}

TEST_F(ObjectConversionTest, KindsThatConvertNothing_False) {
    for (const std::int32_t type : std::initializer_list<std::int32_t>{
             ID_QVXMeterView, ID_QVXSiteRefSel, ID_QVXWebDesigner, 99}) {
        // False is kept for kinds without a conversion, so a caller can tell them from a record
        // that was skipped or logged, where the result is true.
        EXPECT_FALSE(Convert(Bytes(type, {1, 2, 3}), kJyr)) << type;
    }
}

TEST_F(ObjectConversionTest, Macro_LengthInWordsAndOneTextPerPacket) {
    sMacro record{};
    InitMacroRecord(record);
    Settings::SetLabel(record, u"Open|All");
    const std::vector<std::uint8_t> first = MutePacket(1);
    const std::vector<std::uint8_t> second = MutePacket(2);

    struct Case {
        std::vector<std::uint8_t> commands;
        std::int16_t length;
        std::vector<std::string> packets;
    };

    // Length counts words of four bytes, rounded up: 3 bytes give 1 and 5 bytes give 2. These
    // short streams hold no whole packet and so give no text, but their length is still recorded.
    const Case cases[] = {
        {{}, 0, {}},
        {{1, 2, 3}, 1, {}},
        {{1, 2, 3, 4, 5}, 2, {}},
        {Join({first, second}),
         static_cast<std::int16_t>((first.size() + second.size()) / 4),
         {platform::text::FormatHex(first), platform::text::FormatHex(second)}},
        // A last header that announces more words than remain ends the split.
        {Join({first, std::vector<std::uint8_t>(second.begin(), second.end() - 4)}),
         static_cast<std::int16_t>((first.size() + second.size() - 4) / 4),
         {platform::text::FormatHex(first)}},
    };
    for (const Case& c : cases) {
        // Each case is written to unit 2 and index 4 again, so the macro read back below is the
        // one from this pass. Packets left from an earlier case would show up as a wrong list.
        Convert(CommandObject(ID_QVXMacro, record, c.commands, true), kJyr);
        const Settings::CMacro& macro = Jyr().Macro.at(MakeObjectKey(0, 1, 2, 12, 4, 0, 0));
        EXPECT_EQ(macro.Length, c.length) << c.commands.size();
        EXPECT_EQ(std::vector<std::string>(macro.HexPackets.begin(), macro.HexPackets.end()),
                  c.packets);
        EXPECT_EQ(macro.Label, u"OpenAll");
        EXPECT_EQ(macro.Description, "Opens the room");
    }
}

TEST_F(ObjectConversionTest, Preset_MatrixMasksMovedPastTheExpansionColumns) {
    sPreset record{};
    InitPresetRecord(record);
    ObjectContext context;
    context.unitType = kJyr;
    context.unitId = 2;
    context.index = 4;
    // Outputs 0 to 9 are outputs, 10 on processing blocks: the shift point is output 10.
    context.matrixColumns.assign(10, {2, 1});
    // Four columns of group 5 follow the ten outputs, so the preset sees 14 columns in all and the
    // first processing block at column 10.
    context.matrixColumns.insert(context.matrixColumns.end(), 4, {5, 1});
    // Bit 0 lies before the shift point and stays. Bit 10 moves by the six expansion columns to
    // 16. Bit 20 is past the 14 named columns and is dropped, which leaves bits 0 and 16. The mute
    // packet after it has to come through unchanged.
    const std::uint64_t mask = (1u << 0) | (1u << 10) | (1u << 20);
    const std::vector<std::uint8_t> commands = Join({MatrixPacket(mask), MutePacket(1)});
    m_conversion.Convert(CommandObject(ID_QVXPreset, record, commands, false), context);
    const Settings::CPreset& preset = Jyr().Preset.at(MakeObjectKey(0, 1, 2, 11, 4, 0, 0));
    ASSERT_EQ(preset.HexPackets.size(), 2u);
    EXPECT_EQ(preset.HexPackets.front(),
              platform::text::FormatHex(MatrixPacket((1u << 0) | (1u << 16))));
    EXPECT_EQ(preset.HexPackets.back(), platform::text::FormatHex(MutePacket(1)));
    EXPECT_EQ(preset.Version, "1.1.5.0");
    EXPECT_EQ(preset.Length, static_cast<std::int16_t>(commands.size() / 4));

    // Without a shift point the packet stays; the older format gives its version.
    context.matrixColumns.assign(14, {2, 1});
    context.olderFormat = true;
    m_conversion.Convert(CommandObject(ID_QVXPreset, record, commands, false), context);
    const Settings::CPreset& kept = Jyr().Preset.at(MakeObjectKey(0, 1, 2, 11, 4, 0, 0));
    EXPECT_EQ(kept.HexPackets.front(), platform::text::FormatHex(MatrixPacket(mask)));
    EXPECT_EQ(kept.Version, "5.0.6.0");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ObjectConversionTest, Preset_TooLongLoggedEmptySilentNeitherStored) {
    sPreset record{};
    InitPresetRecord(record);
    // A preset without commands is left out silently. The next one is a single byte over the limit
    // and is left out with a message, so the one expected error belongs to it.
    Convert(CommandObject(ID_QVXPreset, record, {}, false), kJyr);
    Convert(CommandObject(ID_QVXPreset,
                          record,
                          std::vector<std::uint8_t>(conversion::kMaxPresetCommandBytes + 1, 0),
                          false),
            kJyr);
    EXPECT_TRUE(Jyr().Preset.empty());
    EXPECT_EQ(
        Errors(),
        std::vector<std::string>{"ERROR #1: Unit: 12, Object: Preset, Index: 4 Object is invalid"});
    // Exactly the limit is still accepted, even with content of zeros that forms no command.
    Convert(CommandObject(ID_QVXPreset,
                          record,
                          std::vector<std::uint8_t>(conversion::kMaxPresetCommandBytes, 0),
                          false),
            kJyr);
    EXPECT_EQ(Jyr().Preset.size(), 1u);
}

// A crosspoint table of the device type, every cell off but the ones given (row, column, state,
// level).
struct Crosspoint {
    // Row and column count from 0 here, while CMatrix::At counts from 1: the cell {2, 3} is read
    // back as At(3, 4).
    std::size_t row;
    std::size_t column;
    std::uint8_t state;
    std::int16_t level;
};

mem::CMemObj MatrixObject(std::uint8_t deviceType,
                          std::uint32_t unitId,
                          std::initializer_list<Crosspoint> crosspoints) {
    // The device type has to be one with known dimensions, as the result is used without a check;
    // the tests pass 1 and 2.
    const matrix_record::Dimensions dimensions = *matrix_record::DimensionsOf(deviceType);
    std::vector<sMatrixCell> cells(dimensions.Cells());
    for (const Crosspoint& c : crosspoints) {
        // The table is stored row by row, so a cell sits at row times the number of columns plus
        // the column. Both have to lie within the dimensions. Cells not named keep the zeros of
        // the vector.
        cells[c.row * dimensions.columns + c.column] = {c.state, c.level};
    }
    mem::CMemObj object(ID_QVXMatrix, unitId, 1, 0, 0);
    object.CopyData(reinterpret_cast<const std::uint8_t*>(cells.data()),
                    cells.size() * sizeof(sMatrixCell));
    return object;
}

// Sets the unit type and leaves the parent's unset, since the matrix is converted in its own
// right. Index 1 is the one MatrixObject gives its record. The rows name the sources and the
// columns the destinations, in the order of the cells.
ObjectContext MatrixContext(std::int32_t unitType,
                            std::uint32_t unitId,
                            std::vector<conversion::MatrixEnd> rows,
                            std::vector<conversion::MatrixEnd> columns) {
    ObjectContext context;
    context.unitType = unitType;
    context.unitId = unitId;
    context.index = 1;
    context.matrixRows = std::move(rows);
    context.matrixColumns = std::move(columns);
    return context;
}

// Channels count from 1. The counter has the same 8-bit type as the count, so the count has to
// stay below 255 for the loop to end.
std::vector<conversion::MatrixEnd> Ends(std::uint8_t group, std::uint8_t count) {
    std::vector<conversion::MatrixEnd> ends;
    for (std::uint8_t channel = 1; channel <= count; ++channel) {
        ends.push_back({group, channel});
    }
    return ends;
}

// Lets the tests write rows as Ends(3, 8) + Ends(5, 2): ten ends, the processing blocks after the
// microphones.
std::vector<conversion::MatrixEnd> operator+(std::vector<conversion::MatrixEnd> a,
                                             const std::vector<conversion::MatrixEnd>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(ObjectConversionTest, Matrix_CrosspointsShiftedPastTheSixExpansionEnds) {
    // Eight microphones and two processing blocks by twelve outputs and two processing blocks.
    const ObjectContext context =
        MatrixContext(kJyr, 2, Ends(3, 8) + Ends(5, 2), Ends(2, 12) + Ends(5, 2));
    // The first cell lies before the processing blocks on both sides and stays at At(1, 1). The
    // second joins row 8 and column 12, the first processing block on each side. Six expansion
    // ends go in before them, so it moves to row 14 and column 18, or At(15, 19). With the six
    // crosspoints of the bus this makes 2 + 6 = 8 elements.
    m_conversion.Convert(MatrixObject(1, 2, {{0, 0, 1, -600}, {8, 12, 1, 0}}), context);
    const Settings::CMatrix& matrix = Jyr().Matrix;
    ASSERT_EQ(matrix.Data.size(), 8u);
    const Settings::CMatrixElement& first = matrix.At(1, 1);
    // The id packs source group, source channel, destination group and destination channel into
    // one byte each, from the top: 3, 1, 2, 1.
    EXPECT_EQ(first.UniqueId, (3u << 24) | (1u << 16) | (2u << 8) | 1u);
    EXPECT_EQ(+first.MatrixValues.gain, -600);
    const Settings::CMatrixElement& shifted = matrix.At(15, 19);
    EXPECT_EQ(shifted.SrcGroup, 5);
    EXPECT_EQ(shifted.DstChannel, 1);
    EXPECT_EQ(shifted.row, 14u);
    EXPECT_EQ(shifted.col, 18u);
    // The bus fills the gap that the shift opened, one crosspoint per end along a diagonal: rows 9
    // to 14 and columns 13 to 18, counted from 1. The source channel follows the column number and
    // not the row.
    for (std::uint32_t k = 0; k < 6; ++k) {
        const Settings::CMatrixElement& bus = matrix.At(9 + k, 13 + k);
        EXPECT_EQ(bus.SrcChannel, 13 + k);
        EXPECT_EQ(bus.MatrixValues.status, 6);
    }
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ObjectConversionTest, Matrix_WithoutShiftedEndsAndWithoutItsUnit) {
    // Starts as true so that the check below shows the function setting it to false.
    bool outside = true;
    const ObjectContext context = MatrixContext(kJyr, 9, Ends(3, 10), Ends(2, 12));
    const mem::CMemObj record = MatrixObject(1, 9, {{2, 3, 4, 0}});
    const Settings::CMatrix alone = conversion::MatrixSettings(record.GetBytes(), context, outside);
    EXPECT_FALSE(outside);
    // The crosspoint stays although no unit takes the matrix; the bus follows the last ends.
    EXPECT_EQ(alone.Data.size(), 7u);
    EXPECT_EQ(alone.At(3, 4).MatrixValues.status, 4);
    // No processing blocks here, so nothing moves and the bus comes after the 10 rows and 12
    // columns: rows 11 to 16 and columns 13 to 18. With the one cell given, that is 7 elements.
    for (std::uint32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(alone.At(11 + k, 13 + k).DstChannel, 13 + k);
    }
    EXPECT_TRUE(Convert(MatrixObject(1, 9, {{2, 3, 4, 0}}), kJyr));
}

TEST_F(ObjectConversionTest, Matrix_CrosspointOutsideTheModelsGrid_LeftOutAndLoggedOnce) {
    // Plux has 21 by 21 crosspoints: with 18 inputs named, the bus's last three rows fall
    // past them.
    const ObjectContext context = MatrixContext(kPlux, 3, Ends(3, 18), Ends(2, 14));
    // The bus takes rows 19 to 24 and columns 15 to 20. The columns fit into 21, but rows 22, 23
    // and 24 do not. The three lost crosspoints give one message between them, and the ordinary
    // cell at At(1, 1) is stored regardless.
    m_conversion.Convert(MatrixObject(2, 3, {{0, 0, 1, 0}}), context);
    EXPECT_EQ(m_root.Units_Plux.begin()->second.Matrix.At(1, 1).MatrixValues.status, 1);
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Object: Matrix Object is invalid"), std::string::npos) << errors[0];
}

// Read in binary mode, so the text is compared as it is on disk. A file that is not there gives an
// empty string, and the search in the caller then fails.
std::string FileText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

mem::CMemObj GpioObject(std::int32_t unitType, std::uint32_t unitId);

TEST_F(ObjectConversionTest, Export_EachKindWritesItsRoot) {
    sMic mic{};
    InitMicRecord(mic, 1, 1);
    sInput input{};
    InitInputRecord(input, 1);
    sOutput output{};
    InitOutputRecord(output, 1, 1);
    sChannelHead fader{};
    InitFaderRecord(fader, 1);
    sProcBlock block{};
    InitProcBlockRecord(block, 1);
    sTelcoRx rx{};
    InitTelcoRxRecord(rx);
    sTelcoTx tx{};
    InitTelcoTxRecord(tx);
    sMacro macro{};
    InitMacroRecord(macro);
    sPreset preset{};
    InitPresetRecord(preset);
    // Each record is paired with the name of the element its file has to start from. The name also
    // serves as the file name, so the cases do not overwrite each other.
    const std::pair<mem::CMemObj, std::string> cases[] = {
        {Record(ID_QVXMIC, mic, 5, 1), "CMicrophone"},
        {Record(ID_QVXInput, input, 5, 1), "CLineInput"},
        {Record(ID_QVXOutput, output, 5, 1), "COutput"},
        {Record(ID_QVXFader, fader, 5, 1), "CFader"},
        {Record(ID_QVXProcBlock, block, 5, 1), "CProcessingChannel"},
        {Record(ID_QVXTelcoRX, rx, 5, 1), "CTelcoRx"},
        {Record(ID_QVXTelcoTX, tx, 5, 1), "CTelcoTx"},
        {CommandObject(ID_QVXMacro, macro, MutePacket(1), true), "CMacro"},
        {CommandObject(ID_QVXPreset, preset, MutePacket(1), false), "CPreset"},
        {MatrixObject(1, 5, {}), "CMatrix"},
        {GpioObject(kJyr, 5), "CGPIO"},
    };
    for (const auto& [record, root] : cases) {
        const std::filesystem::path path = m_dir.Path() / (root + ".xml");
        ObjectContext context = MatrixContext(kJyr, 5, Ends(3, 8), Ends(2, 12));
        // The macro and preset objects carry index 4 and the others 1, so the index is taken from
        // each record. The unit stays 5 for all of them, as the context sets it.
        context.index = record.GetIndex(1);
        EXPECT_TRUE(m_conversion.ExportSettings(record, {}, context, path)) << root;
        // Boost numbers classes in the order they first appear in an archive, so class_id 0 on
        // this element means that the object itself is the outermost class and not part of a unit
        // or a site.
        EXPECT_NE(FileText(path).find("<" + root + " class_id=\"0\""), std::string::npos) << root;
    }
    // No unit 5 was converted: every file holds its object alone and the tree stays empty.
    EXPECT_EQ(m_root.Units_Jyr.size(), 1u);
    EXPECT_TRUE(Jyr().Microphone.empty());
}

TEST_F(ObjectConversionTest, Export_BandsWithAnyValueAttached) {
    sMic mic{};
    InitMicRecord(mic, 1, 1);
    // The second value is the one written as Level. With a frequency of 0 this band would be left
    // out by Convert, but a file of its own keeps it.
    const sFilterBand levelOnly{0, 3, 0, 0, 0};
    const sFilterBand empty{};
    const sFilterBand full{100000, 0, 100, 2, 1};
    const mem::CMemObj filters[] = {Record(ID_QVXFilter, levelOnly, 5, 1),
                                    Record(ID_QVXFilter, empty, 5, 1),
                                    Record(ID_QVXFilter, full, 5, 1)};
    const std::filesystem::path path = m_dir.Path() / "Mic_imp.CM1";
    ObjectContext context;
    context.unitType = kJyr;
    context.unitId = 5;
    context.index = 1;
    ASSERT_TRUE(m_conversion.ExportSettings(Record(ID_QVXMIC, mic, 5, 1), filters, context, path));
    const std::string document = FileText(path);
    EXPECT_NE(document.find("<count>2</count>"), std::string::npos);
    // Bands are numbered by their place in the list, from 1. The empty second band is left out,
    // yet the third keeps its number: the two keys end in 1 and 3, not 1 and 2.
    EXPECT_NE(
        document.find("<first>" + std::to_string(MakeObjectKey(0, 1, 5, 16, 1, 4, 1)) + "</first>"),
        std::string::npos);
    EXPECT_NE(
        document.find("<first>" + std::to_string(MakeObjectKey(0, 1, 5, 16, 1, 4, 3)) + "</first>"),
        std::string::npos);
    EXPECT_NE(document.find("<Level>3</Level>"), std::string::npos);
}

TEST_F(ObjectConversionTest, Export_ReadOnlyFolder_FalseLoggedOldFileKept) {
    const std::filesystem::path folder = m_dir.Path() / "locked";
    std::filesystem::create_directory(folder);
    const std::filesystem::path path = folder / "Fader_imp.CF1";
    std::ofstream(path) << "old";
    sChannelHead fader{};
    InitFaderRecord(fader, 1);
    ObjectContext context;
    context.unitType = kJyr;
    context.unitId = 2;
    context.index = 1;
    // Starts as true, so a false below can only come from the export itself.
    bool written = true;
    {
        // Blocks the folder only inside this scope, so it can be used again when the old file is
        // read and the temporary folder is removed. Some accounts can write in spite of the block;
        // the test is then skipped, as it could prove nothing.
        test::BlockedFolder block(folder);
        if (!block.Blocks()) {
            GTEST_SKIP() << "the folder cannot be made read-only here";
        }
        written = m_conversion.ExportSettings(Record(ID_QVXFader, fader, 2, 1), {}, context, path);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(FileText(path), "old");

    // A target below a file cannot be written either; the log (writable here) names it.
    const std::filesystem::path below = m_dir.Path() / "convert.log" / "Fader_imp.CF1";
    EXPECT_FALSE(m_conversion.ExportSettings(Record(ID_QVXFader, fader, 2, 1), {}, context, below));
    const std::vector<std::string> errors = Errors();
    ASSERT_FALSE(errors.empty());
    // Compared from the first colon on, because the number before it depends on how many errors
    // the first attempt has logged.
    EXPECT_EQ(errors.back().substr(errors.back().find(':')),
              ": Unit: 12, Object: Fader, Index: 1 Unable to write settings file.");
}

TEST(FilePassword_Decode, PairsFromTheEndUntilANonDigit) {
    struct Case {
        const char16_t* text;
        std::vector<std::uint8_t> bytes;
    };

    // Decoding runs from the last character in pairs. "AFF" gives FF, then a single A that stands
    // for 0A. In "0AXFF" the X ends it after FF, so the 0A in front is lost. The bytes come back
    // in reading order.
    for (const Case& c : {Case{u"0AFF", {0x0A, 0xFF}},
                          Case{u"AFF", {0x0A, 0xFF}},
                          Case{u"0AXFF", {0xFF}},
                          Case{u"", {}},
                          Case{u"f", {0x0F}},
                          Case{u"\u01410A", {0x0A, 0x0A}},  // U+0141 narrows to the digit A
                          Case{u"X", {}}}) {
        EXPECT_EQ(conversion::DecodeFilePassword(c.text), c.bytes)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    }
}

mem::CMemObj SiteObject(std::u16string_view name,
                        std::u16string_view password,
                        std::uint16_t port) {
    SiteRecord site;
    SetFieldText(site.name, SiteRecord::kNameCapacity, name);
    SetFieldText(site.filePassword, SiteRecord::kFilePasswordCapacity, password);
    site.tcpPort = port;
    // The record is shorter than this buffer and is not cut to size, so zeros follow it. The
    // conversion has to stop at the end of the fields by itself.
    std::vector<std::uint8_t> bytes(4096);
    site.Serialize(SerialDirection::Save, SerialTarget::DOC, bytes.data(), bytes.size());
    mem::CMemObj object(ID_QVXSite, 0, 0, 0, 0);
    object.SetData(bytes);
    return object;
}

TEST_F(ObjectConversionTest, Site_TextsPortPasswordAndTheFormatsVersion) {
    ObjectContext context;
    m_conversion.Convert(SiteObject(u"Hall", u"0AFF", 2323), context);
    EXPECT_EQ(m_root.SiteInfo.Name, u"Hall");
    EXPECT_EQ(m_root.SiteInfo.TCP_Port, 2323);
    EXPECT_EQ(m_root.SiteInfo.FilePassword.Bytes, (std::vector<std::uint8_t>{0x0A, 0xFF}));
    EXPECT_EQ(m_root.SiteInfo.ProtocolVersion, "1.1.5.0");
    context.olderFormat = true;
    // The second site replaces the first: an empty password clears the two bytes stored before.
    // The version comes from the context's format flag, not from the record.
    m_conversion.Convert(SiteObject(u"Hall", u"", 23), context);
    EXPECT_EQ(m_root.SiteInfo.ProtocolVersion, "5.0.6.0");
    EXPECT_TRUE(m_root.SiteInfo.FilePassword.Bytes.empty());
}

TEST_F(ObjectConversionTest, SiteValues_AccountsPlainMailServerDefaultLaterFieldsMoved) {
    sSiteValues values{};
    InitSiteValuesRecord(values);
    // The accounts are scrambled in the service's record and have to come out as plain text in the
    // settings.
    PutScrambled(values.adminName, sizeof values.adminName, "ADMIN");
    PutScrambled(values.adminPass, sizeof values.adminPass, "S3cret");
    PutScrambled(values.userName, sizeof values.userName, "guest");
    PutScrambled(values.userPass, sizeof values.userPass, "guest1");
    PutScrambled(values.managerName, sizeof values.managerName, "boss");
    PutScrambled(values.managerPass, sizeof values.managerPass, "boss1");
    unit_settings::SetFieldText(values.smtpEmail, "a@b");
    const std::uint32_t lastMail = 0x01020304;
    // Puts a marker into bytes the source record calls unused. The settings record has a later
    // field for them, which is read back at the end.
    std::memcpy(values.unused, &lastMail, 4);
    values.size = 920;
    // The site has to come first: the name expected in the values, "Main Hall", is given only here
    // and is taken over from the converted site.
    m_conversion.Convert(SiteObject(u"Main Hall", u"", 23), ObjectContext{});
    Convert(Record(ID_QVXSiteValues, values, 0, 1), 0);
    const Settings::CSiteWideValues& converted = m_root.SiteValues;
    EXPECT_EQ(unit_settings::FieldText(converted.Values.adminName), "ADMIN");
    EXPECT_EQ(unit_settings::FieldText(converted.Values.adminPass), "S3cret");
    EXPECT_EQ(unit_settings::FieldText(converted.Values.managerPass), "boss1");
    EXPECT_EQ(unit_settings::FieldText(converted.Values.siteName), "Main Hall");
    EXPECT_TRUE(converted.SMTPServer.empty());
    // The source size of 920 is not carried over; the settings record has its own fixed size.
    EXPECT_EQ(+converted.Values.size, Settings::CSiteWideValues::kRecordSize);
    fw::_SSiteWideValues bytes{};
    converted.ToRecord(bytes);
    const auto* raw = reinterpret_cast<const std::uint8_t*>(&bytes);
    // Offsets in the settings layout: the mail address at 804 and the marker at 894. The marker is
    // copied out with memcpy because 894 is not a multiple of four.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw + 804)), "a@b");
    std::uint32_t mailTime = 0;
    std::memcpy(&mailTime, raw + 894, 4);
    EXPECT_EQ(mailTime, lastMail);
    EXPECT_TRUE(Errors().empty());
}

// The document record of a unit as the service saves it: its settings, then its program strings.
mem::CMemObj UnitObject(const unit_settings::sUnitSettings& settings,
                        const unit_settings::ProgramStrings& strings,
                        std::uint32_t unitId) {
    auto copy = settings;
    auto texts = strings;
    // The two parts follow each other without a gap or a length. sizeof counts the characters of
    // the strings because they sit inside the array itself.
    std::vector<std::uint8_t> bytes(sizeof copy + sizeof texts);
    QVXSerialize serializer(SerialDirection::Save, SerialTarget::DOC, bytes.data(), bytes.size());
    serializer.SerializeBlock(true, false, &copy, sizeof copy);
    serializer.SerializeBlock(true, false, texts.data(), sizeof texts);
    mem::CMemObj object(ID_QVXUnitObj, unitId, 0, 0, 0);
    object.SetData(bytes);
    return object;
}

// The defaults are looked up by device type, which is a different number from the object type, so
// the constant has to be translated first.
unit_settings::sUnitSettings JyrSettings() {
    return unit_settings::DefaultSettings(ObjectTypeToDeviceType(kJyr));
}

TEST_F(ObjectConversionTest, Unit_ValuesFieldByFieldIntoANewEntry) {
    unit_settings::sUnitSettings settings = JyrSettings();
    unit_settings::SetFieldText(settings.name, "LOBBY-7");
    unit_settings::SetFieldText(settings.room, "Hall");
    settings.deviceId = 7;
    settings.baudRate = 19200;
    settings.telnetPort = 2323;
    const std::uint8_t mac[] = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F};
    std::copy(std::begin(mac), std::end(mac), settings.macAddress);
    // Any value but 0 is expected to come out as 1, here from 2.
    settings.amxDuet = 2;
    settings.logMask = 0xABCD;
    // All eight filter slots are kept in place, zeros included, so the 5 is still the eighth
    // value.
    settings.ipFilter[0] = 0x0100007F;
    settings.ipFilter[7] = 5;
    // Only slots 1 and 4 are filled. Empty ones are left out and the rest move up, so they are
    // found at 0 and 1. The third value of a slot is the device ID and the fourth the channel.
    settings.sysConfig[1] = {1, 2, 3, 4};
    settings.sysConfig[4] = {0, 0, 0, 9};
    unit_settings::ProgramStrings strings{};
    std::strcpy(strings[0].data(), "Zone A");
    // Unlike the slots above, program strings keep their position as key, so this one is stored
    // under 3 and not 1.
    std::strcpy(strings[3].data(), "Zone D");
    strings[5][1] = 'x';  // not a string: its first character is not set

    // Unit 7 is not in the tree beforehand. A unit record creates its entry, while records of its
    // children do not.
    ASSERT_TRUE(Convert(UnitObject(settings, strings, 7), kJyr));
    ASSERT_EQ(m_root.Units_Jyr.count(MakeUnitKey(1, 7)), 1u);
    const Settings::CUnitValues& values = m_root.Units_Jyr.at(MakeUnitKey(1, 7)).UnitValues;
    EXPECT_EQ(unit_settings::FieldText(values.Record.name), "LOBBY-7");
    EXPECT_EQ(unit_settings::FieldText(values.Record.room), "Hall");
    EXPECT_EQ(+values.Record.deviceId, 7);
    EXPECT_EQ(+values.Record.auxBaud, 19200u);
    EXPECT_EQ(+values.Record.telnetPort, 2323);
    EXPECT_EQ(values.MacAddress, "0A-1B-2C-3D-4E-5F");
    EXPECT_EQ(+values.Record.amxDuet, 1);
    EXPECT_EQ(+values.Record.logMask, 0xABCDu);
    EXPECT_EQ(values.IPMask, (std::vector<std::uint32_t>{0x0100007F, 0, 0, 0, 0, 0, 0, 5}));
    ASSERT_EQ(values.SysConfig.size(), 2u);
    EXPECT_EQ(+values.SysConfig.at(0).Record.deviceId, 3);
    EXPECT_EQ(+values.SysConfig.at(1).Record.channel, 9);
    EXPECT_EQ(values.ProgramStrings,
              (std::map<std::int16_t, std::string>{{0, "Zone A"}, {3, "Zone D"}}));
    EXPECT_EQ(values.StackPosition, 0u);
    EXPECT_TRUE(Errors().empty());

    // Its children, converted after it, land in the new entry.
    sChannelHead fader{};
    InitFaderRecord(fader, 1);
    Convert(Record(ID_QVXFader, fader, 7, 1), kJyr);
    EXPECT_EQ(m_root.Units_Jyr.at(MakeUnitKey(1, 7)).Fader.size(), 1u);
}

TEST_F(ObjectConversionTest, Unit_InvalidLoggedWithoutIndexAndOtherTypesConvertNothing) {
    sChannelHead fader{};
    InitFaderRecord(fader, 1);
    Convert(Record(ID_QVXFader, fader, 2, 1), kJyr);
    unit_settings::sUnitSettings settings = JyrSettings();
    unit_settings::SetFieldText(settings.name, "9Lobby");
    settings.deviceId = 2;
    // The name fails the check, but the values are taken over and the unit's fader from before
    // remains. The message has no index part, as a unit has none.
    ASSERT_TRUE(Convert(UnitObject(settings, {}, 2), kJyr));
    EXPECT_EQ(unit_settings::FieldText(Jyr().UnitValues.Record.name), "9Lobby");
    EXPECT_EQ(Jyr().Fader.size(), 1u);  // the existing entry keeps its children
    EXPECT_EQ(Errors(),
              std::vector<std::string>{"ERROR #1: Unit: 12, Object: Unit Obj Object is invalid"});

    const std::size_t units = m_root.Units_Jyr.size() + m_root.Units_Merq.size() +
                              m_root.Units_Plux.size() + m_root.Units_Sarn.size();
    // Type 33 is none of the four models. The record is accepted with true, but adds no unit and
    // no message.
    EXPECT_TRUE(Convert(UnitObject(JyrSettings(), {}, 9), 33));
    EXPECT_EQ(m_root.Units_Jyr.size() + m_root.Units_Merq.size() + m_root.Units_Plux.size() +
                  m_root.Units_Sarn.size(),
              units);
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(ObjectConversionTest, Unit_DamagedRecordsReadOnlyAsFarAsTheyGo) {
    // The same unit 3 is converted each time, and the entry is made within this loop, since the
    // fixture's Sarn unit is 4. The longest record comes last, and its strings are the ones
    // checked below.
    for (const std::size_t length : {0u, 1u, 48u, 438u, 439u, 500u, 1087u, 1200u}) {
        mem::CMemObj object(ID_QVXUnitObj, 3, 0, 0, 0);
        object.SetData(std::vector<std::uint8_t>(length, 0xFF));
        EXPECT_TRUE(Convert(object, kSarn)) << length;
    }
    const auto& strings = m_root.Units_Sarn.at(MakeUnitKey(13, 3)).UnitValues.ProgramStrings;
    ASSERT_EQ(strings.size(), 8u);
    EXPECT_EQ(strings.at(7).size(), 80u);  // a string without its terminator ends in its field
}

// The document record of a unit's GPIO port of two ports: each slot's command as the service
// builds it, its argument marking the port, the pin and the state.
mem::CMemObj GpioObject(std::int32_t unitType, std::uint32_t unitId) {
    std::vector<std::uint8_t> bytes;
    for (const gpio::SlotRef& slot : gpio::DocumentOrder(gpio::kPorts)) {
        sStoredCommand command{};
        const auto pin = gpio::PinOfSlot(slot);
        // A slot without a pin still adds a command of zeros. Leaving it out would move the
        // commands after it into the wrong slots.
        if (pin) {
            BuildStoredCommand(command,
                               slot.port,
                               pin->pin,
                               pin->active ? 1 : 0,
                               ObjectTypeToDeviceType(unitType));
            // Gives each command a number of its own: port 2, pin 13, active becomes 2 * 1000 + 13
            // * 10 + 1 = 2131. The checksum has to be computed after this change, or the commands
            // would count as invalid.
            command.argument = static_cast<std::uint32_t>(slot.port * 1000 + pin->pin * 10 +
                                                          (pin->active ? 1 : 0));
            command.checksum = ComputeStoredCommandChecksum(command);
        }
        const auto raw = record::AsBytes(command);
        bytes.insert(bytes.end(), raw.begin(), raw.end());
    }
    mem::CMemObj object(ID_QVXGPIO, unitId, 1, 0, 0);
    object.SetData(bytes);
    return object;
}

TEST_F(ObjectConversionTest, Gpio_ActiveCommandsUnderLowInactiveUnderHigh) {
    ASSERT_TRUE(Convert(GpioObject(kJyr, 2), 0, kJyr));
    const Settings::CGPIO& port = Jyr().GPIO;
    std::size_t placed = 0;
    for (int portNumber = 1; portNumber <= 2; ++portNumber) {
        for (int pin = 1; pin <= 25; ++pin) {
            for (const bool active : {true, false}) {
                // Some pins have no slot for a state, and nothing was written for them.
                if (!gpio::FindSlot(portNumber, pin, active)) {
                    continue;
                }
                const Settings::CGPIOCommands& set = active ? port.Low : port.High;
                EXPECT_EQ(+set.PinCommand(portNumber, pin)->argument,
                          static_cast<std::uint32_t>(portNumber * 1000 + pin * 10 + active))
                    << portNumber << " " << pin << " " << active;
                ++placed;
            }
        }
    }
    // Makes sure the loop did not skip nearly everything; two ports, 25 pins and two states allow
    // 100 at most.
    EXPECT_GT(placed, 50u);
    // Two ports of 25 pins give 50 texts in each set, whether or not a pin has a slot.
    ASSERT_EQ(port.Low.HexPackets.size(), 50u);
    ASSERT_EQ(port.High.HexPackets.size(), 50u);
    EXPECT_EQ(port.Low.HexPackets.front(),
              platform::text::FormatHex(record::AsBytes(*port.Low.PinCommand(1, 1))));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ObjectConversionTest, Gpio_BadChecksumsLoggedPerSetAndAPortAloneUsesItsOwnType) {
    mem::CMemObj object = GpioObject(kJyr, 2);
    std::vector<std::uint8_t> bytes = object.GetBytes();
    const auto slots = gpio::DocumentOrder(gpio::kPorts);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const auto pin = gpio::PinOfSlot(slots[i]);
        // Damages the command of the first inactive pin and then stops. Inactive commands go to
        // High, so one message for that set is expected and none for Low.
        if (pin && !pin->active) {
            bytes[i * sizeof(sStoredCommand) + offsetof(sStoredCommand, checksum)] ^= 0xFF;
            break;
        }
    }
    object.SetData(bytes);
    ObjectContext alone;  // no parent: the port's own unit type stands in
    alone.unitType = kJyr;
    alone.unitId = 2;
    alone.index = 1;
    ASSERT_TRUE(m_conversion.Convert(object, alone));
    // The damaged set is stored nevertheless; the check only reports it.
    EXPECT_NE(Jyr().GPIO.High.HexPackets.size(), 0u);
    EXPECT_EQ(Errors(),
              std::vector<std::string>{"ERROR #1: Unit: 12, Object: GPIO High, Index: 1 Object is "
                                       "invalid"});

    // Comes after the comparison of the log, since these records may add messages of their own.
    for (const std::size_t length : {0u, 15u, 17u, 700u}) {
        mem::CMemObj damaged(ID_QVXGPIO, 2, 1, 0, 0);
        damaged.SetData(std::vector<std::uint8_t>(length, 0xFF));
        EXPECT_TRUE(Convert(damaged, kJyr)) << length;
    }
}

}  // namespace
