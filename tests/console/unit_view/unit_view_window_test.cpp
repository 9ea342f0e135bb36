// The unit view in the main window, as the program shows it: a click on a channel locks its
// links and tells the site manager, and the zoom button opens the channel view on its channel
// through the site navigation.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QImage>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <QWheelEvent>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <tuple>

#include "console/shell/console_registry.h"
#include "console/shell/data_folder.h"
#include "console/shell/dll_res.h"
#include "console/shell/main_window.h"
#include "console/shell/site_item.h"
#include "console/shell/site_manager.h"
#include "console/shell/unit_item.h"
#include "console/shell/unit_picture/flash_text.h"
#include "console/shell/unit_picture/svg_unit_movie.h"
#include "console/shell/view_manager.h"
#include "console/views/channel_view.h"
#include "console/views/register_views.h"
#include "console/views/site_navigation.h"
#include "console/views/unit_view.h"
#include "tests/console/support/main_window_host.h"
#include "tests/console/support/service_site_fixture.h"
#include "tests/console/support/wheel_notch.h"
#include "tests/console/unit_view/picture_click.h"
#include "tests/support/screenshot.h"

namespace views {
namespace {

class UnitViewWindowTest : public test::ServiceSiteFixture {
  protected:
    UnitViewWindowTest() {
        EXPECT_TRUE(
            shell::PrepareDataFolder(m_context.directories, shell::ConsoleRegistry(), m_prompter));
        RegisterViews(m_context);
        m_host.Open().resize(1200, 760);
    }

    // Opens a document holding one unit of `type`; its item.
    shell::TQVXUnitItem* Open(int type) {
        com::ComPtr<IQVXSite> site = CreateSite();
        AddUnit(*site, static_cast<eObjectType>(type), 0);
        const std::filesystem::path file = m_env.Root() / "Hall.qvx";
        EXPECT_EQ(site->SaveDocument(file.u16string(), VARIANT_TRUE, VARIANT_TRUE), S_OK);
        EXPECT_TRUE(m_host.Window().SiteMan().OpenDocument(QString::fromStdString(file.string())));
        return m_host.Window().SiteMan().SelectedSite()->FindUnit(type, 0);
    }

    // Opens a document holding a Sarn (device 0) and a Kasdre (device 1), the Sarn selected; its
    // item.
    shell::TQVXSiteItem* OpenSarnAndKasdre() {
        com::ComPtr<IQVXSite> site = CreateSite();
        AddUnit(*site, ID_DovranceSarnUnit, 0);
        AddUnit(*site, ID_DovranceMorkUnit, 1);
        const std::filesystem::path file = m_env.Root() / "Hall.qvx";
        EXPECT_EQ(site->SaveDocument(file.u16string(), VARIANT_TRUE, VARIANT_TRUE), S_OK);
        EXPECT_TRUE(m_host.Window().SiteMan().OpenDocument(QString::fromStdString(file.string())));
        shell::TQVXSiteItem* item = m_host.Window().SiteMan().SelectedSite();
        if (item && item->FindUnit(ID_DovranceSarnUnit, 0)) {
            item->SelectUnit(item->FindUnit(ID_DovranceSarnUnit, 0));
        }
        return item;
    }

    // The window shown with the unit view.
    TfrmUnitView* ShowUnitView() {
        m_host.Window().show();
        m_host.Window().ShowView(TfrmUnitView::kViewIndex);
        return dynamic_cast<TfrmUnitView*>(m_context.ViewManager().Form(TfrmUnitView::kViewIndex));
    }

    // The unit view's picture, its window active so that keys and the focus reach it; null where
    // the window does not become active or the unit shows no picture.
    shell::unit_picture::SvgUnitMovie* ActivePicture(TfrmUnitView& view) {
        m_host.Window().activateWindow();
        if (!QTest::qWaitForWindowActive(&m_host.Window())) {
            return nullptr;
        }
        QCoreApplication::processEvents();
        return dynamic_cast<shell::unit_picture::SvgUnitMovie*>(view.Picture().Player());
    }

    test::MainWindowHost m_host{m_context};
};

TEST_F(UnitViewWindowTest, AClickOnAMicrophoneLocksItsLinks) {
    shell::TQVXUnitItem* sarn = Open(54);
    ASSERT_TRUE(sarn);
    TfrmUnitView* view = ShowUnitView();
    ASSERT_TRUE(view);
    QCoreApplication::processEvents();
    const std::optional<QPoint> at = test::ClickPictureChannel(*view, {'M', 1});
    ASSERT_TRUE(at);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->Links().RoutingLocked());
    const auto* movie = dynamic_cast<shell::unit_picture::SvgUnitMovie*>(view->Picture().Player());
    EXPECT_EQ(movie->State().LinkOrigin(), (shell::unit_picture::ChannelId{'M', 1}));
    EXPECT_TRUE(m_host.Window().SiteMan().RoutingShown());
    EXPECT_EQ(m_host.Window().SiteMan().RoutingUnit(), sarn);
    test::SaveScreenshot(m_host.Window(), QStringLiteral("unit-view-main-window-locked-links"));
    view->PictureMouseUp(*at);
    EXPECT_FALSE(view->Links().RoutingLocked());
    EXPECT_FALSE(m_host.Window().SiteMan().RoutingShown());
}

TEST_F(UnitViewWindowTest, ZoomButtonOpensTheChannelViewOnItsChannel) {
    shell::TQVXUnitItem* sarn = Open(54);
    ASSERT_TRUE(sarn);
    TfrmUnitView* view = ShowUnitView();
    ASSERT_TRUE(view);
    ASSERT_TRUE(view->Picture().OnQVXUserClick);
    view->Picture().OnQVXUserClick(QStringLiteral("btnZoom"), grp_O, 4);
    auto& navigation = static_cast<TfrmSiteNavigation&>(m_host.Window().SiteNavigation()->Widget());
    EXPECT_EQ(navigation.Tree().currentItem(), navigation.FindChannelNode(sarn, grp_O, 4));
    EXPECT_EQ(sarn->SelectedGroup, grp_O);
    EXPECT_EQ(sarn->SelectedChannel, 4);
    ASSERT_TRUE(m_host.Window().CurrentView());
    EXPECT_EQ(m_host.Window().CurrentView()->ViewIndex(), TfrmChannelView::kViewIndex);
}

// Every gain the picture shows, as the unit holds it.
std::map<std::pair<char, int>, double> Gains(TfrmUnitView& view,
                                             const shell::unit_picture::SvgUnitMovie& movie) {
    std::map<std::pair<char, int>, double> gains;
    for (const auto& [id, area] : movie.Areas()) {
        const auto parts = movie.Parts(id);
        if (std::none_of(parts.begin(), parts.end(), [](const auto& part) {
                return part.kind == shell::unit_picture::AreaPartKind::Gain;
            })) {
            continue;
        }
        const auto channel = view.GetChannelAs<IQVXChannel>(
            static_cast<eGroup>(shell::unit_picture::GroupOfLetter(QString(QLatin1Char(id.group)))),
            static_cast<short>(id.channel));
        double gain = 0;
        if (channel && channel->get_Gain(&gain) == S_OK) {
            gains[{id.group, id.channel}] = gain;
        }
    }
    return gains;
}

// One notch towards the user at a point of the screen, delivered as the window system delivers
// it: to the widget under the pointer.
void WheelAt(QWidget& window, QPoint global) {
    test::TurnWheelAt(window, QPointF(global), -QWheelEvent::DefaultDeltasPerStep);
}

// On a screen too small for the unit view, the wheel turned to scroll it after a click on a
// part of the picture that is no gain scrolls the view and changes no gain on its way; once the
// user clicked a gain, the wheel over it steps that gain and the view holds still.
TEST_F(UnitViewWindowTest, TheWheelScrollsTheViewPastEveryGainButTheChosenOne) {
    using shell::unit_picture::AreaPartKind;
    using shell::unit_picture::ChannelId;
    ASSERT_TRUE(Open(54));
    TfrmUnitView* view = ShowUnitView();
    ASSERT_TRUE(view);
    // The view as tall as on a screen far too small for it.
    m_host.Window().ViewScroller()->widget()->setMinimumHeight(1200);
    auto* movie = ActivePicture(*view);
    ASSERT_TRUE(movie);
    QScrollBar& scroll = *m_host.Window().ViewScroller()->verticalScrollBar();
    ASSERT_GT(scroll.maximum(), 0) << "the view scrolls";
    const auto part = [&](ChannelId id, AreaPartKind kind, int propId = 0) {
        for (const auto& p : movie->Parts(id)) {
            if (p.kind == kind && p.propId == propId) {
                return p.rect.center().toPoint();
            }
        }
        ADD_FAILURE() << "no such part of " << id.group << id.channel;
        return QPoint();
    };
    const auto before = Gains(*view, *movie);
    ASSERT_FALSE(before.empty());

    const struct {
        const char* name;
        ChannelId id;
        AreaPartKind kind;
        int propId = 0;
    } clicks[] = {
        {"a bus's name", {'E', 3}, AreaPartKind::Name},
        {"a channel's name", {'M', 1}, AreaPartKind::Name},
        {"a channel's mute", {'M', 2}, AreaPartKind::Lamp, 63},
        {"a channel's echo canceller", {'M', 2}, AreaPartKind::Lamp, 87},
    };

    for (const auto& c : clicks) {
        SCOPED_TRACE(c.name);
        scroll.setValue(0);
        QTest::mouseClick(movie, Qt::LeftButton, {}, part(c.id, c.kind, c.propId));
        ASSERT_TRUE(movie->hasFocus());
        const QPoint pointer = movie->mapToGlobal(part({'M', 1}, AreaPartKind::Gain));
        ASSERT_EQ(m_host.Window().childAt(m_host.Window().mapFromGlobal(pointer)), movie);
        for (int notch = 0; notch < 6; ++notch) {
            WheelAt(m_host.Window(), pointer);
        }
        EXPECT_GT(scroll.value(), 0) << "the view scrolls";
        EXPECT_EQ(Gains(*view, *movie), before);
    }

    scroll.setValue(scroll.maximum() / 2);
    const QWidget& viewport = *m_host.Window().ViewScroller()->viewport();
    const QRect inSight(viewport.mapToGlobal(QPoint(0, 0)), viewport.size());
    std::optional<ChannelId> shown;
    for (const auto& [channel, gain] : before) {
        const ChannelId id{channel.first, channel.second};
        if (!shown && inSight.contains(movie->mapToGlobal(part(id, AreaPartKind::Gain)))) {
            shown = id;
        }
    }
    ASSERT_TRUE(shown) << "a gain in sight";
    const QPoint gain = part(*shown, AreaPartKind::Gain);
    QTest::mouseClick(movie, Qt::LeftButton, {}, gain);
    const int scrolled = scroll.value();
    WheelAt(m_host.Window(), movie->mapToGlobal(gain));
    EXPECT_EQ(scroll.value(), scrolled);
    auto stepped = before;
    stepped[{shown->group, shown->channel}] -= 0.5;
    EXPECT_EQ(Gains(*view, *movie), stepped);
}

}  // namespace
}  // namespace views

namespace views {
namespace {

using shell::unit_picture::AreaPartKind;
using shell::unit_picture::ChannelId;
using shell::unit_picture::SvgUnitMovie;

// The centre of a part of the picture, in the picture's coordinates.
QPoint PartCentre(const SvgUnitMovie& movie, ChannelId id, AreaPartKind kind, int propId = 0) {
    for (const auto& part : movie.Parts(id)) {
        if (part.kind == kind && part.propId == propId) {
            return part.rect.center().toPoint();
        }
    }
    ADD_FAILURE() << "no such part of " << id.group << id.channel;
    return {};
}

// A switch of a channel as the unit holds it.
template <typename I>
eOnOffToggle Switched(I& object, HRESULT (I::*get)(eOnOffToggle*)) {
    eOnOffToggle value = OFF;
    EXPECT_EQ((object.*get)(&value), S_OK);
    return value;
}

// The unit view's edits from its picture, recorded on their way to the unit while it lives.
class SentEdits {
  public:
    explicit SentEdits(TfrmUnitView& view) : m_view(view), m_apply(view.Picture().OnQVXUser) {
        view.Picture().OnQVXUser = [this](const shell::unit_picture::TQVXFlashDataItem& item) {
            sent << QStringLiteral("%1 %2 %3 %4")
                        .arg(item.PropId)
                        .arg(item.Group)
                        .arg(item.Channel)
                        .arg(item.Text);
            m_apply(item);
        };
    }

    ~SentEdits() { m_view.Picture().OnQVXUser = m_apply; }

    QStringList sent;

  private:
    TfrmUnitView& m_view;
    std::function<void(const shell::unit_picture::TQVXFlashDataItem&)> m_apply;
};

// With the picture focused, Space over a switch the user did not choose leaves it as it is on the
// unit and sends nothing; over a gain it chooses that gain, which the wheel then steps.
TEST_F(UnitViewWindowTest, SpaceOverASwitchChangesNothingOnTheUnit) {
    ASSERT_TRUE(Open(54));
    TfrmUnitView* view = ShowUnitView();
    ASSERT_TRUE(view);
    auto* movie = ActivePicture(*view);
    ASSERT_TRUE(movie);
    QTest::mouseClick(movie, Qt::LeftButton, {}, PartCentre(*movie, {'M', 1}, AreaPartKind::Name));
    ASSERT_TRUE(movie->hasFocus());
    const auto space = [&](QPoint over) {
        QCursor::setPos(movie->mapToGlobal(over));
        QTest::keyClick(movie, Qt::Key_Space);
        QCoreApplication::processEvents();
    };
    const auto output = view->GetChannelAs<IQVXChannel>(grp_O, 3);
    const auto mic = view->GetChannelAs<IQVXMIC>(grp_M, 2);
    ASSERT_TRUE(output && mic);

    const struct {
        const char* name;
        ChannelId id;
        int propId;
        std::function<eOnOffToggle()> state;
    } switches[] = {
        {"an output's mute",
         {'O', 3},
         63,
         [&] { return Switched<IQVXChannel>(*output, &IQVXChannel::get_Mute); }},
        {"a microphone's mute",
         {'M', 2},
         63,
         [&] { return Switched<IQVXChannel>(*mic, &IQVXChannel::get_Mute); }},
        {"a microphone's echo canceller",
         {'M', 2},
         87,
         [&] { return Switched<IQVXMIC>(*mic, &IQVXMIC::get_AEC); }},
    };

    SentEdits edits(*view);
    for (const auto& s : switches) {
        SCOPED_TRACE(s.name);
        const eOnOffToggle before = s.state();
        space(PartCentre(*movie, s.id, AreaPartKind::Lamp, s.propId));
        EXPECT_EQ(s.state(), before);
        EXPECT_TRUE(edits.sent.isEmpty()) << edits.sent.join(u';').toStdString();
        EXPECT_FALSE(movie->ChosenGain());
    }

    const QPoint gain = PartCentre(*movie, {'O', 3}, AreaPartKind::Gain);
    double level = 0;
    ASSERT_EQ(output->get_Gain(&level), S_OK);
    space(gain);
    EXPECT_EQ(movie->ChosenGain(), (ChannelId{'O', 3}));
    EXPECT_TRUE(edits.sent.isEmpty()) << edits.sent.join(u';').toStdString();
    WheelAt(m_host.Window(), movie->mapToGlobal(gain));
    double stepped = 0;
    ASSERT_EQ(output->get_Gain(&stepped), S_OK);
    EXPECT_EQ(stepped, level - 0.5);
}

// Unloadable pictures while it lives: the context's resource file is one that is gone.
class ResourcesGone {
  public:
    ResourcesGone(shell::ConsoleContext& context, const std::filesystem::path& missing)
        : m_context(context), m_kept(context.dllRes), m_missing(missing, m_logger) {
        context.dllRes = &m_missing;
    }

    ~ResourcesGone() { m_context.dllRes = m_kept; }

  private:
    shell::ConsoleContext& m_context;
    const shell::TDLLRes* m_kept;
    platform::log::Log m_log;
    platform::log::Logger m_logger{m_log, "resources gone"};
    shell::TDLLRes m_missing;
};

// The wheel steps no gain chosen on the last unit's picture on the next unit. Here the next unit's
// picture cannot be shown, and the unit changes while another window is active, so the picture
// has the focus again when the user comes back.
TEST_F(UnitViewWindowTest, ANewUnitWithoutAPictureTakesNoStepOfTheLastUnitsChosenGain) {
    shell::TQVXSiteItem* item = OpenSarnAndKasdre();
    ASSERT_TRUE(item);
    shell::TQVXUnitItem* mork = item->FindUnit(ID_DovranceMorkUnit, 1);
    ASSERT_TRUE(mork);
    TfrmUnitView* view = ShowUnitView();
    ASSERT_TRUE(view);
    auto* movie = ActivePicture(*view);
    ASSERT_TRUE(movie);
    const QPoint gain = PartCentre(*movie, {'O', 3}, AreaPartKind::Gain);
    QTest::mouseClick(movie, Qt::LeftButton, {}, gain);
    ASSERT_EQ(movie->ChosenGain(), (ChannelId{'O', 3}));

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ResourcesGone gone(m_context, m_env.Root() / "Orrisk.rcc");
    item->SelectUnit(mork);
    QCoreApplication::processEvents();
    ASSERT_EQ(view->Unit(), mork->Unit());
    ASSERT_TRUE(movie->Areas().empty()) << "no picture";
    m_host.Window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_host.Window()));
    EXPECT_FALSE(movie->ChosenGain());

    const auto output = view->GetChannelAs<IQVXChannel>(grp_O, 3);
    ASSERT_TRUE(output);
    double before = 0;
    ASSERT_EQ(output->get_Gain(&before), S_OK);
    SentEdits edits(*view);
    WheelAt(m_host.Window(), movie->mapToGlobal(gain));
    EXPECT_TRUE(edits.sent.isEmpty()) << edits.sent.join(u';').toStdString();
    double after = 0;
    ASSERT_EQ(output->get_Gain(&after), S_OK);
    EXPECT_EQ(after, before);
}

// A unit whose picture cannot be shown shows none, and nothing of the last unit's picture acts on
// it: neither a button, nor a name or gain editor (one left open included), nor Space.
TEST_F(UnitViewWindowTest, ANewUnitWithoutAPictureShowsNoneAndNothingOfTheLastOneActs) {
    shell::TQVXSiteItem* item = OpenSarnAndKasdre();
    ASSERT_TRUE(item);
    shell::TQVXUnitItem* sarn = item->FindUnit(ID_DovranceSarnUnit, 0);
    shell::TQVXUnitItem* kasdre = item->FindUnit(ID_DovranceMorkUnit, 1);
    ASSERT_TRUE(sarn && kasdre);
    TfrmUnitView* view = ShowUnitView();
    ASSERT_TRUE(view);
    auto* movie = ActivePicture(*view);
    ASSERT_TRUE(movie);
    const ChannelId output{'O', 3};
    const QPoint name = PartCentre(*movie, output, AreaPartKind::Name);
    const QPoint gain = PartCentre(*movie, output, AreaPartKind::Gain);
    const QPoint mute = PartCentre(*movie, output, AreaPartKind::Lamp, 63);
    const QPoint zoom = PartCentre(*movie, output, AreaPartKind::Zoom);
    const auto editors = [&] { return movie->findChildren<QLineEdit*>(); };
    // The last unit's name editor is open with a new name when the unit changes.
    QTest::mouseDClick(movie, Qt::LeftButton, {}, name);
    ASSERT_EQ(editors().size(), 1);
    QTest::keyClicks(editors().front(), QStringLiteral("LOBBY"));

    {
        ResourcesGone gone(m_context, m_env.Root() / "Orrisk.rcc");
        item->SelectUnit(kasdre);
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(view->Unit(), kasdre->Unit());
    EXPECT_FALSE(view->Picture().MovieSet());
    EXPECT_TRUE(movie->Areas().empty());
    test::SaveScreenshot(m_host.Window(), QStringLiteral("unit-view-unit-without-picture"));
    const QImage shown = movie->grab().toImage();
    const QRgb background = QColor(Qt::black).rgb();
    bool plain = true;
    for (int y = 0; y < shown.height() && plain; ++y) {
        for (int x = 0; x < shown.width() && plain; ++x) {
            plain = shown.pixel(x, y) == background;
        }
    }
    EXPECT_TRUE(plain) << "the picture shows nothing but its background";

    const auto output3 = view->GetChannelAs<IQVXChannel>(grp_O, 3);
    ASSERT_TRUE(output3);
    const auto values = [&] {
        com::Bstr text;
        double level = 0;
        EXPECT_EQ(output3->get_Name(&text), S_OK);
        EXPECT_EQ(output3->get_Gain(&level), S_OK);
        return std::tuple(text, level, Switched<IQVXChannel>(*output3, &IQVXChannel::get_Mute));
    };
    const auto before = values();
    const auto space = [&](QPoint over) {
        QCursor::setPos(movie->mapToGlobal(over));
        QTest::keyClick(movie, Qt::Key_Space);
    };

    const struct {
        const char* name;
        std::function<void()> act;
    } acts[] = {
        {"Return in the editor left open",
         [&] {
             for (QLineEdit* editor : editors()) {
                 QTest::keyClick(editor, Qt::Key_Return);
             }
         }},
        {"a click on the mute", [&] { QTest::mouseClick(movie, Qt::LeftButton, {}, mute); }},
        {"a click on the zoom", [&] { QTest::mouseClick(movie, Qt::LeftButton, {}, zoom); }},
        {"a double click on the name",
         [&] { QTest::mouseDClick(movie, Qt::LeftButton, {}, name); }},
        {"a double click on the gain",
         [&] { QTest::mouseDClick(movie, Qt::LeftButton, {}, gain); }},
        {"Space over the mute", [&] { space(mute); }},
        {"Space over the gain, then the wheel",
         [&] {
             space(gain);
             WheelAt(m_host.Window(), movie->mapToGlobal(gain));
         }},
    };

    SentEdits edits(*view);
    for (const auto& a : acts) {
        SCOPED_TRACE(a.name);
        a.act();
        QCoreApplication::processEvents();
        EXPECT_TRUE(edits.sent.isEmpty()) << edits.sent.join(u';').toStdString();
        EXPECT_TRUE(editors().isEmpty());
        EXPECT_FALSE(movie->ChosenGain());
        ASSERT_TRUE(m_host.Window().CurrentView());
        EXPECT_EQ(m_host.Window().CurrentView()->ViewIndex(), TfrmUnitView::kViewIndex);
        EXPECT_EQ(values(), before);
    }

    // The next unit with a picture shows it again.
    item->SelectUnit(sarn);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->Picture().MovieSet());
    EXPECT_TRUE(movie->Areas().contains(output));
}

// On a screen too small for the unit view, Tab moves the view only to show a control of it that
// is out of sight: not when the focus leaves the view from the picture, nor when it comes to the
// picture, larger than the view and partly in sight.
TEST_F(UnitViewWindowTest, TabOutOfThePictureLeavesTheViewWhereItWas) {
    ASSERT_TRUE(Open(54));
    TfrmUnitView* view = ShowUnitView();
    ASSERT_TRUE(view);
    QScrollArea& scroller = *m_host.Window().ViewScroller();
    scroller.widget()->setMinimumSize(2400, 1400);
    auto* movie = ActivePicture(*view);
    ASSERT_TRUE(movie);
    QScrollBar& across = *scroller.horizontalScrollBar();
    QScrollBar& down = *scroller.verticalScrollBar();
    ASSERT_GT(movie->width(), scroller.viewport()->width());
    ASSERT_GT(across.maximum(), 300);
    ASSERT_GT(down.maximum(), 300);
    // A control of the view beyond the room the screen leaves it, next after the picture.
    QLineEdit control(view);
    control.setGeometry(1200, 1000, 120, 24);
    QWidget::setTabOrder(movie, &control);
    const auto inSight = [&](const QWidget& widget) {
        const QRect shown(scroller.viewport()->mapToGlobal(QPoint(0, 0)),
                          scroller.viewport()->size());
        return shown.intersects(QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size()));
    };

    enum class Lands { OutsideTheView, OnTheControl, OnThePicture };

    const struct {
        const char* name;
        bool control;
        QWidget* from;
        Qt::Key key;
        Lands lands;
    } cases[] = {
        {"Tab out of the picture", false, movie, Qt::Key_Tab, Lands::OutsideTheView},
        {"Shift+Tab out of the picture", false, movie, Qt::Key_Backtab, Lands::OutsideTheView},
        {"Tab from the picture to a control out of sight",
         true,
         movie,
         Qt::Key_Tab,
         Lands::OnTheControl},
        {"Shift+Tab from that control back to the picture",
         true,
         &control,
         Qt::Key_Backtab,
         Lands::OnThePicture},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        control.setVisible(c.control);
        c.from->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(c.from->hasFocus());
        across.setValue(100);
        down.setValue(50);
        ASSERT_FALSE(inSight(control));
        QTest::keyClick(
            c.from, c.key, c.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        const QWidget* focus = QApplication::focusWidget();
        switch (c.lands) {
            case Lands::OutsideTheView:
                EXPECT_FALSE(focus && scroller.isAncestorOf(focus));
                break;
            case Lands::OnTheControl:
                EXPECT_EQ(focus, &control);
                EXPECT_TRUE(inSight(control)) << "the control comes into sight";
                continue;
            case Lands::OnThePicture:
                EXPECT_EQ(focus, movie);
                break;
        }
        EXPECT_EQ(across.value(), 100);
        EXPECT_EQ(down.value(), 50);
    }
}

}  // namespace
}  // namespace views
