// A unit's uploads and other long-running requests under the real site behind a capturing
// engine: what each request queues, how progress reports change the upload state, and how an
// upload ends when its connection closes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/objects/gpio.h"
#include "service/objects/matrix.h"
#include "service/objects/preset.h"
#include "service/objects/unit_obj.h"
#include "tests/service/objects/control_site.h"
#include "tests/service/objects/unit_fixture.h"
#include "tests/support/file_faults.h"
#include "tests/support/shared_folder.h"
#include "tests/support/temp_dir.h"

namespace {

using sitetest::CapturingEngine;

// Drives a unit object through its public calls while the engine keeps the packets that would be
// sent, and plays the unit's side by handing reports to the site with Deliver. A test typically
// makes a request, takes the queued packets with TakeSent, checks their fields, then delivers a
// report and reads the outcome through the getters and the event sink. TakeSent empties the queue,
// so packets left by one step would be counted by the next check. The preset fixture builds on the
// upload fixture, adds crosspoints and pins, and compares them with what a saved preset holds.
constexpr std::uint8_t kOsGroup = 15;

class UnitUploadsTest : public sitetest::ControlSiteTest {
  protected:
    std::vector<UnitAt> Units() const override { return {kJyr}; }

    // The base fixture must be up first, since the unit is looked up in its site. An ASSERT leaves
    // just the function it stands in, so the wrapper is what stops this method when the base setup
    // fails.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ControlSiteTest::SetUp());
        m_unit = Unit(kJyr);
        ASSERT_NE(m_unit, nullptr);
        m_unitEvents = com::Make<unittest::UnitEventSink>();
        ASSERT_NO_FATAL_FAILURE(unittest::AdviseUnit<_IQVXUnitEvents>(*m_unit, m_unitEvents.Get()));
    }

    // A file of `size` bytes counting up from 0, in the temporary folder.
    std::u16string MakeFile(const std::string& name, std::size_t size) {
        std::vector<std::uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i) {
            // Each byte is seven times its index cut to eight bits, so index 37 gives 259, stored
            // as 3. Because 7 is odd, the pattern runs through 256 different values before it
            // repeats.
            bytes[i] = static_cast<std::uint8_t>(i * 7);
        }
        const std::filesystem::path path = m_dir.Path() / name;
        test::WriteBytes(path, bytes);
        return com::Utf8ToUtf16Lossy(path.string());
    }

    // A progress report of the unit: word 0 as the unit packs it, then the text.
    CQVXBinPacket Progress(std::uint8_t channel,
                           std::uint8_t status,
                           std::uint8_t percent,
                           const std::string& text) {
        // Word 0 holds channel, group, status and percent from the high byte down: channel 3,
        // status 1 and 50 percent give 0x030F0132. The text starts at word 1 and may take at most
        // kMaxMsg.
        CQVXBinPacket packet =
            FromUnit(kJyr,
                     cmd::kDupdate,
                     std::uint32_t{channel} << 24 | std::uint32_t{kOsGroup} << 16 |
                         std::uint32_t{status} << 8 | percent);
        EXPECT_TRUE(packet.SetArgString(1, text, UploadState::kMaxMsg));
        return packet;
    }

    // The case tables fill this by position, so reordering the fields would silently change what
    // they expect.
    struct State {
        bool finished;
        short status;
        short percent;
        std::u16string msg;
        LONG group;
        short channel;
    };

    // Reads the fields with separate calls, so a report landing between two of them can give a mix
    // of old and new values. Tests with one thread may compare the whole state; the threaded test
    // checks the fields one by one.
    State Upload() {
        VARIANT_BOOL finished = VARIANT_FALSE;
        State state{};
        m_unit->get_UploadFinished(&finished);
        state.finished = finished == VARIANT_TRUE;
        m_unit->get_UploadStatus(&state.status);
        m_unit->get_UploadPercent(&state.percent);
        m_unit->get_UploadMsg(&state.msg);
        m_unit->get_UploadGroup(&state.group);
        m_unit->get_UploadChannel(&state.channel);
        return state;
    }

    // Run just before a report is delivered, so that a dirty flag seen afterwards comes from the
    // report and not from the upload that preceded it.
    void ClearUnitDirty() {
        CQVXBaseObj::Guard guard(*m_unit);
        m_unit->SetDirty(false);
    }

    test::TempDir m_dir;
    // A plain pointer that holds no reference: it is usable only while the site keeps the unit.
    CCOMQVXUnitObj* m_unit = nullptr;
    com::ComPtr<unittest::UnitEventSink> m_unitEvents;
};

TEST_F(UnitUploadsTest, UploadFirmware_QueuesTheWholeFileAsOneWriteOfChannel3) {
    {
        // As after the unit's values have arrived.
        CQVXBaseObj::Guard guard(*m_unit);
        // Starting from a current quality makes the pending quality checked at the end the work of
        // the upload.
        m_unit->SetTreeQuality(QUALITY_CURRENT);
    }
    const std::u16string file = MakeFile("image.mdo", 20000);
    ASSERT_EQ(m_unit->AsyncUploadFirmware(file), S_OK);

    const std::vector<CapturingEngine::Sent> sent = m_engine->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    const CapturingEngine::Sent& write = sent[0];
    EXPECT_EQ(write.command, cmd::kPutGet);
    EXPECT_FALSE(write.query);
    // The site hands firmware to every unit on the line.
    EXPECT_EQ(write.deviceType, kDeviceAll);
    // Both halves of the address are the broadcast value, whereas the skin upload below carries
    // the type and id of the one unit.
    EXPECT_EQ(write.deviceId, kDeviceAll);
    EXPECT_EQ(write.group, kOsGroup);
    EXPECT_EQ(write.channel, 3);
    EXPECT_EQ(write.priority, 2);
    EXPECT_EQ(write.timeout, kBlockTimeoutMs);
    // The packet carries the complete file; nothing has been cut at the time of queueing, although
    // the chunk count is already filled in.
    EXPECT_EQ(write.data, test::FileBytes(m_dir.Path() / "image.mdo"));
    ASSERT_GE(write.args.size(), 3u);
    // 20,000 bytes at 8,168 a chunk need three: two full ones cover 16,336 and the last takes the
    // remaining 3,664.
    EXPECT_EQ(write.args[1], 3u);  // chunks
    EXPECT_EQ(write.args[2], 1u);  // the first

    // The engine cuts it as it goes: 8,168 + 8,168 + 3,664 bytes.
    std::unique_ptr<CQVXBinPacket> whole = CreateBlockSetPacket(
        3, kOsGroup, 1, write.data.data(), write.data.size(), kPutGetChunkSize);
    std::vector<std::size_t> chunks;
    // Chunk numbers start at 1, and the loop ends on the null that CreateBlockChunk returns past
    // the last chunk, here at k = 4.
    for (std::uint32_t k = 1; auto chunk = CreateBlockChunk(*whole, k); ++k) {
        chunks.push_back(chunk->GetRawData().size());
    }
    EXPECT_EQ(chunks, (std::vector<std::size_t>{8168, 8168, 3664}));

    // The upload moves the quality from current to pending although no reply has come; the state
    // below is that of a fresh upload, with nothing finished and no text.
    EXPECT_EQ(QualityOf(*m_unit), QUALITY_PENDING_UP);
    const State state = Upload();
    EXPECT_FALSE(state.finished);
    EXPECT_EQ(state.status, 0);
    EXPECT_EQ(state.percent, 0);
    EXPECT_EQ(state.msg, u"");
    EXPECT_EQ(state.group, 15);
    EXPECT_EQ(state.channel, 3);
}

TEST_F(UnitUploadsTest, UploadHTMLSkin_GoesToChannel2) {
    ASSERT_EQ(m_unit->AsyncUploadHTMLSkin(MakeFile("skin.zip", 100)), S_OK);
    const std::vector<CapturingEngine::Sent> sent = m_engine->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].deviceType, ObjectTypeToDeviceType(kJyr.type));
    EXPECT_EQ(sent[0].deviceId, kJyr.deviceId);
    EXPECT_EQ(sent[0].group, kOsGroup);
    EXPECT_EQ(sent[0].channel, 2);
    EXPECT_EQ(Upload().channel, 2);
}

TEST_F(UnitUploadsTest, Upload_UnreadableEmptyOrRefused_AnswersFalseAndLeavesTheStateAlone) {
    const std::u16string missing = com::Utf8ToUtf16Lossy((m_dir.Path() / "none.mdo").string());
    const std::u16string empty = MakeFile("empty.mdo", 0);
    const std::u16string good = MakeFile("image.mdo", 10);

    struct Case {
        const char* name;
        std::u16string file;
        bool accept;
    };

    // The first three files fail although the engine would accept them, which shows that the file
    // itself is the cause. The last is a readable file of 10 bytes that the engine turns down.
    const Case cases[] = {
        {"missing", missing, true},
        {"folder", com::Utf8ToUtf16Lossy(m_dir.Path().string()), true},
        {"empty", empty, true},
        {"refused", good, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_engine->accept = c.accept;
        // S_FALSE is a success code to the usual macros, so a caller that tests only for failure
        // would take this for a started upload.
        EXPECT_EQ(m_unit->AsyncUploadFirmware(c.file), S_FALSE);
        EXPECT_TRUE(m_engine->TakeSent().empty());
        const State state = Upload();
        // No upload has started in this test, so the state still reads finished with channel 0. A
        // request that reset the state before checking the file or the engine's answer would show
        // up here.
        EXPECT_TRUE(state.finished);
        EXPECT_EQ(state.channel, 0);
        EXPECT_NE(QualityOf(*m_unit), QUALITY_PENDING_UP);
    }
}

TEST_F(UnitUploadsTest, ProgressReports_ChangeTheUploadStateAsLiveState) {
    struct Case {
        const char* name;
        std::uint8_t channel;
        std::uint8_t status;
        std::uint8_t percent;
        std::string text;
        State expected;
        int events;
    };

    // Status 255 lifts the percent to 100, but the upload counts as finished only with the text
    // "flash"; "Copied" leaves it open. "NotCompatible" finishes it too, with the status turned
    // into 254 and the percent kept at 30. A report of channel 2 replaces the group with the upper
    // half of word 0, 0x020F. One of channel 6 changes the text alone: its status 9 and percent 70
    // are dropped and no event is fired.
    const Case cases[] = {
        {"progress", 3, 1, 50, "", {false, 1, 50, u"", 15, 3}, 1},
        {"flashed", 3, 255, 0, "flash", {true, 255, 100, u"flash", 15, 3}, 1},
        {"not compatible",
         3,
         255,
         30,
         "NotCompatible",
         {true, 254, 30, u"NotCompatible", 15, 3},
         1},
        {"done, other text", 3, 255, 40, "Copied", {false, 255, 100, u"Copied", 15, 3}, 1},
        {"another channel", 2, 1, 20, "", {false, 1, 20, u"", 0x020F, 2}, 1},
        {"message channel", 6, 9, 70, "Note", {false, 0, 0, u"Note", 15, 3}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new upload puts finished, status, percent and text back to their starting values, so
        // no case sees what the one before it left.
        ASSERT_EQ(m_unit->AsyncUploadFirmware(MakeFile("image.mdo", 100)), S_OK);
        m_engine->TakeSent();
        ClearUnitDirty();
        // The sink counts over the whole test, so each case compares against the count taken just
        // before its report.
        const int before = m_unitEvents->DataChangedCount(PRP_UPLOADUPD);

        Deliver(Progress(c.channel, c.status, c.percent, c.text));

        const State state = Upload();
        EXPECT_EQ(state.finished, c.expected.finished);
        EXPECT_EQ(state.status, c.expected.status);
        EXPECT_EQ(state.percent, c.expected.percent);
        EXPECT_EQ(state.msg, c.expected.msg);
        EXPECT_EQ(state.group, c.expected.group);
        EXPECT_EQ(state.channel, c.expected.channel);
        EXPECT_EQ(m_unitEvents->DataChangedCount(PRP_UPLOADUPD) - before, c.events);
        // Progress is live state, not a setting of the unit, so a report must not leave the unit
        // marked as changed.
        EXPECT_FALSE(DirtyOf(*m_unit));
    }
}

TEST_F(UnitUploadsTest, CancelUpload_SendsDupdateWithCancel) {
    ASSERT_EQ(m_unit->AsyncCancelUpload(15, 3), S_OK);
    const std::vector<CapturingEngine::Sent> sent = m_engine->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, cmd::kDupdate);
    EXPECT_FALSE(sent[0].query);
    EXPECT_EQ(sent[0].priority, 2);
    ASSERT_EQ(sent[0].args.size(), 16u);
    // Channel 3 and group 15 take the upper half, and the status and percent bytes are both 255:
    // 0x03, 0x0F, 0xFF, 0xFF.
    EXPECT_EQ(sent[0].args[0], 0x030FFFFFu);
    // The sent words are copied into a packet so that the text is read back by the packet's own
    // unpacking, and the test needs no knowledge of the byte order within a word.
    CQVXBinPacket echo;
    echo.SetCommand(cmd::kDupdate);
    for (std::size_t i = 0; i < sent[0].args.size(); ++i) {
        echo.SetArg(i, sent[0].args[i]);
    }
    EXPECT_EQ(echo.GetArgString(1, UploadState::kMaxMsg), "Cancel");
    // The text runs from word 1 to word 15, and what "Cancel" does not fill is sent as zeros, not
    // as leftovers.
    EXPECT_EQ(sent[0].args[15], 0u);
}

TEST_F(UnitUploadsTest, SysChecks_SendsTheMaskAndResultsBecomeEvents) {
    ASSERT_EQ(m_unit->AsyncSysChecks(static_cast<short>(0x8001)), S_OK);
    const std::vector<CapturingEngine::Sent> sent = m_engine->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, cmd::kSysChecks);
    EXPECT_FALSE(sent[0].query);
    EXPECT_EQ(sent[0].priority, 1);
    EXPECT_EQ(sent[0].timeout, kBlockTimeoutMs);
    ASSERT_FALSE(sent[0].args.empty());
    // The mask is a signed short, so its top bit is extended when it becomes a 32-bit word: 0x8001
    // is sent as 0xFFFF8001. A mask with bit 15 clear would keep a zero upper half.
    EXPECT_EQ(sent[0].args[0], 0xFFFF8001u);

    // The number of the check is in the upper half of word 0 and the verdict in the lower: 4 << 16
    // | 1 arrives as check 4 with passFail 1.
    CQVXBinPacket result = FromUnit(kJyr, cmd::kSysResult, 4u << 16 | 1);
    result.SetArgString(1, "Mic 2 OK", 40);
    Deliver(result);
    ASSERT_EQ(m_unitEvents->results.size(), 1u);
    EXPECT_EQ(m_unitEvents->results[0].check, 4);
    EXPECT_EQ(m_unitEvents->results[0].passFail, 1);
    EXPECT_EQ(m_unitEvents->results[0].text, u"Mic 2 OK");
}

// The texts of progress and system-check reports are the unit's, in its 8-bit code page.
TEST_F(UnitUploadsTest, ReportTexts_ReadThroughTheUnitsCodePage) {
    // The literal is split because a hex escape takes in as many hex digits as follow, so "\x93D"
    // would be read as one escape. Bytes 0x93 and 0x94 are curly quotes in this code page, where
    // Latin-1 has control codes.
    Deliver(Progress(5, 0, 0, std::string("\x93") + "D\xE9j\xE0 vu\x94"));
    EXPECT_EQ(Upload().msg, u"\u201CD\u00E9j\u00E0 vu\u201D");

    CQVXBinPacket result = FromUnit(kJyr, cmd::kSysResult, 2u << 16 | 1);
    result.SetArgString(1, "Ligne \xE9tablie", 40);
    Deliver(result);
    ASSERT_EQ(m_unitEvents->results.size(), 1u);
    EXPECT_EQ(m_unitEvents->results[0].text, u"Ligne \u00E9tablie");
}

TEST_F(UnitUploadsTest, Reset_SentOnlyWhileConnected) {
    // Without a connection the call still answers S_OK and queues nothing, so the result alone
    // does not tell whether a reset went out.
    ASSERT_EQ(m_unit->AsyncReset(), S_OK);
    EXPECT_TRUE(m_engine->TakeSent().empty());

    m_engine->connected = true;
    ASSERT_EQ(m_unit->AsyncReset(), S_OK);
    const std::vector<CapturingEngine::Sent> sent = m_engine->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, cmd::kReset);
    EXPECT_FALSE(sent[0].query);
    EXPECT_EQ(sent[0].priority, 1);
    m_engine->connected = false;
}

TEST_F(UnitUploadsTest, Requests_RefusedByTheSite_AnswerTheirTexts) {
    // The connection is needed for the reset case: while disconnected it answers S_OK without
    // trying to send, and the refusal would never be reached.
    m_engine->connected = true;
    m_engine->accept = false;
    const std::u16string log = com::Utf8ToUtf16Lossy((m_dir.Path() / "unit.log").string());

    struct Case {
        const char* name;
        std::function<HRESULT()> call;
        HRESULT hr;
        std::u16string text;
    };

    // Cancel differs from the rest in answering kErrRange. The calls capture the locals by
    // reference, so they must run while this test's variables exist.
    const Case cases[] = {
        {"cancel",
         [&] { return m_unit->AsyncCancelUpload(15, 3); },
         kErrRange,
         u"Failed to Cancel Upload!"},
        {"checks",
         [&] { return m_unit->AsyncSysChecks(1); },
         kErrNotFound,
         u"Could not send SysChecks."},
        {"reset", [&] { return m_unit->AsyncReset(); }, kErrNotFound, u"Could not send Reset."},
        {"download log",
         [&] { return m_unit->AsyncDownloadLog(log); },
         kErrNotFound,
         u"Could not download log."},
        {"clear log",
         [&] { return m_unit->AsyncClearLog(); },
         kErrNotFound,
         u"Could not clear log."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.hr);
        EXPECT_EQ(ErrorText(), c.text);
    }
    m_engine->connected = false;

    // The refused download left nothing pending: a log that comes anyway writes no file.
    Deliver(BlockFromUnit(kJyr, grp_U, 1, {1, 2, 3}));
    // A refused download that kept its path would take this unrequested block for its answer and
    // create the file.
    EXPECT_FALSE(std::filesystem::exists(m_dir.Path() / "unit.log"));
}

TEST_F(UnitUploadsTest, DownloadLog_WritesTheLogToAPathKeptWhole) {
    // 300 characters: folders of 50, then the file's name.
    std::filesystem::path path = m_dir.Path();
    // Each turn adds 51 characters, a separator and 50 letters. If the temporary folder is shorter
    // than 200, the loop ends between 200 and 250, which leaves room for a file name of 49 to 99
    // characters.
    while (path.string().size() < 200) {
        path /= std::string(50, 'd');
    }
    std::filesystem::create_directories(path);
    // The 1 taken off is the separator that the append adds: a folder path of 230 gets a name of
    // 69, and 230 + 1 + 69 is 300.
    path /= std::string(300 - path.string().size() - 1, 'f');
    ASSERT_EQ(path.string().size(), 300u);

    ASSERT_EQ(m_unit->AsyncDownloadLog(com::Utf8ToUtf16Lossy(path.string())), S_OK);
    const std::vector<CapturingEngine::Sent> sent = m_engine->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, cmd::kPutGet);
    EXPECT_TRUE(sent[0].query);
    EXPECT_EQ(sent[0].group, grp_U);
    EXPECT_EQ(sent[0].channel, 1);
    // A log request is a read, so the quality waits for data coming down, where an upload sets it
    // pending up.
    EXPECT_EQ(QualityOf(*m_unit), QUALITY_PENDING_DOWN);

    // The zero in the middle shows that the log is written by its length as bytes; treating it as
    // text would cut the file after three.
    const std::vector<std::uint8_t> log{'l', 'o', 'g', 0, 9};
    Deliver(BlockFromUnit(kJyr, grp_U, 1, log));
    EXPECT_EQ(test::FileBytes(path), log);
    EXPECT_EQ(m_unitEvents->DataChangedCount(PRP_LOG), 1);
}

// A log whose file is another user's link in a folder shared by every user is not written, and
// the site's error says which link and why.
TEST_F(UnitUploadsTest, DownloadLog_ToAForeignLinkInASharedFolder_TheErrorNamesTheLink) {
    if (geteuid() != 0) {
        GTEST_SKIP() << test::kSharedFolderNeedsSuperuser;
    }
    const std::filesystem::path link = test::MakeForeignLink(m_dir.Path(), "unit.log");
    // The request succeeds because it is merely queued at this point. The file is opened when the
    // log arrives, so the failure can be told only through the site's error events.
    ASSERT_EQ(m_unit->AsyncDownloadLog(com::Utf8ToUtf16Lossy(link.string())), S_OK);
    m_engine->TakeSent();
    Deliver(BlockFromUnit(kJyr, grp_U, 1, {'l', 'o', 'g'}));

    const sitetest::SiteSink::Heard heard = m_sink->Get();
    // The two kinds of error event are joined, so the test does not depend on which one carries
    // the message, yet still demands that it is told once.
    std::vector<std::pair<int, std::u16string>> told = heard.errors;
    told.insert(told.end(), heard.asyncErrors.begin(), heard.asyncErrors.end());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].second.find(unit_text::kLogNotSaved), std::u16string::npos);
    EXPECT_NE(told[0].second.find(com::Utf8ToUtf16Lossy(test::RefusedLinkWords(link))),
              std::u16string::npos)
        << com::Utf16ToUtf8Lossy(told[0].second);
    // The document that the link leads to must keep its content, which shows that the write did
    // not go through the link.
    EXPECT_EQ(test::FileBytes(m_dir.Path() / "home" / "doc"), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(UnitUploadsTest, ClearLog_WritesOneZeroByte) {
    ASSERT_EQ(m_unit->AsyncClearLog(), S_OK);
    const std::vector<CapturingEngine::Sent> sent = m_engine->TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, cmd::kPutGet);
    EXPECT_FALSE(sent[0].query);
    EXPECT_EQ(sent[0].group, grp_U);
    EXPECT_EQ(sent[0].channel, 1);
    // Clearing is a write of a single zero to the channel the log is read from, not a write of no
    // data.
    EXPECT_EQ(sent[0].data, (std::vector<std::uint8_t>{0}));
}

TEST_F(UnitUploadsTest, Upload_EndedByAClosedConnectionOrAGivenUpUnit_FailsOnce) {
    struct Case {
        const char* name;
        std::function<void()> end;
    };

    // Each ending is signalled twice, by a second close after a reconnect or by a repeated flag,
    // so that a second failure event for the same upload would be noticed.
    const Case cases[] = {
        {"connection closed",
         [&] {
             m_engine->GoOnline(false);
             m_engine->GoOnline(true);
             m_engine->GoOnline(false);
         }},
        {"unit given up",
         [&] {
             const UnitAddress unit{kJyr.type, kJyr.deviceId};
             m_engine->Site().SetUnitConnectedFlag(unit, false);
             m_engine->Site().SetUnitConnectedFlag(unit, false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_engine->GoOnline(true);
        ASSERT_EQ(m_unit->AsyncUploadFirmware(MakeFile("image.mdo", 100)), S_OK);
        // Brings status to 1 and percent to 40 first, which makes the outcome telling: failing
        // clears the status back to 0 but leaves the percent where it stopped.
        Deliver(Progress(3, 1, 40, ""));
        const int before = m_unitEvents->DataChangedCount(PRP_UPLOADUPD);

        c.end();

        const State state = Upload();
        EXPECT_TRUE(state.finished);
        EXPECT_EQ(state.status, 0);
        EXPECT_EQ(state.percent, 40);
        EXPECT_EQ(state.msg, u"Failed");
        // Counted after the 40 percent report, so its own event is left out and the one remaining
        // is that of the failure.
        EXPECT_EQ(m_unitEvents->DataChangedCount(PRP_UPLOADUPD) - before, 1);
        m_engine->GoOnline(false);
    }
}

TEST_F(UnitUploadsTest, UploadsReportsAndReadsFromSeveralThreads_KeepTheStateWhole) {
    constexpr int kRounds = 50;
    const std::u16string file = MakeFile("image.mdo", 3000);
    std::thread uploads([&] {
        for (int i = 0; i < kRounds; ++i) {
            EXPECT_EQ(m_unit->AsyncUploadFirmware(file), S_OK);
        }
    });
    std::thread reports([&] {
        for (int i = 0; i < kRounds; ++i) {
            // Alternating 1 and 255 makes the percent jump between the small round number and 100,
            // while uploads in the other thread set it back to 0. "Copying" with 255 does not
            // finish the upload.
            Deliver(Progress(3, i % 2 == 0 ? 1 : 255, static_cast<std::uint8_t>(i), "Copying"));
        }
    });
    for (int i = 0; i < kRounds; ++i) {
        const State state = Upload();
        // The text is either empty after a new upload or complete after a report; a part of the
        // word would mean it was read while being written.
        EXPECT_TRUE(state.msg.empty() || state.msg == u"Copying")
            << com::Utf16ToUtf8Lossy(state.msg);
        EXPECT_LE(state.percent, 100);
    }
    // Both threads use this function's locals by reference, so they must end before it returns,
    // and the count below is final only once the uploads are done.
    uploads.join();
    reports.join();
    // One packet for each upload shows that none was lost or doubled and that the reports queued
    // nothing.
    EXPECT_EQ(m_engine->TakeSent().size(), static_cast<std::size_t>(kRounds));
}

// A Jyr with routed crosspoints and programmed pins on both ports, the GPIO's context on port 2.
class SaveAsPresetTest : public UnitUploadsTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(UnitUploadsTest::SetUp());
        m_matrix = dynamic_cast<CCOMQVXMatrix*>(m_unit->GetMatrix());
        ASSERT_NE(m_matrix, nullptr);
        {
            // The guard lasts for the crosspoint changes and is released before the calls on the
            // GPIO object below.
            CQVXBaseObj::Guard guard(*m_matrix);
            ASSERT_TRUE(m_matrix->SetState({0, 1}, MTRX_NONGATED, false));
            ASSERT_TRUE(m_matrix->SetState({1, 2}, MTRX_PREAEC, false));
            // SetState may answer false when the cell is disabled already, so the state itself is
            // accepted as proof.
            ASSERT_TRUE(m_matrix->SetState({0, 3}, MTRX_DISABLED, false) ||
                        m_matrix->CellAt({0, 3}).state == MTRX_DISABLED);
        }
        ASSERT_EQ(m_unit->get_QVXGPIO(m_gpio.ReleaseAndGetAddressOf()), S_OK);
        short ports = 0;
        m_gpio->get_NumPorts(&ports);
        ASSERT_EQ(ports, 2);
        // The context port decides which port the next put_GPIO writes to: pin 3 lands on port 1
        // and pin 4 on port 2. Leaving it at 2 lets the tests see whether a save that goes through
        // both ports puts it back.
        ASSERT_EQ(m_gpio->put_ContextPort(1), S_OK);
        ASSERT_EQ(m_gpio->put_GPIO(3, VARIANT_TRUE, u"#.. MUTE 1 O 1"), S_OK);
        ASSERT_EQ(m_gpio->put_ContextPort(2), S_OK);
        ASSERT_EQ(m_gpio->put_GPIO(4, VARIANT_FALSE, u"#.. MUTE 2 O 0"), S_OK);
        // Drops what the setup queued, so that the later checks for an empty queue speak of the
        // save alone.
        m_engine->TakeSent();
    }

    com::ComPtr<IQVXPreset> Preset(short number) {
        com::ComPtr<IQVXPreset> preset;
        // EXPECT is used because an ASSERT cannot stand in a function that returns a value; on
        // failure the caller goes on with whatever pointer it got.
        EXPECT_EQ(m_unit->get_QVXPreset(number, preset.ReleaseAndGetAddressOf()), S_OK);
        return preset;
    }

    // The preset holds the unit's rows, pins, every gating group and no macro.
    void ExpectUnitState(IQVXPreset* preset) {
        short rows = 0;
        short columns = 0;
        preset->get_NumRows(&rows);
        preset->get_NumCols(&columns);
        ASSERT_EQ(rows, static_cast<short>(m_matrix->GetRowCount()));
        for (short row = 0; row < rows; ++row) {
            VARIANT_BOOL included = VARIANT_FALSE;
            preset->get_PresetInclude(row, &included);
            EXPECT_EQ(included, VARIANT_TRUE) << row;
            // The preset is asked by channel and group, not by position, so each row and column is
            // first translated through the unit's own maps.
            const CCOMQVXMatrix::Channel input =
                m_matrix->GetInputMap(static_cast<std::size_t>(row));
            for (short column = 0; column < columns; ++column) {
                const CCOMQVXMatrix::Channel output =
                    m_matrix->GetOutputMap(static_cast<std::size_t>(column));
                // Starts with a state the fixture routes nowhere, so a getter that left it
                // untouched would not pass for one of the routed cells.
                eMatrixStatus state = MTRX_TOGGLE;
                ASSERT_EQ(preset->get_Status(input.channel,
                                             static_cast<eGroup>(input.group),
                                             output.channel,
                                             static_cast<eGroup>(output.group),
                                             &state),
                          S_OK);
                const auto unitState =
                    m_matrix
                        ->CellAt({static_cast<std::size_t>(row), static_cast<std::size_t>(column)})
                        .state;
                EXPECT_EQ(state, unitState) << row << " " << column;
            }
        }
        BSTR command;
        // The arguments are pin, pin state and port, matching the command set in SetUp for pin 3
        // going true on port 1. The next check is for pin 4 going false on port 2.
        ASSERT_EQ(preset->get_GPIO(3, 1, 1, &command), S_OK);
        EXPECT_EQ(std::u16string(command), u"#.. MUTE 1 O 1");
        ASSERT_EQ(preset->get_GPIO(4, 0, 2, &command), S_OK);
        EXPECT_EQ(std::u16string(command), u"#.. MUTE 2 O 0");
        short flag = 0;
        // Pin 25 got no command in SetUp, yet the preset must list it: the save takes in the pins
        // without regard to whether they were programmed here.
        preset->get_HasGPIO(25, 1, 2, &flag);
        EXPECT_EQ(flag, 1);
        for (short group = 1; group <= 8; ++group) {
            short count = 0;
            m_unit->get_ChannelCount(grp_G, &count);
            preset->get_MixerSelect(group, &flag);
            // The groups the unit has are selected and those beyond are not: with a count of 4,
            // groups 1 to 4 read 1 and 5 to 8 read 0.
            EXPECT_EQ(flag, group <= count ? 1 : 0) << group;
        }
        for (short macro = 1; macro <= 255; ++macro) {
            preset->get_MacroSelect(macro, &flag);
            EXPECT_EQ(flag, 0) << macro;
        }
    }

    // The unit is as before: the GPIO's port, no save target, no preset mode.
    void ExpectUnitRestored() {
        short port = 0;
        m_gpio->get_ContextPort(&port);
        EXPECT_EQ(port, 2);
        short listener = 0;
        m_unit->get_PresetListener(&listener);
        // Starts true, so the check fails if the getter writes nothing.
        VARIANT_BOOL mode = VARIANT_TRUE;
        m_unit->get_PresetMode(&mode);
        EXPECT_EQ(mode, VARIANT_FALSE);
        // Taken only after the getters have run, and needed to read the recording flag while the
        // object is locked.
        CQVXBaseObj::Guard guard(*m_unit);
        EXPECT_FALSE(m_unit->IsRecordingPreset());
    }

    CCOMQVXMatrix* m_matrix = nullptr;
    com::ComPtr<IQVXGPIO> m_gpio;
};

TEST_F(SaveAsPresetTest, IntoAPresetOfTheUnit) {
    com::ComPtr<IQVXPreset> preset = Preset(4);
    ASSERT_EQ(m_unit->SaveAsPresetToPreset(preset.Get()), S_OK);
    ExpectUnitState(preset.Get());
    ExpectUnitRestored();
    short mode = 1;
    preset->get_PresetMode(&mode);
    // The preset's own mode must be off again as well, apart from that of the unit checked above.
    EXPECT_EQ(mode, 0);
    VARIANT_BOOL has = VARIANT_FALSE;
    m_unit->get_HasPreset(4, &has);
    EXPECT_EQ(has, VARIANT_TRUE);
    // The content holds the records the unit's objects sent, not sent to the unit.
    EXPECT_TRUE(m_engine->TakeSent().empty());
    // The bound is no exact size; it tells a content with the objects' records from an empty or
    // barely started one.
    EXPECT_GT(static_cast<CCOMQVXPreset*>(preset.Get())->GetContent().size(), 1000u);
}

TEST_F(SaveAsPresetTest, IntoADocument) {
    const std::filesystem::path path = m_dir.Path() / "saved.qvx";
    const std::u16string file = com::Utf8ToUtf16Lossy(path.string());
    ASSERT_EQ(m_unit->SaveAsPresetToFile(file), S_OK);
    ExpectUnitRestored();
    ASSERT_TRUE(std::filesystem::exists(path));

    // A second save of the unchanged unit gives the bytes to compare with. The document is opened
    // into another preset number, so equal contents also show that the number is not part of them.
    com::ComPtr<IQVXPreset> reference = Preset(4);
    ASSERT_EQ(m_unit->SaveAsPresetToPreset(reference.Get()), S_OK);
    com::ComPtr<IQVXPreset> opened = Preset(6);
    ASSERT_EQ(opened->OpenDocument(file, VARIANT_TRUE, VARIANT_TRUE), S_OK);
    ExpectUnitState(opened.Get());
    EXPECT_EQ(static_cast<CCOMQVXPreset*>(opened.Get())->GetContent(),
              static_cast<CCOMQVXPreset*>(reference.Get())->GetContent());
}

TEST_F(SaveAsPresetTest, FullDisk_SaysWhatFailed) {
    const std::filesystem::path path = m_dir.Path() / "saved.qvx";
    HRESULT saved = S_OK;
    {
        // The limit covers this block alone, so it is lifted before the checks below; the result
        // is declared outside to outlive it.
        test::FileSizeLimit full(16);
        ASSERT_TRUE(full.Limits());
        saved = m_unit->SaveAsPresetToFile(com::Utf8ToUtf16Lossy(path.string()));
    }
    EXPECT_EQ(saved, kErrNotFound);
    EXPECT_EQ(ErrorText(), com::Utf8ToUtf16Lossy(path.string()) + u": File too large");
    ExpectUnitRestored();
    // A write that breaks off must not leave a cut document behind under the wanted name.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(SaveAsPresetTest, ToAForeignLinkInASharedFolder_TheErrorNamesTheLinkAndTheRule) {
    if (geteuid() != 0) {
        GTEST_SKIP() << test::kSharedFolderNeedsSuperuser;
    }
    const std::filesystem::path link = test::MakeForeignLink(m_dir.Path(), "preset.qvo");
    EXPECT_EQ(m_unit->SaveAsPresetToFile(com::Utf8ToUtf16Lossy(link.string())), kErrNotFound);
    // Unlike the log download, the save fails within the call, and its error text is exactly the
    // link message with nothing put before it.
    EXPECT_EQ(ErrorText(), com::Utf8ToUtf16Lossy(test::RefusedLinkWords(link)));
    ExpectUnitRestored();
    EXPECT_EQ(test::FileBytes(m_dir.Path() / "home" / "doc"), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST_F(SaveAsPresetTest, RefusalsAndAFailedWrite) {
    // A folder cannot be written as a file: the write's error, and the unit as before.
    const std::u16string folder = com::Utf8ToUtf16Lossy(m_dir.Path().string());
    EXPECT_EQ(m_unit->SaveAsPresetToFile(folder), kErrNotFound);
    // Here the open fails, so the text names that step before the path and the system's reason;
    // the full disk gave the path and reason alone.
    EXPECT_EQ(ErrorText(), u"Failed to open file for writing " + folder + u": Is a directory");
    ExpectUnitRestored();
    EXPECT_EQ(m_unit->SaveAsPresetToFile(u""), kErrRange);
    EXPECT_EQ(m_unit->SaveAsPresetToPreset(nullptr), kErrNotFound);
    EXPECT_EQ(ErrorText(), unit_text::kNoPreset);
    // None of the refused or failed saves may let the records gathered for the preset slip out to
    // the unit.
    EXPECT_TRUE(m_engine->TakeSent().empty());
}

}  // namespace
