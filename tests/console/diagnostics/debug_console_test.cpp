// The debug console and its pages against the real service objects of offline units: sheets
// and their pages, the site it follows, the two layouts.

#include "console/diagnostics/debug_console.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

#include "console/diagnostics/gate_layout.h"
#include "console/diagnostics/gate_status.h"
#include "console/diagnostics/meter_control.h"
#include "console/diagnostics/metering.h"
#include "console/diagnostics/signal_generator.h"
#include "console/diagnostics/sys_check_config.h"
#include "console/diagnostics/system_checks.h"
#include "console/shell/controls/form_foot.h"
#include "console/shell/controls/form_scaling.h"
#include "console/shell/controls/image_selector.h"
#include "console/shell/controls/lamp.h"
#include "console/shell/kw_qvx_listener.h"
#include "console/shell/veto_tab_widget.h"
#include "service/idl/input_interfaces.h"
#include "tests/console/support/scale_check.h"
#include "tests/console/support/service_site_fixture.h"

namespace diagnostics {
namespace {

class DebugConsoleTest : public test::ServiceSiteFixture {
  protected:
    void SetUp() override {
        m_site = CreateSite();
        ASSERT_TRUE(m_site);
        m_jyr = AddUnit(*m_site, ID_QVXQarUnit, 0);
        AddUnit(*m_site, ID_QVXQarUnit, 1);
        AddUnit(*m_site, ID_QVXPluxUnit, 0);
        InstallDebugConsole(m_context, m_mainWindow);
    }

    void TearDown() override {
        if (TfrmDebugConsole* console = Console()) {
            delete console;
        }
    }

    // Whether the console is gone, once its deferred deletion has run.
    bool Gone() const {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return Console() == nullptr;
    }

    TfrmDebugConsole* Console() const {
        return m_mainWindow.findChild<TfrmDebugConsole*>(QString(), Qt::FindDirectChildrenOnly);
    }

    void Show(int page) { m_context.entryPoints.ShowDebugConsole(m_site.Get(), m_jyr.Get(), page); }

    // What the console shows of its current sheet, in the sheet's coordinates: where its
    // contents scroll (a screen smaller than the console), what the scrolling area's view holds.
    static QRect SheetInSight(TfrmDebugConsole& console) {
        const QWidget& sheet = *console.Tabs().currentWidget();
        QRect seen(QPoint(0, 0), sheet.size());
        if (auto* area = console.findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly)) {
            const QWidget& view = *area->viewport();
            seen &= QRect(sheet.mapFrom(&view, QPoint(0, 0)), view.size());
        }
        return seen;
    }

    // A page's extent along one axis centred in the extent seen where it fits there (an odd
    // difference leaves the extra pixel after it), else starting where what is seen starts.
    static bool CentredInSight(int start, int extent, int seenStart, int seenExtent) {
        if (extent > seenExtent) {
            return start == seenStart;
        }
        const int before = start - seenStart;
        const int after = seenStart + seenExtent - (start + extent);
        return before >= 0 && (after == before || after == before + 1);
    }

    QWidget m_mainWindow;
    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXUnitObj> m_jyr;
};

TEST_F(DebugConsoleTest, ShowingAnOpenConsoleKeepsItsSheet) {
    Show(1);
    TfrmDebugConsole* console = Console();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->windowTitle(), "Debug Console");
    EXPECT_EQ(console->ShownSheet(), Sheet::MeterView);
    // Its design size, within its screen with its frame (the offscreen one is narrower): it
    // scrolls the rest.
    EXPECT_EQ(console->size(), test::ScrolledWindowSize(*console, QSize(878, 655)));
    // A tool window of a fixed size: it can be minimised and closed, not maximised.
    const Qt::WindowFlags flags = console->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(m_context.CurrentHelpContext, 20);
    Show(3);
    EXPECT_EQ(Console(), console);
    EXPECT_EQ(console->ShownSheet(), Sheet::MeterView);
    EXPECT_TRUE(console->isVisible());
}

TEST_F(DebugConsoleTest, LeavingASheetDeletesItsPage) {
    Show(2);
    TfrmDebugConsole* console = Console();
    ASSERT_NE(console, nullptr);
    QPointer<TfrmBaseDebugConsole> gates = console->CurrentPage();
    ASSERT_TRUE(gates);
    EXPECT_NE(dynamic_cast<TfrmGateStatus*>(gates.data()), nullptr);
    ASSERT_TRUE(console->SelectSheet(Sheet::SystemChecks));
    EXPECT_FALSE(gates);
    auto* checks = dynamic_cast<TfrmSystemChecks*>(console->CurrentPage());
    ASSERT_NE(checks, nullptr);
    EXPECT_EQ(m_context.CurrentHelpContext, 65);
    // Centred across and down what the console shows of its sheet.
    const QRect seen = SheetInSight(*console);
    EXPECT_TRUE(CentredInSight(checks->x(), checks->width(), seen.x(), seen.width()))
        << checks->x() << " in " << seen.x() << "+" << seen.width();
    EXPECT_TRUE(CentredInSight(checks->y(), checks->height(), seen.y(), seen.height()))
        << checks->y() << " in " << seen.y() << "+" << seen.height();
    ASSERT_TRUE(console->SelectSheet(Sheet::GateView));
    EXPECT_EQ(m_context.CurrentHelpContext, 20);
}

// Each sheet's page lies inside its sheet, placed by the sheet's size once the console shows,
// the meter grid centred both ways in what the console shows of it.
TEST_F(DebugConsoleTest, EveryPageLiesInsideItsSheet) {
    for (const int page : {1, 2, 3, 4, 5}) {
        Show(page);
        TfrmDebugConsole* console = Console();
        ASSERT_NE(console, nullptr);
        ASSERT_TRUE(console->isVisible());
        const TfrmBaseDebugConsole* shown = console->CurrentPage();
        ASSERT_NE(shown, nullptr) << page;
        const QSize sheet = console->SheetSize();
        EXPECT_TRUE(QRect(QPoint(0, 0), sheet).contains(shown->geometry()))
            << "page " << page << " at " << shown->x() << "," << shown->y() << " of "
            << sheet.width() << "x" << sheet.height();
        if (page == 1) {
            EXPECT_EQ(test::HiddenScaleNumbers(*console), std::vector<std::string>());
            const QRect seen = SheetInSight(*console);
            EXPECT_TRUE(CentredInSight(shown->x(), shown->width(), seen.x(), seen.width()))
                << shown->x() << " in " << seen.x() << "+" << seen.width();
            EXPECT_TRUE(CentredInSight(shown->y(), shown->height(), seen.y(), seen.height()))
                << shown->y() << " in " << seen.y() << "+" << seen.height();
        }
        delete console;
    }
}

TEST_F(DebugConsoleTest, TheConsoleFollowsTheSelectedSite) {
    Show(2);
    auto* gates = dynamic_cast<TfrmGateStatus*>(Console()->CurrentPage());
    ASSERT_NE(gates, nullptr);
    EXPECT_EQ(gates->Rows().size(), 2u);

    com::ComPtr<IQVXSite> other = CreateSite();
    AddUnit(*other, ID_DovranceSarnUnit, 3);
    m_context.entryPoints.DebugConsoleSiteChanged(other.Get());
    ASSERT_NE(Console(), nullptr);
    EXPECT_EQ(gates->Rows().size(), 1u);

    com::ComPtr<IQVXSite> empty = CreateSite();
    m_context.entryPoints.DebugConsoleSiteChanged(empty.Get());
    EXPECT_TRUE(Gone());
}

TEST_F(DebugConsoleTest, ClosingAndNoSiteEndTheConsole) {
    const struct {
        const char* name;
        std::function<void(test::ServiceSiteFixture&)> end;
    } cases[] = {
        {"preset mode", [this](auto&) { m_context.entryPoints.CloseDebugConsole(); }},
        {"no site", [this](auto&) { m_context.entryPoints.DebugConsoleSiteChanged(nullptr); }},
        {"Close", [this](auto&) { Console()->close(); }},
    };

    for (const auto& c : cases) {
        Show(4);
        ASSERT_NE(Console(), nullptr) << c.name;
        c.end(*this);
        EXPECT_TRUE(Gone()) << c.name;
    }
    m_context.entryPoints.CloseDebugConsole();  // nothing to close
}

TEST_F(DebugConsoleTest, CompactLayoutHidesTheConfigurationSheet) {
    Show(2);
    TfrmDebugConsole* console = Console();
    ASSERT_NE(console, nullptr);
    console->SetMinimized(true);
    EXPECT_EQ(console->size(), QSize(370, 280));
    EXPECT_FALSE(console->Tabs().isTabVisible(static_cast<int>(Sheet::SystemCheckConfig)));
    EXPECT_EQ(console->Toggle().toolTip(), "Maximize View");
    auto* gates = dynamic_cast<TfrmGateStatus*>(console->CurrentPage());
    ASSERT_NE(gates, nullptr);
    ASSERT_EQ(gates->Rows().size(), 2u);
    // Two rows, each as tall as its caption where that is more than the 12 pixels drawn.
    const int pitch = std::max(12, gates->Rows()[0]->CaptionHeight());
    EXPECT_EQ(gates->size(), QSize(267, 2 * pitch + 52));
    EXPECT_EQ(gates->pos(), QPoint(0, 0));

    console->SetMinimized(false);
    EXPECT_EQ(console->size(), test::ScrolledWindowSize(*console, QSize(878, 655)));
    EXPECT_TRUE(console->Tabs().isTabVisible(static_cast<int>(Sheet::SystemCheckConfig)));
    EXPECT_EQ(console->Toggle().toolTip(), "Minimize View");
    ASSERT_TRUE(console->SelectSheet(Sheet::SystemCheckConfig));
    EXPECT_TRUE(console->Toggle().isHidden());
    ASSERT_TRUE(console->SelectSheet(Sheet::SystemChecks));
    EXPECT_FALSE(console->Toggle().isHidden());
}

// On a screen narrower than the full layout, the console opens within it (its contents
// scroll, its foot stays in sight below them) and stays within it whichever layout the toggle
// switches to; its sheets and its buttons keep the places its first show gave them, also with
// a larger font.
TEST_F(DebugConsoleTest, TheToggleKeepsTheConsoleWithinItsScreen) {
    Show(0);
    TfrmDebugConsole* console = Console();
    ASSERT_NE(console, nullptr);
    QCoreApplication::processEvents();
    const QSize room = test::ClientRoom(*console);
    const auto scaled = [console](QSize design) {
        return controls::FormScaling::ForWidget(*console, design);
    };
    if (room.width() >= scaled({878, 655}).width()) {
        GTEST_SKIP() << "the screen holds the full layout (the tests' own screen does not)";
    }
    const auto places = [console] {
        std::vector<QRect> all{console->Tabs().geometry(), console->Toggle().geometry()};
        for (const QPushButton* button : console->findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("Close")) {
                all.push_back(button->geometry());
            }
        }
        return all;
    };
    const std::vector<QRect> full = places();
    std::vector<QRect> compact;
    for (const bool minimized : {true, false, true, false}) {
        console->SetMinimized(minimized);
        QCoreApplication::processEvents();
        const QSize design = scaled(minimized ? QSize(370, 280) : QSize(878, 655));
        EXPECT_EQ(console->size(), test::ScrolledWindowSize(*console, design)) << minimized;
        // The sheets scroll; the band at the console's foot (the toggle, Close) stays below.
        const QWidget* contents = controls::FormScaling::ScrolledContents(*console);
        ASSERT_TRUE(contents);
        EXPECT_EQ(contents->size() + QSize(0, controls::FootHeight(*console)), design) << minimized;
        EXPECT_EQ(console->Tabs().parentWidget(), contents);
        EXPECT_FALSE(contents->isAncestorOf(&console->Toggle())) << minimized;
        if (!minimized) {
            EXPECT_EQ(places(), full);
        } else if (compact.empty()) {
            compact = places();
        } else {
            EXPECT_EQ(places(), compact);
        }
    }
}

// On any screen, the small ones included, each sheet's page shows at its first look as much of
// itself as the console has room to show of its sheet (where the console's contents scroll, the
// part in sight at first), in both layouts; the compact one has no configuration sheet.
TEST_F(DebugConsoleTest, EveryPageShowsInSightOnItsScreen) {
    Show(0);
    TfrmDebugConsole* console = Console();
    ASSERT_NE(console, nullptr);
    QCoreApplication::processEvents();
    for (const bool minimized : {false, true}) {
        console->SetMinimized(minimized);
        for (const Sheet sheet : {Sheet::GateView,
                                  Sheet::SignalGenerator,
                                  Sheet::SystemChecks,
                                  Sheet::SystemCheckConfig,
                                  Sheet::MeterView}) {
            if (minimized && sheet == Sheet::SystemCheckConfig) {
                continue;
            }
            SCOPED_TRACE(std::string(SheetCaption(sheet)) + (minimized ? ", compact" : ""));
            ASSERT_TRUE(console->SelectSheet(sheet));
            QCoreApplication::processEvents();
            const TfrmBaseDebugConsole* page = console->CurrentPage();
            ASSERT_NE(page, nullptr);
            const QRect seen = SheetInSight(*console);
            const QRect shown = seen & page->geometry();
            EXPECT_EQ(shown.width(), std::min(page->width(), seen.width()))
                << page->x() << "+" << page->width() << " in " << seen.x() << "+" << seen.width();
            EXPECT_EQ(shown.height(), std::min(page->height(), seen.height()))
                << page->y() << "+" << page->height() << " in " << seen.y() << "+" << seen.height();
        }
    }
}

// In the full layout the Gate View and System Checks stand in the middle of their sheet as the
// Signal Generator does: each page's centre on the centre of what the console shows of its
// sheet (all of it where the screen has the room), within a pixel; where the page is larger
// than that part, from its start. On any screen, the small ones included; switched to the
// compact layout and back too.
TEST_F(DebugConsoleTest, TheFullLayoutCentresItsPagesOnTheScreen) {
    Show(0);
    TfrmDebugConsole* console = Console();
    ASSERT_NE(console, nullptr);
    QCoreApplication::processEvents();
    for (const bool switched : {false, true}) {
        for (const Sheet sheet : {Sheet::SignalGenerator, Sheet::GateView, Sheet::SystemChecks}) {
            SCOPED_TRACE(std::string(SheetCaption(sheet)) + (switched ? ", expanded again" : ""));
            ASSERT_TRUE(console->SelectSheet(sheet));
            if (switched) {
                console->SetMinimized(true);
                console->SetMinimized(false);
            }
            QCoreApplication::processEvents();
            const TfrmBaseDebugConsole* page = console->CurrentPage();
            ASSERT_NE(page, nullptr);
            const QRect seen = SheetInSight(*console);
            EXPECT_TRUE(CentredInSight(page->x(), page->width(), seen.x(), seen.width()))
                << page->x() << "+" << page->width() << " in " << seen.x() << "+" << seen.width();
            EXPECT_TRUE(CentredInSight(page->y(), page->height(), seen.y(), seen.height()))
                << page->y() << "+" << page->height() << " in " << seen.y() << "+" << seen.height();
        }
    }
}

// Compacted, moved into a corner of its screen (as the small layout invites) and expanded
// there, the console keeps its whole frame on the screen, its Close and toggle buttons within
// reach; compacted again it stays where it is. On any screen, the small ones included (the
// offscreen screen is set from a file for a run of these cases).
TEST_F(DebugConsoleTest, ExpandedInACornerStaysOnItsScreen) {
    Show(0);
    TfrmDebugConsole* console = Console();
    ASSERT_NE(console, nullptr);
    QCoreApplication::processEvents();
    const QRect screen = console->screen()->availableGeometry();

    struct Corner {
        const char* name;
        bool right;
        bool bottom;
    };

    const Corner corners[] = {{"top left", false, false},
                              {"top right", true, false},
                              {"bottom left", false, true},
                              {"bottom right", true, true}};
    for (const Corner& corner : corners) {
        console->SetMinimized(true);
        QCoreApplication::processEvents();
        const QSize compact = console->frameGeometry().size();
        const QPoint at(corner.right ? screen.right() + 1 - compact.width() : screen.left(),
                        corner.bottom ? screen.bottom() + 1 - compact.height() : screen.top());
        console->move(at);
        QCoreApplication::processEvents();
        ASSERT_EQ(console->frameGeometry().topLeft(), at) << corner.name;
        console->SetMinimized(false);
        QCoreApplication::processEvents();
        EXPECT_TRUE(screen.contains(console->frameGeometry()))
            << corner.name << ": " << console->frameGeometry().x() << ","
            << console->frameGeometry().y() << " " << console->frameGeometry().width() << "x"
            << console->frameGeometry().height() << " on " << screen.width() << "x"
            << screen.height();
        // Where it had the room, it grew away from the corner and kept that corner.
        const QRect expanded = console->frameGeometry();
        if (expanded.width() < screen.width()) {
            EXPECT_EQ(corner.right ? expanded.right() : expanded.left(),
                      corner.right ? screen.right() : screen.left())
                << corner.name;
        }
        console->SetMinimized(true);
        QCoreApplication::processEvents();
        EXPECT_EQ(console->frameGeometry().topLeft(), expanded.topLeft()) << corner.name;
    }
}

// However its owner stands, the console opens with its whole frame on its screen, on the
// small screens at the larger font too.
TEST_F(DebugConsoleTest, FirstShownWithinItsScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    m_mainWindow.setGeometry(QRect(screen.topLeft() + QPoint(40, 30), QSize(320, 240)));
    m_mainWindow.show();
    QCoreApplication::processEvents();
    Show(1);
    TfrmDebugConsole* console = Console();
    ASSERT_NE(console, nullptr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(console->screen()->availableGeometry().contains(console->frameGeometry()))
        << console->frameGeometry().x() << "," << console->frameGeometry().y() << " "
        << console->frameGeometry().width() << "x" << console->frameGeometry().height();
}

TEST_F(DebugConsoleTest, GateRowsInBothLayouts) {
    Show(2);
    auto* gates = dynamic_cast<TfrmGateStatus*>(Console()->CurrentPage());
    ASSERT_NE(gates, nullptr);
    EXPECT_EQ(gates->size(), QSize(407, 130));
    ASSERT_EQ(gates->Rows().size(), 2u);
    ASSERT_EQ(gates->HeaderLabels().size(), 8u);
    const auto positions = [&] {
        std::vector<QRect> all;
        for (TfrmGateControl* row : gates->Rows()) {
            all.push_back(row->geometry());
            for (controls::Lamp* lamp : row->Lamps()) {
                all.push_back(lamp->geometry());
            }
        }
        for (QLabel* label : gates->HeaderLabels()) {
            all.push_back(label->geometry());
        }
        return all;
    };
    const TfrmGateControl& second = *gates->Rows()[1];
    ASSERT_EQ(second.Lamps().size(), 8u);
    EXPECT_EQ(second.geometry(), QRect(2, 60, 402, 30));
    EXPECT_EQ(second.Lamps()[2]->geometry(), GateLayout(false).Lamp(2));
    EXPECT_EQ(second.UnitLabel().text().isEmpty(), false);
    const auto normal = positions();

    Console()->SetMinimized(true);
    EXPECT_EQ(second.Lamps()[2]->geometry(),
              GateLayout(true, GateLayout::kLabelWidth, second.CaptionHeight()).Lamp(2));
    const auto compact = positions();
    Console()->SetMinimized(false);
    EXPECT_EQ(positions(), normal);

    // A page made in the compact layout matches one switched there.
    Console()->SetMinimized(true);
    ASSERT_TRUE(Console()->SelectSheet(Sheet::SystemChecks));
    ASSERT_TRUE(Console()->SelectSheet(Sheet::GateView));
    gates = dynamic_cast<TfrmGateStatus*>(Console()->CurrentPage());
    ASSERT_NE(gates, nullptr);
    EXPECT_EQ(positions(), compact);
}

// The frequency slider has one scale under it, the page's own numbers, each under a major
// tick of the slider; the slider draws no numbers of its own there. The amplitude slider's
// numbers are drawn whole. At either font.
TEST_F(DebugConsoleTest, TheFrequencySliderHasOneScale) {
    Show(3);
    auto* generator = dynamic_cast<TfrmSignalGenerator*>(Console()->CurrentPage());
    ASSERT_NE(generator, nullptr);
    const controls::TvnMinMaxSlider& slider = generator->sldFreq;
    EXPECT_FALSE(slider.Paint().showLabels);
    EXPECT_EQ(test::HiddenScaleNumbers(*Console()), std::vector<std::string>());
    const QStringList numbers = {"20", "5K", "10K", "15K", "20K"};
    ASSERT_EQ(slider.MajorTickCount(), numbers.size());
    const controls::SliderGeometry drawn = slider.Geometry();
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        const QLabel* number = nullptr;
        for (const QLabel* label : slider.parentWidget()->findChildren<QLabel*>()) {
            number = label->text() == numbers[i] ? label : number;
        }
        ASSERT_NE(number, nullptr) << numbers[i].toStdString();
        const int width = number->fontMetrics().horizontalAdvance(number->text());
        const int tick = slider.x() + drawn.majorTicks[static_cast<std::size_t>(i)].line.x1();
        EXPECT_LE(number->x(), tick) << numbers[i].toStdString();
        EXPECT_GE(number->x() + width, tick) << numbers[i].toStdString();
    }
}

TEST_F(DebugConsoleTest, SystemChecksOfAnOfflineUnit) {
    Show(4);
    auto* checks = dynamic_cast<TfrmSystemChecks*>(Console()->CurrentPage());
    ASSERT_NE(checks, nullptr);
    EXPECT_EQ(checks->UnitList().count(), 3);
    EXPECT_EQ(checks->UnitList().currentIndex(), 0);
    EXPECT_EQ(checks->MicRows().size(), 8u);
    EXPECT_TRUE(checks->TelephoneRow().label->isHidden());
    EXPECT_EQ(checks->Mask(), 1021);
    EXPECT_FALSE(checks->StartButton().isEnabled());  // no current quality
    EXPECT_EQ(checks->size(), QSize(513, 478));

    checks->UnitList().setCurrentIndex(2);  // the Plux: network and telephone only
    EXPECT_EQ(checks->MicRows().size(), 0u);
    EXPECT_FALSE(checks->TelephoneRow().label->isHidden());
    EXPECT_EQ(checks->Mask(), 3);

    checks->btnStartClick();  // no communication: nothing starts
    EXPECT_TRUE(checks->IsIdle());
    EXPECT_TRUE(checks->UnitList().isEnabled());
}

class MeterViewTest : public DebugConsoleTest {
  protected:
    com::ComPtr<IQVXMeterView> View() const {
        com::ComPtr<IDispatch> view;
        EXPECT_EQ(m_site->get_QVXMeterView(view.ReleaseAndGetAddressOf()), S_OK);
        return view.As<IQVXMeterView>();
    }

    TfrmMetering* Page() {
        Show(1);
        return dynamic_cast<TfrmMetering*>(Console()->CurrentPage());
    }
};

TEST_F(MeterViewTest, StoredChoicesComeBack) {
    ASSERT_EQ(View()->SetQVXMeter(3, ID_QVXQarUnit, 1, grp_M, 5, MT_INPUT), S_OK);
    ASSERT_EQ(View()->SetQVXMeter(4, ID_QVXQarUnit, 0, grp_L, 10, MT_INPUT), S_OK);
    TfrmMetering* page = Page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->size(), QSize(828, 528));
    TfrmMeterControl& third = page->Meter(3);
    EXPECT_EQ(third.UnitList().currentIndex(), 1);  // the Jyr with device id 1
    EXPECT_EQ(third.TypeList().currentText(), "(I) Input Pre Gain");
    EXPECT_EQ(third.ChannelList().currentText(), "5");
    EXPECT_EQ(third.TypeList().count(), 15);
    EXPECT_TRUE(third.Active());
    TfrmMeterControl& fourth = page->Meter(4);
    EXPECT_EQ(fourth.TypeList().currentText(), "(I) Input Pre Gain");
    EXPECT_EQ(fourth.ChannelList().currentText(), "10");
    EXPECT_EQ(fourth.Bar().Model().LevelMax(), 20);
    EXPECT_EQ(fourth.Bar().Model().LevelMin(), -30);
    // A meter without a stored choice takes the first of everything, and stores it.
    TfrmMeterControl& first = page->Meter(1);
    EXPECT_EQ(first.UnitList().currentIndex(), 0);
    EXPECT_EQ(first.TypeList().currentIndex(), 0);
    VARIANT_BOOL stored = VARIANT_FALSE;
    ASSERT_EQ(View()->get_HasQVXMeterIndex(1, &stored), S_OK);
    EXPECT_NE(stored, VARIANT_FALSE);
    EXPECT_EQ(page->Meter(8).geometry().topLeft(), QPoint(3 * 207, 264));
}

TEST_F(MeterViewTest, AChosenChannelIsStoredSwitchedOnAndScaledByCoarseGain) {
    TfrmMetering* page = Page();
    ASSERT_NE(page, nullptr);
    TfrmMeterControl& meter = page->Meter(2);
    meter.ChannelList().setCurrentIndex(2);
    com::ComPtr<IQVXMeter> stored;
    ASSERT_EQ(View()->get_QVXMeterIndex(2, stored.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_TRUE(stored);
    short channel = 0;
    ASSERT_EQ(stored->get_ParentChannel(&channel), S_OK);
    EXPECT_EQ(channel, 3);
    eOnOffToggle status = OFF;
    ASSERT_EQ(stored->get_Status(&status), S_OK);
    EXPECT_EQ(status, ON);
    eGroup parentGroup = grp_UNKNOWN;
    ASSERT_EQ(stored->get_ParentGroup(&parentGroup), S_OK);
    EXPECT_EQ(parentGroup, grp_M);

    com::ComPtr<IQVXMIC> mic;
    ASSERT_EQ(m_jyr->get_QVXMIC(3, mic.ReleaseAndGetAddressOf()), S_OK);
    // The console announces its own writes to the site's listeners, as the channel dialog does.
    shell::TkwQVXListener announcer;
    announcer.ConnectTo(*m_site);
    const auto announce = [&] {
        ASSERT_EQ(announcer.Listener()->FireDataChanged(
                      ID_QVXQarUnit, 0, grp_M, 3, 255, nullptr, PRP_COARSEGAIN),
                  S_OK);
    };
    ASSERT_EQ(mic->put_CoarseGain(COARSEGAIN_35), S_OK);
    announce();
    eCoarseGain gain = COARSEGAIN_0;
    ASSERT_EQ(stored->get_ParentCoarseGain(&gain), S_OK);
    EXPECT_EQ(gain, COARSEGAIN_35);
    ASSERT_TRUE(ProcessEventsUntil([&] { return meter.Bar().Model().LevelMax() == -15; }));
    EXPECT_EQ(meter.Bar().Model().LevelMin(), -65);
    ASSERT_EQ(mic->put_CoarseGain(COARSEGAIN_0), S_OK);
    announce();
    ASSERT_TRUE(ProcessEventsUntil([&] { return meter.Bar().Model().LevelMax() == 20; }));
    EXPECT_EQ(meter.Bar().Model().LevelMin(), -30);

    // Leaving the sheet switches every meter off.
    ASSERT_TRUE(Console()->SelectSheet(Sheet::GateView));
    ASSERT_EQ(stored->get_Status(&status), S_OK);
    EXPECT_EQ(status, OFF);
}

TEST_F(MeterViewTest, CompactRowsAndRenamedUnits) {
    TfrmMetering* page = Page();
    ASSERT_NE(page, nullptr);
    Console()->SetMinimized(true);
    TfrmMeterControl& meter = page->Meter(2);
    EXPECT_EQ(meter.size(), QSize(350, 23));
    EXPECT_EQ(meter.pos(), QPoint(0, 23));
    EXPECT_TRUE(meter.CompactLabel().text().endsWith("(I) Input Pre Gain Channel 1"));
    EXPECT_EQ(page->pos(), QPoint(0, 0));
    Console()->SetMinimized(false);
    EXPECT_EQ(meter.size(), QSize(207, 264));
    EXPECT_TRUE(meter.CompactLabel().isHidden());

    const QString before = page->Meter(5).UnitList().itemText(0);
    ASSERT_EQ(m_jyr->put_Name(u"Lobby"), S_OK);
    for (int i = 1; i <= TfrmMetering::kMeterCount; ++i) {
        EXPECT_TRUE(ProcessEventsUntil([&] {
            return page->Meter(i).UnitList().itemText(0).contains("Lobby");
        })) << i;
    }
    EXPECT_NE(before, page->Meter(5).UnitList().itemText(0));
}

class SysCheckConfigTest : public DebugConsoleTest {
  protected:
    TfrmSysCheckConfig* Page() {
        Show(5);
        return dynamic_cast<TfrmSysCheckConfig*>(Console()->CurrentPage());
    }

    static short Entry(IQVXUnitObj& unit, HRESULT (IQVXUnitObj::*get)(short, short*), short index) {
        short value = -1;
        EXPECT_EQ((unit.*get)(index, &value), S_OK);
        return value;
    }
};

TEST_F(SysCheckConfigTest, RowsWriteTheirEntries) {
    AddUnit(*m_site, ID_DovranceQZUnit, 0);
    TfrmSysCheckConfig* page = Page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->ConfigUnitList().count(), 4);
    EXPECT_TRUE(page->TelcoBox().isHidden());
    ASSERT_EQ(page->MicRows().size(), 8u);
    const TfrmSysCheckConfig::MicRow& row = page->MicRows()[1];
    EXPECT_EQ(row.tag, 4);
    // "<NONE>", the two Jyrs and the Plux: never the Qz.
    ASSERT_EQ(row.unitList->count(), 4);
    EXPECT_EQ(row.unitList->itemText(0), "<NONE>");

    row.check->click();
    EXPECT_EQ(Entry(*m_jyr, &IQVXUnitObj::get_SysConfigTestState, 4), 1);
    row.unitList->setCurrentIndex(2);
    emit row.unitList->activated(2);
    EXPECT_EQ(Entry(*m_jyr, &IQVXUnitObj::get_SysConfigDevType, 4), 1);
    EXPECT_EQ(Entry(*m_jyr, &IQVXUnitObj::get_SysConfigDevID, 4), 1);
    ASSERT_GT(row.channelList->count(), 2);
    row.channelList->setCurrentIndex(2);
    emit row.channelList->activated(2);
    EXPECT_EQ(Entry(*m_jyr, &IQVXUnitObj::get_SysConfigChannel, 4), 2);

    row.unitList->setCurrentIndex(0);
    emit row.unitList->activated(0);
    EXPECT_EQ(Entry(*m_jyr, &IQVXUnitObj::get_SysConfigDevType, 4), 0);
    EXPECT_EQ(Entry(*m_jyr, &IQVXUnitObj::get_SysConfigDevID, 4), 0);
    EXPECT_EQ(row.channelList->count(), 1);
    EXPECT_EQ(row.channelList->currentText(), "<NONE>");

    page->NetworkBox().click();
    EXPECT_EQ(Entry(*m_jyr, &IQVXUnitObj::get_SysConfigTestState, 1),
              page->NetworkBox().isChecked() ? 1 : 0);
}

TEST_F(SysCheckConfigTest, ChangesByOthersReloadAndUnknownUnitsShowNone) {
    TfrmSysCheckConfig* page = Page();
    ASSERT_NE(page, nullptr);
    // Microphone 3 uses output 2 of a Sarn the site does not hold; microphone 1 the Plux.
    ASSERT_EQ(m_jyr->put_SysConfigDevType(5, 13), S_OK);
    ASSERT_EQ(m_jyr->put_SysConfigDevID(5, 4), S_OK);
    ASSERT_EQ(m_jyr->put_SysConfigDevType(3, 2), S_OK);
    ASSERT_EQ(m_jyr->put_SysConfigDevID(3, 0), S_OK);
    ASSERT_EQ(m_jyr->put_SysConfigTestState(3, 1), S_OK);
    shell::TkwQVXListener other;
    other.ConnectTo(*m_site);
    ASSERT_EQ(other.Listener()->FireDataChanged(
                  ID_QVXQarUnit, 0, grp_ALL, 255, 255, nullptr, PRP_SYSCONFIG),
              S_OK);
    ASSERT_TRUE(ProcessEventsUntil([&] { return page->MicRows()[0].check->isChecked(); }));
    EXPECT_EQ(page->MicRows()[0].unitList->currentIndex(), 3);  // the Plux
    EXPECT_EQ(page->MicRows()[2].unitList->currentText(), "<NONE>");

    page->ConfigUnitList().setCurrentIndex(2);  // the Plux: no microphones, a telephone
    EXPECT_FALSE(page->TelcoBox().isHidden());
    EXPECT_TRUE(page->MicRows().empty());
}

}  // namespace
}  // namespace diagnostics
