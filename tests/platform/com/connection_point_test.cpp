/*
 * Checks how an object publishes events to connected sinks. A test builds a Meter, gets the
 * connection point for an event interface, advises Sink objects on it and calls FireLevel, which
 * reaches each connected sink through LevelChanged. The sinks record the levels they receive and
 * can run an action inside the call, which lets the tests change the sink list in the middle of an
 * event. References run from point to meter and from meter to sinks, and several tests depend on
 * that chain. The last test changes the list from other threads while two threads fire.
 */
#include "platform/com/connection_point.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "platform/com/object.h"
#include "tests/platform/com/test_interfaces.h"

namespace {

using com::ComPtr;

struct _IMeterEvents : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{0B7E1D2C-3A4B-4C5D-8E9F-A0B1C2D3E401}");
    using BaseInterface = IDispatch;
    static constexpr DISPID kDispidLevelChanged = 1;
    virtual HRESULT LevelChanged(LONG level) = 0;
};

// Gives Meter a second event interface, so that a sink can be offered to a point whose interface
// it does not implement.
struct _IOtherEvents : IDispatch {
    static constexpr IID kIid = com::MakeGuid("{0B7E1D2C-3A4B-4C5D-8E9F-A0B1C2D3E402}");
    using BaseInterface = IDispatch;
    virtual HRESULT Other() = 0;
};

// An object raising two event interfaces.
class Meter final
    : public com::Object<com::DispatchImpl<ICat>,
                         com::ConnectionPointContainerImpl<_IMeterEvents, _IOtherEvents>> {
  public:
    HRESULT Purr() override { return S_OK; }

    // Fire runs the lambda for the connected sinks in turn. A failure from one sink becomes the
    // result but does not end the round.
    HRESULT FireLevel(LONG level) {
        return Fire<_IMeterEvents>(
            [level](_IMeterEvents* sink) { return sink->LevelChanged(level); });
    }

    std::size_t Sinks() const { return SinkCount<_IMeterEvents>(); }
};

// A sink that records what it got and runs an action inside the call.
class Sink final : public com::Object<com::DispatchImpl<_IMeterEvents>> {
  public:
    HRESULT LevelChanged(LONG level) override {
        // The level is recorded before the action runs, so it counts even when the action
        // disconnects this sink.
        m_levels.push_back(level);
        if (m_during) {
            m_during();
        }
        return m_result;
    }

    std::vector<LONG> m_levels;
    std::function<void()> m_during;
    HRESULT m_result = S_OK;
};

ComPtr<IConnectionPoint> PointOf(Meter& meter, const IID& iid) {
    ComPtr<IConnectionPoint> point;
    EXPECT_EQ(meter.FindConnectionPoint(iid, point.ReleaseAndGetAddressOf()), S_OK);
    return point;
}

// Checks with EXPECT rather than ASSERT because the function returns a value; after a failed
// Advise the test goes on with the cookie it got.
DWORD AdviseOrFail(IConnectionPoint& point, IUnknown* sink) {
    DWORD cookie = 0;
    EXPECT_EQ(point.Advise(sink, &cookie), S_OK);
    EXPECT_NE(cookie, 0u);
    return cookie;
}

// Converts by way of the event interface, which names one definite path to IUnknown whatever other
// bases Sink has.
IUnknown* UnknownOf(Sink& sink) {
    return static_cast<_IMeterEvents*>(&sink);
}

TEST(ConnectionPoint, FindAdviseFireUnadvise) {
    ComPtr<Meter> meter = com::Make<Meter>();
    ComPtr<IConnectionPointContainer> container = meter.As<IConnectionPointContainer>();
    ASSERT_TRUE(container);
    ComPtr<IConnectionPoint> point = PointOf(*meter, _IMeterEvents::kIid);
    ASSERT_TRUE(point);
    IID iid{};
    EXPECT_EQ(point->GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, _IMeterEvents::kIid);
    ComPtr<IConnectionPointContainer> back;
    EXPECT_EQ(point->GetConnectionPointContainer(back.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(back, container);

    ComPtr<Sink> a = com::Make<Sink>();
    ComPtr<Sink> b = com::Make<Sink>();
    const DWORD cookieA = AdviseOrFail(*point, UnknownOf(*a));
    const DWORD cookieB = AdviseOrFail(*point, UnknownOf(*b));
    EXPECT_NE(cookieA, cookieB);
    EXPECT_EQ(meter->FireLevel(5), S_OK);
    EXPECT_EQ(point->Unadvise(cookieA), S_OK);
    // A cookie is good for one Unadvise; the second finds no connection and leaves the other sink
    // alone, as b still receives level 6.
    EXPECT_EQ(point->Unadvise(cookieA), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(meter->FireLevel(6), S_OK);
    EXPECT_EQ(a->m_levels, std::vector<LONG>({5}));
    EXPECT_EQ(b->m_levels, std::vector<LONG>({5, 6}));
}

TEST(ConnectionPoint, RefusesWrongSinksAndUnknownInterfaces) {
    ComPtr<Meter> meter = com::Make<Meter>();
    ComPtr<IConnectionPoint> none;
    EXPECT_EQ(meter->FindConnectionPoint(IFish::kIid, none.ReleaseAndGetAddressOf()),
              CONNECT_E_NOCONNECTION);
    EXPECT_FALSE(none);
    ComPtr<IConnectionPoint> other = PointOf(*meter, _IOtherEvents::kIid);
    ComPtr<Sink> sink = com::Make<Sink>();
    DWORD cookie = 7;
    // The sink implements _IMeterEvents but not _IOtherEvents, so the point refuses it. The cookie
    // goes from 7 to 0, so a caller cannot mistake the old value for a connection.
    EXPECT_EQ(other->Advise(UnknownOf(*sink), &cookie), CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(other->Advise(nullptr, &cookie), E_POINTER);
}

TEST(ConnectionPoint, PointHoldsTheObjectAndTheSinks) {
    ComPtr<Sink> sink = com::Make<Sink>();
    ComPtr<IConnectionPoint> point;
    {
        ComPtr<Meter> meter = com::Make<Meter>();
        point = PointOf(*meter, _IMeterEvents::kIid);
        AdviseOrFail(*point, UnknownOf(*sink));
    }
    // The point keeps its container alive; the container keeps the sink.
    EXPECT_EQ(sink->AddRef(), 3u);
    // The count of 3 was made up of the local pointer, the connection and the probing AddRef,
    // which this call undoes.
    sink->Release();
    // The point held the last reference to the meter, so this destroys the meter, which lets go of
    // its sinks. The next probe therefore counts 2.
    point.Reset();
    EXPECT_EQ(sink->AddRef(), 2u);
    sink->Release();
}

TEST(ConnectionPoint_Fire, SinkUnadvisingItself_IsSafeAndCalledOnce) {
    ComPtr<Meter> meter = com::Make<Meter>();
    ComPtr<IConnectionPoint> point = PointOf(*meter, _IMeterEvents::kIid);
    ComPtr<Sink> self = com::Make<Sink>();
    ComPtr<Sink> after = com::Make<Sink>();
    const DWORD selfCookie = AdviseOrFail(*point, UnknownOf(*self));
    AdviseOrFail(*point, UnknownOf(*after));
    // A counted pointer in the lambda would close a ring while the sink is connected: point to
    // meter, meter to sink, and sink back to point.
    IConnectionPoint* raw = point.Get();
    self->m_during = [raw, selfCookie] { EXPECT_EQ(raw->Unadvise(selfCookie), S_OK); };
    self.Reset();  // only the point holds it now: unadvising drops the list's reference
    // During this event Unadvise drops the list's reference, the last one outside the call, yet
    // LevelChanged still reads m_result afterwards. Firing must therefore hold its own reference
    // to the sink until the call returns.
    meter->FireLevel(1);
    meter->FireLevel(2);
    EXPECT_EQ(after->m_levels, std::vector<LONG>({1, 2}));
    EXPECT_EQ(meter->Sinks(), 1u);
}

TEST(ConnectionPoint_Fire, SinkUnadvisingALaterSink_SkipsIt) {
    ComPtr<Meter> meter = com::Make<Meter>();
    ComPtr<IConnectionPoint> point = PointOf(*meter, _IMeterEvents::kIid);
    ComPtr<Sink> first = com::Make<Sink>();
    ComPtr<Sink> second = com::Make<Sink>();
    ComPtr<Sink> third = com::Make<Sink>();
    AdviseOrFail(*point, UnknownOf(*first));
    const DWORD secondCookie = AdviseOrFail(*point, UnknownOf(*second));
    AdviseOrFail(*point, UnknownOf(*third));
    IConnectionPoint* raw = point.Get();
    ComPtr<Sink> late = com::Make<Sink>();
    // Runs while event 1 is being delivered to the first sink. The second sink is removed before
    // its turn and gets nothing, the third is still reached, and the late one is not part of this
    // round.
    first->m_during = [&] {
        raw->Unadvise(secondCookie);
        AdviseOrFail(*raw, UnknownOf(*late));  // joins from the next event on
    };
    meter->FireLevel(1);
    // Left in place, the action would run again on event 2, reuse a spent cookie and connect the
    // late sink a second time.
    first->m_during = nullptr;
    meter->FireLevel(2);
    EXPECT_EQ(first->m_levels, std::vector<LONG>({1, 2}));
    EXPECT_TRUE(second->m_levels.empty());
    EXPECT_EQ(third->m_levels, std::vector<LONG>({1, 2}));
    EXPECT_EQ(late->m_levels, std::vector<LONG>({2}));
}

TEST(ConnectionPoint_Fire, FailingSink_DoesNotStopTheOthers) {
    ComPtr<Meter> meter = com::Make<Meter>();
    ComPtr<IConnectionPoint> point = PointOf(*meter, _IMeterEvents::kIid);
    ComPtr<Sink> failing = com::Make<Sink>();
    ComPtr<Sink> fine = com::Make<Sink>();
    failing->m_result = E_FAIL;
    AdviseOrFail(*point, UnknownOf(*failing));
    AdviseOrFail(*point, UnknownOf(*fine));
    // The failing sink was advised first, so the other one records 3 only if the round goes on
    // after E_FAIL.
    EXPECT_EQ(meter->FireLevel(3), E_FAIL);
    EXPECT_EQ(fine->m_levels, std::vector<LONG>({3}));
}

// A sink that counts calls from several threads.
class CountingSink final : public com::Object<com::DispatchImpl<_IMeterEvents>> {
  public:
    HRESULT LevelChanged(LONG) override {
        ++m_calls;
        return S_OK;
    }

    // Atomic because two threads fire at the same time and may be inside the same sink together.
    std::atomic<int> m_calls{0};
};

TEST(ConnectionPoint_Fire, OtherThreadsAdviseAndUnadviseWhileFiring) {
    ComPtr<Meter> meter = com::Make<Meter>();
    ComPtr<IConnectionPoint> point = PointOf(*meter, _IMeterEvents::kIid);
    ComPtr<CountingSink> steady = com::Make<CountingSink>();
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(static_cast<_IMeterEvents*>(steady.Get()), &cookie), S_OK);
    std::atomic<bool> stop{false};
    std::vector<std::thread> churners;
    for (int t = 0; t < 2; ++t) {
        churners.emplace_back([&] {
            while (!stop) {
                ComPtr<CountingSink> transient = com::Make<CountingSink>();
                DWORD c = 0;
                // Each round removes what it added. The transient sink may or may not see an event
                // in between, so its calls are not checked.
                point->Advise(static_cast<_IMeterEvents*>(transient.Get()), &c);
                point->Unadvise(c);
            }
        });
    }
    std::thread firer([&] {
        for (int i = 0; i < 2000; ++i) {
            meter->FireLevel(i);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        // This loop runs beside the firer thread, so two events can be in delivery at once. The
        // steady sink must get them all: 2000 + 2000 = 4000.
        meter->FireLevel(-i);
    }
    firer.join();
    // Set only after both firing loops have ended, so the list can keep changing for as long as
    // events are sent.
    stop = true;
    for (std::thread& t : churners) {
        t.join();
    }
    EXPECT_EQ(steady->m_calls, 4000);
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    EXPECT_EQ(meter->Sinks(), 0u);
}

}  // namespace
