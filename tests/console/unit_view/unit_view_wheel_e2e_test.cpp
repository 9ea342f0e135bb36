// The wheel over the unit picture against the simulated unit site, on a screen too small for the
// unit view: the gain the user chose, which the view's scrolling brings under a still pointer,
// reaches the unit changed only once the user comes onto it.

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <memory>
#include <optional>

#include "console/shell/steady_scroll_area.h"
#include "console/shell/unit_picture/svg_unit_movie.h"
#include "console/views/unit_view.h"
#include "tests/console/support/wheel_notch.h"
#include "tests/console/unit_view/talking_unit_test.h"
#include "tests/sim/command_traits.h"
#include "tests/support/sim_units.h"

namespace views {
namespace {

using shell::unit_picture::AreaPartKind;
using shell::unit_picture::ChannelId;
using shell::unit_picture::SvgUnitMovie;

class UnitViewWheelE2eTest : public TalkingUnitTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(TalkingUnitTest::SetUp());
        m_window.resize(700, 360);
        m_scroller = new shell::SteadyScrollArea(&m_window);
        m_scroller->setGeometry(m_window.rect());
        m_scroller->setWidgetResizable(true);
        m_view = new TfrmUnitView(m_context, m_ui, [](QWidget& parent) {
            return std::make_unique<SvgUnitMovie>(parent);
        });
        // As tall as the view is on a screen far too small for it.
        m_view->setMinimumHeight(1200);
        m_scroller->setWidget(m_view);
        m_scroll = m_scroller->verticalScrollBar();
        m_view->Activate(m_unit.Get(), nullptr);
        m_window.show();
        m_window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
        m_movie = dynamic_cast<SvgUnitMovie*>(m_view->Picture().Player());
        ASSERT_TRUE(m_movie);
        ASSERT_GT(m_scroll->maximum(), 0) << "the view scrolls";
    }

    void TearDown() override {
        m_view = nullptr;
        m_window.hide();
        TalkingUnitTest::TearDown();
    }

    // The middle of a channel's gain, in the picture's coordinates.
    QPointF GainOf(ChannelId id) const {
        for (const auto& part : m_movie->Parts(id)) {
            if (part.kind == AreaPartKind::Gain) {
                return part.rect.center();
            }
        }
        ADD_FAILURE() << "no gain of " << id.group << id.channel;
        return {};
    }

    // The gain the unit holds for a channel of the picture.
    double UnitGain(ChannelId id) const {
        const auto channel = m_view->GetChannelAs<IQVXChannel>(
            static_cast<eGroup>(shell::unit_picture::GroupOfLetter(QString(QLatin1Char(id.group)))),
            static_cast<short>(id.channel));
        double gain = 0;
        EXPECT_TRUE(channel && channel->get_Gain(&gain) == S_OK);
        return gain;
    }

    // The gain the picture shows for a channel.
    std::optional<double> ShownGain(ChannelId id) const {
        const auto* shown = m_movie->State().Channel(id);
        bool ok = false;
        const double gain = shown && shown->gain ? shown->gain->toDouble(&ok) : 0;
        return ok ? std::optional(gain) : std::nullopt;
    }

    // The gains set on the unit since `from`.
    std::size_t GainFramesSince(std::uint64_t from) const {
        const auto log = m_sim->ReceivedLog();
        return static_cast<std::size_t>(std::count_if(log.begin(), log.end(), [&](const auto& r) {
            return r.sequence >= from && r.kind == sim::Received::Kind::Frame &&
                   r.frame.command == sim::cmd::kGain && !r.frame.IsQuery();
        }));
    }

    // The channel whose area lies under `global`, if any.
    std::optional<ChannelId> ChannelAt(QPointF global) const {
        if (m_window.childAt(m_window.mapFromGlobal(global).toPoint()) != m_movie) {
            return std::nullopt;
        }
        for (const auto& [id, area] : m_movie->Areas()) {
            if (area.contains(m_movie->mapFromGlobal(global))) {
                return id;
            }
        }
        return std::nullopt;
    }

    QWidget m_window;
    QScrollArea* m_scroller = nullptr;
    TfrmUnitView* m_view = nullptr;
    QScrollBar* m_scroll = nullptr;
    SvgUnitMovie* m_movie = nullptr;
};

// The chosen gain, brought under the still pointer by the view's scrolling however the user goes
// on turning, is not changed and the unit is sent no gain; the picture tells what is under the
// pointer after each scroll. Once the user moves onto the gain or clicks it, one notch sets it
// once, 0.5 dB lower.
TEST_F(UnitViewWheelE2eTest, AChosenGainScrolledUnderAStillPointerReachesTheUnitOnlyOnceComeOnto) {
    const int down = -QWheelEvent::DefaultDeltasPerStep;
    // How far a notch scrolls the view, with no gain chosen.
    const QWidget& viewport = *m_scroller->viewport();
    const QRect inSight(viewport.mapToGlobal(QPoint(0, 0)), viewport.size());
    m_scroll->setValue(0);
    test::TurnWheelAt(m_window, inSight.center(), down);
    const int notch = m_scroll->value();
    ASSERT_GT(notch, 0);
    m_scroll->setValue(0);

    // A gain in sight, and the point of the picture above it that a notch brings it to.
    std::optional<ChannelId> chosen;
    QPointF pointer;
    for (const auto& [id, area] : m_movie->Areas()) {
        if (chosen || m_movie->Parts(id).empty() || !ShownGain(id)) {
            continue;
        }
        const QPointF at = m_movie->mapToGlobal(GainOf(id));
        const QPointF above = at - QPointF(0, notch);
        if (inSight.contains(at.toPoint()) && inSight.contains(above.toPoint()) &&
            ChannelAt(above)) {
            chosen = id;
            pointer = above;
        }
    }
    ASSERT_TRUE(chosen) << "a gain in sight with the picture above it";
    test::MovePointer(m_movie->mapToGlobal(GainOf(*chosen)));
    QTest::mouseClick(m_movie, Qt::LeftButton, {}, GainOf(*chosen).toPoint());
    ASSERT_EQ(m_movie->ChosenGain(), chosen);
    const auto chosenUnderPointer = [&] {
        return ChannelAt(pointer) == chosen &&
               m_movie->OwnsWheel(m_movie->mapFromGlobal(pointer), Qt::NoModifier);
    };
    ASSERT_FALSE(chosenUnderPointer());
    double gain = UnitGain(*chosen);
    const std::uint64_t from = m_sim->NextSequence();

    for (const auto& way : test::WaysOfGoingOn()) {
        SCOPED_TRACE(way.name);
        m_scroll->setValue(0);
        test::MovePointer(pointer + QPointF(0, notch));
        test::MovePointer(pointer);
        ASSERT_EQ(m_movie->State().LinkOrigin(), ChannelAt(pointer));
        int first = 0;
        const QPointF at = test::TurnAsAUserDoes(m_window, pointer, way, [&] {
            EXPECT_TRUE(chosenUnderPointer()) << "the first notch brings the gain there";
            first = m_scroll->value();
        });
        EXPECT_GT(m_scroll->value(), first) << "the view goes on scrolling";
        EXPECT_EQ(UnitGain(*chosen), gain);
        EXPECT_EQ(m_movie->ChosenGain(), chosen);
        EXPECT_EQ(m_movie->State().LinkOrigin(), ChannelAt(at))
            << "the links are those of the channel under the pointer";
    }

    const struct {
        const char* name;
        std::function<void()> comeOnto;
    } comings[] = {
        {"the pointer moved off and back",
         [&] {
             test::MovePointer(pointer + QPointF(0, -40));
             test::MovePointer(pointer);
         }},
        {"a click on it",
         [&] {
             QTest::mouseClick(
                 m_movie, Qt::LeftButton, {}, m_movie->mapFromGlobal(pointer).toPoint());
         }},
    };

    std::size_t sets = 0;
    for (const auto& coming : comings) {
        SCOPED_TRACE(coming.name);
        m_scroll->setValue(0);
        test::MovePointer(pointer);
        test::TurnWheelAt(m_window, pointer, down);
        ASSERT_TRUE(chosenUnderPointer());
        const int scrolled = m_scroll->value();
        coming.comeOnto();
        ASSERT_EQ(m_movie->ChosenGain(), chosen);
        const std::uint64_t step = m_sim->NextSequence();
        test::TurnWheelAt(m_window, pointer, down);
        EXPECT_EQ(m_scroll->value(), scrolled) << "the view holds still";
        gain -= 0.5;
        const auto set = m_sim->WaitForReceived(
            [&](const sim::Received& r) {
                return r.kind == sim::Received::Kind::Frame && r.frame.command == sim::cmd::kGain &&
                       !r.frame.IsQuery();
            },
            ::test::kSimWaitMs,
            step);
        ASSERT_TRUE(set) << "one notch sets the gain";
        EXPECT_EQ(set->frame.Value(), static_cast<std::int16_t>(gain * 100));
        EXPECT_EQ(GainFramesSince(from), ++sets) << "no other gain reached the unit";
        ASSERT_TRUE(ProcessEventsUntil([&] { return ShownGain(*chosen) == gain; }));
    }
}

}  // namespace
}  // namespace views
