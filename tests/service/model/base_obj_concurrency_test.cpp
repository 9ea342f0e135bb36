/*
 * Works one tree of a site, a unit and a line from three threads: one sets properties, one feeds a
 * parsed packet into the site again and again, and one compares objects, fires the dirty state and
 * takes snapshots. The sink's handler meanwhile calls back into the same objects. The property
 * calls are made without a guard, while ReceivePacket and TakeSnapshot run with a Guard held on
 * the site.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "service/codec/text_packet.h"
#include "tests/support/test_device.h"

namespace {

using testdev::EventSink;
using testdev::TestDevice;
using Ptr = com::ComPtr<TestDevice>;

// Client calls and unit reports reach one tree at once; a sink calls back from its handler.
TEST(BaseObj_Concurrency, ClientCallsReportsAndReentrantSinks) {
    Ptr site = TestDevice::Create({ID_QVXSite, grp_UNKNOWN, true});
    Ptr unit = TestDevice::Create({ID_QVXUnitObj, grp_U, false});
    Ptr line = TestDevice::Create({ID_QVXInput, grp_L, false});
    site->Adopt(*unit, 0, 0);
    unit->Adopt(*line, 1, 4);

    auto sink = com::Make<EventSink>();
    // Atomic, as the handler may run on more than one of the threads.
    std::atomic<int> callbacks{0};
    sink->OnData([&](ePropertyOrd) {
        // Reading the object from the handler neither deadlocks nor races.
        short mute = 0;
        EXPECT_EQ(line->get_Mute(&mute), S_OK);
        VARIANT_BOOL dirty = VARIANT_FALSE;
        EXPECT_EQ(site->get_Dirty(&dirty), S_OK);
        ++callbacks;
    });
    testdev::Advise(line.Get(), sink.Get());

    constexpr int kRounds = 300;
    std::thread client([&] {
        for (int i = 0; i < kRounds; ++i) {
            EXPECT_EQ(line->put_Gain(i % 20), S_OK);
            EXPECT_EQ(line->put_Mute(static_cast<short>(i % 2)), S_OK);
        }
    });
    std::thread receiver([&] {
        CQVXTextPacket text;
        // A failed ASSERT returns from this lambda only, so the other two threads would still run
        // to their end.
        ASSERT_TRUE(text.Parse("#30 MUTE 4 L 2"));
        for (int i = 0; i < kRounds; ++i) {
            CQVXBinPacket packet;
            ASSERT_TRUE(text.ToBinPacket(&packet));
            CQVXBaseObj::Guard guard(*site);
            EXPECT_TRUE(site->ReceivePacket(packet));
        }
    });
    std::thread saver([&] {
        for (int i = 0; i < kRounds; ++i) {
            VARIANT_BOOL different = VARIANT_FALSE;
            EXPECT_EQ(site->get_IsObjectDifferent(line->GetDispatch().Get(), &different), S_OK);
            EXPECT_EQ(site->FireDirtyState(), S_OK);
            {
                CQVXBaseObj::Guard guard(*site);
                site->TakeSnapshot(true, ID_QVXNone);
            }
        }
    });
    client.join();
    receiver.join();
    saver.join();
    // Compared after the joins, when no thread can still add to the sink's list.
    EXPECT_EQ(callbacks.load(), static_cast<int>(sink->Get().data.size()));
    EXPECT_GT(callbacks.load(), 0);

    CQVXBaseObj::Guard guard(*site);
    line->Detach();
    unit->Detach();
}

}  // namespace
