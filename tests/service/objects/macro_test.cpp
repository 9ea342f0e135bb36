/*
 * Drives a unit's macros through their COM interface and checks contents, results and error texts,
 * with a capturing engine in the place of the connection. The tests edit a macro, hand it blocks
 * as a unit would send them, save and load it, record into it, and execute it with the engine
 * connected or not. Recording goes through the whole site: a test names the macro on the site,
 * calls BeginTrans and moves an output, then Commit or RollBack ends the transaction and puts the
 * output back. Small helpers build the wire blocks and read the values back.
 */
#include "service/objects/macro.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "service/codec/text_packet.h"
#include "service/objects/output.h"
#include "tests/service/objects/control_site.h"

namespace {

using sitetest::ControlSiteTest;

constexpr short kMacro = 7;
// Both sizes are whole 4-byte words (4 and 5), the measure in which a macro record counts its
// content.
const std::u16string kMute = u"#.. MUTE 3 O 1";                 // 16 bytes of storage
const std::u16string kMinMax = u"#.. MINMAX 2 O -10.00 10.00";  // 20 bytes

// Two units stand side by side so that a test can see whether a command meant for Jyr leaves
// Sarn's objects alone. The unit keeps its macros: BuildChain lets its pointers go, and the chain
// is still there when a test asks for macro 1 again.
class MacroTest : public ControlSiteTest {
  protected:
    std::vector<UnitAt> Units() const override { return {kJyr, kSarn}; }

    com::ComPtr<IQVXMacro> Macro(short number, UnitAt unit = kJyr) {
        com::ComPtr<IQVXMacro> macro;
        EXPECT_EQ(Unit(unit)->get_QVXMacro(number, macro.ReleaseAndGetAddressOf()), S_OK);
        return macro;
    }

    // Reaches members outside the interface, such as GetUsedSpace and Serialize. The downcast
    // holds because the unit hands out its own CCOMQVXMacro; another implementation behind the
    // pointer would make it undefined behaviour.
    static CCOMQVXMacro& Object(IQVXMacro* macro) { return *static_cast<CCOMQVXMacro*>(macro); }

    com::ComPtr<IQVXOutput> Output(short number, UnitAt unit = kJyr) {
        com::ComPtr<IQVXOutput> output;
        EXPECT_EQ(Unit(unit)->get_QVXOutput(number, output.ReleaseAndGetAddressOf()), S_OK);
        return output;
    }

    static double GainOf(IQVXOutput* output) {
        // No test sets a gain of 99, so the value stands out in a comparison when get_Gain wrote
        // nothing.
        double gain = 99;
        output->get_Gain(&gain);
        return gain;
    }

    static LONG Count(IQVXMacro* macro) {
        // -1 cannot be a count, so a getter that leaves it untouched fails the comparison.
        LONG count = -1;
        macro->get_CommandCount(&count);
        return count;
    }

    static std::u16string CommandText(IQVXMacro* macro, short index, HRESULT expected = S_OK) {
        // The question mark must be overwritten even when S_FALSE is expected: those callers
        // compare the result with an empty text.
        BSTR text = u"?";
        EXPECT_EQ(macro->get_Command(index, &text), expected) << index;
        return text;
    }

    bool HasMacro(short number, UnitAt unit = kJyr) {
        VARIANT_BOOL has = VARIANT_FALSE;
        Unit(unit)->get_HasMacro(number, &has);
        return has == VARIANT_TRUE;
    }

    short LastMacro(UnitAt unit = kJyr) {
        short last = 0;
        Unit(unit)->get_LastMacro(&last);
        return last;
    }

    // A block of macro `number` as the unit sends it: the record in network order, then the
    // content.
    static std::vector<std::uint8_t> Block(std::uint16_t words,
                                           const std::vector<std::uint8_t>& content,
                                           std::uint32_t size = 40) {
        sMacro record{};
        InitMacroRecord(record);
        record.size = size;
        record.words = words;
        // The swap goes last, since the fields are in network order afterwards and can no longer
        // be set as host values. `words` is taken from the caller and not from `content`, so a
        // test can announce more than it delivers.
        SwapMacroRecord(record);
        std::vector<std::uint8_t> block(sizeof record);
        std::memcpy(block.data(), &record, sizeof record);
        block.insert(block.end(), content.begin(), content.end());
        return block;
    }

    // The wire form of compiled command texts, one after another.
    static std::vector<std::uint8_t> Content(const std::vector<std::u16string>& texts) {
        std::vector<std::uint8_t> content;
        for (const std::u16string& text : texts) {
            CQVXTextPacket parsed;
            CQVXBinPacket packet;
            // The text is narrowed character by character, which keeps it intact as long as the
            // commands are ASCII.
            EXPECT_TRUE(parsed.Parse(std::string(text.begin(), text.end())));
            EXPECT_TRUE(parsed.ToBinPacket(&packet));
            const std::vector<std::uint8_t> wire = packet.Serialize();
            content.insert(content.end(), wire.begin(), wire.end());
        }
        return content;
    }

    // Macro n (1 to 5) runs macro n + 1 and sets the gain of output n to -n dB; macro 6 sets
    // output 6 only.
    void BuildChain(UnitAt unit = kJyr) {
        // For n = 3 the macro gets "GAIN 3 O -3.00 A" and then "MACRO 4". The gain comes first, so
        // it is set even when the nested call behind it is refused. Numbers are made by adding to
        // one character, which works while n + 1 stays below 10.
        for (short n = 1; n <= 6; ++n) {
            com::ComPtr<IQVXMacro> macro = Macro(n, unit);
            const std::u16string number(1, static_cast<char16_t>(u'0' + n));
            ASSERT_EQ(macro->AddCommand(u"#.. GAIN " + number + u" O -" + number + u".00 A", -1),
                      S_OK);
            if (n < 6) {
                const std::u16string next(1, static_cast<char16_t>(u'1' + n));
                ASSERT_EQ(macro->AddCommand(u"#.. MACRO " + next, -1), S_OK);
            }
        }
    }
};

TEST_F(MacroTest, SpaceAndIndex) {
    com::ComPtr<IQVXMacro> macro = Macro(kMacro);
    // 187 x 16 + 3 x 20 = 2,992 + 60 = 3,052 bytes, which fills the macro to its last byte.
    for (int i = 0; i < 187; ++i) {
        ASSERT_EQ(macro->AddCommand(kMute, -1), S_OK) << i;
    }
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(macro->AddCommand(kMinMax, -1), S_OK) << i;
    }
    EXPECT_EQ(Object(macro.Get()).GetUsedSpace(), 3052u);

    // The refused command would have been the 191st, the line named in the error text. The 190
    // stored before it stay.
    EXPECT_EQ(macro->AddCommand(kMute, -1), kErrNotFound);
    EXPECT_EQ(ErrorText(),
              u"Out of Macro Storage Space, Line: [191]\nRemaining command lines will be lost.");
    EXPECT_EQ(Count(macro.Get()), 190);

    // MacroSpace starts from the caller's count, not from the macro's own: the macro is full here,
    // yet 100 + 20 gives 120 and fits. 3,052 + 16 is too much, so the count comes back as it was.
    LONG used = 3052;
    VARIANT_BOOL fits = VARIANT_TRUE;
    ASSERT_EQ(macro->MacroSpace(&used, kMute, &fits), S_OK);
    EXPECT_EQ(fits, VARIANT_FALSE);
    EXPECT_EQ(used, 3052);
    used = 100;
    ASSERT_EQ(macro->MacroSpace(&used, kMinMax, &fits), S_OK);
    EXPECT_EQ(fits, VARIANT_TRUE);
    EXPECT_EQ(used, 120);
    EXPECT_EQ(macro->MacroSpace(&used, u"#.. NOSUCH", &fits), kErrRange);
    EXPECT_EQ(ErrorText(), u"Invalid command.");

    // Taking out a 16-byte command makes room for exactly one other of 16 bytes, back to 3,052.
    ASSERT_EQ(macro->RemoveCommand(1), S_OK);
    EXPECT_EQ(macro->AddCommand(kMute, -1), S_OK);
    EXPECT_EQ(Count(macro.Get()), 190);
}

TEST_F(MacroTest, Edits_Table) {
    com::ComPtr<IQVXMacro> macro = Macro(kMacro);
    ASSERT_EQ(macro->AddCommand(kMute, -1), S_OK);
    EXPECT_EQ(CommandText(macro.Get(), 1), kMute);
    // -1 appends. 0 and 256 are not usable positions: they answer S_FALSE, not an error, and store
    // nothing.
    EXPECT_EQ(macro->AddCommand(kMute, 256), S_FALSE);
    EXPECT_EQ(macro->AddCommand(kMute, 0), S_FALSE);
    EXPECT_EQ(Count(macro.Get()), 1);
    ASSERT_EQ(macro->AddCommand(u"#.. MUTE 1 O 0", 1), S_OK);    // before the first
    ASSERT_EQ(macro->AddCommand(u"#.. MUTE 2 O 0", 200), S_OK);  // past the end: appended
    EXPECT_EQ(CommandText(macro.Get(), 1), u"#.. MUTE 1 O 0");
    EXPECT_EQ(CommandText(macro.Get(), 2), kMute);
    EXPECT_EQ(CommandText(macro.Get(), 3), u"#.. MUTE 2 O 0");

    // Index 5 is a permitted index past the third command, so it gives S_FALSE and an empty text,
    // while 256 below is an error.
    EXPECT_EQ(CommandText(macro.Get(), 5, S_FALSE), u"");
    // The null pointer is reported ahead of the bad index 0.
    EXPECT_EQ(macro->get_Command(0, nullptr), E_POINTER);
    BSTR text;
    EXPECT_EQ(macro->get_Command(256, &text), kErrRange);
    EXPECT_EQ(ErrorText(), u"Index must be 1 to CommandCount");

    // RemoveCommand is stricter than its neighbours: an index past the last command is an error
    // here, but S_FALSE in get_Command and put_Command.
    EXPECT_EQ(macro->RemoveCommand(4), kErrRange);
    EXPECT_EQ(ErrorText(), u"Index must be 1 to CommandCount");
    EXPECT_EQ(Count(macro.Get()), 3);

    EXPECT_EQ(macro->put_Command(2, u"#.. NOSUCH 9"), kErrRange);
    EXPECT_EQ(ErrorText(), u"Error Parsing Data");
    EXPECT_EQ(macro->AddCommand(u"garbage", -1), kErrRange);
    EXPECT_EQ(ErrorText(), u"Error Parsing Data");
    ASSERT_EQ(macro->put_Command(2, u"#.. MINMAX 4 O -20.00 0.00"), S_OK);
    EXPECT_EQ(CommandText(macro.Get(), 2), u"#.. MINMAX 4 O -20.00 0.00");
    // The second command grew from 16 to 20 bytes when it was replaced: 16 + 20 + 16 = 52.
    EXPECT_EQ(Object(macro.Get()).GetUsedSpace(), 52u);
    EXPECT_EQ(macro->put_Command(4, kMute), S_FALSE);

    // A name that is too long is cut to 16 characters and accepted, whereas a description that is
    // too long is refused.
    ASSERT_EQ(macro->put_Name(u"Morning scene with a long name"), S_OK);
    BSTR name;
    macro->get_Name(&name);
    EXPECT_EQ(name, u"Morning scene wi");
    EXPECT_EQ(macro->put_Description(std::u16string(256, u'd')), kErrRange);
    EXPECT_EQ(ErrorText(), u"Value must be 1-255 characters.");
    ASSERT_EQ(macro->put_Description(u"Lights down"), S_OK);
    BSTR description;
    macro->get_Description(&description);
    EXPECT_EQ(description, u"Lights down");
    EXPECT_TRUE(DirtyOf(*macro));
    // Nothing of an edit goes to the unit.
    EXPECT_TRUE(m_engine->TakeSent().empty());
}

// The blocks arrive in turn on the same macro, so a step starts from what the one before it left.
// The refused blocks must leave the two commands of the first.
TEST_F(MacroTest, Transfer_BlocksFromTheUnit) {
    com::ComPtr<IQVXMacro> macro = Macro(kMacro);
    // Two commands of 16 bytes are 32 bytes, announced as 8 words.
    const std::vector<std::uint8_t> content = Content({kMute, u"#.. MUTE 1 O 0"});
    Deliver(BlockFromUnit(kJyr, grp_C, kMacro, Block(8, content)));
    EXPECT_EQ(Count(macro.Get()), 2);
    EXPECT_EQ(CommandText(macro.Get(), 1), kMute);
    EXPECT_EQ(CommandText(macro.Get(), 2), u"#.. MUTE 1 O 0");
    EXPECT_TRUE(HasMacro(kMacro));
    EXPECT_EQ(QualityOf(*macro), QUALITY_CURRENT);
    EXPECT_EQ(m_changes->Changes(),
              (std::vector<std::pair<short, ePropertyOrd>>{{kMacro, PRP_ALL}}));

    // 800 words are more than a macro holds: refused, the macro stays.
    std::vector<std::uint8_t> big(800 * 4, 0);
    // The 3,200 bytes are really present, so the block is not refused for ending early; 3,052 is
    // the most that fits.
    Deliver(BlockFromUnit(kJyr, grp_C, kMacro, Block(800, big)));
    EXPECT_EQ(Count(macro.Get()), 2);
    EXPECT_EQ(QualityOf(*macro), QUALITY_CURRENT_ERROR);
    const auto errors = m_sink->Get().errors;
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].second.find(u"Invalid Macro object passed"), std::u16string::npos);

    // A record that announces more than the block holds is not taken either.
    Deliver(BlockFromUnit(kJyr, grp_C, kMacro, Block(20, content)));
    // 20 words would be 80 bytes, but 32 follow the record.
    EXPECT_EQ(Count(macro.Get()), 2);

    // Word count 0 empties the macro.
    Deliver(BlockFromUnit(kJyr, grp_C, kMacro, Block(0, {})));
    EXPECT_EQ(Count(macro.Get()), 0);
    EXPECT_FALSE(HasMacro(kMacro));
    EXPECT_EQ(QualityOf(*macro), QUALITY_CURRENT);

    // A block holding a LABEL: listed, but with no text form.
    CQVXBinPacket label;
    label.SetCommand(cmd::kLabel);
    label.SetAddress(3, grp_O, 0);
    label.SetArgWideString(1, u"Lobby", 16);
    const std::vector<std::uint8_t> wire = label.Serialize();
    Deliver(BlockFromUnit(
        kJyr, grp_C, kMacro, Block(static_cast<std::uint16_t>(wire.size() / 4), wire)));
    EXPECT_EQ(Count(macro.Get()), 1);
    EXPECT_EQ(CommandText(macro.Get(), 1, S_FALSE), u"");
}

TEST_F(MacroTest, Transfer_SerializedImageRoundTrips) {
    com::ComPtr<IQVXMacro> macro = Macro(kMacro);
    ASSERT_EQ(macro->AddCommand(kMute, -1), S_OK);
    ASSERT_EQ(macro->AddCommand(kMinMax, -1), S_OK);
    ASSERT_EQ(macro->put_Name(u"Scene"), S_OK);
    ASSERT_EQ(macro->put_Description(u"For the hall"), S_OK);
    std::vector<std::uint8_t> image;
    {
        // The object's own members are called here, past the interface, so the test holds the
        // Guard itself. The inner block releases it before the interface calls that follow.
        CQVXBaseObj::Guard guard(Object(macro.Get()));
        image = Object(macro.Get()).SaveToMemObj(nullptr, SerialTarget::DOC).GetBytes();
    }
    // Record, content length, content, description.
    ASSERT_EQ(image.size(), 40u + 2 + 36 + 2 + 12);
    // Byte 40 is the low byte of the content length, which the image stores low byte first: 16 +
    // 20 = 36.
    EXPECT_EQ(image[40], 36);

    com::ComPtr<IQVXMacro> other = Macro(kMacro + 1);
    {
        CQVXBaseObj::Guard guard(Object(other.Get()));
        ASSERT_GE(
            Object(other.Get())
                .Serialize(SerialDirection::Load, SerialTarget::DOC, image.data(), image.size()),
            0);
        // A content longer than a macro holds is refused and changes nothing.
        std::vector<std::uint8_t> bad = image;
        bad[40] = 0xEC;
        bad[41] = 0x0B;  // 3,052
        // The image grows to hold 3,053 bytes of content and two more, so the load fails on the
        // length itself and not because the data runs out.
        bad.resize(40 + 2 + 3053 + 2, 0);
        bad[41] = 0x0B;
        // 0x0BED is 3,053, one byte above the limit.
        bad[40] = 0xED;  // 3,053
        EXPECT_LT(Object(other.Get())
                      .Serialize(SerialDirection::Load, SerialTarget::DOC, bad.data(), bad.size()),
                  0);
    }
    // The failed load came last, so these values show that it left the earlier, good one in place.
    EXPECT_EQ(Count(other.Get()), 2);
    EXPECT_EQ(CommandText(other.Get(), 2), kMinMax);
    BSTR text;
    other->get_Name(&text);
    EXPECT_EQ(text, u"Scene");
    other->get_Description(&text);
    EXPECT_EQ(text, u"For the hall");
}

// The three site properties name the macro that records. While its transaction is open, changes
// made on objects are listed in the macro and the engine receives nothing.
TEST_F(MacroTest, Recording_CommitSendsAndRestoresTheSite) {
    m_engine->connected = true;
    ASSERT_EQ(m_site->put_MacroDeviceType(ID_QVXQarUnit), S_OK);
    ASSERT_EQ(m_site->put_MacroUnit(kJyr.deviceId), S_OK);
    ASSERT_EQ(m_site->put_MacroRecord(kMacro), S_OK);
    com::ComPtr<IQVXMacro> macro = Macro(kMacro);
    com::ComPtr<IQVXOutput> output = Output(3);
    ASSERT_EQ(macro->BeginTrans(), S_OK);
    EXPECT_EQ(macro->BeginTrans(), kErrRange);
    EXPECT_EQ(ErrorText(), u"Already in transaction on this macro.");
    EXPECT_EQ(macro->Execute(), kErrNotFound);
    EXPECT_EQ(ErrorText(), u"Cannot execute macro; In macro edit mode.");

    // Three gains for the same output leave a single command holding the last value, -12.
    for (const double gain : {-10.0, -11.0, -12.0}) {
        ASSERT_EQ(output->put_Gain(gain), S_OK);
    }
    // A query is neither listed nor sent during recording: the count stays at 1 and the engine's
    // list stays empty.
    std::unique_ptr<CQVXBinPacket> query = CreateQueryPacket(cmd::kGain);
    query->SetAddress(3, grp_O, 0);
    query->SetDeviceType(ObjectTypeToDeviceType(ID_QVXQarUnit));
    query->SetDeviceId(0);
    {
        CQVXBaseObj::Guard guard(*m_site);
        m_site->SendPacket(query, 1);
    }
    EXPECT_EQ(Count(macro.Get()), 1);
    EXPECT_EQ(CommandText(macro.Get(), 1), u"#10 GAIN 3 O -12.00 A");
    EXPECT_TRUE(m_engine->TakeSent().empty());

    ASSERT_EQ(macro->Commit(), S_OK);
    const auto sent = m_engine->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, cmd::kPutGet);
    EXPECT_EQ(sent[0].group, grp_C);
    EXPECT_EQ(sent[0].channel, kMacro);
    // The 40-byte record is followed by the one 16-byte command, hence the word count of 4 below.
    ASSERT_EQ(sent[0].data.size(), 40u + 16);
    sMacro record{};
    std::memcpy(&record, sent[0].data.data(), sizeof record);
    SwapMacroRecord(record);
    EXPECT_EQ(record.size, 40u);
    EXPECT_EQ(record.words, 4);
    // The output is back at the gain it had before BeginTrans, although the macro keeps -12.
    EXPECT_DOUBLE_EQ(GainOf(output.Get()), 0.0);
    EXPECT_TRUE(HasMacro(kMacro));
    EXPECT_EQ(QualityOf(*macro), QUALITY_PENDING_UP);
    EXPECT_EQ(macro->Commit(), kErrRange);
    EXPECT_EQ(ErrorText(), u"Not in transaction on this macro.");
}

TEST_F(MacroTest, Recording_RollBackRestoresTheMacroAndTheSite) {
    ASSERT_EQ(m_site->put_MacroDeviceType(ID_QVXQarUnit), S_OK);
    ASSERT_EQ(m_site->put_MacroUnit(kJyr.deviceId), S_OK);
    ASSERT_EQ(m_site->put_MacroRecord(kMacro), S_OK);
    com::ComPtr<IQVXMacro> macro = Macro(kMacro);
    ASSERT_EQ(macro->AddCommand(kMute, -1), S_OK);
    com::ComPtr<IQVXOutput> output = Output(3);
    com::ComPtr<IQVXOutput> sarnOutput = Output(3, kSarn);
    // Sarn's output leaves its default before the transaction, so RollBack has to bring back the
    // earlier value and not just a default.
    ASSERT_EQ(sarnOutput->put_Gain(-3), S_OK);
    ASSERT_EQ(macro->BeginTrans(), S_OK);
    ASSERT_EQ(output->put_Gain(-20), S_OK);
    ASSERT_EQ(sarnOutput->put_Gain(-30), S_OK);
    // The command from before plus one for each unit: Sarn's change is recorded too, although the
    // macro belongs to Jyr.
    EXPECT_EQ(Count(macro.Get()), 3);
    ASSERT_EQ(macro->RollBack(), S_OK);
    EXPECT_EQ(Count(macro.Get()), 1);
    EXPECT_EQ(CommandText(macro.Get(), 1), kMute);
    EXPECT_DOUBLE_EQ(GainOf(output.Get()), 0.0);
    EXPECT_DOUBLE_EQ(GainOf(sarnOutput.Get()), -3.0);
    EXPECT_EQ(macro->RollBack(), kErrRange);
    EXPECT_EQ(ErrorText(), u"Not in transaction on this macro.");
}

// Naming the macro on the site does not start recording; without BeginTrans the gain change adds
// no command.
TEST_F(MacroTest, Recording_OutsideATransactionNothingIsListed) {
    ASSERT_EQ(m_site->put_MacroDeviceType(ID_QVXQarUnit), S_OK);
    ASSERT_EQ(m_site->put_MacroUnit(kJyr.deviceId), S_OK);
    ASSERT_EQ(m_site->put_MacroRecord(kMacro), S_OK);
    ASSERT_EQ(Output(3)->put_Gain(-10), S_OK);
    EXPECT_EQ(Count(Macro(kMacro).Get()), 0);
}

TEST_F(MacroTest, Execute_Connected) {
    m_engine->connected = true;
    com::ComPtr<IQVXMacro> macro = Macro(kMacro);
    {
        CQVXBaseObj::Guard guard(Object(macro.Get()));
        // Asking the unit for the contents leaves the macro pending. Until the block arrives,
        // Execute and BeginTrans are both refused, because the contents held here may differ from
        // the unit's.
        Object(macro.Get()).QueryProperty(PRP_QVXMACRO);
    }
    // Drops the query, so that the list read after Execute holds the packets of Execute alone.
    m_engine->TakeSent();
    EXPECT_EQ(QualityOf(*macro), QUALITY_PENDING_DOWN);
    EXPECT_EQ(macro->Execute(), kErrNotFound);
    EXPECT_EQ(ErrorText(),
              u"Cannot execute macro; Contents of box and current object not synchronized.");
    EXPECT_EQ(macro->BeginTrans(), kErrRange);
    EXPECT_EQ(ErrorText(), u"Cannot begin transactions; data is incoming from the unit.");

    Deliver(BlockFromUnit(kJyr, grp_C, kMacro, Block(4, Content({kMute}))));
    ASSERT_EQ(QualityOf(*macro), QUALITY_CURRENT);
    // When connected, the unit does the work: one MACRO packet with the number goes out instead of
    // the commands listed in the macro.
    ASSERT_EQ(macro->Execute(), S_OK);
    const auto sent = m_engine->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, cmd::kMacro);
    EXPECT_EQ(sent[0].args[0], static_cast<std::uint32_t>(kMacro));
    EXPECT_EQ(LastMacro(), kMacro);
}

// Without a connection the site carries out the commands on its own objects. A text starting with
// "#.." acts on the unit that owns the macro, so Sarn's output 3 stays at 0.
TEST_F(MacroTest, Execute_OfflineReachesTheObjects) {
    com::ComPtr<IQVXMacro> macro = Macro(kMacro);
    ASSERT_EQ(macro->AddCommand(u"#.. GAIN 3 O -7.50 A", -1), S_OK);
    m_changes->Reset();
    ASSERT_EQ(macro->Execute(), S_OK);
    EXPECT_DOUBLE_EQ(GainOf(Output(3).Get()), -7.5);
    EXPECT_DOUBLE_EQ(GainOf(Output(3, kSarn).Get()), 0.0);
    EXPECT_EQ(LastMacro(), kMacro);
    bool heard = false;
    // The gain change may stand anywhere among the changes that Execute raised, so the whole list
    // is searched.
    for (const auto& change : m_changes->Changes()) {
        heard = heard || (change.first == 3 && change.second == PRP_GAIN);
    }
    EXPECT_TRUE(heard);
    EXPECT_TRUE(m_engine->TakeSent().empty());
}

TEST_F(MacroTest, Execute_NestedFiveRunTheSixthFails) {
    BuildChain();
    // Macros 1 to 5 fill the permitted levels and the call of macro 6 is refused. The outer
    // Execute still returns S_OK, so the refusal shows only in the error text and in output 6.
    ASSERT_EQ(Macro(1)->Execute(), S_OK);
    for (short n = 1; n <= 5; ++n) {
        EXPECT_DOUBLE_EQ(GainOf(Output(n).Get()), -n) << n;
    }
    EXPECT_DOUBLE_EQ(GainOf(Output(6).Get()), 0.0);
    EXPECT_EQ(ErrorText(), u"Macros Nested beyond 4 Levels");

    // The count came back down: a new chain of five runs again, to its end.
    ASSERT_EQ(Macro(2)->Execute(), S_OK);
    EXPECT_DOUBLE_EQ(GainOf(Output(6).Get()), -6.0);
}

// A second site of its own, built as the fixture's, that runs a chain on request.
class SecondSite final : public MacroTest {
  public:
    void Start() {
        // googletest calls SetUp for the tests it runs itself; this object is made by hand, so it
        // has to make the call.
        SetUp();
        BuildChain();
    }

    // Runs macro 2 (a chain of five) `times` times; the gain its last macro set.
    double RunChain(int times) {
        for (int i = 0; i < times; ++i) {
            Macro(2)->Execute();
        }
        return GainOf(Output(6).Get());
    }

  private:
    // TestBody is pure virtual in testing::Test, so the class could not be instantiated without
    // this.
    void TestBody() override {}
};

TEST_F(MacroTest, Execute_TwoSitesOnTwoThreadsDoNotInterfere) {
    BuildChain();
    SecondSite second;
    // The second site is complete before either thread starts. A failed ASSERT inside BuildChain
    // returns from that function alone, so the macro around Start is what stops this test.
    ASSERT_NO_FATAL_FAILURE(second.Start());
    constexpr int kRuns = 20;
    double gainHere = 0;
    double gainThere = 0;
    // A chain from macro 2 uses all five levels. If the sites shared one nesting count, two chains
    // running together could push each other over the limit.
    std::thread here([&] {
        for (int i = 0; i < kRuns; ++i) {
            Macro(2)->Execute();
        }
        gainHere = GainOf(Output(6).Get());
    });
    std::thread there([&] { gainThere = second.RunChain(kRuns); });
    // Joining first makes the gains written by the threads visible here, and a std::thread
    // destroyed while still joinable would end the program.
    here.join();
    there.join();
    EXPECT_DOUBLE_EQ(gainHere, -6.0);
    EXPECT_DOUBLE_EQ(gainThere, -6.0);
}

}  // namespace
