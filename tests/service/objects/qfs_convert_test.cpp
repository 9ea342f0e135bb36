/*
 * Checks how records in older fixed layouts are turned into current records. Most tests build
 * bytes with OldRecord, hand them to an importer's ConvertFromBuffer and then call ApplyTo, in
 * that order because the second writes out what the first has read. Target images are often
 * prefilled with a marker value, so a field the importer leaves alone shows as clearly as one it
 * writes. The later fixtures reach importers through real objects on a test site, by direct
 * import, by a received reply with value -1 and by loading from a store, and there quality and
 * conversion events tell how the import went.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "service/codec/command_numbers.h"
#include "service/objects/gating_group.h"
#include "service/objects/input.h"
#include "service/objects/qfs_convert_channels.h"
#include "service/objects/qfs_convert_controls.h"
#include "service/objects/virtual_ref.h"
#include "service/records/channel_record.h"
#include "service/records/expansion_record.h"
#include "service/records/filter_record.h"
#include "service/records/gating_group_record.h"
#include "service/records/input_record.h"
#include "service/records/matrix_record.h"
#include "service/records/mic_record.h"
#include "service/records/proc_block_record.h"
#include "service/records/telco_rx_record.h"
#include "service/records/telco_tx_record.h"
#include "service/records/virtual_ref_record.h"
#include "service/store/mem_obj.h"
#include "service/store/object_record.h"
#include "tests/service/objects/channel_site.h"

namespace {

// Older records are built here from the field maps: bytes at offsets, little-endian words,
// narrow names.
class OldRecord {
  public:
    // The zero fill makes a field that a test leaves out read as 0 or as an empty name. The size
    // covers the fixed part alone, since String appends behind it.
    explicit OldRecord(std::size_t size) : m_bytes(size, 0) {}

    // An offset past the fixed part throws through at() instead of writing outside the record.
    OldRecord& Byte(std::size_t at, std::uint8_t value) {
        m_bytes.at(at) = value;
        return *this;
    }

    // The low byte goes first: 0xBEEF at offset 1 puts 0xEF at 1 and 0xBE at 2. Callers cast
    // negative values first, so -250 is stored as 0xFF06.
    OldRecord& Word(std::size_t at, std::uint16_t value) {
        m_bytes.at(at) = static_cast<std::uint8_t>(value & 0xFF);
        m_bytes.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
        return *this;
    }

    // No terminator is written; a shorter name is ended by the zero fill. The text has to fit
    // between the offset and the end of the record. A name as wide as its field, such as 21
    // characters at offset 0 with the next field at 21, has no zero after it.
    OldRecord& Name(std::size_t at, const std::string& text) {
        std::memcpy(&m_bytes.at(at), text.data(), text.size());
        return *this;
    }

    // A string field: its 16-bit length, then its characters.
    OldRecord& String(const std::string& text) {
        m_bytes.push_back(static_cast<std::uint8_t>(text.size() & 0xFF));
        m_bytes.push_back(static_cast<std::uint8_t>(text.size() >> 8));
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return *this;
    }

    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

    // Imitates a record that ends early, or a shorter layout that shares its first fields. The
    // size must not exceed the record's own.
    std::vector<std::uint8_t> Cut(std::size_t size) const {
        return {m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(size)};
    }

  private:
    std::vector<std::uint8_t> m_bytes;
};

// Reads an older record into an image of `Record`, filled with 0xEE so that what the importer
// leaves alone shows.
template <typename Record>
Record Import(CQfsBase& importer, const std::vector<std::uint8_t>& older) {
    // Whether the record was complete is left for the caller to ask through IsIncomplete. A
    // refused ApplyTo is recorded as a failure, but the function still returns the image, which
    // then shows the fill.
    importer.ConvertFromBuffer(older.data(), older.size());
    std::vector<std::uint8_t> image(sizeof(Record), 0xEE);
    EXPECT_TRUE(importer.ApplyTo(image));
    Record record;
    // Copying the bytes avoids reading the byte buffer through a Record pointer, and needs a
    // Record that is trivially copyable.
    std::memcpy(&record, image.data(), sizeof(record));
    return record;
}

std::u16string NameOf(const void* field) {
    return channel_record::GetText(field, channel_record::kTextCapacity);
}

// A reader over a field map of its own, to test the machinery.
class MapReader final : public CQfsBase {
  public:
    // The map is kept as a member because ConvertFromBuffer hands it to ReadFields later, and the
    // same reader can then be asked for values by image offset.
    explicit MapReader(std::vector<OldField> fields) : m_fields(std::move(fields)) {}

    int ConvertFromBuffer(const std::uint8_t* data, std::size_t length) override {
        return ReadFields(m_fields, data, length);
    }

    using CQfsBase::Byte;
    using CQfsBase::Text;
    using CQfsBase::Word;

  private:
    std::vector<OldField> m_fields;
};

TEST(QfsMachinery, FieldKindsAndReadErrors) {
    // Image: byte at 0, word at 1, string of capacity 8 at 3, byte at 11.
    const std::vector<OldField> map{{OldFieldKind::Byte, 1},
                                    {OldFieldKind::Word, 2},
                                    {OldFieldKind::String, 8},
                                    {OldFieldKind::Byte, 1}};
    OldRecord whole(3);
    // The stream is 07, EF BE, 05 00, the five letters and then 09. A string takes its length word
    // and its characters in the record, but its full capacity of 8 in the image, so the last byte
    // sits at 10 in the record and at 11 in the image.
    whole.Byte(0, 7).Word(1, 0xBEEF).String("Seven");
    std::vector<std::uint8_t> bytes = whole.Bytes();
    // The byte behind the string lies past the fixed part, where OldRecord::Byte cannot write, so
    // it is appended to a copy of the bytes.
    bytes.push_back(9);

    MapReader reader(map);
    EXPECT_GT(reader.ConvertFromBuffer(bytes.data(), bytes.size()), 0);
    EXPECT_FALSE(reader.IsIncomplete());
    EXPECT_EQ(reader.Byte(0), 7);
    EXPECT_EQ(reader.Word(1), 0xBEEF);
    EXPECT_EQ(reader.Text(3, 8), "Seven");
    EXPECT_EQ(reader.Byte(11), 9);

    // A stored length equal to the field's size is refused; the cursor stays, so the next
    // byte field reads the length's first byte.
    OldRecord full(3);
    full.Byte(0, 1).Word(1, 2).String("EightChr");
    // Each case takes a new reader, so neither values nor the incomplete mark can come from the
    // case before.
    MapReader refused(map);
    refused.ConvertFromBuffer(full.Bytes().data(), full.Bytes().size());
    EXPECT_TRUE(refused.IsIncomplete());
    EXPECT_EQ(refused.Text(3, 8), "");
    EXPECT_EQ(refused.Byte(11), 8);

    // A record cut inside the word: the later fields stay zero.
    MapReader cut(map);
    cut.ConvertFromBuffer(bytes.data(), 2);
    EXPECT_TRUE(cut.IsIncomplete());
    EXPECT_EQ(cut.Byte(0), 7);
    EXPECT_EQ(cut.Word(1), 0);
    EXPECT_EQ(cut.Text(3, 8), "");
    // One byte is left after the first field, too few for the word or for the string's length.
    // Both refusals leave the cursor where it is, so the final byte field takes 0xEF, the low byte
    // of 0xBEEF.
    EXPECT_EQ(cut.Byte(11), 0x00EF);  // the byte after the refused word
}

// Without a field map the base consumes no bytes and declines to write an image. Reading nothing
// does not count as incomplete, so that mark alone cannot tell whether an import took place.
TEST(QfsMachinery, BaseReadsNothing) {
    CQfsBase base;
    const std::uint8_t data[4] = {1, 2, 3, 4};
    EXPECT_EQ(base.ConvertFromBuffer(data, sizeof(data)), 0);
    std::vector<std::uint8_t> image(4, 0);
    EXPECT_FALSE(base.ApplyTo(image));
    EXPECT_FALSE(base.IsIncomplete());
}

TEST(QfsConvertInput, WxAndKqMaps) {
    // The fixed layout has no padding for alignment, which is why words sit at odd offsets such as
    // 27 and 33. The last word, at 35, ends before the record does at 40.
    OldRecord older(40);
    older.Name(0, "Podium Left Channel X")
        .Byte(21, 1)
        .Word(22, static_cast<std::uint16_t>(-250))
        .Byte(24, 1)
        .Word(27, 1100)
        .Word(29, static_cast<std::uint16_t>(-4200))
        .Byte(31, static_cast<std::uint8_t>(-20))
        .Byte(32, static_cast<std::uint8_t>(-9))
        .Word(33, 37)
        .Word(35, 1500);
    CQfsConvertWxInput wx;
    const sInput a = Import<sInput>(wx, older.Bytes());
    EXPECT_FALSE(wx.IsIncomplete());
    // The 21 characters of the older name are cut to 16.
    EXPECT_EQ(NameOf(a.head.name), u"Podium Left Chan");
    // The unary plus passes a promoted copy to the macro. Byte fields then print as numbers, and
    // no reference is bound to a field that may be unaligned.
    EXPECT_EQ(+a.head.mute, 1);
    EXPECT_EQ(+a.head.gain, -250);
    EXPECT_EQ(+a.agc.on, 1);
    EXPECT_EQ(+a.head.maxGain, 1100);
    EXPECT_EQ(+a.head.minGain, -4200);
    EXPECT_EQ(+a.agc.threshold, -20);
    EXPECT_EQ(+a.agc.target, -9);
    EXPECT_EQ(+a.agc.attack, 37);
    EXPECT_EQ(+a.agc.maxGain, 1500);
    // Nothing above sets a value for this field, so 0 instead of the 0xEE fill shows that the
    // importer writes it.
    EXPECT_EQ(+a.io.extType, 0);
    EXPECT_EQ(+a.io.extSubType, 0xEE);  // unmapped
    // The importer leaves the record's size alone, so an object that imports in place keeps the
    // size it already had.
    EXPECT_EQ(+a.head.size, 0xEEEEEEEEu);

    CQfsConvertKqInput kq;
    // The two layouts agree up to the minimum gain, whose word at 29 ends at byte 31. Cutting
    // there gives a whole Kq record, and the fields behind it must keep the fill.
    const sInput b = Import<sInput>(kq, older.Cut(31));
    EXPECT_FALSE(kq.IsIncomplete());
    EXPECT_EQ(+b.head.minGain, -4200);
    // The threshold is signed, so without the cast the fill would read as -18 and not as 0xEE.
    EXPECT_EQ(+static_cast<std::uint8_t>(b.agc.threshold), 0xEE);  // Wx only
    EXPECT_EQ(+b.agc.maxGain, 0xEEEE);
}

TEST(QfsConvertMic, Rules) {
    struct Row {
        const char* name;
        std::uint8_t paRef;
        std::uint8_t coarse;
        std::uint8_t agc;
        std::uint8_t channel;
        std::uint8_t group;
        std::uint8_t coarseGain;
        std::uint8_t slvl;
    };

    // The older reference is one running number that splits into a channel and a group: 5 and 12
    // stay output channels, 14 becomes channel 2 of grp_A (14 - 12), and 20 becomes channel 4 of
    // grp_V (20 - 16). Coarse codes 1 and 2 become gains 56 and 28, while 0 and 14 pass unchanged.
    // In the rows with AGC on, slvl becomes 0; with AGC off it comes through as 3.
    const Row rows[] = {
        {"virtual reference", 20, 1, 0, 4, grp_V, 56, 3},
        {"bus reference", 14, 2, 0, 2, grp_A, 28, 3},
        {"output", 5, 0, 1, 5, grp_O, 0, 0},
        {"last output", 12, 14, 1, 12, grp_O, 14, 0},
    };
    for (const Row& row : rows) {
        OldRecord older(73);
        older.Name(0, "Mic")
            .Byte(29, row.agc)
            .Byte(30, 1)
            .Byte(31, row.coarse)
            .Word(33, 12)
            .Word(41, 3)
            .Byte(43, 5)
            .Word(45, 4000)
            .Byte(48, row.paRef)
            .Word(51, 900)
            .Word(53, static_cast<std::uint16_t>(-3000))
            .Byte(61, 3)
            .Byte(65, 1);
        // A new importer for each row keeps one row's values out of the next. The row name is
        // streamed into the checks because the loop shares their source lines.
        CQfsConvertWxMic wx;
        const sMic m = Import<sMic>(wx, older.Bytes());
        EXPECT_EQ(+m.paRefChannel, row.channel) << row.name;
        EXPECT_EQ(+m.paRefGroup, row.group) << row.name;
        EXPECT_EQ(+m.coarseGain, row.coarseGain) << row.name;
        EXPECT_EQ(+m.slvl, row.slvl) << row.name;
        EXPECT_EQ(+m.line.agc.on, row.agc) << row.name;
        EXPECT_EQ(+m.phantomPower, 1) << row.name;
        EXPECT_EQ(+m.gateRatio, 12) << row.name;
        EXPECT_EQ(+m.decayRate, 3) << row.name;
        EXPECT_EQ(+m.mixerSelect, 5) << row.name;
        EXPECT_EQ(+m.ambientLevel, 4000) << row.name;
        EXPECT_EQ(+m.line.head.maxGain, 900) << row.name;
        EXPECT_EQ(+m.line.head.minGain, -3000) << row.name;
        EXPECT_EQ(+m.ncSelect, 1) << row.name;
        EXPECT_EQ(+m.pushToTalk, 0xEE) << row.name;  // unmapped
    }

    // The Kq record ends with the limits: no AGC, SLVL or echo fields.
    OldRecord older(55);
    // The minimum gain at 53 ends exactly at 55, so this record is complete for the Kq map
    // although it is 18 bytes shorter than the Wx one.
    older.Byte(29, 0).Word(51, 800).Word(53, static_cast<std::uint16_t>(-100));
    CQfsConvertKqMic kq;
    const sMic k = Import<sMic>(kq, older.Bytes());
    EXPECT_FALSE(kq.IsIncomplete());
    EXPECT_EQ(+k.line.head.maxGain, 800);
    EXPECT_EQ(+k.slvl, 0xEE);
    EXPECT_EQ(+k.aec, 0xEE);
}

TEST(QfsConvertFilter, BandAndBypass) {
    struct Image {
        sFilterBand band;
        std::uint8_t filtsel;
    };

    // The flag changes sense: bypass 0 becomes filtsel 1, and a nonzero bypass becomes 0. The
    // value 7 makes sure that the importer tests for nonzero instead of comparing with 1 or
    // flipping a bit.
    for (const auto& [bypass, filtsel] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{7, 0}}) {
        OldRecord older(11);
        for (std::size_t i = 0; i < 10; ++i) {
            // Ten different byte values show a shifted or swapped copy of the band, which equal
            // values would hide.
            older.Byte(i, static_cast<std::uint8_t>(0x10 + i));
        }
        older.Byte(10, static_cast<std::uint8_t>(bypass));
        CQfsConvertFilter importer;
        std::vector<std::uint8_t> image(11, 0xEE);
        importer.ConvertFromBuffer(older.Bytes().data(), older.Bytes().size());
        // A refused import ends the test here, since the checks below would otherwise compare the
        // 0xEE fill.
        ASSERT_TRUE(importer.ApplyTo(image));
        EXPECT_EQ(image[0], 0x10);
        EXPECT_EQ(image[9], 0x19);
        EXPECT_EQ(image[10], filtsel) << bypass;
    }
}

#pragma pack(push, 1)

// The processing block's document image: the record, then the client's values.
struct ProcBlockImage {
    // Packing puts the three client values directly behind the record with no padding, so the
    // members line up with the byte offsets the importer writes to.
    sProcBlock record;
    double distance;
    double temperature;
    std::uint16_t delayUnits;
};

#pragma pack(pop)

TEST(QfsConvertProcBlock, DelayLimitAndMaxMinPositions) {
    using Image = ProcBlockImage;

    const float distance = 12.5F;
    const float temperature = 21.0F;
    std::uint32_t bits = 0;
    OldRecord doc(54);
    doc.Name(0, "Delay").Word(22, 300).Word(27, 30000).Byte(29, 1).Byte(30, 2);
    // The float's bits travel as two words, low word first. 12.5 is 0x41480000, so 0x0000 goes to
    // offset 40 and 0x4148 to 42.
    std::memcpy(&bits, &distance, 4);
    doc.Word(40, static_cast<std::uint16_t>(bits)).Word(42, static_cast<std::uint16_t>(bits >> 16));
    std::memcpy(&bits, &temperature, 4);
    doc.Word(44, static_cast<std::uint16_t>(bits)).Word(46, static_cast<std::uint16_t>(bits >> 16));
    // In the document layout the two floats and the units word lie between the compressor and the
    // limits, which moves Max to 50 and Min to 52. A reply has them at 40 and 42.
    doc.Word(48, 1).Word(50, 1000).Word(52, static_cast<std::uint16_t>(-2000));
    CQfsConvertProcBlock fromDocument(false);
    const Image d = Import<Image>(fromDocument, doc.Bytes());
    EXPECT_EQ(NameOf(d.record.head.name), u"Delay");
    EXPECT_EQ(+d.record.head.gain, 300);
    // The stored delay of 30000 is above the limit and is brought down to it, while the reply
    // below keeps its 2400.
    EXPECT_EQ(+d.record.delay, proc_block_record::kMaxDelay);
    EXPECT_EQ(+d.record.delaySelect, 1);
    EXPECT_EQ(+d.record.compressor.group, 2);
    EXPECT_EQ(+d.record.head.maxGain, 1000);
    EXPECT_EQ(+d.record.head.minGain, -2000);
    // The importer widens the float to a double. Both sample values are exact in binary, so the
    // comparison needs no tolerance for the conversion.
    EXPECT_DOUBLE_EQ(+d.distance, 12.5);
    EXPECT_DOUBLE_EQ(+d.temperature, 21.0);
    EXPECT_EQ(+d.delayUnits, 1);

    // A reply: Max and Min right after the compressor, nothing beyond the record.
    OldRecord reply(44);
    reply.Word(27, 2400).Word(40, 700).Word(42, static_cast<std::uint16_t>(-700));
    // The constructor's flag selects the layout. Reading this 44-byte reply with the document
    // layout would take the limits for the distance and look for Max past the end.
    CQfsConvertProcBlock fromReply(true);
    const Image r = Import<Image>(fromReply, reply.Bytes());
    EXPECT_EQ(+r.record.delay, 2400);
    EXPECT_EQ(+r.record.head.maxGain, 700);
    EXPECT_EQ(+r.record.head.minGain, -700);
    const std::vector<std::uint8_t> untouched(sizeof(double), 0xEE);
    // The image passed in is larger than a reply needs, so the fill in the distance shows that the
    // importer stops at the end of the record.
    EXPECT_EQ(std::memcmp(&r.distance, untouched.data(), sizeof(double)), 0);
}

TEST(QfsConvertTelco, ReceiveRecordsOfBothKinds) {
    OldRecord plux(88);
    // In this layout the mode byte is at 22 and the record ends with the DTMF level at 86. The
    // other kind has a gain word at 22, which puts the mode at 24.
    plux.Name(0, "Line").Byte(21, 1).Byte(22, 1).Word(26, 500).Name(29, "5551234").Word(86, 300);
    CQfsConvertTelcoRX kind26(ID_QVXWyzUnit);
    const sTelcoRx a = Import<sTelcoRx>(kind26, plux.Bytes());
    EXPECT_FALSE(kind26.IsIncomplete());
    EXPECT_EQ(+a.taMode, 1);
    EXPECT_EQ(+a.hookLength, 500);
    // The image was prefilled with 0xEE, so this string can only end after seven characters if the
    // importer writes a terminator too.
    EXPECT_EQ(std::string(a.lastNumber), "5551234");
    EXPECT_EQ(+a.dtmfLevel, 300);
    EXPECT_EQ(+static_cast<std::uint16_t>(a.head.gain), 0xEEEE);  // not in kind 26
    EXPECT_EQ(+a.nc, 0xEE);

    OldRecord other(96);
    other.Word(22, static_cast<std::uint16_t>(-600)).Byte(24, 1).Byte(90, 9).Word(94, 10);
    CQfsConvertTelcoRX kind31(ID_QVXQarUnit);
    const sTelcoRx b = Import<sTelcoRx>(kind31, other.Bytes());
    EXPECT_EQ(+b.head.gain, -600);
    EXPECT_EQ(+b.taMode, 1);
    EXPECT_EQ(+b.nc, 9);
    EXPECT_EQ(+b.head.minGain, 10);

    // The Plux record is too short for a kind-31 import.
    CQfsConvertTelcoRX cut(ID_QVXQarUnit);
    cut.ConvertFromBuffer(plux.Bytes().data(), plux.Bytes().size());
    EXPECT_TRUE(cut.IsIncomplete());
}

TEST(QfsConvertMixer, MaxMicsByModel) {
    for (const auto& [model, expected] :
         {std::pair{ID_QVXTykUnit, 0}, std::pair{ID_QVXQarUnit, 6}}) {
        // Both models get the same bytes with a stored maximum of 6. For ID_QVXTykUnit the
        // importer writes 0 instead, and the other fields do not depend on the model.
        OldRecord older(24);
        older.Name(0, "Gating Group Number1").Byte(21, 1).Byte(22, 3).Byte(23, 6);
        CQfsConvertMixer importer(model);
        const sGatingGroup g = Import<sGatingGroup>(importer, older.Bytes());
        EXPECT_EQ(+g.maxMics, expected) << model;
        EXPECT_EQ(+g.firstMicPriority, 1);
        EXPECT_EQ(+g.lastMicMode, 3);
        // Written as 0, not left at the fill, although no byte above was set for it.
        EXPECT_EQ(+g.mode, 0);
        EXPECT_EQ(NameOf(g.name), u"Gating Group Num");
    }
}

TEST(QfsConvertKspan, ReferenceNameOnlyWhenGiven) {
    OldRecord named(44);
    named.Name(0, "From").Name(21, "To").Byte(42, 3).Byte(43, grp_O);
    // The flag chooses the target: false writes both names into an audio channel, true writes the
    // first name and the output reference into a reference channel. The older record is the same
    // for both.
    CQfsConvertKspan audio(false);
    const sEAudioChannel a = Import<sEAudioChannel>(audio, named.Bytes());
    EXPECT_EQ(NameOf(a.name), u"From");
    EXPECT_EQ(NameOf(a.outputName), u"To");

    CQfsConvertKspan reference(true);
    const sERefChannel r = Import<sERefChannel>(reference, named.Bytes());
    EXPECT_EQ(NameOf(r.name), u"From");
    EXPECT_EQ(+r.outputRef, 3);
    EXPECT_EQ(+r.outputRefGroup, grp_O);

    OldRecord unnamed(44);
    unnamed.Byte(42, 1);
    CQfsConvertKspan keeps(true);
    const sERefChannel k = Import<sERefChannel>(keeps, unnamed.Bytes());
    // An empty older name leaves the name already in the image, seen here as two fill bytes in the
    // first character, while the reference is still imported.
    EXPECT_EQ(+k.name[0], 0xEEEE);
    EXPECT_EQ(+k.outputRef, 1);
}

// The Merq table of these tests: 8 microphones and a telephone receive channel, 4 bus channels
// and 4 processing rows; 9 outputs, a telephone transmit channel, 4 bus channels, 4 processing
// columns and 4 more.
OldMatrixGeometry Merq() {
    OldMatrixGeometry g;
    g.unitModel = ID_QVXTykUnit;
    g.mics = 8;
    g.telcoRx = 1;
    g.busChannels = 4;
    // The total has to agree with the parts: 8 + 1 + 4 + 4.
    g.rows = 17;
    g.outputs = 9;
    g.telcoTx = 1;
    // 9 + 1 + 4 + 4 + 4, where the last four columns are filled by the companion record.
    g.columns = 22;
    return g;
}

struct Table {
    std::size_t columns;
    std::vector<std::uint8_t> bytes;

    // Cells lie row by row with no gap. With 22 columns, cell (13, 14) starts at (13 * 22 + 14) *
    // 3 = 900. The copy avoids reading a level word at an odd address.
    sMatrixCell At(std::size_t row, std::size_t column) const {
        sMatrixCell cell;
        std::memcpy(&cell, bytes.data() + (row * columns + column) * sizeof(cell), sizeof(cell));
        return cell;
    }
};

// An older table whose cell (r, c) holds state (r + c) % 5 and level 100 r + c.
std::vector<std::uint8_t> OldTable(std::size_t rows, std::size_t columns) {
    OldRecord older(rows * columns * 3);
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            // A cell is a state byte and a little-endian level word. With fewer than 100 columns
            // the level names its source cell, so 910 came from (9, 10), and a cell that moved to
            // the wrong place can be recognised.
            const std::size_t at = (r * columns + c) * 3;
            older.Byte(at, static_cast<std::uint8_t>((r + c) % 5));
            older.Word(at + 1, static_cast<std::uint16_t>(100 * r + c));
        }
    }
    return older.Bytes();
}

TEST(QfsConvertMatrix, MerqRowsAndColumnsMove) {
    const OldMatrixGeometry g = Merq();
    Table table{g.columns, std::vector<std::uint8_t>(g.rows * g.columns * 3, 0)};
    CQfsConvertMatrix first(g, false);
    // The older table is 13 by 14: it has no bus rows, no bus columns and none of the last four
    // columns. The target is 17 by 22.
    const std::vector<std::uint8_t> older = OldTable(g.rows - 4, g.columns - 8);
    first.ConvertFromBuffer(older.data(), older.size());
    EXPECT_FALSE(first.IsIncomplete());
    ASSERT_TRUE(first.ApplyTo(table.bytes));

    struct Row {
        std::size_t oldRow, oldColumn, row, column;
        std::uint8_t state;
    };

    // Old rows 9 to 12 move to 13 to 16, past the four bus rows, and old columns 10 to 13 move to
    // 14 to 17 in the same way; lower ones stay. State 6 replaces whatever was stored on the
    // diagonal named below: old (12, 13) held 25 % 5 = 0. Old (9, 9) is off it and keeps 18 % 5 =
    // 3.
    const Row rows[] = {
        {0, 0, 0, 0, 0},
        {2, 3, 2, 3, 0},     // (2 + 3) % 5
        {9, 10, 13, 14, 6},  // processing row and column; c = r + 1, r > 7
        {12, 13, 16, 17, 6},
        {8, 9, 8, 9, 6},
        {9, 9, 13, 9, 3},
        {3, 12, 3, 16, 0},
    };
    for (const Row& row : rows) {
        const sMatrixCell cell = table.At(row.row, row.column);
        EXPECT_EQ(+cell.state, row.state) << row.oldRow << "," << row.oldColumn;
        // Levels change sign on import, so old cell (9, 10) with 910 arrives as -910.
        EXPECT_EQ(+cell.level, -static_cast<int>(100 * row.oldRow + row.oldColumn))
            << row.oldRow << "," << row.oldColumn;
    }

    // The companion: states of the last four columns only.
    const std::vector<std::uint8_t> states = OldTable(g.rows - 4, 4);
    // Applied to the same table after the main record. Its column c lands in column 18 + c, and
    // its rows move as before, so old (9, 0) goes to (13, 18).
    CQfsConvertMatrix second(g, true);
    second.ConvertFromBuffer(states.data(), states.size());
    ASSERT_TRUE(second.ApplyTo(table.bytes));
    EXPECT_EQ(+table.At(13, 18).state, (9 + 0) % 5);
    EXPECT_EQ(+table.At(2, 21).state, (2 + 3) % 5);
    // The companion's cell (2, 3) carries level 203, but the level in the table stays 0 because
    // states alone are taken.
    EXPECT_EQ(+table.At(2, 21).level, 0);
    // A level written by the first import survives the second.
    EXPECT_EQ(+table.At(13, 14).level, -910);
}

TEST(QfsConvertMatrix, PluxStaysInsideTheTable) {
    OldMatrixGeometry g;
    g.unitModel = ID_QVXWyzUnit;
    g.mics = 8;
    g.lineInputs = 2;
    g.telcoRx = 1;
    g.busChannels = 4;
    g.rows = 15;
    g.outputs = 10;
    g.telcoTx = 1;
    g.columns = 15;
    // Rows are 8 + 2 + 1 + 4 and columns 10 + 1 + 4. The bus cells go to the far end of the table,
    // so a wrong offset would soon run past it; the guard cell is there to catch that.
    const std::size_t size = g.rows * g.columns * 3;
    std::vector<std::uint8_t> image(size + 3, 0xAB);  // a guard cell past the table
    const std::vector<std::uint8_t> older = OldTable(g.rows - 4, g.columns - 8);
    CQfsConvertMatrix importer(g, false);
    importer.ConvertFromBuffer(older.data(), older.size());
    // The importer is given the table without the guard, so its bounds must come from the span and
    // the geometry.
    ASSERT_TRUE(importer.ApplyTo(std::span(image).first(size)));
    EXPECT_EQ(image[size], 0xAB);
    Table table{g.columns, image};
    // Old row 1 is the first bus row (M + L + T), old column 1 the first bus column (O + X).
    EXPECT_EQ(+table.At(11, 11).level, -101);
    // Old (1, 5) keeps its column while its row moves to 11. Old (6, 6) below keeps both.
    EXPECT_EQ(+table.At(11, 5).level, -105);
    EXPECT_EQ(+table.At(6, 6).level, -606);
    EXPECT_EQ(+table.At(0, 0).level, static_cast<std::int16_t>(0xABAB));  // old row 0 skipped

    // A record shorter than the table: only the cells it holds.
    CQfsConvertMatrix cut(g, false);
    // 28 bytes hold nine whole cells and the state byte of a tenth. At 7 columns per row, old (1,
    // 1) has index 8 and is the last whole cell.
    cut.ConvertFromBuffer(older.data(), 9 * 3 + 1);
    EXPECT_TRUE(cut.IsIncomplete());
    std::vector<std::uint8_t> fresh(size, 0);
    // An incomplete table is still applied, so the caller has to ask IsIncomplete to learn that
    // cells are missing.
    ASSERT_TRUE(cut.ApplyTo(fresh));
    Table after{g.columns, fresh};
    EXPECT_EQ(+after.At(11, 11).level, -101);  // old (1, 1), the ninth cell
    EXPECT_EQ(+after.At(11, 12).level, 0);     // old (1, 2): not held
}

sStoredCommand Command(std::uint16_t number,
                       std::uint8_t channel,
                       std::uint8_t group,
                       std::uint16_t value) {
    // The checksum stays 0, so a correct one after conversion must have been computed from the
    // converted fields.
    sStoredCommand command{};
    command.type = kStoredCommandStart;
    command.deviceType = kThisUnit;
    command.deviceId = kThisUnit;
    command.command = number;
    command.wordCount = 1;
    // Channel in the top byte, group below it, value in the low word: channel 15, group 3 and
    // value 0x0515 give 0x0F030515.
    command.argument = (std::uint32_t{channel} << 24) | (std::uint32_t{group} << 16) | value;
    return command;
}

// The number of the older numbering that becomes `current`.
std::uint16_t Older(std::uint16_t current) {
    // A number that translates to itself needs no search. Otherwise the lowest number that
    // translates to it is returned, so the rows below need no older numbers written out.
    if (TranslateOldCmdID(current) == current) {
        return current;
    }
    // The counter is wider than the number: a 16-bit one would wrap from 0xFFFF to 0 and never end
    // the loop. It starts at 1 because 0 marks an empty entry.
    for (std::uint32_t n = 1; n <= 0xFFFF; ++n) {
        if (TranslateOldCmdID(static_cast<std::uint16_t>(n)) == current) {
            return static_cast<std::uint16_t>(n);
        }
    }
    ADD_FAILURE() << "no older number for " << current;
    return 0;
}

TEST(QfsConvertGPIO, CommandReencodings) {
    struct Row {
        const char* name;
        sStoredCommand older;
        std::uint16_t command;
        std::uint32_t argument;
    };

    // Arguments read as channel, group and value. In the first row channel 15 becomes 3 (15 - 12)
    // and low byte 0x15 becomes 0x14; in the second a high byte of 0 also becomes 1. Channel 2 is
    // left alone. REFSEL moves the group into the value's high byte and puts 3 in its place, with
    // 21 becoming 20 and, for group 6, low byte 0x0E becoming 2. MLINE 1 and 2 become 56 and 28,
    // the same mapping as the microphone's coarse gain.
    const Row rows[] = {
        {"EREF of an older reference",
         Command(Older(cmd::kEref), 15, 3, 0x0515),
         cmd::kEref,
         0x03030514},
        {"EREF high byte 0", Command(Older(cmd::kEref), 13, 3, 0x0015), cmd::kEref, 0x01030114},
        {"EREF other", Command(Older(cmd::kEref), 2, 3, 0x0502), cmd::kEref, 0x02030502},
        {"REFSEL group 21", Command(Older(cmd::kRefSel), 1, 21, 0x0003), cmd::kRefSel, 0x01031403},
        {"REFSEL group 6", Command(Older(cmd::kRefSel), 1, 6, 0x000E), cmd::kRefSel, 0x01030602},
        {"RINGERSEL", Command(Older(cmd::kRingerSel), 1, 17, 2), cmd::kRingerSel, 0x01110003},
        {"HOOKD 23", Command(Older(cmd::kHookD), 1, 17, 23), cmd::kHookD, 0x01110014},
        {"HOOKD 25", Command(Older(cmd::kHookD), 1, 17, 25), cmd::kHookD, 0x01110014},
        {"HOOKD 26", Command(Older(cmd::kHookD), 1, 17, 26), cmd::kHookD, 0x0111001E},
        {"REFSET group 21", Command(Older(cmd::kRefSet), 2, 21, 1), cmd::kRefSet, 0x02140001},
        {"MLINE 1", Command(Older(cmd::kMline), 1, 3, 1), cmd::kMline, 0x01030038},
        {"MLINE 2", Command(Older(cmd::kMline), 1, 3, 2), cmd::kMline, 0x0103001C},
        {"older number", Command(36, 1, 3, 1), TranslateOldCmdID(36), 0},
        {"removed 27", Command(27, 1, 3, 1), 0, 0},
        {"empty", Command(0, 1, 3, 1), 0, 0},
    };
    for (const Row& row : rows) {
        const sStoredCommand converted = qfs::ConvertOldCommand(row.older);
        EXPECT_EQ(+converted.command, row.command) << row.name;
        // A dropped command must leave an entry that is zero throughout, its channel, group and
        // checksum included, so the checksum test below does not apply to it.
        if (row.command == 0) {
            const sStoredCommand empty{};
            EXPECT_EQ(std::memcmp(&converted, &empty, sizeof(empty)), 0) << row.name;
            continue;
        }
        // A zero argument in the row means that only the command number and the checksum are
        // checked.
        if (row.argument != 0) {
            EXPECT_EQ(+converted.argument, row.argument) << row.name;
        }
        EXPECT_EQ(+converted.checksum, ComputeStoredCommandChecksum(converted)) << row.name;
    }
    EXPECT_EQ(TranslateOldCmdID(36), cmd::kMline);
}

TEST(QfsConvertGPIO, EntriesByModel) {
    CQfsConvertGPIO plux(ID_QVXWyzUnit);
    EXPECT_EQ(plux.StatusEntries(), 9);
    EXPECT_EQ(plux.EdgeEntries(), 10);
    CQfsConvertGPIO merq(ID_QVXTykUnit);
    EXPECT_EQ(merq.StatusEntries(), 16);
    EXPECT_EQ(merq.EdgeEntries(), 8);
    // For this model the kept status entries begin at 13, so 12 and 13 test both sides of the
    // edge. ID_QVXQarUnit does not keep entry 15.
    EXPECT_FALSE(merq.KeepsStatusEntry(12));
    EXPECT_TRUE(merq.KeepsStatusEntry(13));
    EXPECT_TRUE(merq.KeepsStatusEntry(15));
    EXPECT_FALSE(CQfsConvertGPIO(ID_QVXQarUnit).KeepsStatusEntry(15));

    std::vector<std::uint8_t> older;
    // Two sets of 9 status and 10 edge entries make 38 commands, with 37 as the last index.
    for (int i = 0; i < 2 * (9 + 10); ++i) {
        const sStoredCommand c = Command(Older(cmd::kMline), 1, 3, 1);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&c);
        older.insert(older.end(), bytes, bytes + sizeof(c));
    }
    plux.ConvertFromBuffer(older.data(), older.size());
    EXPECT_FALSE(plux.IsIncomplete());
    // The stored 1 has become 56, which shows that the block import re-encodes its entries as the
    // single-command conversion does.
    EXPECT_EQ(+plux.Command(37).argument, 0x01030038u);
    EXPECT_EQ(+plux.Command(38).command, 0);  // past the record
}

// Random changes of built records reach no byte outside the importers' images.
TEST(QfsConvert, MutatedRecordsStayInBounds) {
    using Factory = std::function<std::unique_ptr<CQfsBase>()>;

    // The two sizes are the length of a full older record and the length of the image given to
    // ApplyTo. Each pass makes its importer anew through the factory.
    struct Kind {
        const char* name;
        Factory make;
        std::size_t older;
        std::size_t image;
    };

    const OldMatrixGeometry merq = Merq();
    // Lengths follow the layouts used above, such as 13 * 14 * 3 older matrix bytes for a 17 * 22
    // * 3 table. The GPIO row has an image of 0 bytes, so its ApplyTo gets an empty span.
    const Kind kinds[] = {
        {"WxInput", [] { return std::make_unique<CQfsConvertWxInput>(); }, 40, sizeof(sInput)},
        {"KqInput", [] { return std::make_unique<CQfsConvertKqInput>(); }, 31, sizeof(sInput)},
        {"WxMic", [] { return std::make_unique<CQfsConvertWxMic>(); }, 73, sizeof(sMic)},
        {"KqMic", [] { return std::make_unique<CQfsConvertKqMic>(); }, 55, sizeof(sMic)},
        {"Filter", [] { return std::make_unique<CQfsConvertFilter>(); }, 11, 11},
        {"Ref", [] { return std::make_unique<CQfsConvertRefChannel>(); }, 22, sizeof(sVirtualRef)},
        {"ProcBlock", [] { return std::make_unique<CQfsConvertProcBlock>(false); }, 54, 76},
        {"ProcReply",
         [] { return std::make_unique<CQfsConvertProcBlock>(true); },
         44,
         sizeof(sProcBlock)},
        {"SigGen", [] { return std::make_unique<CQfsConvertSignalGenerator>(); }, 14, 14},
        {"Kspan",
         [] { return std::make_unique<CQfsConvertKspan>(true); },
         44,
         sizeof(sERefChannel)},
        {"TelcoRX",
         [] { return std::make_unique<CQfsConvertTelcoRX>(ID_QVXQarUnit); },
         96,
         sizeof(sTelcoRx)},
        {"TelcoTX", [] { return std::make_unique<CQfsConvertTelcoTX>(ID_QVXWyzUnit); }, 24, 46},
        {"Mixer",
         [] { return std::make_unique<CQfsConvertMixer>(ID_QVXTykUnit); },
         24,
         sizeof(sGatingGroup)},
        {"Matrix",
         [merq] { return std::make_unique<CQfsConvertMatrix>(merq, false); },
         13 * 14 * 3,
         17 * 22 * 3},
        {"GPIO", [] { return std::make_unique<CQfsConvertGPIO>(ID_QVXQarUnit); }, 48 * 16, 0},
    };
    constexpr int kMutations = 200;
    constexpr std::size_t kGuard = 16;
    // The fixed seed gives the same records on each run, so a failure can be repeated from the
    // kind and the mutation number in its message.
    std::mt19937 random(20261214);
    for (const Kind& kind : kinds) {
        for (int i = 0; i < kMutations; ++i) {
            std::vector<std::uint8_t> older(kind.older);
            for (std::uint8_t& b : older) {
                b = static_cast<std::uint8_t>(random());
            }
            // Lengths run from 0 to 7 bytes above the full record, which covers empty, cut and
            // overlong input. Bytes added by growing are zero.
            older.resize(random() % (kind.older + 8));
            std::unique_ptr<CQfsBase> importer = kind.make();
            // The importer may not report more bytes read than it was given.
            EXPECT_LE(importer->ConvertFromBuffer(older.data(), older.size()),
                      static_cast<int>(older.size()))
                << kind.name;
            std::vector<std::uint8_t> image(kind.image + kGuard, 0x5A);
            // The result is not checked, because random input may be refused; what matters here is
            // that the guard behind the image stays as it was.
            importer->ApplyTo(std::span(image).first(kind.image));
            for (std::size_t g = kind.image; g < image.size(); ++g) {
                ASSERT_EQ(image[g], 0x5A) << kind.name << " mutation " << i;
            }
        }
    }
}

// Importing the same older record twice gives the same image.
TEST(QfsConvert, RepeatedImportIsIdentical) {
    OldRecord older(73);
    for (std::size_t i = 0; i < 73; ++i) {
        // The pattern gives neighbouring fields different values, with products above 255
        // wrapping: byte 37 is 259 - 256 = 3.
        older.Byte(i, static_cast<std::uint8_t>(i * 7));
    }
    std::vector<std::uint8_t> images[2];
    for (auto& image : images) {
        CQfsConvertWxMic importer;
        importer.ConvertFromBuffer(older.Bytes().data(), older.Bytes().size());
        // A new importer and a zeroed image in both rounds leave the record as the sole input, so
        // a difference would come from something the importer had not set.
        image.assign(sizeof(sMic), 0);
        importer.ApplyTo(image);
    }
    EXPECT_EQ(images[0], images[1]);
}

// The objects' importers and older-layout replies, on the real site.
class QfsObjectsTest : public sitetest::ChannelSiteTest {};

CQVXBinPacket OlderReply(eObjectType type,
                         std::uint8_t group,
                         std::uint8_t channel,
                         const std::vector<std::uint8_t>& bytes) {
    // The bytes are packed as a set command and then relabelled as a received reply from unit 0.
    // The value -1 is what marks the older layout. Channel comes before group in this call, the
    // reverse of this function's own parameters.
    std::unique_ptr<CQVXBinPacket> packet =
        CreateBlockSetPacket(channel, group, 1, bytes.data(), bytes.size(), kPutGetChunkSize);
    packet->SetValue(-1);
    packet->SetDirection(PacketDirection::Received);
    packet->SetDeviceType(ObjectTypeToDeviceType(type));
    packet->SetDeviceId(0);
    return *packet;
}

TEST_F(QfsObjectsTest, GatingGroupImportsByItsUnitModel) {
    for (const auto& [model, expected] :
         {std::pair{ID_QVXTykUnit, 0}, std::pair{ID_QVXQarUnit, 6}}) {
        CCOMQVXUnitObj* unit = AddUnit(model, 1);
        com::ComPtr<IQVXGatingGroup> group;
        ASSERT_EQ(unit->get_QVXGatingGroup(1, group.ReleaseAndGetAddressOf()), S_OK);
        auto& object = *static_cast<CCOMQVXGatingGroup*>(group.Get());
        OldRecord older(24);
        older.Name(0, "Imported").Byte(23, 6);
        // The record itself does not name a unit model, so the differing results below must come
        // from the unit that owns the object.
        mem::CMemObj record(14, 1, 1, 0, 0);
        record.SetData(older.Bytes());
        // The guard is held across creating the importer, importing and reading the record back,
        // so the object cannot change in between.
        CQVXBaseObj::Guard guard(object);
        std::unique_ptr<CQfsBase> importer = object.CreateImporter(record);
        ASSERT_TRUE(importer);
        object.ImportFromOld(*importer);
        EXPECT_EQ(+object.GetRecord().maxMics, expected) << model;
        EXPECT_EQ(NameOf(object.GetRecord().name), u"Imported");
        // The importer leaves the size field alone, so the object's record must still carry its
        // own full size.
        EXPECT_EQ(+object.GetRecord().size, sizeof(sGatingGroup));
    }
}

TEST_F(QfsObjectsTest, OlderLayoutReplies) {
    CCOMQVXUnitObj* unit = AddUnit(ID_QVXQarUnit, 0);
    com::ComPtr<IQVXInput> line;
    const short number = static_cast<short>(unit->GetModelCounts().firstLine);
    ASSERT_EQ(unit->get_QVXInput(number, line.ReleaseAndGetAddressOf()), S_OK);
    auto& input = *static_cast<CCOMQVXInput*>(line.Get());
    // Qualities are only set while the site has a connection.
    m_engine->connected = true;
    // 196 bytes of value -1: the older record at their start.
    OldRecord older(196);
    older.Name(0, "Older Line")
        .Word(22, static_cast<std::uint16_t>(-300))
        .Word(27, 1200)
        .Word(29, static_cast<std::uint16_t>(-6000))
        .Byte(31, static_cast<std::uint8_t>(-30))
        .Byte(32, static_cast<std::uint8_t>(-20))
        .Word(33, 10)
        .Word(35, 600);
    EXPECT_TRUE(Deliver(
        OlderReply(ID_QVXQarUnit, grp_L, static_cast<std::uint8_t>(number), older.Bytes())));
    eQuality quality = QUALITY_UNKNOWN;
    line->get_Quality(&quality);
    EXPECT_EQ(quality, QUALITY_CURRENT);
    {
        // The inner scope releases the guard before the next reply is delivered.
        CQVXBaseObj::Guard guard(input);
        EXPECT_EQ(NameOf(input.GetRecord().head.name), u"Older Line");
        EXPECT_EQ(+input.GetRecord().head.gain, -300);
    }

    // A virtual reference's reply of 10 bytes with value -1 holds no whole older record.
    com::ComPtr<IQVXVirtualRef> ref;
    ASSERT_EQ(unit->get_QVXVirtualRef(1, ref.ReleaseAndGetAddressOf()), S_OK);
    auto& reference = *static_cast<CCOMQVXVirtualRef*>(ref.Get());
    sVirtualRef before;
    {
        CQVXBaseObj::Guard guard(reference);
        // A copy is needed here, since a reference would follow a change made by the reply and the
        // comparison at the end would prove nothing.
        before = reference.GetRecord();
    }
    OldRecord shortReply(10);
    shortReply.Name(0, "Short");
    // Delivery still succeeds: the reply is accepted as a packet, and the failed import shows in
    // the quality while the old record is kept whole.
    EXPECT_TRUE(Deliver(OlderReply(ID_QVXQarUnit, grp_V, 1, shortReply.Bytes())));
    ref->get_Quality(&quality);
    EXPECT_EQ(quality, QUALITY_CURRENT_ERROR);
    CQVXBaseObj::Guard guard(reference);
    EXPECT_EQ(std::memcmp(&before, &reference.GetRecord(), sizeof(before)), 0);
}

}  // namespace

namespace sitetest {
namespace {

class QfsRoadTest : public ChannelSiteTest {};

// A gating group loads older records of kind 14 at its address through the store road.
TEST_F(QfsRoadTest, IncompleteAndInvalidImportsAreReported) {
    auto sink = com::Make<SiteSink>();
    ASSERT_TRUE(Advise(*m_site, *sink));
    CCOMQVXUnitObj* unit = AddUnit(ID_QVXQarUnit, 0);
    com::ComPtr<IQVXGatingGroup> group;
    ASSERT_EQ(unit->get_QVXGatingGroup(1, group.ReleaseAndGetAddressOf()), S_OK);
    auto& object = *static_cast<CCOMQVXGatingGroup*>(group.Get());

    struct Row {
        const char* name;
        // The older bytes go in; the conversion numbers are those the sink should hear, in order,
        // and maxMics is what the object should hold afterwards.
        std::vector<std::uint8_t> older;
        std::vector<int> conversions;
        std::uint8_t maxMics;
    };

    OldRecord valid(24);
    valid.Name(0, "Valid").Byte(23, 3);
    OldRecord tooMany(24);
    tooMany.Name(0, "Too Many").Byte(23, 9);
    // The rows share one object, so their order matters. The cut record ends inside the name, and
    // its missing maximum arrives as 0, replacing the 3 from the row before. The 9 is reported as
    // invalid and yet stays in the record.
    const Row rows[] = {
        {"whole", valid.Bytes(), {}, 3},
        {"cut", valid.Cut(10), {qfs::kConversionIncomplete}, 0},
        {"invalid", tooMany.Bytes(), {qfs::kConversionInvalid}, 9},
    };
    for (const Row& row : rows) {
        // Events and sent packets left from the previous row are dropped, so the checks below see
        // this row alone.
        sink->Reset();
        TakeSent();
        mem::CMemObjCollection store;
        store.SetModified(true);
        {
            // Events wait for the tree lock to be left.
            CQVXBaseObj::Guard guard(object);
            // The record is stored under the object's own four-part address and kind 14, so that
            // the load finds it.
            const auto& a = object.GetAddress();
            mem::CMemObj record(14, a[0], a[1], a[2], a[3]);
            record.SetData(row.older);
            store.Add(record);
            object.LoadFromStore(-1, false, &store, true, false);
        }
        const SiteSink::Heard heard = sink->Get();
        std::vector<int> numbers;
        for (const auto& [number, text] : heard.conversion) {
            numbers.push_back(number);
            EXPECT_NE(text.find(u"for "), std::u16string::npos) << row.name;
        }
        EXPECT_EQ(numbers, row.conversions) << row.name;
        CQVXBaseObj::Guard guard(object);
        EXPECT_EQ(+object.GetRecord().maxMics, row.maxMics) << row.name;
        // An invalid import must send nothing to the unit, and the object's quality has to show
        // the error.
        if (row.conversions == std::vector<int>{qfs::kConversionInvalid}) {
            EXPECT_TRUE(TakeSent().empty()) << row.name;
            EXPECT_EQ(object.GetQuality(), QUALITY_CURRENT_ERROR) << row.name;
        }
    }
}

}  // namespace
}  // namespace sitetest
