// The unit view against the simulated unit site: edits on the picture reach the unit, the unit's
// own reports reach the picture, and a unit that drops the line takes its marks with it.

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <thread>

#include "console/views/unit_view.h"
#include "tests/console/support/recording_movie_player.h"
#include "tests/console/unit_view/talking_unit_test.h"
#include "tests/sim/command_traits.h"
#include "tests/support/sim_units.h"

namespace views {
namespace {

using ::test::kMerq;
// The upper limit for waiting on a frame or on the lost line. The waits end as soon as their
// condition holds.
constexpr platform::sync::Tick kWaitMs = 20'000;

// Joins a real unit view to a unit that is already talking to the simulator, with a recording
// player as the picture. Tests raise picture events and look for frames at the simulator, or make
// the simulator report and look for writes in the player.
class UnitViewE2eTest : public TalkingUnitTest {
  protected:
    void SetUp() override {
        // The unit must be talking before the view is activated on it. The writes made by
        // activation are cleared afterwards, so a test sees only what its own steps cause.
        ASSERT_NO_FATAL_FAILURE(TalkingUnitTest::SetUp());
        m_view = std::make_unique<TfrmUnitView>(m_context, m_ui, [this](QWidget& parent) {
            auto player = std::make_unique<test::RecordingMoviePlayer>(parent);
            // The view takes ownership of the player; this plain pointer is only for looking in
            // and is valid as long as the view lives.
            m_player = player.get();
            return player;
        });
        m_view->Activate(m_unit.Get(), nullptr);
        m_player->writes.clear();
    }

    void TearDown() override {
        // The view goes first, while the unit, the context and the connection it works with still
        // exist.
        m_view.reset();
        TalkingUnitTest::TearDown();
    }

    // Compares values only and ignores the variable they were written to.
    bool Written(const QString& value) const {
        return std::any_of(m_player->writes.begin(),
                           m_player->writes.end(),
                           [&](const auto& write) { return write.second == value; });
    }

    std::unique_ptr<TfrmUnitView> m_view;
    test::RecordingMoviePlayer* m_player = nullptr;
};

TEST_F(UnitViewE2eTest, EditsOnThePictureReachTheUnit) {
    struct Case {
        const char* edit;
        std::uint16_t command;
        eGroup group;
        int channel;
        std::int16_t value;
    };

    // Gains travel in hundredths, so -6.5 on the picture is -650 in the frame; a mute travels as
    // 1.
    const Case cases[] = {
        {"91|O|3|1|-6.5", sim::cmd::kGain, grp_O, 3, -650},
        {"63|M|2|1|TGL_ON", sim::cmd::kMute, grp_M, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        // Taken before the edit is raised, so the wait skips frames received earlier and cannot
        // miss a quick one.
        const std::uint64_t from = m_sim->NextSequence();
        m_player->Raise(QStringLiteral("UserCallback"), QString::fromLatin1(c.edit));
        const std::optional<sim::Received> frame = m_sim->WaitForReceived(
            [&](const sim::Received& r) {
                // Queries are excluded because a query for the same command and channel would
                // match without carrying the edit.
                return r.kind == sim::Received::Kind::Frame && r.frame.command == c.command &&
                       !r.frame.IsQuery() && r.frame.Group() == c.group &&
                       r.frame.Channel() == c.channel;
            },
            kWaitMs,
            from);
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->frame.Value(), c.value);
    }
}

TEST_F(UnitViewE2eTest, TheUnitsReportsReachThePicture) {
    ASSERT_EQ(m_sim->ReportMute(kMerq, grp_O, 3, true), 1);
    // An output's values: NOM, mute, gain, name.
    const QRegularExpression muted(QStringLiteral("^-10\\|O\\|3\\|1\\|\\w+\\^True\\^"));
    ASSERT_TRUE(ProcessEventsUntil([&] {
        return std::any_of(m_player->writes.begin(), m_player->writes.end(), [&](const auto& w) {
            return muted.match(w.second).hasMatch();
        });
    }));
    // Bits 0 and 2 are set, and the picture receives the whole mask as one decimal number, 5.
    ASSERT_EQ(m_sim->ReportGate(kMerq, 0b101), 1);
    EXPECT_TRUE(ProcessEventsUntil([&] { return Written(QStringLiteral("-2|M|1|1|5")); }));
}

// The service tells of the lost line on its own thread and goes on at once: the view takes the
// change later, on the GUI thread.
TEST_F(UnitViewE2eTest, ALostLineClearsTheMarksWithoutHoldingTheService) {
    ASSERT_EQ(m_sim->ReportGate(kMerq, 0b1), 1);
    ASSERT_TRUE(ProcessEventsUntil([&] { return Written(QStringLiteral("-2|M|1|1|1")); }));
    m_player->writes.clear();
    m_sim->CloseConnections();
    platform::sync::SteadyClock real;
    const platform::sync::Tick end = real.Now() + kWaitMs;
    eQuality quality = QUALITY_CURRENT;
    // Polls with plain sleeps on purpose. Running the event loop here would let the view handle
    // the change, and the check below that nothing has been written yet would lose its meaning.
    while (quality >= QUALITY_PENDING_UP && real.Now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(m_unit->get_Quality(&quality), S_OK);
    }
    ASSERT_LT(quality, QUALITY_PENDING_UP);
    EXPECT_TRUE(m_player->writes.empty());
    EXPECT_TRUE(ProcessEventsUntil([&] {
        return Written(QStringLiteral("186|M|1|1|0")) && Written(QStringLiteral("197|M|1|1|0")) &&
               Written(QStringLiteral("-2|M|1|1|0"));
    }));
}

}  // namespace
}  // namespace views
