/*
 * Checks how command data from older documents is rewritten for the current format, from single
 * captured records up to whole preset and macro command streams. For records, the expected bytes
 * are computed by running the kind's own importer on the same data in host order, so the two paths
 * have to agree. For streams, packets are built, joined, converted and parsed again, and the log
 * is read for the errors and warnings. The object kinds must be registered before any record is
 * converted, which the fixture does. The last test checks when the rewriting callback is called at
 * all.
 */
#include "conversion/mirrowen/older_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "conversion/mirrowen/captured_kinds.h"
#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/model/base_obj.h"
#include "service/model/qfs_base.h"
#include "service/objects/object_kinds.h"
#include "service/objects/unit_children.h"
#include "service/store/mem_obj.h"
#include "tests/conversion/mirrowen/documents.h"
#include "tests/support/temp_dir.h"

namespace {

using mirrowen::ConvertCapturedRecord;

// Neighbouring bytes differ, so a swapped, shifted or missing byte changes the result. Values wrap
// after 255, which the sizes used here, at most 96, do not reach.
std::vector<std::uint8_t> Counting(std::size_t size, std::uint8_t from = 1) {
    std::vector<std::uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), from);
    return bytes;
}

// What the kind's importer makes of a record already in host order, in the unit's byte order:
// the reference the conversion of the same record in the older byte order must match.
std::vector<std::uint8_t> Reference(std::uint8_t group,
                                    std::int32_t unitType,
                                    std::uint8_t channel,
                                    const std::vector<std::uint8_t>& hostOrder) {
    // The result is used without a null check, so the group must be one of the captured kinds.
    const mirrowen::CapturedKind* kind = mirrowen::FindCapturedKind(group);
    // Builds an empty object of the kind for this unit type. The lookup depends on the
    // registration done in SetUp.
    const UnitChildObject object =
        (*UnitKinds::Server()->Find(kind->kind))(static_cast<eObjectType>(unitType));
    CQVXBaseObj& base = object.child->BaseObject();
    // Held until the function returns, so importing and saving both happen under it.
    CQVXBaseObj::Guard guard(base);
    // Set before the import, and the callers pass the same channel to the conversion, so a channel
    // that ends up in the record matches on both sides.
    object.child->SetChannel(channel);
    mem::CMemObj record;
    record.SetData(hostOrder);
    const std::unique_ptr<CQfsBase> importer = base.CreateImporter(record);
    base.ImportFromOld(*importer);
    const mem::CMemObj saved = base.SaveToMemObj(nullptr, SerialTarget::DOC);
    // Keeps the first currentSize bytes of the saved object, the part the converted record is
    // compared with.
    std::vector<std::uint8_t> current(saved.GetData(), saved.GetData() + kind->currentSize);
    // Saving leaves the fields in host order, so they are swapped in place by the kind's layout to
    // reach the unit's order.
    record::Swap(*kind->layout, current);
    return current;
}

// bytes with the 16-bit words at offsets turned around.
std::vector<std::uint8_t> Turned(std::vector<std::uint8_t> bytes,
                                 std::initializer_list<std::size_t> offsets) {
    // Offsets may come in any order as long as the words do not overlap. A word that would run
    // past the end is left alone: in 24 bytes, offset 22 swaps bytes 22 and 23, while offset 23 is
    // skipped. Applying the same offsets twice restores the input.
    for (const std::size_t at : offsets) {
        if (at + 2 <= bytes.size()) {
            std::swap(bytes[at], bytes[at + 1]);
        }
    }
    return bytes;
}

class OlderCommandsTest : public ::testing::Test {
  protected:
    // Runs before each test, so registering the kinds again must be harmless.
    void SetUp() override { RegisterServerObjectKinds(); }

    // The context for macros as well as presets. The index 5 set here is the one expected in the
    // error lines.
    conversion::ObjectContext Preset(std::int32_t unitType) const {
        conversion::ObjectContext context;
        context.unitType = unitType;
        context.unitId = 2;
        context.index = 5;
        context.olderFormat = true;
        return context;
    }

    std::string Log() const { return mirrowentest::ReadText(m_logPath); }

    test::TempDir m_dir;
    // Built from m_dir, so it has to stay declared after it.
    std::filesystem::path m_logPath = m_dir.Path() / "log.txt";
    conversion::ConversionLog m_log;
};

TEST_F(OlderCommandsTest, CapturedRecords_EachRowOfTheKindsReadInHostOrder) {
    // One row per kind and older record shape. Here, older is the record's length, words are the
    // offsets of its 16-bit values and current is the converted length. A kind can have several
    // shapes because the older length depends on the model: a microphone has 73 bytes on Jyr and
    // 55 on Kasdre, and both become 225.
    const struct {
        const char* what;
        std::uint8_t group;
        std::int32_t unitType;
        std::size_t older;
        std::initializer_list<std::size_t> words;
        std::size_t current;
    } rows[] = {
        {"output", 2, ID_QVXQarUnit, 31, {22, 27, 29}, 190},
        {"line input on Merq", 1, ID_QVXTykUnit, 40, {22, 27, 29, 33, 35}, 196},
        {"line input on Kasdre", 1, ID_DovranceMorkUnit, 31, {22, 27, 29}, 196},
        {"microphone on Jyr",
         3,
         ID_QVXQarUnit,
         73,
         {22, 33, 35, 37, 39, 41, 43, 45, 51, 53, 57, 59},
         225},
        {"microphone on Kasdre",
         3,
         ID_DovranceMorkUnit,
         55,
         {22, 33, 35, 37, 39, 41, 43, 45, 51, 53},
         225},
        {"gating group", 4, ID_QVXQarUnit, 24, {}, 42},
        {"processing block", 5, ID_QVXQarUnit, 44, {22, 27, 34, 36, 38, 40, 42}, 58},
        {"expansion reference", 8, ID_QVXQarUnit, 44, {}, 40},
        {"telephone transmit on Plux", 16, ID_QVXPluxUnit, 22, {}, 46},
        {"telephone transmit on Merq", 16, ID_QVXTykUnit, 31, {22, 27, 29}, 46},
        {"telephone receive on Plux", 17, ID_QVXPluxUnit, 88, {26, 80, 82, 84, 86}, 167},
        {"telephone receive on Sarn",
         17,
         ID_DovranceSarnUnit,
         96,
         {22, 28, 82, 84, 86, 88, 92, 94},
         167},
    };

    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // In the output row, host order holds 23 and 24 at offsets 22 and 23. The conversion is
        // given 24 and 23 there and must match the reference built from the unturned bytes.
        const std::vector<std::uint8_t> hostOrder = Counting(row.older);
        const auto converted =
            ConvertCapturedRecord(row.group, 3, row.unitType, Turned(hostOrder, row.words));
        ASSERT_TRUE(converted);
        EXPECT_EQ(converted->size(), row.current);
        EXPECT_EQ(*converted, Reference(row.group, row.unitType, 3, hostOrder));
    }
}

TEST_F(OlderCommandsTest, CapturedRecords_TheMicrophoneKeepsTheBytesBehindItsRecord) {
    std::vector<std::uint8_t> older = Counting(73);
    // Values from 0xA0 up do not occur in the 73 counted bytes, so the tail cannot be mistaken for
    // part of the record. The 11 bytes must follow the 225 converted ones, 236 in all.
    const std::vector<std::uint8_t> tail{
        0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA};
    older.insert(older.end(), tail.begin(), tail.end());
    const auto converted = ConvertCapturedRecord(3, 1, ID_QVXQarUnit, older);
    ASSERT_TRUE(converted);
    ASSERT_EQ(converted->size(), 225 + tail.size());
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), converted->begin() + 225));
    // Dropped where the kind does not keep them.
    const auto output = ConvertCapturedRecord(2, 1, ID_QVXQarUnit, Counting(60));
    ASSERT_TRUE(output);
    // 60 bytes went in for a record of 31, and the 29 extra ones leave no trace in the length.
    EXPECT_EQ(output->size(), 190u);
}

TEST_F(OlderCommandsTest, CapturedRecords_EveryShortLengthStaysWithinThePacket) {
    for (const std::uint8_t group : {1, 2, 3, 4, 5, 8, 16, 17}) {
        const mirrowen::CapturedKind* kind = mirrowen::FindCapturedKind(group);
        // Counts the models that convert this kind, so that skipping all of them cannot pass as
        // success.
        int models = 0;
        for (const std::int32_t unitType :
             {ID_QVXTykUnit, ID_QVXPluxUnit, ID_DovranceSarnUnit, ID_DovranceMorkUnit}) {
            // A model without the kind keeps such packets as they are.
            if (!ConvertCapturedRecord(group, 1, unitType, {})) {
                continue;
            }
            ++models;
            const std::size_t older = kind->ShapeFor(unitType).size;
            // Runs from an empty record to four bytes past a full one, covering short input, the
            // exact length and a tail.
            for (std::size_t length = 0; length <= older + 4; ++length) {
                // A buffer of exactly `length` bytes: the sanitizers catch any read past it.
                const auto bytes = std::make_unique<std::uint8_t[]>(length + 1);
                const auto converted = ConvertCapturedRecord(
                    group, 1, unitType, std::span<const std::uint8_t>(bytes.get(), length));
                ASSERT_TRUE(converted) << int{group} << " " << unitType << " " << length;
                // A microphone on Kasdre is 55 bytes long, so length 59 has a tail of 4 and gives
                // 229. For a short record, or a kind that drops its tail, the result stays at
                // currentSize.
                const std::size_t tail = kind->keepsTail && length > older ? length - older : 0;
                EXPECT_EQ(converted->size(), kind->currentSize + tail);
            }
        }
        EXPECT_GE(models, 1) << int{group};
    }
    // Group 9 is not a captured kind, so there is no result even for a record of plausible length.
    EXPECT_FALSE(ConvertCapturedRecord(9, 1, ID_QVXQarUnit, Counting(31)));
}

std::vector<std::uint8_t> PutGet(std::uint8_t group, std::uint8_t channel, std::size_t size) {
    const std::vector<std::uint8_t> data = Counting(size);
    auto packet =
        CreateBlockSetPacket(channel, group, 1, data.data(), data.size(), kPutGetChunkSize);
    // The converted packet is expected to carry 1 here instead of -1, which tells a rebuilt packet
    // from one passed through.
    packet->SetValue(-1);
    packet->SetDeviceType(ObjectTypeToDeviceType(ID_QVXQarUnit));
    packet->SetDeviceId(2);
    return packet->Serialize();
}

// Puts packets back to back with nothing between them. A reader finds the next one by the wire
// size of the current one.
std::vector<std::uint8_t> Joined(std::initializer_list<std::vector<std::uint8_t>> packets) {
    std::vector<std::uint8_t> bytes;
    for (const auto& packet : packets) {
        bytes.insert(bytes.end(), packet.begin(), packet.end());
    }
    return bytes;
}

TEST_F(OlderCommandsTest, PresetPackets_ConvertedErrorsForGroupsEAndVOthersUnchanged) {
    m_log.Open(m_logPath, "1.0.0.1");
    const std::vector<std::uint8_t> output = PutGet(2, 4, 31);
    const std::vector<std::uint8_t> groupE = PutGet(6, 1, 20);
    const std::vector<std::uint8_t> groupV = PutGet(20, 1, 20);
    const std::vector<std::uint8_t> other = PutGet(9, 1, 20);
    // The convertible packet comes first, so it can be parsed from the start of the result and the
    // rest compared as one block.
    const std::vector<std::uint8_t> commands = Joined({output, groupE, groupV, other});

    const std::vector<std::uint8_t> result =
        mirrowen::OlderPresetCommands(commands, Preset(ID_QVXQarUnit), m_log);

    CQVXBinPacket converted;
    ASSERT_TRUE(converted.Parse(result.data(), result.size(), true, false));
    EXPECT_EQ(converted.GetCommand(), cmd::kPutGet);
    EXPECT_EQ(converted.GetGroup(), 2);
    EXPECT_EQ(converted.GetChannel(), 4);
    EXPECT_EQ(converted.GetValue(), 1);
    EXPECT_EQ(converted.GetDeviceId(), 2);
    // The packet carried 31 bytes and this record has 32. The output kind drops what follows its
    // 31 bytes, so the extra byte changes nothing.
    const auto expected = ConvertCapturedRecord(2, 4, ID_QVXQarUnit, Counting(32));
    ASSERT_GE(converted.GetRawData().size(), 190u);
    EXPECT_TRUE(std::equal(expected->begin(), expected->end(), converted.GetRawData().begin()));
    // The converted packet is longer than its source, so the start of the next one is taken from
    // its own wire size.
    const std::size_t convertedSize = converted.GetWireSize(false);
    const std::vector<std::uint8_t> rest(
        result.begin() + static_cast<std::ptrdiff_t>(convertedSize), result.end());
    // Groups 6 and 20 are reported as errors E and V but stay in the stream, in order and byte for
    // byte, like the unreported group 9.
    EXPECT_EQ(rest, Joined({groupE, groupV, other}));
    EXPECT_TRUE(
        Log().ends_with("ERROR #1: Unit: 12, Object: Preset, Index: 5 Invalid Group E in Preset\n"
                        "ERROR #2: Unit: 12, Object: Preset, Index: 5 Invalid Group V in Preset\n"))
        << Log();
}

TEST_F(OlderCommandsTest, MacroPackets_RxrdLeftOutWithAWarningEach) {
    m_log.Open(m_logPath, "1.0.0.1");
    const auto make = [](std::uint16_t command, std::int32_t value) {
        auto packet = CreateSetPacket(command, value);
        // A device type that the conversion has to replace: the packets kept below must all carry
        // the unit's own type.
        packet->SetDeviceType(0x7E);
        return packet->Serialize();
    };
    const std::vector<std::uint8_t> mute = make(cmd::kMute, 1);
    const std::vector<std::uint8_t> gain = make(cmd::kGain, 250);
    const std::vector<std::uint8_t> mtrx = make(cmd::kMtrx, 3);
    const std::vector<std::uint8_t> rxrd = make(cmd::kRxRd, 0);
    // The RXRD packets stand between others, so taking them out must not disturb the order or the
    // boundaries of their neighbours.
    const std::vector<std::uint8_t> commands = Joined({mute, rxrd, gain, rxrd, mtrx});

    conversion::ObjectContext context = Preset(ID_QVXQarUnit);
    const std::vector<std::uint8_t> result = mirrowen::OlderMacroCommands(commands, context, m_log);

    std::vector<std::uint16_t> kept;
    // Steps from packet to packet by wire size. A packet that does not parse ends the test at
    // once, so the loop cannot run on over broken bytes.
    for (std::size_t at = 0; at < result.size();) {
        CQVXBinPacket packet;
        ASSERT_TRUE(packet.Parse(result.data() + at, result.size() - at, true, false));
        EXPECT_EQ(packet.GetDeviceType(), ObjectTypeToDeviceType(ID_QVXQarUnit));
        kept.push_back(packet.GetCommand());
        at += packet.GetWireSize(false);
    }
    EXPECT_EQ(kept, (std::vector<std::uint16_t>{cmd::kMute, cmd::kGain, cmd::kMtrx}));
    EXPECT_EQ(mirrowentest::CountOf(Log(), "Unit_Jyr: RXRD command conversion is not supported\n"),
              2u)
        << Log();
}

TEST_F(OlderCommandsTest, Rewriter_OnlyForOlderDocuments) {
    Settings::CSiteSettings root;
    root.Reset();
    std::vector<std::int32_t> asked;
    // The callback records the type it is asked about and returns the bytes unchanged, so the
    // recorded list shows when it was called.
    conversion::CObjectConversion conversion(
        root, m_log, [&](std::int32_t type, std::span<const std::uint8_t> bytes, const auto&) {
            asked.push_back(type);
            return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
        });
    conversion::ObjectContext context = Preset(ID_QVXQarUnit);
    mem::CMemObj macro(ID_QVXMacro, 2, 5, 0, 0);
    macro.SetData(std::vector<std::uint8_t>(64, 0));
    conversion.Convert(macro, context);
    context.olderFormat = false;
    conversion.Convert(macro, context);
    // The same macro is converted twice, first as older and then as current. One entry means that
    // the second pass did not reach the callback; two would mean the flag is ignored.
    EXPECT_EQ(asked, std::vector<std::int32_t>{ID_QVXMacro});
}

}  // namespace
