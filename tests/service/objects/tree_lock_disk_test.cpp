// Files are written with no object tree's lock held: the receive thread, the meter poller and the
// site's tick need the lock while a disk takes its time. Every file write of the service ends in
// an fsync, which this test binary watches.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "platform/com/bstr.h"
#include "service/codec/bin_packet.h"
#include "service/codec/command_numbers.h"
#include "service/model/tree_lock.h"
#include "service/objects/site.h"
#include "tests/service/objects/site_fixture.h"
#include "tests/service/objects/unit_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

std::atomic<int> g_syncs{0};
std::atomic<int> g_syncsUnderLock{0};
// Run at each fsync on the syncing thread, when set.
std::function<void()> g_onSync;

}  // namespace

extern "C" int fsync(int fd) {
    using Sync = int (*)(int);
    static const Sync real = reinterpret_cast<Sync>(dlsym(RTLD_NEXT, "fsync"));
    g_syncs.fetch_add(1);
    if (core::HoldsTreeLock()) {
        g_syncsUnderLock.fetch_add(1);
    }
    if (g_onSync) {
        g_onSync();
    }
    return real(fd);
}

namespace {

namespace fs = std::filesystem;
using sitetest::Wide;

BSTR PathText(const fs::path& path) {
    const std::string text = path.string();
    return BSTR(text.begin(), text.end());
}

class TreeLockDiskTest : public sitetest::SiteTest {
  protected:
    void SetUp() override {
        sitetest::SiteTest::SetUp();
        g_syncs = 0;
        g_syncsUnderLock = 0;
    }

    void TearDown() override { g_onSync = nullptr; }

    bool Dirty() {
        VARIANT_BOOL dirty = VARIANT_FALSE;
        m_site->get_Dirty(&dirty);
        return dirty == VARIANT_TRUE;
    }

    test::TempDir m_dir;
};

TEST_F(TreeLockDiskTest, SiteDocument_WrittenOutsideTheLock) {
    m_site->put_Name(u"Main hall");
    Add(ID_QVXTykUnit, 0);
    const fs::path path = m_dir.Path() / "site.dvn";
    ASSERT_EQ(m_site->SaveDocument(PathText(path), VARIANT_TRUE, VARIANT_TRUE), S_OK);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_GT(g_syncs.load(), 0);
    EXPECT_EQ(g_syncsUnderLock.load(), 0);
    EXPECT_FALSE(Dirty());
}

// A change made while the file is being written is not in it: the site stays dirty.
TEST_F(TreeLockDiskTest, SiteDocument_ChangedWhileWritten_StaysDirty) {
    m_site->put_Name(u"Main hall");
    bool changed = false;
    g_onSync = [&] {
        if (!changed) {
            changed = true;
            m_site->put_Author(u"Ana");
        }
    };
    const fs::path path = m_dir.Path() / "site.dvn";
    ASSERT_EQ(m_site->SaveDocument(PathText(path), VARIANT_TRUE, VARIANT_TRUE), S_OK);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(Dirty());
    g_onSync = nullptr;
    ASSERT_EQ(m_site->SaveDocument(PathText(path), VARIANT_TRUE, VARIANT_TRUE), S_OK);
    EXPECT_FALSE(Dirty());
}

// A unit's own document on a slow disk: a report that reaches the site while the file is being
// flushed is handled then, not after the save.
TEST_F(TreeLockDiskTest, UnitDocument_ReportHandledWhileTheFileIsWritten) {
    com::ComPtr<IQVXBaseObj> unit = com::QueryAs<IQVXBaseObj>(Add(ID_QVXTykUnit, 0).Get());
    ASSERT_TRUE(unit);
    bool handled = false;
    std::thread receiver;
    std::future<void> received;
    g_onSync = [&] {
        if (receiver.joinable()) {
            return;
        }
        // As the receive thread delivers a unit's report while the save's flush still runs.
        std::packaged_task<void()> deliver([this] {
            CQVXBinPacket report;
            report.SetCommand(cmd::kGain);
            report.SetDirection(PacketDirection::Received);
            report.SetDeviceType(3);
            report.SetDeviceId(0);
            report.SetAddress(1, grp_O, -500);
            CQVXBaseObj::Guard guard(*m_site);
            m_site->ReceivePacket(report);
        });
        received = deliver.get_future();
        receiver = std::thread(std::move(deliver));
        handled = received.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    };
    const fs::path path = m_dir.Path() / "unit.dvu";
    EXPECT_EQ(unit->SaveDocument(Wide(path), VARIANT_TRUE, VARIANT_TRUE), S_OK);
    g_onSync = nullptr;
    ASSERT_TRUE(receiver.joinable());
    receiver.join();
    EXPECT_TRUE(handled);
    EXPECT_EQ(g_syncsUnderLock.load(), 0);
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(TreeLockDiskTest, UnitLog_WrittenOutsideTheLock) {
    unittest::Fixture f(ID_QVXQarUnit);
    const fs::path path = m_dir.Path() / "unit.log";
    {
        CQVXBaseObj::Guard guard(*f.unit);
        f.unit->ExpectLog(com::Utf8ToUtf16Lossy(path.string()));
    }
    const std::uint8_t data[] = {'l', 'o', 'g'};
    EXPECT_TRUE(f.Receive(*f.BlockReply(1, data, sizeof data)));
    EXPECT_EQ(fs::file_size(path), 3u);
    EXPECT_GT(g_syncs.load(), 0);
    EXPECT_EQ(g_syncsUnderLock.load(), 0);
}

}  // namespace
