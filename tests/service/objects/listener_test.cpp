/*
 * Exercises change listeners from filter matching up to event delivery, using fake devices in
 * place of real ones. The matching functions are first checked alone against a table. The fixture
 * then builds a small tree of site, unit and two channels that share one listener list; a change
 * fired on a channel passes through that list and the listener's filters to a connected sink,
 * which records it. The list must be set on the site before listeners are requested, and a sink
 * sees nothing until it is advised and a filter is added. Later tests cover limits, closing,
 * re-entrant handlers and listeners released while changes are being delivered.
 */
#include "service/objects/listener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/com/class_factory.h"
#include "tests/support/test_device.h"

namespace {

using testdev::TestDevice;
using Ptr = com::ComPtr<TestDevice>;

// Missing error info becomes "(none)", so a failed comparison prints readable text instead of
// dereferencing an empty optional.
std::u16string ErrorText() {
    const std::optional<com::ErrorInfo> info = com::TakeErrorInfo();
    return info ? info->description : u"(none)";
}

// One recorded event of either kind. The last field holds an eQuality in the quality list and an
// ePropertyOrd in the data list, so its meaning depends on which list the record came from. The
// sender is not kept.
struct Change {
    eObjectType typeId;
    short deviceId;
    eGroup group;
    short channel;
    short item;
    std::int32_t value;
};

// Records what a listener fires; may run a handler per data event.
class ListenSink : public com::Object<com::DispatchImpl<_IQVXListenEvents>> {
  public:
    HRESULT QualityChanged(eObjectType typeId,
                           short deviceId,
                           eGroup group,
                           short channel,
                           short item,
                           IDispatch*,
                           eQuality newQuality) override {
        std::lock_guard lock(m_mutex);
        m_quality.push_back({typeId, deviceId, group, channel, item, newQuality});
        return S_OK;
    }

    HRESULT DataChanged(eObjectType typeId,
                        short deviceId,
                        eGroup group,
                        short channel,
                        short item,
                        IDispatch* sender,
                        ePropertyOrd propertyOrd) override {
        {
            // The lock covers only the append. A handler may fire further changes, on this thread
            // or on one it waits for, and those re-enter this method; since std::mutex is not
            // recursive, holding it across the handler would deadlock.
            std::lock_guard lock(m_mutex);
            m_data.push_back({typeId, deviceId, group, channel, item, propertyOrd});
        }
        // The handler is read without the lock, so it must be set before a change can arrive. The
        // event is already recorded by then, so a nested event lands after its cause.
        if (m_onData) {
            m_onData(sender);
        }
        return S_OK;
    }

    // Returns a copy made under the lock, so a test can inspect it without holding a reference
    // into a vector that may still grow.
    std::vector<Change> Data() {
        std::lock_guard lock(m_mutex);
        return m_data;
    }

    std::vector<Change> Quality() {
        std::lock_guard lock(m_mutex);
        return m_quality;
    }

    std::function<void(IDispatch*)> m_onData;

  private:
    std::mutex m_mutex;
    std::vector<Change> m_data;
    std::vector<Change> m_quality;
};

// Connects the sink the way a COM client would: query the listener for its connection point
// container, look up the point for the event interface, then advise. The cookie identifies the
// connection.
DWORD Advise(IQVXListener* listener, ListenSink* sink) {
    com::ComPtr<IConnectionPointContainer> container =
        com::QueryAs<IConnectionPointContainer>(listener);
    com::ComPtr<IConnectionPoint> point;
    container->FindConnectionPoint(_IQVXListenEvents::kIid, point.ReleaseAndGetAddressOf());
    DWORD cookie = 0;
    point->Advise(static_cast<_IQVXListenEvents*>(sink), &cookie);
    return cookie;
}

// The property comes before the item here, the reverse of ListenerFilter's own order, so that
// table rows can leave out the item, which matching ignores. The filter name stays empty.
ListenerFilter Filter(eObjectType typeId,
                      short deviceId,
                      eGroup group,
                      short channel,
                      ePropertyOrd propId = PRP_ALL,
                      short item = 0) {
    return ListenerFilter{typeId, deviceId, group, channel, item, propId, u""};
}

TEST(Listener_Match, TableOfFiltersAndChanges) {
    struct Case {
        const char* what;
        ListenerFilter filter;
        ChangeAddress change;
        ePropertyOrd propertyOrd;
        bool matches;
    };

    // The change that most rows reuse: device 2, output group, channel 3, item 0. Rows that test a
    // wildcard on the change side spell out their own address.
    const ChangeAddress output3{ID_QVXQarUnit, 2, grp_O, 3, 0};
    // Wildcards work from both sides: 255 for a channel, 254 for a device, and the "all" type and
    // property match whether they stand in the filter or in the change. Devices compare by low
    // byte, so 0x102 (258) matches device 2. Input groups overlap: a filter on grp_I takes grp_M
    // and grp_L, and one on grp_M takes grp_I, but outputs stay apart.
    const Case cases[] = {
        {"all wildcards", Filter(ID_QVXAll, 255, grp_ALL, 255), output3, PRP_GAIN, true},
        {"exact", Filter(ID_QVXQarUnit, 2, grp_O, 3, PRP_GAIN), output3, PRP_GAIN, true},
        {"other type", Filter(ID_QVXTykUnit, 2, grp_O, 3), output3, PRP_GAIN, false},
        {"change of any type",
         Filter(ID_QVXTykUnit, 2, grp_O, 3),
         {ID_QVXAll, 2, grp_O, 3, 0},
         PRP_GAIN,
         true},
        {"other device", Filter(ID_QVXAll, 1, grp_O, 3), output3, PRP_GAIN, false},
        {"device 254 in the filter", Filter(ID_QVXAll, 254, grp_O, 3), output3, PRP_GAIN, true},
        {"device 254 in the change",
         Filter(ID_QVXAll, 5, grp_O, 3),
         {ID_QVXQarUnit, 254, grp_O, 3, 0},
         PRP_GAIN,
         true},
        {"device compared by its low byte",
         Filter(ID_QVXAll, 0x102, grp_O, 3),
         output3,
         PRP_GAIN,
         true},
        {"group 1 takes microphones",
         Filter(ID_QVXAll, 255, grp_I, 255),
         {ID_QVXQarUnit, 2, grp_M, 1, 0},
         PRP_MUTE,
         true},
        {"group 1 takes line inputs",
         Filter(ID_QVXAll, 255, grp_I, 255),
         {ID_QVXQarUnit, 2, grp_L, 9, 0},
         PRP_MUTE,
         true},
        {"group 3 takes a change reported as 1",
         Filter(ID_QVXAll, 255, grp_M, 255),
         {ID_QVXQarUnit, 2, grp_I, 1, 0},
         PRP_MUTE,
         true},
        {"group 1 does not take outputs",
         Filter(ID_QVXAll, 255, grp_I, 255),
         output3,
         PRP_MUTE,
         false},
        {"other channel", Filter(ID_QVXAll, 255, grp_O, 4), output3, PRP_GAIN, false},
        {"channel 255 in the change",
         Filter(ID_QVXAll, 255, grp_O, 4),
         {ID_QVXQarUnit, 2, grp_O, 255, 0},
         PRP_GAIN,
         true},
        {"property 0 in the filter",
         Filter(ID_QVXAll, 255, grp_ALL, 255, PRP_ALL),
         output3,
         PRP_MUTE,
         true},
        {"property 0 in the change",
         Filter(ID_QVXAll, 255, grp_ALL, 255, PRP_GAIN),
         output3,
         PRP_ALL,
         true},
        {"other property",
         Filter(ID_QVXAll, 255, grp_ALL, 255, PRP_GAIN),
         output3,
         PRP_MUTE,
         false},
        {"item ignored", Filter(ID_QVXQarUnit, 2, grp_O, 3, PRP_GAIN, 7), output3, PRP_GAIN, true},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's text
    // names the one that failed.
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesDataFilter(c.filter, c.change, c.propertyOrd), c.matches) << c.what;
    }
    // Quality filters compare the address only.
    EXPECT_TRUE(MatchesQualityFilter(Filter(ID_QVXQarUnit, 2, grp_O, 3, PRP_GAIN), output3));
}

// A fake site with its listener list, a unit (device 2) and two channels: output 3 and mic 1.
struct SiteFixture : ::testing::Test {
    SiteFixture() {
        list = std::make_shared<CQVXListenerList>();
        site = TestDevice::Create({ID_QVXSite, grp_UNKNOWN, true});
        {
            // The guard is held for setting the context and released at the end of the block,
            // before the children are adopted.
            CQVXBaseObj::Guard guard(*site);
            site->SetSiteContext(list);
        }
        unit = TestDevice::Create({ID_QVXUnitObj, grp_U, false});
        // The last argument becomes the address that events carry: 2 is the device id here, and 3
        // and 1 below are the channels of the output and the microphone.
        site->Adopt(*unit, 0, 2);
        output = TestDevice::Create({ID_QVXOutput, grp_O, false});
        mic = TestDevice::Create({ID_QVXMIC, grp_M, false});
        unit->Adopt(*output, 1, 3);
        unit->Adopt(*mic, 1, 1);
        // The variant set here is the type reported in events: the output is created as
        // ID_QVXOutput, yet its changes arrive as ID_QVXQarUnit, which the type filters in these
        // tests rely on.
        for (TestDevice* device : {output.Get(), mic.Get()}) {
            CQVXBaseObj::Guard guard(*device);
            device->SetVariant(ID_QVXQarUnit);
        }
    }

    ~SiteFixture() override {
        // The channels are detached before their unit, under the site's guard. The guard is a
        // local, so it is released before the members are destroyed and the site is still alive at
        // that point.
        CQVXBaseObj::Guard guard(*site);
        output->Detach();
        mic->Detach();
        unit->Detach();
    }

    // Obtains a listener through the output and connects a fresh sink to it. The caller must keep
    // the returned pointer, because a listener leaves the site's list once its client releases it.
    // EXPECT is used because ASSERT macros need a function returning void.
    com::ComPtr<IQVXListener> NewListener(com::ComPtr<ListenSink>* sink) {
        com::ComPtr<IQVXListener> listener;
        EXPECT_EQ(output->get_GetListener(listener.ReleaseAndGetAddressOf()), S_OK);
        *sink = com::Make<ListenSink>();
        Advise(listener.Get(), sink->Get());
        return listener;
    }

    std::shared_ptr<CQVXListenerList> list;
    Ptr site;
    Ptr unit;
    Ptr output;
    Ptr mic;
};

// The output's gain change misses "mics" by group and fits both "first" and "second". The search
// stops at the first fit in the order of adding, so one event arrives and the current filter name,
// empty until then, becomes "first".
TEST_F(SiteFixture, FirstMatchingFilterFiresOnceWithTheChangeValues) {
    com::ComPtr<ListenSink> sink;
    com::ComPtr<IQVXListener> listener = NewListener(&sink);
    ASSERT_EQ(listener->AddDataFilterS(ID_QVXAll, 255, grp_M, 255, 0, PRP_ALL, u"mics"), S_OK);
    ASSERT_EQ(listener->AddDataFilterS(ID_QVXAll, 255, grp_O, 3, 0, PRP_GAIN, u"first"), S_OK);
    ASSERT_EQ(listener->AddDataFilterS(ID_QVXAll, 255, grp_ALL, 255, 0, PRP_ALL, u"second"), S_OK);
    BSTR name;
    ASSERT_EQ(listener->get_CurFilterName(&name), S_OK);
    EXPECT_TRUE(name.empty());

    ASSERT_EQ(output->FireDataChanged(PRP_GAIN), S_OK);
    const std::vector<Change> data = sink->Data();
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].typeId, ID_QVXQarUnit);
    EXPECT_EQ(data[0].deviceId, 2);
    EXPECT_EQ(data[0].group, grp_O);
    EXPECT_EQ(data[0].channel, 3);
    EXPECT_EQ(data[0].value, PRP_GAIN);
    ASSERT_EQ(listener->get_CurFilterName(&name), S_OK);
    EXPECT_EQ(name, u"first");
}

TEST_F(SiteFixture, PutsFireThroughTheObjectAndItsSite) {
    com::ComPtr<ListenSink> sink;
    com::ComPtr<IQVXListener> listener = NewListener(&sink);
    ASSERT_EQ(listener->AddDataFilterS(ID_QVXAll, 255, grp_I, 255, 0, PRP_ALL, u"inputs"), S_OK);
    // A put is sent, not reported: the object's own DataChanged comes from a received packet or
    // FireDataChanged, which also reaches the listeners.
    ASSERT_EQ(mic->FireDataChanged(PRP_MUTE), S_OK);
    // The grp_I filter accepts the microphone's change above but not this one from an output, so
    // the count stays at 1.
    ASSERT_EQ(output->FireDataChanged(PRP_MUTE), S_OK);
    ASSERT_EQ(sink->Data().size(), 1u);
    EXPECT_EQ(sink->Data()[0].group, grp_M);

    // The listener's own FireDataChanged reaches every listener of the site, itself included.
    com::ComPtr<ListenSink> otherSink;
    com::ComPtr<IQVXListener> other = NewListener(&otherSink);
    ASSERT_EQ(other->AddDataFilterS(ID_QVXAll, 255, grp_ALL, 255, 0, PRP_ALL, u"all"), S_OK);
    // A line input fits both the grp_I filter and the catch-all, so the first sink goes from 1 to
    // 2. The second listener joined after the earlier changes and therefore holds just this one.
    ASSERT_EQ(other->FireDataChanged(ID_QVXQarUnit, 2, grp_L, 9, 0, nullptr, PRP_NAME), S_OK);
    EXPECT_EQ(sink->Data().size(), 2u);
    EXPECT_EQ(otherSink->Data().size(), 1u);
}

TEST_F(SiteFixture, QualityChangesGoThroughQualityFilters) {
    com::ComPtr<ListenSink> sink;
    com::ComPtr<IQVXListener> listener = NewListener(&sink);
    ASSERT_EQ(listener->AddQualityFilterS(ID_QVXQarUnit, 2, grp_ALL, 255, 0, u"unit"), S_OK);
    // The two notifications differ only in type, so the filter passes the first and drops the
    // second. The listener has no data filter, and the data list stays empty.
    list->NotifyQualityChanged({ID_QVXQarUnit, 2, grp_U, 0, 0}, nullptr, QUALITY_CURRENT);
    list->NotifyQualityChanged({ID_QVXTykUnit, 2, grp_U, 0, 0}, nullptr, QUALITY_CURRENT);
    ASSERT_EQ(sink->Quality().size(), 1u);
    EXPECT_EQ(sink->Quality()[0].value, QUALITY_CURRENT);
    EXPECT_TRUE(sink->Data().empty());
}

TEST_F(SiteFixture, FilterListsHoldThirtyTwo) {
    com::ComPtr<ListenSink> sink;
    com::ComPtr<IQVXListener> listener = NewListener(&sink);
    // Fills both lists to their limit, which is counted separately for data and quality. The group
    // grp_X keeps these filters from matching the output, even the one with channel 3.
    for (short i = 0; i < 32; ++i) {
        ASSERT_EQ(listener->AddDataFilterS(ID_QVXAll, 255, grp_X, i, 0, PRP_ALL, u"f"), S_OK);
        ASSERT_EQ(listener->AddQualityFilterS(ID_QVXAll, 255, grp_X, i, 0, u"q"), S_OK);
    }
    EXPECT_EQ(listener->AddDataFilterS(ID_QVXAll, 255, grp_O, 3, 0, PRP_ALL, u"last"), kErrRange);
    EXPECT_EQ(ErrorText(), u"Cannot add more data filters.");
    EXPECT_EQ(listener->AddQualityFilterS(ID_QVXAll, 255, grp_O, 3, 0, u"last"), kErrRange);
    EXPECT_EQ(ErrorText(), u"Cannot add more quality filters.");
    // The refused 33rd filter would have matched this change, so an empty sink shows that it was
    // not stored.
    ASSERT_EQ(output->FireDataChanged(PRP_GAIN), S_OK);
    EXPECT_TRUE(sink->Data().empty());

    // Indexes outside 0 to 31 succeed without removing anything. The count below depends on it: 32
    // filters, minus the one at index 0, plus the new one, gives 32 again.
    EXPECT_EQ(listener->RemoveDataFilter(-1), S_OK);
    EXPECT_EQ(listener->RemoveDataFilter(32), S_OK);
    ASSERT_EQ(listener->RemoveDataFilter(0), S_OK);
    ASSERT_EQ(listener->AddDataFilterS(ID_QVXAll, 255, grp_O, 3, 0, PRP_ALL, u"last"), S_OK);
    ASSERT_EQ(output->FireDataChanged(PRP_GAIN), S_OK);
    EXPECT_EQ(sink->Data().size(), 1u);
    short count = 0;
    ASSERT_EQ(listener->get_NumDataFilters(&count), S_OK);
    EXPECT_EQ(count, 32);
    ASSERT_EQ(listener->Clear(), S_OK);
    ASSERT_EQ(listener->get_NumQualityFilters(&count), S_OK);
    EXPECT_EQ(count, 0);
}

TEST_F(SiteFixture, NameOfSixteenCharactersAtMost) {
    com::ComPtr<ListenSink> sink;
    com::ComPtr<IQVXListener> listener = NewListener(&sink);
    ASSERT_EQ(listener->put_Name(u"abcdefghijklmnop"), S_OK);
    // Seventeen characters are refused, and the sixteen-character name set before stays in place.
    EXPECT_EQ(listener->put_Name(u"abcdefghijklmnopq"), kErrRange);
    EXPECT_EQ(ErrorText(), u"Value must be <= 16 Bytes.");
    BSTR name;
    ASSERT_EQ(listener->get_Name(&name), S_OK);
    EXPECT_EQ(name, u"abcdefghijklmnop");
}

TEST_F(SiteFixture, ClosedListLetsItsListenersGo) {
    com::ComPtr<ListenSink> sink;
    com::ComPtr<IQVXListener> listener = NewListener(&sink);
    ASSERT_EQ(listener->AddDataFilterS(ID_QVXAll, 255, grp_ALL, 255, 0, PRP_ALL, u"all"), S_OK);
    // After closing, the client's listener object still lives but is cut off from the site:
    // changes on the output succeed and reach nobody, while firing through the listener itself
    // reports an error.
    list->Close();
    ASSERT_EQ(output->FireDataChanged(PRP_GAIN), S_OK);
    EXPECT_TRUE(sink->Data().empty());
    EXPECT_EQ(listener->FireDataChanged(ID_QVXAll, 255, grp_ALL, 255, 0, nullptr, PRP_ALL),
              kErrNotFound);
    EXPECT_EQ(ErrorText(), u"No parent to this listener.");
    com::ComPtr<IQVXListener> none;
    // On a closed list this call succeeds with a null pointer, so a caller has to test the pointer
    // and not just the result code.
    ASSERT_EQ(output->get_GetListener(none.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_FALSE(none);
}

// A listener made by the class factory belongs to no site, so firing through it fails, although it
// still accepts filters. Both requests must yield the same object.
TEST(Listener_Activation, SingletonIsUnboundAndShared) {
    auto factory = com::Make<com::SingletonClassFactory<CCOMQVXListener>>();
    com::ComPtr<IQVXListener> first;
    com::ComPtr<IQVXListener> second;
    ASSERT_EQ(
        factory->CreateInstance(
            nullptr, IQVXListener::kIid, reinterpret_cast<void**>(first.ReleaseAndGetAddressOf())),
        S_OK);
    ASSERT_EQ(
        factory->CreateInstance(
            nullptr, IQVXListener::kIid, reinterpret_cast<void**>(second.ReleaseAndGetAddressOf())),
        S_OK);
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(first->FireDataChanged(ID_QVXAll, 255, grp_ALL, 255, 0, nullptr, PRP_ALL),
              kErrNotFound);
    EXPECT_EQ(ErrorText(), u"No parent to this listener.");
    ASSERT_EQ(first->AddDataFilterS(ID_QVXAll, 255, grp_ALL, 255, 0, PRP_ALL, u"kept"), S_OK);
}

TEST_F(SiteFixture, SinkMayCallBackOnThisOrAnotherThread) {
    com::ComPtr<ListenSink> sink;
    com::ComPtr<IQVXListener> listener = NewListener(&sink);
    ASSERT_EQ(listener->AddDataFilterS(ID_QVXAll, 255, grp_ALL, 255, 0, PRP_ALL, u"all"), S_OK);
    std::atomic<int> nested{0};
    sink->m_onData = [&](IDispatch*) {
        // Lets only the first event run the body; the changes fired below come back here and would
        // otherwise recurse without end. The counter is atomic because one of them arrives on the
        // other thread.
        if (nested.fetch_add(1) != 0) {
            return;
        }
        // Same thread: read the object and change another one.
        double gain = 0;
        EXPECT_EQ(output->get_Gain(&gain), S_OK);
        EXPECT_EQ(mic->FireDataChanged(PRP_MUTE), S_OK);
        // Another thread of the client, waited for inside the handler.
        std::thread other([&] {
            EXPECT_EQ(output->put_Gain(gain + 1), S_OK);
            EXPECT_EQ(listener->FireDataChanged(ID_QVXAll, 2, grp_O, 3, 0, nullptr, PRP_NAME),
                      S_OK);
        });
        // Waiting here would hang if delivery held a lock that the other thread needs for its put
        // or its own change. The join also keeps the captured locals alive while that thread uses
        // them.
        other.join();
    };
    ASSERT_EQ(output->FireDataChanged(PRP_GAIN), S_OK);
    // One event each for the original gain change, the microphone's mute and the name change from
    // the other thread. The put adds none.
    EXPECT_EQ(sink->Data().size(), 3u);
}

TEST_F(SiteFixture, ListenerReleasedDuringDeliveryIsNotUsedAfterwards) {
    com::ComPtr<ListenSink> firstSink;
    com::ComPtr<IQVXListener> first = NewListener(&firstSink);
    com::ComPtr<ListenSink> secondSink;
    com::ComPtr<IQVXListener> second = NewListener(&secondSink);
    com::ComPtr<ListenSink> thirdSink;
    com::ComPtr<IQVXListener> third = NewListener(&thirdSink);
    for (IQVXListener* l : {first.Get(), second.Get(), third.Get()}) {
        ASSERT_EQ(l->AddDataFilterS(ID_QVXAll, 255, grp_ALL, 255, 0, PRP_ALL, u"all"), S_OK);
    }
    // The first listener's client releases its own listener and, from another thread, the
    // third one, while the change is being delivered.
    firstSink->m_onData = [&](IDispatch*) {
        // Drops the client's reference to the very listener whose event is running, so delivery
        // has to keep that object alive until the handler returns. The sink outlives this through
        // the test's own pointer.
        first.Reset();
        std::thread([&] { third.Reset(); }).join();
    };
    ASSERT_EQ(output->FireDataChanged(PRP_GAIN), S_OK);
    EXPECT_EQ(firstSink->Data().size(), 1u);
    EXPECT_EQ(secondSink->Data().size(), 1u);
    // Only the second listener is left in the list, so the next change raises its count to 2 and
    // never runs the first sink's handler again.
    EXPECT_EQ(list->GetCount(), 1u);

    ASSERT_EQ(output->FireDataChanged(PRP_GAIN), S_OK);
    EXPECT_EQ(firstSink->Data().size(), 1u);
    EXPECT_EQ(secondSink->Data().size(), 2u);
    // The third listener was released while the first change was in progress, so it may or may not
    // have received that one; both outcomes are accepted. The second change must not reach it.
    EXPECT_LE(thirdSink->Data().size(), 1u);
}

TEST_F(SiteFixture, ConcurrentChangesAndListenersComeAndGo) {
    com::ComPtr<ListenSink> sink;
    com::ComPtr<IQVXListener> listener = NewListener(&sink);
    ASSERT_EQ(listener->AddDataFilterS(ID_QVXAll, 255, grp_O, 255, 0, PRP_ALL, u"outputs"), S_OK);
    constexpr int kRounds = 200;
    std::thread changer([&] {
        for (int i = 0; i < kRounds; ++i) {
            EXPECT_EQ(output->FireDataChanged(PRP_GAIN), S_OK);
        }
    });
    std::thread putter([&] {
        for (int i = 0; i < kRounds; ++i) {
            // Puts run alongside the changes to contend for the same object. They are sent rather
            // than reported, so they must not add to the sink's count. The values cycle through 0
            // to 19.
            EXPECT_EQ(output->put_Gain(i % 20), S_OK);
        }
    });
    std::thread churn([&] {
        for (int i = 0; i < kRounds; ++i) {
            com::ComPtr<ListenSink> s;
            // Both pointers go out of scope each round, so a listener joins and leaves the list
            // while changes are being delivered to it.
            com::ComPtr<IQVXListener> l = NewListener(&s);
            l->AddDataFilterS(ID_QVXAll, 255, grp_ALL, 255, 0, PRP_ALL, u"x");
        }
    });
    changer.join();
    putter.join();
    churn.join();
    // Exactly one event per round of the changer, 200 in total: none lost or doubled while the
    // list was changing. The count of 1 below shows that the short-lived listeners have all left.
    EXPECT_EQ(sink->Data().size(), static_cast<std::size_t>(kRounds));
    EXPECT_EQ(list->GetCount(), 1u);
}

}  // namespace
