// A unit's uploads and log under a site connected through the connection engine to a simulated
// unit over loopback: a firmware image stored whole and finished by the unit's reports, uploads
// that fail on the way, and the unit's log written to a file.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sync/clock.h"
#include "service/codec/command_numbers.h"
#include "service/objects/object_kinds.h"
#include "service/objects/site.h"
#include "service/objects/unit_obj.h"
#include "tests/service/objects/loopback_site.h"
#include "tests/service/objects/site_fixture.h"
#include "tests/service/objects/unit_fixture.h"
#include "tests/sim/unit_site.h"
#include "tests/support/sim_units.h"
#include "tests/support/temp_dir.h"

namespace {

using ::test::kJyr;
constexpr std::uint8_t kOsGroup = 15;
constexpr std::uint8_t kFirmwareChannel = 3;
constexpr std::uint8_t kLogChannel = 1;
// A chunk whose reply never comes is sent four times, 20 s each: the clock runs as fast as a
// connected site allows once the unit is current.
constexpr platform::sync::Tick kUploadWaitMs = 120000;
constexpr platform::sync::Tick kWaitStepMs = 200;

class UnitUploadsE2eTest : public ::testing::Test {
  protected:
    ~UnitUploadsE2eTest() override {
        m_site.Reset();
        EXPECT_TRUE(CCOMQVXSite::WaitForEndedSites(platform::sync::RealClock(), 10'000));
        m_sim.reset();
    }

    void SetUp() override {
        RegisterServerObjectKinds();
        ASSERT_NO_FATAL_FAILURE(
            sitetest::StartLoopbackSite({{kJyr}}, m_clock, SiteOptions{}, m_sim, m_site, m_sink));
        ASSERT_EQ(m_site->AsyncConnect(), S_OK);
        ASSERT_TRUE(WaitFor([&] { return !m_sink->Get().found.empty(); }));
        com::ComPtr<IDispatch> unit;
        m_site->get_GetItemUnit(ID_QVXQarUnit, kJyr.deviceId, unit.ReleaseAndGetAddressOf());
        m_unit = static_cast<CCOMQVXUnitObj*>(core::LiveObjects::FindByDispatch(unit.Get()));
        ASSERT_NE(m_unit, nullptr);
        m_events = com::Make<unittest::UnitEventSink>();
        ASSERT_NO_FATAL_FAILURE(unittest::AdviseUnit<_IQVXUnitEvents>(*m_unit, m_events.Get()));
        ASSERT_TRUE(WaitFor([&] { return Quality() == QUALITY_CURRENT; }));
        m_clock.SetFactor(test::kConnectedSpeed);
    }

    bool WaitFor(const std::function<bool()>& done) {
        const platform::sync::Tick deadline = m_clock.Now() + kUploadWaitMs;
        while (!done()) {
            if (m_clock.Now() >= deadline) {
                return false;
            }
            m_clock.SleepFor(kWaitStepMs);
        }
        return true;
    }

    eQuality Quality() {
        eQuality quality = QUALITY_UNKNOWN;
        m_unit->get_Quality(&quality);
        return quality;
    }

    bool Finished() {
        VARIANT_BOOL finished = VARIANT_FALSE;
        m_unit->get_UploadFinished(&finished);
        return finished == VARIANT_TRUE;
    }

    std::u16string Msg() {
        BSTR msg;
        m_unit->get_UploadMsg(&msg);
        return msg;
    }

    std::vector<std::uint8_t> Image() const {
        std::vector<std::uint8_t> bytes(20000);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            bytes[i] = static_cast<std::uint8_t>(i * 13 + 1);
        }
        return bytes;
    }

    std::u16string WriteImage() {
        const std::filesystem::path path = m_dir.Path() / "image.mdo";
        test::WriteBytes(path, Image());
        return com::Utf8ToUtf16Lossy(path.string());
    }

    // A progress report of the unit for the firmware channel; the text follows word 0, four
    // characters a word, the first in the high byte.
    int ReportProgress(std::uint8_t status, std::uint8_t percent, const std::string& text) {
        sim::Frame report;
        report.command = cmd::kDupdate;
        report.SetWord(0,
                       std::uint32_t{kFirmwareChannel} << 24 | std::uint32_t{kOsGroup} << 16 |
                           std::uint32_t{status} << 8 | percent);
        for (std::size_t word = 1; word <= 15; ++word) {
            std::uint32_t value = 0;
            for (std::size_t k = 0; k < 4; ++k) {
                const std::size_t at = (word - 1) * 4 + k;
                const auto c = static_cast<std::uint8_t>(at < text.size() ? text[at] : 0);
                value |= std::uint32_t{c} << (24 - 8 * k);
            }
            report.SetWord(word, value);
        }
        return m_sim->SendReport(kJyr, report);
    }

    // The data sizes of the PUTGET writes of the firmware channel received from `from` on.
    std::vector<std::size_t> FirmwareChunks(std::uint64_t from) const {
        constexpr std::size_t kHead = 12;  // address, chunk count, chunk number
        std::vector<std::size_t> sizes;
        for (const sim::Received& r : m_sim->ReceivedLog()) {
            if (r.sequence >= from && r.kind == sim::Received::Kind::Frame &&
                r.frame.command == cmd::kPutGet && !r.frame.IsQuery() &&
                r.frame.Group() == kOsGroup && r.frame.Channel() == kFirmwareChannel) {
                sizes.push_back(r.frame.payload.size() - kHead);
            }
        }
        return sizes;
    }

    // An upload the simulator's faults make fail ends as failed, with one data change.
    void ExpectFailedUpload(const std::function<void()>& cut, bool skin = false) {
        const int before = m_events->DataChangedCount(PRP_UPLOADUPD);
        const std::u16string file = WriteImage();
        ASSERT_EQ(skin ? m_unit->AsyncUploadHTMLSkin(file) : m_unit->AsyncUploadFirmware(file),
                  S_OK);
        cut();
        // The flag is set under the tree's lock, the event fired after it: waited for itself.
        ASSERT_TRUE(
            WaitFor([&] { return m_events->DataChangedCount(PRP_UPLOADUPD) - before >= 1; }));
        EXPECT_TRUE(Finished());
        EXPECT_EQ(Msg(), u"Failed");
        short status = -1;
        m_unit->get_UploadStatus(&status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(m_events->DataChangedCount(PRP_UPLOADUPD) - before, 1);
    }

    platform::sync::ScaledClock m_clock{test::kConnectingSpeed};
    test::TempDir m_dir;
    std::unique_ptr<sim::UnitSite> m_sim;
    com::ComPtr<CCOMQVXSite> m_site;
    com::ComPtr<sitetest::SiteSink> m_sink;
    com::ComPtr<unittest::UnitEventSink> m_events;
    CCOMQVXUnitObj* m_unit = nullptr;
};

TEST_F(UnitUploadsE2eTest, Firmware_StoredWholeAndFinishedByTheUnitsReports) {
    const std::uint64_t from = m_sim->NextSequence();
    ASSERT_EQ(m_unit->AsyncUploadFirmware(WriteImage()), S_OK);
    ASSERT_TRUE(
        WaitFor([&] { return m_sim->Record(kJyr, kOsGroup, kFirmwareChannel).has_value(); }));
    EXPECT_EQ(m_sim->Record(kJyr, kOsGroup, kFirmwareChannel), Image());
    EXPECT_EQ(FirmwareChunks(from), (std::vector<std::size_t>{8168, 8168, 3664}));
    ASSERT_TRUE(WaitFor([&] { return Quality() == QUALITY_CURRENT; }));
    EXPECT_FALSE(Finished());

    ASSERT_EQ(ReportProgress(1, 50, ""), 1);
    ASSERT_TRUE(WaitFor([&] {
        short percent = 0;
        m_unit->get_UploadPercent(&percent);
        return percent == 50;
    }));
    EXPECT_FALSE(Finished());

    ASSERT_EQ(ReportProgress(255, 0, "FLASH"), 1);
    ASSERT_TRUE(WaitFor([&] { return Finished(); }));
    short status = 0;
    short percent = 0;
    m_unit->get_UploadStatus(&status);
    m_unit->get_UploadPercent(&percent);
    EXPECT_EQ(status, 255);
    EXPECT_EQ(percent, 100);
    EXPECT_EQ(Msg(), u"FLASH");
}

TEST_F(UnitUploadsE2eTest, ChunkRepliesDropped_EndsAsFailed) {
    sim::Faults faults;
    faults.replyCommand = cmd::kPutGet;
    faults.dropReplies = 4;
    m_sim->SetFaults(faults);
    ExpectFailedUpload([] {});
}

TEST_F(UnitUploadsE2eTest, SkinChunkRefusedByTheUnit_EndsAsFailed) {
    sim::Faults faults;
    faults.replyCommand = cmd::kPutGet;
    faults.errorPackets = 1;
    m_sim->SetFaults(faults);
    ExpectFailedUpload([] {}, true);
}

TEST_F(UnitUploadsE2eTest, ConnectionClosed_EndsAsFailed) {
    sim::Faults faults;
    faults.replyCommand = cmd::kPutGet;
    faults.delayRepliesMs = 60000;
    m_sim->SetFaults(faults);
    const std::uint64_t from = m_sim->NextSequence();
    ExpectFailedUpload([&] {
        ASSERT_TRUE(m_sim->WaitForFrame(cmd::kPutGet, kUploadWaitMs, 0, from));
        m_sim->CloseConnections();
        // The site's tick closes the lost connection.
        ASSERT_TRUE(WaitFor([&] { return !m_sink->Get().asyncErrors.empty(); }));
        m_site->Tick();
    });
}

TEST_F(UnitUploadsE2eTest, UnitRemovedDuringAnUpload_TheTransferEndsWithoutIt) {
    sim::Faults faults;
    faults.replyCommand = cmd::kPutGet;
    faults.delayRepliesMs = 60000;
    m_sim->SetFaults(faults);
    const std::uint64_t from = m_sim->NextSequence();
    ASSERT_EQ(m_unit->AsyncUploadHTMLSkin(WriteImage()), S_OK);
    ASSERT_TRUE(m_sim->WaitForFrame(cmd::kPutGet, kUploadWaitMs, 0, from));
    m_unit = nullptr;
    ASSERT_EQ(m_site->RemoveUnit(ID_QVXQarUnit, kJyr.deviceId), S_OK);

    // Closing ends the waiting transfer, whose fate no longer has a unit to reach.
    ASSERT_EQ(m_site->AsyncDisconnect(), S_OK);
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<eAsyncFinish> finishes = m_sink->Get().finishes;
        return std::find(finishes.begin(), finishes.end(), ASYNCFINISH_CLOSED) != finishes.end();
    }));
}

TEST_F(UnitUploadsE2eTest, Log_DownloadedToAFileAndCleared) {
    // Units send whole words.
    const std::vector<std::uint8_t> log{'b', 'o', 'o', 't', '\n', 0, 7, 0};
    ASSERT_TRUE(m_sim->SetRecord(kJyr, grp_U, kLogChannel, log));
    const std::filesystem::path path = m_dir.Path() / "unit.log";
    ASSERT_EQ(m_unit->AsyncDownloadLog(com::Utf8ToUtf16Lossy(path.string())), S_OK);
    ASSERT_TRUE(WaitFor([&] { return test::FileBytes(path) == log; }));
    ASSERT_TRUE(WaitFor([&] { return m_events->DataChangedCount(PRP_LOG) == 1; }));

    // The clear's one zero byte arrives padded to a word.
    ASSERT_EQ(m_unit->AsyncClearLog(), S_OK);
    ASSERT_TRUE(WaitFor([&] {
        return m_sim->Record(kJyr, grp_U, kLogChannel) == std::vector<std::uint8_t>(4, 0);
    }));
}

}  // namespace
