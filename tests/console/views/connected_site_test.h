#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "console/shell/site_events.h"
#include "console/shell/user_interface.h"
#include "tests/console/support/sim_site_fixture.h"

namespace views {

// A site of one unit connected to the simulated unit site.
class ConnectedSiteTest : public test::SimSiteFixture {
  protected:
    class FinishReceiver final : public shell::SiteEventHandler {
      public:
        void AsyncFinish(eAsyncFinish code) override { finishes.push_back(code); }

        std::vector<eAsyncFinish> finishes;
    };

    // Starts the simulator with the unit and connects a site holding it.
    void Connect(sim::UnitAddress address, eObjectType type) {
        ASSERT_NO_FATAL_FAILURE(StartSim({{address}}));
        m_site = CreateSite();
        ASSERT_TRUE(m_site);
        m_unit = AddUnit(*m_site, type, address.deviceId);
        ASSERT_TRUE(m_unit);
        m_events = std::make_unique<shell::SiteEvents>(*m_site, m_finishes, m_timers);
        PointSite(*m_site);
        ASSERT_EQ(m_site->AsyncConnect(), S_OK);
        ASSERT_TRUE(ProcessEventsUntil([&] { return !m_finishes.finishes.empty(); }));
        ASSERT_EQ(m_finishes.finishes.front(), ASYNCFINISH_OPEN);
    }

    // Waits until the unit talks to the site and its values are current: strings, labels and
    // other writes reach it only then.
    bool UntilTheUnitTalks() {
        return ProcessEventsUntil([&] {
            VARIANT_BOOL unitComm = VARIANT_FALSE;
            m_unit->get_UnitComm(&unitComm);
            eQuality quality = QUALITY_UNKNOWN;
            m_unit->get_Quality(&quality);
            return unitComm != VARIANT_FALSE && quality == QUALITY_CURRENT;
        });
    }

    void TearDown() override { m_events.reset(); }

    FinishReceiver m_finishes;
    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXUnitObj> m_unit;
    std::unique_ptr<shell::SiteEvents> m_events;
    shell::TUserInterface m_ui;
};

}  // namespace views
