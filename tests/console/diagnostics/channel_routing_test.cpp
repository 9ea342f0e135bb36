// The channel routing dialog over the real service, in a main window whose site holds units
// joined by the expansion bus, and the channel report it prints.
#include "console/diagnostics/channel_routing.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <tuple>

#include "console/diagnostics/report_preview.h"
#include "console/diagnostics/reporter.h"
#include "console/shell/console_registry.h"
#include "console/shell/data_folder.h"
#include "console/shell/main_window.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/site_item.h"
#include "console/shell/site_manager.h"
#include "console/shell/unit_item.h"
#include "service/idl/matrix_interfaces.h"
#include "tests/console/support/main_window_host.h"
#include "tests/console/support/service_site_fixture.h"
#include "tests/support/screenshot.h"

namespace diagnostics {
namespace {

using Rows = std::vector<std::vector<QString>>;

// The cases bind the routing dialog to one channel of a unit and compare its labels and list with
// routes set through the service interfaces. OpenSite makes those routes, saves the site and opens
// the file in the main window, so the dialog works on the window's own unit items. Unit looks only
// in the window's selected site, so OpenSite has to come before it. RowsOf copies the list to
// plain text, so rows taken before and after a rebind can be compared.
class ChannelRoutingTest : public test::ServiceSiteFixture {
  protected:
    ChannelRoutingTest() {
        // The data folder is prepared before the window opens. EXPECT is used because a fatal
        // assertion returns a value, which a constructor cannot do.
        EXPECT_TRUE(
            shell::PrepareDataFolder(m_context.directories, shell::ConsoleRegistry(), m_prompter));
        m_host.Open();
    }

    // A saved document of a Qar (device 0) and a Tyk (device 0) with cleared matrices, the
    // Qar's microphone 1 on outputs 1 and 3 and on bus channel 13, the Tyk's output 2 fed from
    // that bus channel, and the Qar's output 3 muted; opened in the window.
    void OpenSite() {
        // A fatal assertion in this helper ends only the helper, not the test that called it.
        com::ComPtr<IQVXSite> site = CreateSite();
        const auto qar = AddUnit(*site, ID_QVXQarUnit, 0);
        const auto tyk = AddUnit(*site, ID_QVXTykUnit, 0);
        for (IQVXUnitObj* unit : {qar.Get(), tyk.Get()}) {
            // Clearing both matrices first makes the row counts in the tests exact: only the
            // routes set below can show up.
            ASSERT_EQ(MatrixOf(*unit)->MatrixClear(), S_OK);
        }
        Route(*qar, grp_M, 1, grp_O, 1);
        Route(*qar, grp_M, 1, grp_O, 3);
        // Bus index 1 is given on both units, but the bus row of a source's list carries the label
        // of channel 13, and that of a destination's list the label of channel 1.
        Route(*qar, grp_M, 1, grp_E, 1);
        Route(*tyk, grp_E, 1, grp_O, 2);
        ASSERT_EQ(Output(*qar, 3)->put_Mute(ON), S_OK);
        const std::filesystem::path file = m_env.Root() / "routed.qvx";
        ASSERT_EQ(site->SaveDocument(file.u16string(), VARIANT_TRUE, VARIANT_TRUE), S_OK);
        // From here on the tests use the units of the reopened document, reached through Unit, and
        // not the two pointers used for building it.
        ASSERT_TRUE(m_host.Window().SiteMan().OpenDocument(QString::fromStdString(file.string())));
    }

    // The tests pass 51 for the Qar and 50 for the Tyk. The results are dereferenced unchecked, so
    // a site must be selected and must hold that type as device 0.
    shell::TQVXUnitItem& Unit(int type) {
        return *m_host.Window().SiteMan().SelectedSite()->FindUnit(type, 0);
    }

    // Only top-level items are read. Column 0 holds the unit caption, 2 the channel and 3 the mute
    // text; no test checks column 1.
    static Rows RowsOf(const QTreeWidget& list) {
        Rows rows;
        for (int i = 0; i < list.topLevelItemCount(); ++i) {
            const QTreeWidgetItem& item = *list.topLevelItem(i);
            rows.push_back({item.text(0), item.text(1), item.text(2), item.text(3)});
        }
        return rows;
    }

    // Built from the inherited context before the constructor body runs, so preparing the folder
    // can still come ahead of Open.
    test::MainWindowHost m_host{m_context};
};

TEST_F(ChannelRoutingTest, SourceListsItsUnitsAndTheBusUnits) {
    OpenSite();
    shell::TQVXUnitItem& qar = Unit(51);
    shell::TQVXUnitItem& tyk = Unit(50);
    const QString qarCaption = shell::UnitCaption(qar.Unit());
    const QString tykCaption = shell::UnitCaption(tyk.Unit());
    // The empty first argument is the print callback, which is needed only where Print is pressed.
    TfrmRouting routing({}, &m_host.Window());
    routing.SetChannel(qar, true, grp_M, 1);
    EXPECT_EQ(routing.RoutedLabel().text(), "routed to:");
    EXPECT_EQ(routing.UnitLabel().text(), qarCaption);
    EXPECT_EQ(routing.ChannelTypeLabel().text(), "Mic " + shell::ChannelLabel(grp_M, 1));
    EXPECT_TRUE(routing.MuteLabel().text().isEmpty());
    const Rows rows = RowsOf(routing.List());
    // Microphone 1 has three routes on the Qar itself, outputs 1 and 3 and the bus, and the bus
    // adds the Tyk's output 2: 3 + 1 = 4 rows.
    ASSERT_EQ(rows.size(), 4U);
    EXPECT_EQ(rows[0][0], qarCaption);
    EXPECT_EQ(rows[0][2], "Output 1");
    // A caption is written only on the first row of a unit's run, so a blank cell means the same
    // unit as above.
    EXPECT_EQ(rows[1][0], "");
    EXPECT_EQ(rows[1][2], "Output 3");
    // The mute text in a row belongs to the channel at the far end; the bound microphone's own
    // mute label stays empty.
    EXPECT_EQ(rows[1][3], "Muted");
    EXPECT_EQ(rows[2][2], "Expansion Bus " + shell::ChannelLabel(grp_E, 13));
    EXPECT_EQ(rows[2][3], "");
    // The Tyk is reached only through the bus: its row under its own caption.
    EXPECT_EQ(rows[3][0], tykCaption);
    EXPECT_EQ(rows[3][2], "Output 2");
    test::SaveScreenshot(routing, QStringLiteral("reports-channel-routing"));
}

TEST_F(ChannelRoutingTest, DestinationListsWhereItComesFrom) {
    OpenSite();
    TfrmRouting routing({}, &m_host.Window());
    // With false the channel is taken as a destination, so the rows are its sources and the mute
    // label tells the state of output 3 itself.
    routing.SetChannel(Unit(51), false, grp_O, 3);
    EXPECT_EQ(routing.RoutedLabel().text(), "routed from:");
    EXPECT_EQ(routing.MuteLabel().text(), "Muted");
    const Rows rows = RowsOf(routing.List());
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0][2], "Mic 1");

    // Bound again to another unit's channel: the new rows only.
    routing.SetChannel(Unit(50), false, grp_O, 2);
    // Had the old row stayed at the top, the first caption would still be the Qar's.
    const Rows tyk = RowsOf(routing.List());
    ASSERT_FALSE(tyk.empty());
    EXPECT_EQ(tyk[0][0], shell::UnitCaption(Unit(50).Unit()));
}

TEST_F(ChannelRoutingTest, UnnamedBusChannelTakesTheRoutingGroupName) {
    OpenSite();
    IQVXUnitObj& qar = *Unit(51).Unit();
    TfrmRouting routing({}, &m_host.Window());
    // Index 1 is bound as a source and 13 as a destination, which decides between the "From" and
    // "To" wording.
    for (const auto& [channel, isSource, text] :
         {std::tuple{short{1}, true, "From Expansion Bus"},
          std::tuple{short{13}, false, "To Expansion Bus"}}) {
        // The name is emptied before SetChannel because the label is read straight after it, with
        // no refresh between.
        ASSERT_EQ(qar.put_ChildLookup(grp_E, channel, u""), S_OK);
        routing.SetChannel(Unit(51), isSource, grp_E, channel);
        EXPECT_EQ(routing.ChannelNameLabel().text(),
                  QString::fromLatin1(text) + " " + shell::ChannelLabel(grp_E, channel));
        EXPECT_TRUE(routing.MuteLabel().text().isEmpty());
    }
}

TEST_F(ChannelRoutingTest, PrintHandsTheListsRowsToTheChannelReport) {
    OpenSite();
    TqvxReporter reporter(m_context, nullptr);
    int shown = 0;
    // The hook counts how often a preview is shown, which tells that Print reached the reporter.
    reporter.SetShowHook([&](TfrmReportPreview&) { ++shown; });
    // The callback is the dialog's one link to the reporter. The reporter is declared first, so it
    // outlives the dialog that refers to it.
    TfrmRouting routing(
        [&](const ChannelRoutingReport& report) { reporter.PrintChannelRouting(report); },
        &m_host.Window());
    routing.SetChannel(Unit(51), true, grp_M, 1);
    const ChannelRoutingReport report = routing.Report();
    ASSERT_EQ(report.rows.size(), 4U);
    const Rows rows = RowsOf(routing.List());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        // Line numbers in the report start at 0, like the list's own row index.
        EXPECT_EQ(report.rows[k].lineNumber, static_cast<int>(k));
        EXPECT_EQ(report.rows[k].toUnitNameId, rows[k][0]);
        EXPECT_EQ(report.rows[k].toChannelType, rows[k][2]);
        EXPECT_EQ(report.rows[k].toMuteStatus, rows[k][3]);
    }
    EXPECT_EQ(report.unitName, routing.UnitLabel().text());
    routing.findChild<QPushButton*>()->click();  // "Print", the first button
    EXPECT_EQ(shown, 1);
    const std::filesystem::path file = m_env.Root() / "route.pdf";
    // The file name is queued before SaveAsPdf, which asks the prompter for it.
    m_prompter.QueueFileName(QString::fromStdString(file.string()));
    reporter.Preview().SaveAsPdf();
    QPdfDocument document;
    ASSERT_EQ(document.load(QString::fromStdString(file.string())), QPdfDocument::Error::None);
    const QString text = document.getAllText(0).text();
    EXPECT_TRUE(text.contains("Channel Route Report"));
    // Each search starts where the last one hit, so the rows must stand on the first page in list
    // order: Output 1, Output 3, the bus, then Output 2.
    qsizetype at = 0;
    for (const auto& row : rows) {
        at = text.indexOf(row[2], at);
        EXPECT_GE(at, 0) << row[2].toStdString();
    }
}

// Another unit selected while the dialog shows: it lists the same channel of that unit.
TEST_F(ChannelRoutingTest, ShownDialogFollowsTheUnitSelection) {
    OpenSite();
    shell::TfrmMain& window = m_host.Window();
    // This fills in the ShowChannelRouting entry point called below.
    InstallReporter(window);
    shell::TQVXSiteItem& site = *window.SiteMan().SelectedSite();
    IQVXUnitObj& qar = *Unit(51).Unit();
    // Output 2 is now fed on both units but from different sources, so the rows tell which unit
    // the dialog is showing.
    Route(qar, grp_M, 2, grp_O, 2);
    site.SelectUnit(&Unit(51));
    // This sets the channel that the dialog takes up when it opens. The true is not SetChannel's
    // source flag: output 2 comes up as "routed from:".
    window.ShowRouting(true, grp_O, 2);
    ASSERT_TRUE(window.SiteMan().RoutingShown());
    Rows before;
    Rows after;
    QString afterUnit;
    int shown = 0;
    // ShowChannelRouting returns only after the dialog closes, so the checks are queued beforehand
    // and run inside the dialog's event loop.
    QTimer::singleShot(0, [&] {
        auto* routing = dynamic_cast<TfrmRouting*>(QApplication::activeModalWidget());
        ASSERT_TRUE(routing);
        ++shown;
        before = RowsOf(routing->List());
        // A second call while it shows opens no second dialog.
        m_context.entryPoints.ShowChannelRouting(qar);
        site.SelectUnit(&Unit(50));
        // The rows are read right after SelectUnit, so the dialog must have rebound itself within
        // that call.
        after = RowsOf(routing->List());
        afterUnit = routing->UnitLabel().text();
        EXPECT_EQ(routing->RoutedLabel().text(), "routed from:");
        // Accepting ends the modal loop and lets the outer call return.
        routing->accept();
    });
    m_context.entryPoints.ShowChannelRouting(qar);
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(before.size(), 1U);
    EXPECT_EQ(before[0][2], "Mic 2");
    // The Tyk's output 2: its bus channel, then the Qar's microphone 1 through the bus.
    const QString tykCaption = shell::UnitCaption(Unit(50).Unit());
    EXPECT_EQ(afterUnit, tykCaption);
    ASSERT_EQ(after.size(), 2U);
    EXPECT_EQ(after[0][0], tykCaption);
    EXPECT_EQ(after[0][2], "Expansion Bus " + shell::ChannelLabel(grp_E, 1));
    EXPECT_EQ(after[1][0], shell::UnitCaption(&qar));
    EXPECT_EQ(after[1][2], "Mic 1");

    // Closed: a later selection change touches nothing and the next call opens it again.
    site.SelectUnit(&Unit(51));
    window.ShowRouting(true, grp_O, 2);
    QTimer::singleShot(0, [&] {
        auto* routing = dynamic_cast<TfrmRouting*>(QApplication::activeModalWidget());
        ASSERT_TRUE(routing);
        ++shown;
        routing->accept();
    });
    m_context.entryPoints.ShowChannelRouting(qar);
    // One count from each queued function, 1 + 1 = 2, shows that the dialog opened a second time.
    EXPECT_EQ(shown, 2);
}

TEST_F(ChannelRoutingTest, InstalledReporterEnablesTheReportCommands) {
    InstallReporter(m_host.Window());
    // The entries are tested as booleans, so one left unassigned makes the whole expression false.
    // No site is needed for this.
    const shell::EntryPoints& entries = m_context.entryPoints;
    EXPECT_TRUE(entries.PrintSiteReport && entries.PrintUnitReport && entries.PrintEventLog &&
                entries.PrintConversionLog && entries.ShowChannelRouting &&
                entries.PrintMacroDetail && entries.PrintAVDevices);
}

}  // namespace
}  // namespace diagnostics
