/*
 * Checks the rules behind the reports on plain values, with no window or unit: text parsing and
 * coded texts, the paging of bands, the preview's zoom and page controls, and the rows of a
 * channel's routing. Most tests compare tables of inputs with expected results. The footer test
 * goes further and renders a whole layout through a PDF writer into memory.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QPdfWriter>
#include <QStringList>

#include "console/diagnostics/band_renderer.h"
#include "console/diagnostics/channel_routing_rows.h"
#include "console/diagnostics/report_preview_presenter.h"
#include "console/diagnostics/report_texts.h"
#include "service/idl/input_interfaces.h"
#include "service/idl/object_types.h"

namespace {

using namespace diagnostics;

// The two digits after # become type and device, so "#31" gives 3 and 1. Runs of spaces and tabs
// in the rest shrink to one space, while quoted text keeps its quotes and doubled quotes. A line
// with an address alone leaves the command empty.
TEST(ReportTextsTest, MacroLinesSplitIntoAddressAndCommand) {
    struct Case {
        QString line;
        QString type;
        QString device;
        QString command;
    };

    const Case cases[] = {
        {"#31 GAIN M 3 -12", "3", "1", "GAIN M 3 -12"},
        {"#30  LABEL   O 1", "3", "0", "LABEL O 1"},
        {"#31 NAME O 2 \"Lobby \"\"A\"\" left\"", "3", "1", "NAME O 2 \"Lobby \"\"A\"\" left\""},
        {"#52\tMUTE\tO\t1", "5", "2", "MUTE O 1"},
        {"#31 NAME O 2 \"\"", "3", "1", "NAME O 2 \"\""},
        {"#31", "3", "1", ""},
    };
    for (const Case& c : cases) {
        const MacroLineWords words = ParseMacroLine(c.line);
        EXPECT_EQ(words.deviceType, c.type) << c.line.toStdString();
        EXPECT_EQ(words.deviceId, c.device) << c.line.toStdString();
        EXPECT_EQ(words.command, c.command) << c.line.toStdString();
    }
    // Unlike the command above, split words lose their outer quotes, and a doubled quote inside
    // becomes a single one.
    EXPECT_EQ(SplitMacroWords("#31 NAME \"a \"\"b\"\"\" x"),
              (QStringList{"#31", "NAME", "a \"b\"", "x"}));
}

TEST(ReportTextsTest, CodedValuesHaveTheirTexts) {
    EXPECT_EQ(TelcoCountryName(2), "EUROPE");
    EXPECT_EQ(TelcoCountryName(16), "ARGENTINA");
    // One past the last known country, 16, falls back to "Unknown" as the decay code 0 does below.
    EXPECT_EQ(TelcoCountryName(17), "Unknown");
    EXPECT_EQ(FlowControlText(1), "Hardware");
    EXPECT_EQ(NCLevelText(2), "Med");
    EXPECT_EQ(NCLevelText(3), "Agrsv");
    EXPECT_EQ(AutoManualText(2), "Man On");
    EXPECT_EQ(DecayRateText(RATE_SLOW), "Slow");
    EXPECT_EQ(DecayRateText(RATE_FAST), "Fast");
    EXPECT_EQ(DecayRateText(0), "Unknown");
    EXPECT_EQ(AdaptiveText(1), "Adaptive");
    EXPECT_EQ(DisconnectModeText(3), "LD/CP");
    EXPECT_EQ(AutoBurstText(1), "Burst");
    EXPECT_EQ(NumberOrNoneText(0), "None");
    EXPECT_EQ(NumberOrNoneText(3), "3");
}

// A band with a height and an empty second member, since paging depends on heights alone.
Band Strip(double height) {
    return {height, {}};
}

TEST(BandRendererTest, PaginatorPlacesSectionsWholeOrAcrossPages) {
    // A kept section that does not fit what is left moves whole to the next page.
    const std::vector<Section> kept{{{Strip(60)}, false, false},
                                    {{Strip(20), Strip(20), Strip(20)}, true, false}};
    // On a page 100 high the first section leaves 40. The kept one needs 3 x 20 = 60, so it starts
    // at the top of page two.
    std::vector<Page> pages = Paginate(kept, 100);
    ASSERT_EQ(pages.size(), 2U);
    ASSERT_EQ(pages[1].size(), 3U);
    EXPECT_EQ(pages[1][0].section, 1U);
    EXPECT_EQ(pages[1][0].top, 0);

    // One taller than a page runs over pages from where it starts.
    const std::vector<Section> tall{{{Strip(60)}, false, false},
                                    {{Strip(30), Strip(30), Strip(30), Strip(30)}, true, false}};
    // The tall section needs 120, more than a whole page, so moving it would not help. It starts
    // at 60, where one band of 30 fits, and the other three take 90 of the next page.
    pages = Paginate(tall, 100);
    ASSERT_EQ(pages.size(), 2U);
    EXPECT_EQ(pages[0].size(), 2U);  // the first strip and one band of the tall section
    EXPECT_EQ(pages[1].size(), 3U);

    // A page break after a section; nothing at all still makes one page.
    const std::vector<Section> broken{{{Strip(10)}, false, true}, {{Strip(10)}, false, false}};
    EXPECT_EQ(Paginate(broken, 100).size(), 2U);
    EXPECT_EQ(Paginate({}, 100).size(), 1U);
}

// The total must be known before the first footer is painted. One footer call per page is
// expected, so a measuring pass that also painted footers would fail the size check.
TEST(BandRendererTest, EveryFooterCarriesTheSamePageCount) {
    ReportLayout layout;
    layout.footerHeight = 10;
    std::vector<std::pair<int, int>> footers;
    layout.paintFooter = [&](QPainter&, const QRectF&, int page, int count) {
        footers.emplace_back(page, count);
    };
    Section rows;
    // 200 bands of 12 are 2400 high, enough for the more than two pages asserted below.
    rows.bands.assign(200, Strip(12));
    layout.sections.push_back(rows);
    // Declared before the writer, so that it outlives the writer that refers to it.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageLayout(ReportPageLayout(layout.orientation));
    const int count = RenderReport(layout, writer);
    ASSERT_GT(count, 2);
    ASSERT_EQ(footers.size(), static_cast<std::size_t>(count));
    for (int n = 0; n < count; ++n) {
        EXPECT_EQ(footers[static_cast<std::size_t>(n)], std::make_pair(n + 1, count));
    }
}

TEST(ReportPreviewPresenterTest, ZoomBoxPressesTheMatchingButton) {
    struct Case {
        QString text;
        ZoomMode mode;
        bool width, full, hundred;
        int percent;
    };

    // The fit modes leave percent at 100; only a percentage in the text changes it. Of the
    // percentages, only 100% presses a button.
    const Case cases[] = {
        {"Page Width", ZoomMode::PageWidth, true, false, false, 100},
        {"Full Page", ZoomMode::FullPage, false, true, false, 100},
        {"100%", ZoomMode::Percent, false, false, true, 100},
        {"75%", ZoomMode::Percent, false, false, false, 75},
        {"250%", ZoomMode::Percent, false, false, false, 250},
    };
    for (const Case& c : cases) {
        const ZoomState zoom = ZoomFromBoxText(c.text);
        EXPECT_EQ(zoom.mode, c.mode) << c.text.toStdString();
        EXPECT_EQ(zoom.pageWidthDown, c.width) << c.text.toStdString();
        EXPECT_EQ(zoom.fullPageDown, c.full) << c.text.toStdString();
        EXPECT_EQ(zoom.hundredDown, c.hundred) << c.text.toStdString();
        EXPECT_EQ(zoom.percent, c.percent) << c.text.toStdString();
    }
    EXPECT_EQ(ZoomFromButton(ZoomMode::Percent).boxText, "100%");
    EXPECT_EQ(ZoomFromButton(ZoomMode::PageWidth).boxText, "Page Width");
    EXPECT_EQ(ZoomBoxItems().last(), "Full Page");
}

TEST(ReportPreviewPresenterTest, PageButtonsFollowThePage) {
    const PageControls one = PageControlsFor(1, 1);
    EXPECT_FALSE(one.first || one.previous || one.next || one.last);
    EXPECT_EQ(one.label, " Page: 1 of 1");
    const PageControls start = PageControlsFor(1, 3);
    EXPECT_FALSE(start.first || start.previous);
    EXPECT_TRUE(start.next && start.last);
    const PageControls middle = PageControlsFor(2, 3);
    EXPECT_TRUE(middle.first && middle.previous && middle.next && middle.last);
    const PageControls end = PageControlsFor(3, 3);
    EXPECT_TRUE(end.first && end.previous);
    EXPECT_FALSE(end.next || end.last);
}

// The page fits the viewport less the margins around it and the spacing below it, by its height
// or its width, whichever is tighter.
TEST(ReportPreviewPresenterTest, FullPageZoomFitsPageMarginsAndSpacing) {
    struct Case {
        const char* what;
        QSizeF page;
        QSize viewport;
        double pixelsPerPoint;
        double zoom;
    };

    // In a 900 by 700 view the margins and spacing leave 888 by 685. A 612 by 792 page could grow
    // by 888 / 612 in width but only 685 / 792 in height, so the height decides. At 96 dpi the
    // same page is 1056 pixels high. A room below one pixel counts as 1, and an empty page gets
    // zoom 1.
    const QMargins margins(6, 6, 6, 6);
    const int spacing = 3;
    const Case cases[] = {
        {"portrait in a wide view: the height", {612, 792}, {900, 700}, 1.0, 685.0 / 792},
        {"portrait in a tall view: the width", {612, 792}, {600, 900}, 1.0, 588.0 / 612},
        {"landscape: the height", {792, 612}, {900, 700}, 1.0, 685.0 / 612},
        {"at 96 dpi", {612, 792}, {900, 700}, 96.0 / 72, 685.0 / 1056},
        {"a view smaller than its margins", {612, 792}, {10, 10}, 1.0, 1.0 / 792},
        {"an empty page", {0, 0}, {900, 700}, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        const double zoom = FullPageZoom(c.page, c.viewport, margins, spacing, c.pixelsPerPoint);
        EXPECT_DOUBLE_EQ(zoom, c.zoom) << c.what;
        // What the view draws, rounded to whole pixels, stays inside the room.
        const QSize drawn = (c.page * c.pixelsPerPoint * zoom).toSize();
        // 15 is both margins plus the spacing, 12 both margins alone.
        EXPECT_LE(drawn.height(), std::max(1, c.viewport.height() - 15)) << c.what;
        EXPECT_LE(drawn.width(), std::max(1, c.viewport.width() - 12)) << c.what;
    }
}

// Names spell out the group and channel they were asked for, as "n2.3", so a row shows which
// lookup made it. Only output 3 is muted, and the lines are numbered 9 to 12.
RoutingUnitView FakeUnit() {
    return {.caption = "(Q0) Lobby",
            .micCount = 8,
            .lineFirst = 9,
            .lineCount = 4,
            .name = [](int group,
                       int channel) { return QStringLiteral("n%1.%2").arg(group).arg(channel); },
            .muted = [](int group, int channel) { return group == grp_O && channel == 3; }};
}

TEST(ChannelRoutingRowsTest, RowsFollowTheMask) {
    shell::TRoutingMask outputs;
    outputs.Output = 0b101;  // outputs 1 and 3
    // The caption stands in the first row only; later rows leave it blank.
    EXPECT_EQ(RoutingRowsOf(FakeUnit(), outputs),
              (std::vector<RoutingListRow>{{"(Q0) Lobby", "n2.1", "Output 1", ""},
                                           {"", "n2.3", "Output 3", "Muted"}}));

    shell::TRoutingMask bus;
    bus.BusTo = 0x0FFF;  // bus channels 13 to 24
    bus.BusFrom = 0x0001;
    // Bit 0 of BusTo is channel 13 and bit 11 is channel 24. BusFrom is set too but adds no row:
    // twelve bits, twelve rows.
    const auto busRows = RoutingRowsOf(FakeUnit(), bus);
    ASSERT_EQ(busRows.size(), 12U);
    EXPECT_EQ(busRows.front().channelName, "n6.13");
    EXPECT_EQ(busRows.back().channelName, "n6.24");
    for (const RoutingListRow& row : busRows) {
        EXPECT_TRUE(row.muteStatus.isEmpty());
    }

    shell::TRoutingMask mixed;
    mixed.Line = 1U << 9;  // line 10
    mixed.Mic = 1;
    mixed.Fader = 0b1000;
    const auto mixedRows = RoutingRowsOf(FakeUnit(), mixed);
    ASSERT_EQ(mixedRows.size(), 3U);
    EXPECT_EQ(mixedRows[0].channelType, "Mic 1");
    EXPECT_EQ(mixedRows[1].channelName, "n7.10");
    EXPECT_EQ(mixedRows[2].channelName, "n12.4");
    EXPECT_TRUE(RoutingRowsOf(FakeUnit(), {}).empty());
}

}  // namespace
