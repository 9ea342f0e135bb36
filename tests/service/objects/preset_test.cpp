/*
 * Drives presets through their COM interface and checks where an edit ends up: in the unit's
 * objects, in the packets given to the engine and in the stored content. A transaction runs from
 * BeginTrans to Commit or RollBack; output edits inside it stay off the wire, Commit builds the
 * content and sends it as one block when connected, and RollBack brings the earlier values back.
 * For the other direction Block and DeliverChunks play the unit and hand over a record, whole or
 * in chunks. The raw content is read under the object's lock, which the helpers take and release.
 */
#include "service/objects/preset.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "service/codec/text_packet.h"
#include "service/objects/macro.h"
#include "service/objects/matrix.h"
#include "service/objects/output.h"
#include "tests/service/objects/control_site.h"

namespace {

using sitetest::ControlSiteTest;

constexpr short kPreset = 5;

class PresetTest : public ControlSiteTest {
  protected:
    std::vector<UnitAt> Units() const override { return {kJyr, kSarn}; }

    // The caller gets a reference of its own. In calls such as Preset(2)->Execute() the temporary
    // lives to the end of the statement.
    com::ComPtr<IQVXPreset> Preset(short number, UnitAt unit = kJyr) {
        com::ComPtr<IQVXPreset> preset;
        EXPECT_EQ(Unit(unit)->get_QVXPreset(number, preset.ReleaseAndGetAddressOf()), S_OK);
        return preset;
    }

    // The cast is unchecked, so it suits pointers that came from a unit, as those of Preset() do.
    // It opens the members that the interface does not offer, such as the lock and the content.
    static CCOMQVXPreset& Object(IQVXPreset* preset) {
        return *static_cast<CCOMQVXPreset*>(preset);
    }

    com::ComPtr<IQVXOutput> Output(short number, UnitAt unit = kJyr) {
        com::ComPtr<IQVXOutput> output;
        EXPECT_EQ(Unit(unit)->get_QVXOutput(number, output.ReleaseAndGetAddressOf()), S_OK);
        return output;
    }

    CCOMQVXMatrix& Matrix(UnitAt unit = kJyr) {
        CQVXBaseObj::Guard guard(*Unit(unit));
        return *dynamic_cast<CCOMQVXMatrix*>(Unit(unit)->GetMatrix());
    }

    static double GainOf(IQVXOutput* output) {
        // A start value that no test expects, so a getter that fails without writing cannot pass
        // for a gain of 0. DirtyFlag starts at -1 for the same reason.
        double gain = 99;
        output->get_Gain(&gain);
        return gain;
    }

    static short DirtyFlag(IQVXPreset* preset) {
        short dirty = -1;
        preset->get_PresetDirty(&dirty);
        return dirty;
    }

    static std::u16string NameOf(IQVXOutput* output) {
        BSTR name;
        output->get_Name(&name);
        return name;
    }

    static std::vector<std::uint8_t> Content(IQVXPreset* preset) {
        CCOMQVXPreset& object = Object(preset);
        CQVXBaseObj::Guard guard(object);
        // Called for its effect on the object, not for its answer, and under the same guard as the
        // read after it.
        object.IsDefined();
        return object.GetContent();
    }

    // The commands of a content, frame by frame.
    static std::vector<CQVXBinPacket> Frames(const std::vector<std::uint8_t>& content) {
        return sitetest::ContentFrames(content);
    }

    // A row with crosspoints set in `cross1` at the columns given.
    static sCrossPoint RowOf(std::initializer_list<std::size_t> cross1,
                             std::initializer_list<std::size_t> cross2 = {},
                             std::initializer_list<std::size_t> cross3 = {}) {
        // Starts with every flag off, Included as well. The lists are not checked against each
        // other, so one column may be set in more than one of them.
        sCrossPoint row{};
        for (const std::size_t column : cross1) {
            row.Cross1[column] = VARIANT_TRUE;
        }
        for (const std::size_t column : cross2) {
            row.Cross2[column] = VARIANT_TRUE;
        }
        for (const std::size_t column : cross3) {
            row.Cross3[column] = VARIANT_TRUE;
        }
        return row;
    }

    // The row is taken by value because the interface wants a pointer that is not const; the
    // callers can then pass a temporary.
    static HRESULT PutRow(IQVXPreset* preset, short row, sCrossPoint value) {
        return preset->put_CrossPointRow(row, &value);
    }

    // The block of a preset as the unit holds it: the record in network order, then the content.
    static std::vector<std::uint8_t> Block(const std::vector<std::uint8_t>& content,
                                           std::u16string_view name = u"Stage") {
        sPreset record{};
        InitPresetRecord(record);
        // Counted in words, rounded up: 5 bytes of content give 2 words, and the resize at the end
        // pads the block with zeros to the same 8 bytes.
        record.words = static_cast<std::uint16_t>((content.size() + 3) / 4);
        for (std::size_t i = 0; i < name.size(); ++i) {
            record.name[i] = name[i];
        }
        // Comes after the last field is filled in. A field written later would stay in host order
        // inside a record that is otherwise in network order.
        SwapPresetRecord(record);
        std::vector<std::uint8_t> block(sizeof record);
        std::memcpy(block.data(), &record, sizeof record);
        block.insert(block.end(), content.begin(), content.end());
        block.resize(sizeof record + (content.size() + 3) / 4 * 4);
        return block;
    }

    // Delivers a block as the unit's chunks of 8,168 bytes.
    void DeliverChunks(short number, const std::vector<std::uint8_t>& block) {
        const CQVXBinPacket whole =
            BlockFromUnit(kJyr, grp_S, static_cast<std::uint8_t>(number), block);
        // Chunks are numbered from 1. A block of 8,169 bytes takes two of them, the second with a
        // single byte.
        for (std::uint32_t k = 1; k <= GetChunkCount(block.size()); ++k) {
            std::unique_ptr<CQVXBinPacket> chunk = CreateBlockChunk(whole, k);
            chunk->SetDirection(PacketDirection::Received);
            Deliver(*chunk);
        }
    }

    // A content of `bytes` bytes (a multiple of 4): one MACRO 9 frame, then PGPIO frames of
    // pin 1 and padding frames of command 0.
    static std::vector<std::uint8_t> ContentOf(std::size_t bytes) {
        std::vector<std::uint8_t> content;
        if (bytes == 0) {
            return content;
        }
        std::unique_ptr<CQVXBinPacket> macro = CreateSetPacket(cmd::kMacro, 9);
        macro->SetDeviceType(kDeviceThis);
        macro->SetDeviceId(kDeviceThis);
        content = macro->Serialize();
        // The bytes after the MACRO frame are plain zeros. A size from 1 to 15 would cut the frame
        // itself, which takes 16 bytes, so callers pass 0 or at least 16.
        content.resize(bytes, 0);
        return content;
    }
};

TEST_F(PresetTest, Transactions_EditRollBackAndRefusals) {
    com::ComPtr<IQVXPreset> preset = Preset(kPreset);
    com::ComPtr<IQVXOutput> output = Output(3);
    m_engine->connected = true;
    ASSERT_EQ(preset->BeginTrans(), S_OK);
    // Throws away what BeginTrans may have sent, so that the check after the gain sees just the
    // packets of the edit.
    m_engine->TakeSent();
    short mode = 0;
    preset->get_PresetMode(&mode);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(DirtyFlag(preset.Get()), 0);

    // With the engine connected a gain would normally go out. Inside the transaction it changes
    // the output and marks the preset as dirty but sends nothing.
    output->put_Gain(-12);
    EXPECT_TRUE(m_engine->TakeSent().empty());
    EXPECT_EQ(DirtyFlag(preset.Get()), 1);
    EXPECT_DOUBLE_EQ(GainOf(output.Get()), -12.0);

    ASSERT_EQ(preset->RollBack(), S_OK);
    EXPECT_EQ(DirtyFlag(preset.Get()), 0);
    EXPECT_DOUBLE_EQ(GainOf(output.Get()), 0.0);

    // A name put reaches the preset through the unit.
    ASSERT_EQ(preset->BeginTrans(), S_OK);
    const std::u16string oldName = NameOf(output.Get());
    output->put_Name(u"Podium");
    EXPECT_EQ(DirtyFlag(preset.Get()), 1);
    // The mode belongs to the unit, not to the preset: while preset 5 is being edited, preset 2 is
    // refused too, with a text that differs from the one for a second start on the same preset.
    EXPECT_EQ(Preset(2)->BeginTrans(), kErrRange);
    EXPECT_EQ(ErrorText(), u"Unit is already in preset mode for a preset.");
    EXPECT_EQ(preset->BeginTrans(), kErrRange);
    EXPECT_EQ(ErrorText(), u"Already in transaction on this preset.");
    EXPECT_EQ(preset->Execute(), kErrNotFound);
    EXPECT_EQ(ErrorText(), u"Cannot execute preset; In preset edit mode.");
    ASSERT_EQ(preset->RollBack(), S_OK);
    EXPECT_EQ(NameOf(output.Get()), oldName);

    // The rollback above has ended the transaction, so neither way of ending it is open now.
    EXPECT_EQ(preset->Commit(), kErrRange);
    EXPECT_EQ(ErrorText(), u"Not in transaction on this preset.");
    EXPECT_EQ(preset->RollBack(), kErrRange);
    EXPECT_EQ(ErrorText(), u"Not in transaction on this preset.");

    {
        CQVXBaseObj::Guard guard(Object(preset.Get()));
        // Puts the preset into the state of waiting for data from the unit. From here on both an
        // edit and an execution are refused, each with its own error code and text.
        Object(preset.Get()).QueryProperty(PRP_QVXPRESET);
    }
    EXPECT_EQ(preset->BeginTrans(), kErrRange);
    EXPECT_EQ(ErrorText(), u"Cannot begin transactions; data is incoming from the unit.");
    EXPECT_EQ(preset->Execute(), kErrNotFound);
    EXPECT_EQ(ErrorText(),
              u"Cannot execute preset; Contents of box and current object not synchronized.");
}

TEST_F(PresetTest, Commit_ContentInOrderAndOneDownload) {
    com::ComPtr<IQVXPreset> preset = Preset(kPreset);
    m_engine->connected = true;
    ASSERT_EQ(preset->BeginTrans(), S_OK);
    ASSERT_EQ(preset->put_PresetInclude(0, VARIANT_TRUE), S_OK);
    ASSERT_EQ(preset->put_PresetInclude(8, VARIANT_TRUE), S_OK);
    // Two crosspoints here and one in row 8 make the three levels counted at the end; the two rows
    // give two MTRX2 frames.
    ASSERT_EQ(PutRow(preset.Get(), 0, RowOf({1, 2})), S_OK);
    ASSERT_EQ(PutRow(preset.Get(), 8, RowOf({4})), S_OK);
    // A selection is switched on with -1, as in the calls below; the getters report it as 1.
    ASSERT_EQ(preset->put_MixerSelect(2, -1), S_OK);
    ASSERT_EQ(preset->put_MacroSelect(7, -1), S_OK);
    ASSERT_EQ(preset->put_StringSelect(3, -1), S_OK);
    ASSERT_EQ(preset->put_HasGPIO(4, 1, 1, 1), S_OK);
    ASSERT_EQ(preset->put_GPIO(4, 1, 1, u"#.. MUTE 1 O 1"), S_OK);
    // Drops what the edits may have sent, so the single packet counted below is that of Commit.
    m_engine->TakeSent();
    ASSERT_EQ(preset->Commit(), S_OK);

    const auto sent = m_engine->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, cmd::kPutGet);
    EXPECT_EQ(sent[0].group, grp_S);
    EXPECT_EQ(sent[0].channel, kPreset);
    sPreset record{};
    ASSERT_GE(sent[0].data.size(), sizeof record);
    std::memcpy(&record, sent[0].data.data(), sizeof record);
    SwapPresetRecord(record);
    // The record takes 77 bytes and its word count covers the rest of the block. The count is in
    // network order until the swap above, so it cannot be used before.
    EXPECT_EQ(sent[0].data.size(), 77u + std::size_t{record.words} * 4);

    const std::vector<std::uint8_t> content(sent[0].data.begin() + 77, sent[0].data.end());
    const std::vector<CQVXBinPacket> frames = Frames(content);
    std::vector<std::uint16_t> commands;
    for (const CQVXBinPacket& frame : frames) {
        EXPECT_EQ(frame.GetDeviceType(), kDeviceThis);
        EXPECT_EQ(frame.GetDeviceId(), kDeviceThis);
        // Runs of one command are folded into a single entry, so the list shows the order of the
        // groups however many frames each of them has.
        if (commands.empty() || commands.back() != frame.GetCommand()) {
            commands.push_back(frame.GetCommand());
        }
    }
    // Rows, the records (list 1), the levels (list 2), the pin, the macro and the string.
    EXPECT_EQ(
        commands,
        (std::vector<std::uint16_t>{
            cmd::kMtrx2, cmd::kPutGet, cmd::kMtrxLvl, cmd::kPgpio, cmd::kMacro, cmd::kString}));
    std::size_t rows = 0;
    std::size_t levels = 0;
    bool mixer = false;
    for (const CQVXBinPacket& frame : frames) {
        rows += frame.GetCommand() == cmd::kMtrx2 ? 1 : 0;
        levels += frame.GetCommand() == cmd::kMtrxLvl ? 1 : 0;
        mixer = mixer || (frame.GetCommand() == cmd::kPutGet && frame.GetGroup() == grp_G &&
                          frame.GetChannel() == 2);
        if (frame.GetCommand() == cmd::kMacro) {
            EXPECT_EQ(frame.GetArg(0), 7u);
        }
        if (frame.GetCommand() == cmd::kString) {
            // Strings are numbered from 1 in the interface and from 0 in the frame: string 3 is
            // sent as 2. Macro 7 above stays 7.
            EXPECT_EQ(frame.GetArg(0), 2u);
        }
        if (frame.GetCommand() == cmd::kPgpio) {
            // The pin stands in bits 16 and up, the third argument of put_HasGPIO in bits 8 to 15
            // and the second in the low byte, so (4, 1, 1) is 0x00040101.
            EXPECT_EQ(frame.GetArg(0), (4u << 16) | 0x101u);
        }
    }
    EXPECT_EQ(rows, 2u);
    EXPECT_EQ(levels, 3u);
    EXPECT_TRUE(mixer);
    VARIANT_BOOL has = VARIANT_FALSE;
    Unit(kJyr)->get_HasPreset(kPreset, &has);
    EXPECT_EQ(has, VARIANT_TRUE);
    EXPECT_EQ(DirtyFlag(preset.Get()), 0);
}

TEST_F(PresetTest, Content_RoundTripAndLimits) {
    com::ComPtr<IQVXPreset> preset = Preset(kPreset);
    // A fixed seed gives the same rows on each run. A column may be set in both arrays at once,
    // and that too has to survive the way there and back.
    std::mt19937 random(7);
    ASSERT_EQ(preset->BeginTrans(), S_OK);
    for (short row = 0; row < 6; ++row) {
        ASSERT_EQ(preset->put_PresetInclude(row, VARIANT_TRUE), S_OK);
        sCrossPoint crosses{};
        for (std::size_t column = 0; column < 8; ++column) {
            crosses.Cross1[column] = random() % 2 ? VARIANT_TRUE : VARIANT_FALSE;
            crosses.Cross2[column] = random() % 2 ? VARIANT_TRUE : VARIANT_FALSE;
        }
        ASSERT_EQ(preset->put_CrossPointRow(row, &crosses), S_OK);
    }
    ASSERT_EQ(preset->put_HasGPIO(1, 0, 2, 1), S_OK);
    ASSERT_EQ(preset->put_GPIO(1, 0, 2, u"#.. MUTE 2 O 1"), S_OK);
    ASSERT_EQ(preset->put_MacroSelect(200, -1), S_OK);
    ASSERT_EQ(preset->put_StringSelect(8, -1), S_OK);
    ASSERT_EQ(preset->Commit(), S_OK);

    const std::vector<std::uint8_t> content = Content(preset.Get());
    // The rows are read after Commit and so outside the transaction, just as they are read from
    // the other preset below.
    std::vector<sCrossPoint> before(6);
    for (short row = 0; row < 6; ++row) {
        ASSERT_EQ(preset->get_CrossPointRow(row, &before[static_cast<std::size_t>(row)]), S_OK);
    }
    // Into another preset through the unit's block: the same preset.
    com::ComPtr<IQVXPreset> other = Preset(6);
    Deliver(BlockFromUnit(kJyr, grp_S, 6, Block(content)));
    EXPECT_EQ(Content(other.Get()), content);
    for (short row = 0; row < 6; ++row) {
        sCrossPoint after{};
        ASSERT_EQ(other->get_CrossPointRow(row, &after), S_OK);
        // Comparing raw bytes works because both rows are zeroed before the getter fills them;
        // leftover bytes would otherwise count as differences.
        EXPECT_EQ(std::memcmp(&after, &before[static_cast<std::size_t>(row)], sizeof after), 0)
            << row;
    }
    short flag = 0;
    other->get_HasGPIO(1, 0, 2, &flag);
    EXPECT_EQ(flag, 1);
    BSTR command;
    ASSERT_EQ(other->get_GPIO(1, 0, 2, &command), S_OK);
    EXPECT_EQ(std::u16string(command), u"#.. MUTE 2 O 1");
    other->get_MacroSelect(200, &flag);
    EXPECT_EQ(flag, 1);
    other->get_StringSelect(8, &flag);
    EXPECT_EQ(flag, 1);
    // The name comes from the record that Block builds, not from the preset whose content was
    // taken over.
    BSTR name;
    other->get_Name(&name);
    EXPECT_EQ(std::u16string(name), u"Stage");

    // A word count of 0 is an empty preset.
    Deliver(BlockFromUnit(kJyr, grp_S, 6, Block({}, u"")));
    EXPECT_TRUE(Content(other.Get()).empty());
    VARIANT_BOOL has = VARIANT_TRUE;
    Unit(kJyr)->get_HasPreset(6, &has);
    EXPECT_EQ(has, VARIANT_FALSE);
}

TEST_F(PresetTest, Content_TooLargeKeepsTheBuffer) {
    com::ComPtr<IQVXPreset> preset = Preset(kPreset);
    // Put outside a transaction, the selection goes into the content at once, without a Commit.
    // This is the small content that has to outlast the failure below.
    ASSERT_EQ(preset->put_MacroSelect(1, -1), S_OK);
    const std::vector<std::uint8_t> small = Content(preset.Get());
    ASSERT_FALSE(small.empty());

    // Every crosspoint of every row: more levels than a preset holds.
    ASSERT_EQ(preset->BeginTrans(), S_OK);
    short rows = 0;
    preset->get_NumRows(&rows);
    sCrossPoint all{};
    // Levels are written for each crosspoint that is set, so filling the rows multiplies the
    // frames of the content.
    std::fill(std::begin(all.Cross2), std::end(all.Cross2), VARIANT_TRUE);
    for (short row = 0; row < rows; ++row) {
        ASSERT_EQ(preset->put_PresetInclude(row, VARIANT_TRUE), S_OK);
        ASSERT_EQ(preset->put_CrossPointRow(row, &all), S_OK);
    }
    m_sink->Reset();
    // Commit answers S_OK although the content does not fit. The failure shows just as an error
    // event, which is why the sink is reset beforehand and searched afterwards.
    ASSERT_EQ(preset->Commit(), S_OK);
    bool reported = false;
    for (const auto& error : m_sink->Get().errors) {
        reported = reported || error.second.find(preset_text::kTooLarge) != std::u16string::npos;
    }
    EXPECT_TRUE(reported);
    EXPECT_EQ(Content(preset.Get()), small);
}

struct ChunkCase {
    std::size_t contentBytes;
};

// Takes the helpers from PresetTest and the content length from the parameter, so one test body
// runs for each length listed below.
class PresetChunkTest : public PresetTest, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(PresetChunkTest, ArrivesWhole) {
    com::ComPtr<IQVXPreset> preset = Preset(kPreset);
    const std::vector<std::uint8_t> content = ContentOf(GetParam().contentBytes);
    DeliverChunks(kPreset, Block(content));
    // The zeros behind the MACRO frame have to be kept as well: the length is that of the
    // delivered content, not of the frames with a meaning.
    EXPECT_EQ(Content(preset.Get()).size(), content.size());
    short macro = 0;
    preset->get_MacroSelect(9, &macro);
    EXPECT_EQ(macro, content.empty() ? 0 : 1);
    BSTR name;
    preset->get_Name(&name);
    EXPECT_EQ(std::u16string(name), u"Stage");
    // The quality turns current once the last chunk is in; with one chunk missing the preset would
    // still be waiting for the rest.
    EXPECT_EQ(QualityOf(*preset), QUALITY_CURRENT);

    // As the connection hands over a block it read in chunks: whole, in one packet.
    com::ComPtr<IQVXPreset> other = Preset(kPreset + 1);
    Deliver(BlockFromUnit(kJyr, grp_S, kPreset + 1, Block(content)));
    EXPECT_EQ(Content(other.Get()), Content(preset.Get()));
}

// Chosen around the chunk limit with the 77 bytes of the record added: 8,088 makes 8,165 bytes and
// fits one chunk, 8,092 makes 8,169 and needs a second for one byte. In the same way 16,260 makes
// 16,337, one byte more than two chunks hold. 8,168 and 16,336 are whole chunks before the record
// is added, and 20,732 is the largest content taken here.
INSTANTIATE_TEST_SUITE_P(ContentLengths,
                         PresetChunkTest,
                         ::testing::Values(ChunkCase{0},
                                           ChunkCase{8088},
                                           ChunkCase{8092},
                                           ChunkCase{8164},
                                           ChunkCase{8168},
                                           ChunkCase{16260},
                                           ChunkCase{16336},
                                           ChunkCase{20732}));

TEST_F(PresetTest, Receive_OversizeRecordIsRefused) {
    com::ComPtr<IQVXPreset> preset = Preset(kPreset);
    // A valid content comes first, so that there is something for the refused record to leave
    // alone.
    DeliverChunks(kPreset, Block(ContentOf(64)));
    ASSERT_EQ(Content(preset.Get()).size(), 64u);
    m_sink->Reset();
    // One word more than the 20,732 bytes accepted above. The earlier 64 bytes have to stay, so
    // the new record must not overwrite them before its size is checked.
    DeliverChunks(kPreset, Block(ContentOf(20736)));
    EXPECT_EQ(Content(preset.Get()).size(), 64u);
    const auto errors = m_sink->Get().errors;
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].second.find(u"Invalid Preset object"), std::u16string::npos);
}

TEST_F(PresetTest, Execute_ConnectedSendsPreset) {
    com::ComPtr<IQVXPreset> preset = Preset(kPreset);
    m_engine->connected = true;
    // Execute refuses a preset that is not in step with the unit, so the block is delivered first
    // and the quality checked before the call.
    Deliver(BlockFromUnit(kJyr, grp_S, kPreset, Block(ContentOf(16))));
    ASSERT_EQ(QualityOf(*preset), QUALITY_CURRENT);
    m_engine->TakeSent();
    ASSERT_EQ(preset->Execute(), S_OK);
    const auto sent = m_engine->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    // One frame with one word: channel 5, group 0x0D, value 2. The checksum 0x465E is the sum of
    // the other 16-bit words: 4000 + 0020 + 0100 + 002E + 0001 + 050D + 0002 in hex. A change to
    // the command or the word changes it too.
    EXPECT_EQ(sent[0].bytes,
              (std::vector<std::uint8_t>{0x40,
                                         0x00,
                                         0x00,
                                         0x20,
                                         0x01,
                                         0x00,
                                         0x00,
                                         0x2E,
                                         0x00,
                                         0x01,
                                         0x46,
                                         0x5E,
                                         0x05,
                                         0x0D,
                                         0x00,
                                         0x02}));
    // The unit takes over the number as soon as the packet is sent; no answer is delivered in
    // between.
    short last = 0;
    Unit(kJyr)->get_LastPreset(&last);
    EXPECT_EQ(last, kPreset);
}

TEST_F(PresetTest, Execute_OfflineReachesTheObjectsAndRunsTheMacro) {
    com::ComPtr<IQVXPreset> preset = Preset(kPreset);
    com::ComPtr<IQVXMacro> macro;
    ASSERT_EQ(Unit(kJyr)->get_QVXMacro(7, macro.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(macro->AddCommand(u"#.. GAIN 4 O -4.00 A", -1), S_OK);
    ASSERT_EQ(preset->BeginTrans(), S_OK);
    ASSERT_EQ(preset->put_PresetInclude(0, VARIANT_TRUE), S_OK);
    ASSERT_EQ(PutRow(preset.Get(), 0, RowOf({2})), S_OK);
    ASSERT_EQ(preset->put_MacroSelect(7, -1), S_OK);
    // An edit of the output, not of the preset: it is the running transaction that takes it into
    // the preset.
    ASSERT_EQ(Output(3)->put_Gain(-9), S_OK);
    ASSERT_EQ(preset->Commit(), S_OK);
    // Commit also ends the edit, so the output is back at its gain from before the transaction and
    // the -9 exists just in the preset.
    EXPECT_DOUBLE_EQ(GainOf(Output(3).Get()), 0.0);

    ASSERT_EQ(Unit(kJyr)->RecallPresetLocally(kPreset, 2), S_OK);
    // The two gains take different ways: output 3 is set by a record in the content, output 4 by
    // macro 7, which the content merely selects.
    EXPECT_DOUBLE_EQ(GainOf(Output(3).Get()), -9.0);
    EXPECT_DOUBLE_EQ(GainOf(Output(4).Get()), -4.0);
    // The sent list has not been emptied earlier in this test, so this covers the edits and the
    // commit as well as the recall.
    EXPECT_TRUE(m_engine->TakeSent().empty());
    short last = 0;
    Unit(kJyr)->get_LastPreset(&last);
    EXPECT_EQ(last, kPreset);
}

TEST_F(PresetTest, Execute_NestedFiveRunTheSixthFails) {
    // Preset n runs macro n, which sets output n to -n dB and recalls preset n + 1.
    for (short n = 1; n <= 6; ++n) {
        com::ComPtr<IQVXMacro> macro;
        ASSERT_EQ(Unit(kJyr)->get_QVXMacro(n, macro.ReleaseAndGetAddressOf()), S_OK);
        // One character each, which holds for a single digit: n = 6 gives "6" and "7".
        const std::u16string number(1, static_cast<char16_t>(u'0' + n));
        const std::u16string next(1, static_cast<char16_t>(u'1' + n));
        ASSERT_EQ(macro->AddCommand(u"#.. GAIN " + number + u" O -" + number + u".00 A", -1), S_OK);
        ASSERT_EQ(macro->AddCommand(u"#.. PRESET " + next + u" 2", -1), S_OK);
        ASSERT_EQ(Preset(n)->put_MacroSelect(n, -1), S_OK);
    }
    const auto gains = [this] {
        std::vector<double> values;
        for (short n = 1; n <= 6; ++n) {
            values.push_back(GainOf(Output(n).Get()));
        }
        return values;
    };
    // Presets 1 to 5 run and preset 6 is refused, so output 6 stays at 0. The refusal deep in the
    // chain does not reach the first caller, who still gets S_OK.
    EXPECT_EQ(Preset(1)->Execute(), S_OK);
    EXPECT_EQ(gains(), (std::vector<double>{-1, -2, -3, -4, -5, 0}));
    // The refused level left the count as it was: a new chain from preset 2 reaches preset 6.
    EXPECT_EQ(Preset(2)->Execute(), S_OK);
    // Presets 2 to 6 are five levels again. Output 1 is not part of this chain and keeps its -1
    // from the first one.
    EXPECT_EQ(gains(), (std::vector<double>{-1, -2, -3, -4, -5, -6}));
}

TEST_F(PresetTest, MatrixFace_StatesAndRefusals) {
    com::ComPtr<IQVXPreset> preset = Preset(kPreset);
    CCOMQVXMatrix& matrix = Matrix();
    // Row 0 is used as a gateable row below, so there has to be at least one.
    ASSERT_GT(matrix.GetGateableCount(), 0u);
    const CCOMQVXMatrix::Channel input = matrix.GetInputMap(0);
    const CCOMQVXMatrix::Channel output = matrix.GetOutputMap(1);
    // Takes positions in the matrix and looks up the channel and group that get_Status asks for.
    const auto status = [&](std::size_t row, std::size_t column) {
        const CCOMQVXMatrix::Channel in = matrix.GetInputMap(row);
        const CCOMQVXMatrix::Channel out = matrix.GetOutputMap(column);
        eMatrixStatus value = MTRX_INVALID;
        EXPECT_EQ(preset->get_Status(in.channel,
                                     static_cast<eGroup>(in.group),
                                     out.channel,
                                     static_cast<eGroup>(out.group),
                                     &value),
                  S_OK);
        return value;
    };
    EXPECT_EQ(preset->put_Status(input.channel,
                                 static_cast<eGroup>(input.group),
                                 output.channel,
                                 static_cast<eGroup>(output.group),
                                 MTRX_GATED),
              kErrRange);
    EXPECT_EQ(ErrorText(), u"Not in preset mode.");
    ASSERT_EQ(preset->BeginTrans(), S_OK);
    // Being in a transaction is not enough: the row has to be included before a crosspoint can be
    // put.
    EXPECT_EQ(preset->put_Status(input.channel,
                                 static_cast<eGroup>(input.group),
                                 output.channel,
                                 static_cast<eGroup>(output.group),
                                 MTRX_GATED),
              kErrRange);
    EXPECT_EQ(ErrorText(), u"Row not included in preset.");

    ASSERT_EQ(preset->put_PresetInclude(0, VARIANT_TRUE), S_OK);
    // On a gateable row the three arrays stand for three states: Cross1 for gated, Cross2 for
    // non-gated and Cross3 for pre-AEC.
    ASSERT_EQ(PutRow(preset.Get(), 0, RowOf({1}, {2}, {3})), S_OK);
    EXPECT_EQ(status(0, 1), MTRX_GATED);
    EXPECT_EQ(status(0, 2), MTRX_NONGATED);
    EXPECT_EQ(status(0, 3), MTRX_PREAEC);
    // Gateable rows come first, so their count is the index of the first row after them. There the
    // same arrays mean something else: Cross1 is enabled and Cross2 disabled.
    const std::size_t plain = matrix.GetGateableCount();
    ASSERT_EQ(preset->put_PresetInclude(static_cast<short>(plain), VARIANT_TRUE), S_OK);
    ASSERT_EQ(PutRow(preset.Get(), static_cast<short>(plain), RowOf({1}, {2})), S_OK);
    EXPECT_EQ(status(plain, 1), MTRX_ENABLED);
    EXPECT_EQ(status(plain, 2), MTRX_DISABLED);

    ASSERT_EQ(preset->put_Status(input.channel,
                                 static_cast<eGroup>(input.group),
                                 output.channel,
                                 static_cast<eGroup>(output.group),
                                 MTRX_NONGATED),
              S_OK);
    EXPECT_EQ(status(0, 1), MTRX_NONGATED);

    short context = -1;
    preset->get_ContextRow(&context);
    // The context is still the row last included and put as a whole. The put_Status on row 0 came
    // later and did not move it.
    EXPECT_EQ(context, static_cast<short>(plain));
    EXPECT_EQ(preset->put_PresetInclude(37, VARIANT_TRUE), kErrRange);
    ASSERT_EQ(preset->RollBack(), S_OK);
    // RollBack ends preset mode, so including a row is refused again, although the same call
    // worked before.
    EXPECT_EQ(preset->put_PresetInclude(0, VARIANT_TRUE), kErrRange);
    EXPECT_EQ(ErrorText(), u"Not in preset mode.");
}

TEST_F(PresetTest, MatrixFace_IncludeSeedsFromTheUnitOnlyOnce) {
    com::ComPtr<IQVXPreset> preset = Preset(kPreset);
    CCOMQVXMatrix& matrix = Matrix();
    {
        CQVXBaseObj::Guard guard(matrix);
        // Set on the unit's own matrix before the transaction, so the including below has a state
        // to take over.
        ASSERT_TRUE(matrix.SetState({0, 2}, MTRX_NONGATED, false));
    }
    ASSERT_EQ(preset->BeginTrans(), S_OK);
    ASSERT_EQ(preset->put_PresetInclude(0, VARIANT_TRUE), S_OK);
    sCrossPoint row{};
    ASSERT_EQ(preset->get_CrossPointRow(0, &row), S_OK);
    EXPECT_EQ(row.Cross2[2], VARIANT_TRUE);
    EXPECT_EQ(row.Included, VARIANT_TRUE);
    // Empties the row, so it now differs from the unit. Leaving it out and including it again must
    // bring back this empty row, not a fresh copy of the unit's.
    ASSERT_EQ(PutRow(preset.Get(), 0, RowOf({})), S_OK);
    ASSERT_EQ(preset->put_PresetInclude(0, VARIANT_FALSE), S_OK);
    ASSERT_EQ(preset->put_PresetInclude(0, VARIANT_TRUE), S_OK);
    ASSERT_EQ(preset->get_CrossPointRow(0, &row), S_OK);
    EXPECT_EQ(row.Cross2[2], VARIANT_FALSE);
    ASSERT_EQ(preset->RollBack(), S_OK);

    // Rows not included show the unit's prohibited crosspoints.
    auto array = std::make_unique<sMatrixArray>();
    ASSERT_EQ(preset->get_MatrixArray(array.get()), S_OK);
    bool prohibitedShown = false;
    for (std::size_t r = 0; r < matrix.GetRowCount(); ++r) {
        for (std::size_t c = 0; c < matrix.GetColumnCount(); ++c) {
            const bool prohibited = matrix.CellAt({r, c}).state == MTRX_INVALID;
            // Compared in both directions: a prohibited cell must show as invalid, and a cell that
            // is allowed must not.
            EXPECT_EQ(array->Status[r][c] == MTRX_INVALID, prohibited) << r << " " << c;
            prohibitedShown = prohibitedShown || prohibited;
        }
    }
    // Without one prohibited cell in the matrix the loop would have checked just half of the rule.
    EXPECT_TRUE(prohibitedShown);
}

TEST_F(PresetTest, MatrixFace_LevelFromTheListOrTheUnit) {
    com::ComPtr<IQVXPreset> preset = Preset(kPreset);
    CCOMQVXMatrix& matrix = Matrix();
    const CCOMQVXMatrix::Channel input = matrix.GetInputMap(0);
    const CCOMQVXMatrix::Channel output = matrix.GetOutputMap(1);
    ASSERT_EQ(input.group, grp_M);
    {
        CQVXBaseObj::Guard guard(matrix);
        // Levels of the matrix are in hundredths of a decibel, so -300 is read back as -3.0.
        ASSERT_TRUE(matrix.SetLevel({0, 1}, -300, false));
    }
    double level = 0;
    // The preset lists no level yet, so the unit's value comes back. The source is asked for as
    // grp_I although the matrix maps it as grp_M.
    ASSERT_EQ(preset->get_Level(
                  input.channel, grp_I, output.channel, static_cast<eGroup>(output.group), &level),
              S_OK);
    EXPECT_DOUBLE_EQ(level, -3.0);

    ASSERT_EQ(preset->BeginTrans(), S_OK);
    ASSERT_EQ(preset->put_PresetInclude(0, VARIANT_TRUE), S_OK);
    ASSERT_EQ(PutRow(preset.Get(), 0, RowOf({1})), S_OK);
    ASSERT_EQ(preset->put_Level(
                  input.channel, grp_M, output.channel, static_cast<eGroup>(output.group), -6.0),
              S_OK);
    ASSERT_EQ(preset->Commit(), S_OK);
    {
        CQVXBaseObj::Guard guard(matrix);
        // Moves the unit to -10.0, away from the -6.0 in the preset, so the answer below tells
        // which of the two was read.
        matrix.SetLevel({0, 1}, -1000, false);
    }
    // Source group 1 matches the listed microphone (3).
    ASSERT_EQ(preset->get_Level(
                  input.channel, grp_I, output.channel, static_cast<eGroup>(output.group), &level),
              S_OK);
    EXPECT_DOUBLE_EQ(level, -6.0);
}

TEST_F(PresetTest, Pins_SlotsPortsAndRefusals) {
    com::ComPtr<IQVXPreset> preset = Preset(kPreset);
    // No command is put for this slot, yet it already gives a frame of its own in the content, and
    // slot 1 of the same pin stays empty.
    ASSERT_EQ(preset->put_HasGPIO(1, 0, 2, 1), S_OK);
    short flag = 0;
    preset->get_HasGPIO(1, 0, 1, &flag);
    EXPECT_EQ(flag, 0);
    preset->get_HasGPIO(1, 0, 2, &flag);
    EXPECT_EQ(flag, 1);
    const std::vector<CQVXBinPacket> frames = Frames(Content(preset.Get()));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].GetCommand(), cmd::kPgpio);
    EXPECT_EQ(frames[0].GetArg(0), (1u << 16) | 0x200u);

    // One character over the limit. The text would not compile either, so the message shows that
    // the length is checked first.
    EXPECT_EQ(preset->put_GPIO(1, 0, 2, std::u16string(128, u'x')), kErrRange);
    EXPECT_EQ(ErrorText(), u"Command must be 0 to 127 characters.");
    EXPECT_EQ(preset->put_GPIO(1, 0, 2, u"#.. MINMAX 2 O -10.00 10.00"), kErrRange);
    EXPECT_EQ(ErrorText(), u"GPIO commands can only have one binary argument.");
    EXPECT_EQ(preset->put_GPIO(1, 0, 2, u"#.. NOSUCH"), kErrRange);
    EXPECT_EQ(ErrorText(), u"Error compiling command.");
    EXPECT_EQ(preset->put_HasGPIO(26, 0, 1, 1), kErrRange);
    EXPECT_EQ(ErrorText(), u"Pin must be 1-25.");
    EXPECT_EQ(preset->get_HasGPIO(0, 0, 1, &flag), kErrRange);
    // The texts are compared to the last character: this one, from the getter, has no full stop,
    // while the setter's has.
    EXPECT_EQ(ErrorText(), u"Pin must be 1-25");
}

TEST_F(PresetTest, Members_TextsMasksAndSelections) {
    com::ComPtr<IQVXPreset> preset = Preset(kPreset);
    EXPECT_EQ(preset->put_Name(std::u16string(17, u'n')), kErrRange);
    EXPECT_EQ(ErrorText(), u"Value must be 1-16 characters.");
    // Sixteen characters still fit. Put outside a transaction, the name marks the preset as dirty
    // all the same.
    ASSERT_EQ(preset->put_Name(std::u16string(16, u'n')), S_OK);
    EXPECT_EQ(DirtyFlag(preset.Get()), 1);
    EXPECT_EQ(preset->put_Description(std::u16string(32, u'd')), kErrRange);
    EXPECT_EQ(ErrorText(), u"Value must be 1-31 characters.");

    struct MaskCase {
        ePinCondition put;
        ePinCondition get;
    };

    // The value 7 is none of the named conditions and is stored as low. PC_DONTCARE comes last, so
    // it has to clear a mask that is set.
    for (const MaskCase& mask : {MaskCase{PC_HIGH, PC_HIGH},
                                 MaskCase{PC_LOW, PC_LOW},
                                 MaskCase{static_cast<ePinCondition>(7), PC_LOW},
                                 MaskCase{PC_DONTCARE, PC_DONTCARE}}) {
        ASSERT_EQ(preset->put_PinMask(10, mask.put), S_OK);
        ePinCondition value = PC_DONTCARE;
        ASSERT_EQ(preset->get_PinMask(10, &value), S_OK);
        EXPECT_EQ(value, mask.get) << mask.put;
    }
    // Pin masks end at 10, while the command pins in the test above go up to 25.
    EXPECT_EQ(preset->put_PinMask(11, PC_HIGH), kErrRange);

    short flag = 0;
    ASSERT_EQ(preset->put_MixerSelect(8, -1), S_OK);
    preset->get_MixerSelect(8, &flag);
    EXPECT_EQ(flag, 1);
    // A number other than -1 does not select: 5 switches off what the -1 before it switched on.
    ASSERT_EQ(preset->put_MixerSelect(8, 5), S_OK);
    preset->get_MixerSelect(8, &flag);
    EXPECT_EQ(flag, 0);
    // Just past the end: macro 200 and string 8 are accepted elsewhere in these tests, 256 and 9
    // are not.
    EXPECT_EQ(preset->put_MacroSelect(256, -1), kErrRange);
    EXPECT_EQ(preset->put_StringSelect(9, -1), kErrRange);

    short rows = 0;
    preset->get_NumRows(&rows);
    EXPECT_EQ(rows, static_cast<short>(Matrix().GetRowCount()));
    VARIANT_BOOL presetMatrix = VARIANT_FALSE;
    preset->get_PresetMatrix(&presetMatrix);
    EXPECT_EQ(presetMatrix, VARIANT_TRUE);
}

// Units of every type, 50 to 55.
class PresetModelsTest : public PresetTest {
  protected:
    static constexpr UnitAt kQz{ID_DovranceQZUnit, 4};
    static constexpr UnitAt kMork{ID_DovranceMorkUnit, 5};

    // Replaces the two units of PresetTest, whose helpers then reach the further ones through
    // their unit argument.
    std::vector<UnitAt> Units() const override { return {kMerq, kJyr, kPlux, kSarn, kQz, kMork}; }
};

TEST_F(PresetModelsTest, RowPut_ClearsTheCrosspointsAModelLacks) {
    struct Case {
        UnitAt unit;
        short row;
        std::size_t column;
    };

    // Each case names a column that the row lacks right after one that it has, so both sides of
    // the edge are checked. The column must be at least 1, because the one before it is read too.
    for (const Case& c : {Case{kMerq, 8, 9},
                          Case{kJyr, 12, 12},
                          Case{kPlux, 2, 2},
                          Case{kQz, 13, 1},
                          Case{kSarn, 12, 13},
                          Case{kMork, 12, 12}}) {
        SCOPED_TRACE(c.unit.type);
        com::ComPtr<IQVXPreset> preset = Preset(kPreset, c.unit);
        sCrossPoint all{};
        std::fill(std::begin(all.Cross1), std::end(all.Cross1), VARIANT_TRUE);
        // Done without a transaction and with Included still off in the row. The put itself
        // includes the row, as the last check shows.
        ASSERT_EQ(preset->put_CrossPointRow(c.row, &all), S_OK);
        sCrossPoint row{};
        ASSERT_EQ(preset->get_CrossPointRow(c.row, &row), S_OK);
        EXPECT_EQ(row.Cross1[c.column], VARIANT_FALSE);
        EXPECT_EQ(row.Cross1[c.column - 1], VARIANT_TRUE);
        EXPECT_EQ(row.Included, VARIANT_TRUE);
    }
}

TEST_F(PresetTest, SerializedImageRoundTrips) {
    com::ComPtr<IQVXPreset> preset = Preset(kPreset);
    ASSERT_EQ(preset->BeginTrans(), S_OK);
    ASSERT_EQ(preset->put_Name(u"Lecture"), S_OK);
    ASSERT_EQ(preset->put_Description(u"Morning"), S_OK);
    ASSERT_EQ(preset->put_MacroSelect(3, -1), S_OK);
    ASSERT_EQ(preset->Commit(), S_OK);
    CCOMQVXPreset& object = Object(preset.Get());
    std::vector<std::uint8_t> image;
    {
        CQVXBaseObj::Guard guard(object);
        image = object.SaveToMemObj(nullptr, SerialTarget::DOC).GetBytes();
    }
    // Record, content length, content.
    ASSERT_EQ(image.size(), 77u + 2 + 16);
    // The low byte of the content length, directly after the 77 bytes of the record. The 16 bytes
    // are the one frame for macro 3: a header of 12 and one word.
    EXPECT_EQ(image[77], 16);

    com::ComPtr<IQVXPreset> other = Preset(9);
    CCOMQVXPreset& target = Object(other.Get());
    {
        // Held just for the load, as Serialize is called on the object itself. The interface calls
        // below come after the lock is left.
        CQVXBaseObj::Guard guard(target);
        ASSERT_GT(
            target.Serialize(SerialDirection::Load, SerialTarget::DOC, image.data(), image.size()),
            0);
    }
    BSTR text;
    other->get_Name(&text);
    EXPECT_EQ(std::u16string(text), u"Lecture");
    other->get_Description(&text);
    EXPECT_EQ(std::u16string(text), u"Morning");
    short flag = 0;
    other->get_MacroSelect(3, &flag);
    EXPECT_EQ(flag, 1);
}

TEST_F(PresetTest, CopiedAlone_PastesIntoAnotherPreset) {
    com::ComPtr<IQVXPreset> source = Preset(3);
    ASSERT_EQ(source->BeginTrans(), S_OK);
    ASSERT_EQ(source->put_Name(u"Panel"), S_OK);
    ASSERT_EQ(source->put_MacroSelect(7, -1), S_OK);
    ASSERT_EQ(source->put_PresetInclude(2, VARIANT_TRUE), S_OK);
    ASSERT_EQ(PutRow(source.Get(), 2, RowOf({1, 4})), S_OK);
    ASSERT_EQ(source->Commit(), S_OK);
    // Taken after Commit and before Copy, so the paste is measured against the finished content of
    // the source.
    const std::vector<std::uint8_t> content = Content(source.Get());
    ASSERT_FALSE(content.empty());
    ASSERT_EQ(source->Copy(VARIANT_FALSE, VARIANT_TRUE), S_OK);

    com::ComPtr<IQVXPreset> target = Preset(kPreset);
    ASSERT_EQ(target->Paste(VARIANT_FALSE), S_OK);
    EXPECT_EQ(Content(target.Get()), content);
    BSTR name;
    target->get_Name(&name);
    EXPECT_EQ(std::u16string(name), u"Panel");
    short number = 0;
    target->get_PresetNo(&number);
    // The number is not part of what is pasted: name and content come from preset 3, but the
    // target stays preset 5.
    EXPECT_EQ(number, kPreset);
    VARIANT_BOOL has = VARIANT_FALSE;
    Unit(kJyr)->get_HasPreset(kPreset, &has);
    EXPECT_EQ(has, VARIANT_TRUE);
}

}  // namespace
