// The reports as an operator reaches them, against the simulated unit site: from the main
// window a unit report and a site report in the preview, paged and zoomed and saved as PDF, and
// the routing of a microphone clicked in the unit view, within its unit and across the expansion
// bus, shown and printed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <functional>

#include "console/diagnostics/channel_routing.h"
#include "console/diagnostics/report_data.h"
#include "console/diagnostics/report_preview.h"
#include "console/diagnostics/reporter.h"
#include "console/shell/console_registry.h"
#include "console/shell/data_folder.h"
#include "console/shell/main_actions_presenter.h"
#include "console/shell/main_window.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/routing_queries.h"
#include "console/shell/site_item.h"
#include "console/shell/site_manager.h"
#include "console/shell/unit_item.h"
#include "console/shell/unit_picture/svg_unit_movie.h"
#include "console/views/register_views.h"
#include "console/views/unit_view.h"
#include "service/codec/command_numbers.h"
#include "service/idl/matrix_interfaces.h"
#include "tests/console/diagnostics/report_pictures.h"
#include "tests/console/support/main_window_host.h"
#include "tests/console/support/sim_site_fixture.h"
#include "tests/console/unit_view/picture_click.h"
#include "tests/support/screenshot.h"
#include "tests/support/sim_units.h"

namespace diagnostics {
namespace {

using A = shell::MainAction;

using ::test::kJyr;
using ::test::kMerq;

// A PDF's pages' texts and its metadata.
struct Pdf {
    int pages = 0;
    QString text;
    QString title;
    QString author;
};

Pdf ReadPdf(const QString& path) {
    QPdfDocument document;
    Pdf pdf;
    if (document.load(path) != QPdfDocument::Error::None) {
        ADD_FAILURE() << "not a PDF: " << path.toStdString();
        return pdf;
    }
    pdf.pages = document.pageCount();
    for (int page = 0; page < pdf.pages; ++page) {
        pdf.text += document.getAllText(page).text() + '\n';
    }
    pdf.title = document.metaData(QPdfDocument::MetaDataField::Title).toString();
    pdf.author = document.metaData(QPdfDocument::MetaDataField::Author).toString();
    return pdf;
}

class ReportE2eTest : public test::SimSiteFixture {
  protected:
    ReportE2eTest() {
        EXPECT_TRUE(
            shell::PrepareDataFolder(m_context.directories, shell::ConsoleRegistry(), m_prompter));
        views::RegisterViews(m_context);
        shell::TfrmMain& window = m_host.Open();
        InstallReporter(window);
        window.resize(1200, 800);
        window.show();
    }

    shell::TfrmMain& Window() const { return m_host.Window(); }

    // A new site of the window on the simulator, connected with both units online, both
    // matrices cleared, then the Jyr's microphone 1 routed to its outputs 1 and 3 and across the
    // expansion bus (onto bus channel 1, which feeds the Merq's output 2), and the Jyr's output
    // 3 muted; the Jyr selected.
    void Connect() {
        ASSERT_NO_FATAL_FAILURE(StartSim({{kJyr}, {kMerq}}));
        m_item = Window().SiteMan().Sites().AddForDocument();
        ASSERT_TRUE(m_item);
        PointSite(m_item->Site());
        m_item->Connect(shell::stDevice);
        ASSERT_TRUE(ProcessEventsUntil([&] {
            if (m_item->Units().Count() != 2 || m_item->GetQuality() != 6) {
                return false;
            }
            for (int i = 0; i < 2; ++i) {
                if (m_item->Units().GetItem(i)->State() != 2) {
                    return false;
                }
            }
            return true;
        }));
        m_jyr = m_item->FindUnit(51, kJyr.deviceId);
        m_merq = m_item->FindUnit(50, kMerq.deviceId);
        ASSERT_TRUE(m_jyr && m_merq);
        ASSERT_TRUE(ProcessEventsUntil([&] { return Current(*m_jyr) && Current(*m_merq); }));
        IQVXUnitObj& jyr = *m_jyr->Unit();
        IQVXUnitObj& merq = *m_merq->Unit();
        for (IQVXUnitObj* unit : {&jyr, &merq}) {
            ASSERT_EQ(MatrixOf(*unit)->MatrixClear(), S_OK);
        }
        Route(jyr, grp_M, 1, grp_O, 1);
        Route(jyr, grp_M, 1, grp_O, 3);
        Route(jyr, grp_M, 1, grp_E, 1);
        Route(merq, grp_E, 1, grp_O, 2);
        ASSERT_EQ(Output(jyr, 3)->put_Mute(ON), S_OK);
        // A put only reaches the unit; like every writer of the console, the test announces its
        // change so that the views follow it (the unit's answer holds the same value and raises
        // nothing).
        ASSERT_EQ(Output(jyr, 3)->FireDataChanged(PRP_MUTE), S_OK);
        // The units answer the clears after the routes were set, which clears the routes again
        // until the crosspoints' own answers arrive; once those are in, everything holds as set.
        ASSERT_NO_FATAL_FAILURE(AwaitAnswers());
        eOnOffToggle mute = OFF;
        ASSERT_EQ(Output(jyr, 3)->get_Mute(&mute), S_OK);
        ASSERT_EQ(mute, ON);
        const shell::TRoutingMask jyrMic = shell::GetChannelRouting(&jyr, grp_M, 1, false);
        ASSERT_EQ(jyrMic.Output, 0b101);
        ASSERT_EQ(jyrMic.BusTo, 0b1);
        ASSERT_EQ(shell::GetChannelRouting(&merq, grp_E, 1, false).Output, 0b10);
        m_item->SelectUnit(m_jyr);
        ASSERT_EQ(Window().SiteMan().SelectedUnit(), m_jyr);
    }

    // Returns once both units have answered every write made so far: a unit is sent a write
    // only after it answered the one before, so when the simulator holds the second of two
    // mutes set on each unit's output 1, the answers before them have reached the service.
    void AwaitAnswers() {
        auto stored = [this](sim::UnitAddress unit, eOnOffToggle mute) {
            const auto words = m_sim->Words(unit, sim::StoreKey{cmd::kMute, grp_O, 1});
            return words && ((*words)[0] & 0xFFFF) == static_cast<std::uint32_t>(mute);
        };
        for (const eOnOffToggle mute : {ON, OFF}) {
            for (shell::TQVXUnitItem* unit : {m_jyr, m_merq}) {
                ASSERT_EQ(Output(*unit->Unit(), 1)->put_Mute(mute), S_OK);
            }
            ASSERT_TRUE(
                ProcessEventsUntil([&] { return stored(kJyr, mute) && stored(kMerq, mute); }));
        }
    }

    // The unit talks to the site and its values have been read.
    static bool Current(shell::TQVXUnitItem& item) {
        VARIANT_BOOL unitComm = VARIANT_FALSE;
        item.Unit()->get_UnitComm(&unitComm);
        eQuality quality = QUALITY_UNKNOWN;
        item.Unit()->get_Quality(&quality);
        return unitComm != VARIANT_FALSE && quality == QUALITY_CURRENT;
    }

    // Opens `menu` as the operator would, reads whether `action` is enabled there, closes it.
    static bool EnabledIn(QMenu& menu, QAction& action) {
        menu.popup(QPoint(20, 20));
        const bool enabled = action.isEnabled();
        menu.hide();
        return enabled;
    }

    // Runs `step` on the modal window that the next command opens, then closes that window
    // (also when a step's assertion ended it early).
    static void OnModal(std::function<void(QWidget&)> step) {
        QTimer::singleShot(0, [step = std::move(step)] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr) {
                ADD_FAILURE() << "no modal window";
                return;
            }
            step(*modal);
            if (QApplication::activeModalWidget() == modal) {
                modal->close();
            }
        });
    }

    QString Path(const char* name) const {
        return QString::fromStdString((m_env.Root() / name).string());
    }

    // Saves the preview's report through its "Save as PDF" button.
    void SaveAsPdf(TfrmReportPreview& preview, const QString& path) {
        m_prompter.QueueFileName(path);
        QTest::mouseClick(&preview.Button(QStringLiteral("Save as PDF")), Qt::LeftButton);
    }

    // A click on the preview's tool button `button`.
    static void Click(TfrmReportPreview& preview, const char* button) {
        QTest::mouseClick(&preview.Button(QString::fromLatin1(button)), Qt::LeftButton);
    }

    static void Shot(TfrmReportPreview& preview, const QString& name) {
        EXPECT_TRUE(WaitForPreviewPaint(preview)) << name.toStdString();
        test::SaveScreenshot(preview, name);
    }

    test::MainWindowHost m_host{m_context};
    shell::TQVXSiteItem* m_item = nullptr;
    shell::TQVXUnitItem* m_jyr = nullptr;
    shell::TQVXUnitItem* m_merq = nullptr;
};

TEST_F(ReportE2eTest, UnitReportPagesZoomsAndSavesTheLiveValues) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    const UnitReport live = FillUnit(*m_jyr->Unit(), QStringLiteral("Device1"));
    ASSERT_TRUE(EnabledIn(*Window().FileMenu(), *Window().Action(A::UnitReport)));
    const QString pdf = Path("unit.pdf");
    bool shown = false;
    OnModal([&](QWidget& modal) {
        auto* preview = dynamic_cast<TfrmReportPreview*>(&modal);
        ASSERT_TRUE(preview);
        shown = true;
        EXPECT_EQ(preview->windowTitle(), "Unit Report");
        EXPECT_EQ(preview->CurrentPage(), 1);
        EXPECT_TRUE(preview->Button("Full Page").isChecked());
        Shot(*preview, QStringLiteral("reports-e2e-unit-full-page"));
        // The zoom box by keys: up from "Full Page" to "Page Width".
        QComboBox& box = preview->ZoomBox();
        QTest::keyClick(&box, Qt::Key_Up);
        EXPECT_EQ(box.currentText(), "Page Width");
        EXPECT_TRUE(preview->Button("Page Width").isChecked());
        EXPECT_FALSE(preview->Button("Full Page").isChecked());
        Shot(*preview, QStringLiteral("reports-e2e-unit-page-width"));
        Click(*preview, "100 %");
        EXPECT_EQ(box.currentText(), "100%");
        Shot(*preview, QStringLiteral("reports-e2e-unit-100"));
        QTest::keyClick(&box, Qt::Key_Up);
        QTest::keyClick(&box, Qt::Key_Up);
        EXPECT_EQ(box.currentText(), "50%");
        EXPECT_FALSE(preview->Button("100 %").isChecked());
        Shot(*preview, QStringLiteral("reports-e2e-unit-50"));
        if (preview->PageCount() > 1) {
            Click(*preview, "Last");
            EXPECT_EQ(preview->CurrentPage(), preview->PageCount());
            EXPECT_FALSE(preview->Button("Next").isEnabled());
            Click(*preview, "First");
            EXPECT_EQ(preview->CurrentPage(), 1);
        }
        SaveAsPdf(*preview, pdf);
    });
    Window().Action(A::UnitReport)->trigger();
    ASSERT_TRUE(shown);
    const Pdf saved = ReadPdf(pdf);
    EXPECT_EQ(saved.title, "Report Export to PDF");
    EXPECT_EQ(saved.author, "Tessaryn Zarudivederazi");
    for (const QString& text : {QStringLiteral("Dovrance Unit Report"),
                                QStringLiteral("Microphone Channels"),
                                QStringLiteral("AEC Settings"),
                                live.header.deviceFullName,
                                live.header.ipAddress,
                                live.mics.front().channelName}) {
        EXPECT_TRUE(saved.text.contains(text)) << text.toStdString();
    }
    SavePdfPagePictures(pdf, QStringLiteral("reports-e2e-unit-report"), 4);
}

TEST_F(ReportE2eTest, SiteReportOfTheConnectedSitePagesAndSaves) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_TRUE(EnabledIn(*Window().FileMenu(), *Window().Action(A::SitePrint)));
    const QString pdf = Path("site.pdf");
    int pages = 0;
    OnModal([&](QWidget& modal) {
        auto* preview = dynamic_cast<TfrmReportPreview*>(&modal);
        ASSERT_TRUE(preview);
        EXPECT_EQ(preview->windowTitle(), "Site Report");
        pages = preview->PageCount();
        ASSERT_GT(pages, 2);
        EXPECT_EQ(preview->PageLabel().text(), QStringLiteral(" Page: 1 of %1").arg(pages));
        EXPECT_FALSE(preview->Button("First").isEnabled());
        EXPECT_FALSE(preview->Button("Previous").isEnabled());
        Shot(*preview, QStringLiteral("reports-e2e-site-page1"));
        Click(*preview, "Next");
        EXPECT_EQ(preview->CurrentPage(), 2);
        EXPECT_TRUE(preview->Button("Previous").isEnabled());
        Click(*preview, "Page Width");
        EXPECT_EQ(preview->ZoomBox().currentText(), "Page Width");
        Shot(*preview, QStringLiteral("reports-e2e-site-page2-width"));
        Click(*preview, "Last");
        EXPECT_EQ(preview->PageLabel().text(), QStringLiteral(" Page: %1 of %1").arg(pages));
        EXPECT_FALSE(preview->Button("Last").isEnabled());
        Click(*preview, "Previous");
        EXPECT_EQ(preview->CurrentPage(), pages - 1);
        SaveAsPdf(*preview, pdf);
    });
    Window().Action(A::SitePrint)->trigger();
    const Pdf saved = ReadPdf(pdf);
    EXPECT_EQ(saved.pages, pages);
    EXPECT_EQ(saved.author, "Tessaryn Zarudivederazi");
    EXPECT_TRUE(saved.text.contains("Dovrance Site Report"));
    // Each unit's section under its caption: the Merq (type 50) before the Jyr.
    const qsizetype merq = saved.text.indexOf(shell::UnitCaption(m_merq->Unit()));
    const qsizetype jyr = saved.text.indexOf(shell::UnitCaption(m_jyr->Unit()));
    EXPECT_GE(merq, 0);
    EXPECT_LT(merq, jyr);
    EXPECT_EQ(saved.text.count("Unit Properties"), 2);
    SavePdfPagePictures(pdf, QStringLiteral("reports-e2e-site-report"), 6);
}

TEST_F(ReportE2eTest, RoutingOfAMicrophoneClickedInTheUnitViewIsShownAndPrinted) {
    ASSERT_NO_FATAL_FAILURE(Connect());
    QTest::mouseClick(Window().TabButton(views::TfrmUnitView::kViewIndex), Qt::LeftButton);
    auto* view = dynamic_cast<views::TfrmUnitView*>(Window().CurrentView());
    ASSERT_TRUE(view);
    QCoreApplication::processEvents();
    // A click on microphone 1 locks the routing display on it.
    ASSERT_TRUE(test::ClickPictureChannel(*view, {'M', 1}));
    auto* movie = dynamic_cast<shell::unit_picture::SvgUnitMovie*>(view->Picture().Player());
    ASSERT_TRUE(movie);
    ASSERT_TRUE(Window().SiteMan().RoutingShown());
    // The muted output's MUTE button is lit.
    ASSERT_TRUE(ProcessEventsUntil([&] {
        const auto* output = movie->State().Channel({'O', 3});
        return output && output->mute.value_or(false);
    }));
    const auto parts = movie->Parts({'O', 3});
    const auto mute = std::find_if(parts.begin(), parts.end(), [](const auto& part) {
        return part.kind == shell::unit_picture::AreaPartKind::Lamp && part.propId == PRP_MUTE;
    });
    ASSERT_NE(mute, parts.end());
    const QColor lamp =
        movie->grab().toImage().pixelColor(mute->rect.topLeft().toPoint() + QPoint(2, 2));
    EXPECT_GT(lamp.red(), 2 * lamp.green()) << lamp.name().toStdString();
    test::SaveScreenshot(Window(), QStringLiteral("reports-e2e-unit-view-locked"));
    ASSERT_TRUE(EnabledIn(*Window().SitePopup(), *Window().Action(A::Routing)));

    const QString jyrCaption = shell::UnitCaption(m_jyr->Unit());
    const QString merqCaption = shell::UnitCaption(m_merq->Unit());
    const QString pdf = Path("route.pdf");
    const QString printed = Path("route-printed.pdf");
    std::vector<QStringList> rows;
    bool previewed = false;
    OnModal([&](QWidget& modal) {
        auto* routing = dynamic_cast<TfrmRouting*>(&modal);
        ASSERT_TRUE(routing);
        EXPECT_EQ(routing->UnitLabel().text(), jyrCaption);
        EXPECT_EQ(routing->RoutedLabel().text(), "routed to:");
        const QTreeWidget& list = routing->List();
        for (int i = 0; i < list.topLevelItemCount(); ++i) {
            const QTreeWidgetItem& item = *list.topLevelItem(i);
            rows.push_back({item.text(0), item.text(1), item.text(2), item.text(3)});
        }
        test::SaveScreenshot(*routing, QStringLiteral("reports-e2e-channel-routing"));
        OnModal([&](QWidget& inner) {
            auto* preview = dynamic_cast<TfrmReportPreview*>(&inner);
            ASSERT_TRUE(preview);
            previewed = true;
            EXPECT_EQ(preview->windowTitle(), "Channel Report");
            Shot(*preview, QStringLiteral("reports-e2e-channel-report"));
            SaveAsPdf(*preview, pdf);
            m_prompter.QueuePrintFile(printed);
            Click(*preview, "Print");
        });
        for (auto* button : routing->findChildren<QPushButton*>()) {
            if (button->text() == "Print") {
                QTest::mouseClick(button, Qt::LeftButton);
            }
        }
        // The Merq selected while the dialog shows: it lists the Merq's own microphone 1, which
        // is routed nowhere, and nothing of the Jyr's stays.
        m_item->SelectUnit(m_merq);
        EXPECT_EQ(routing->UnitLabel().text(), merqCaption);
        EXPECT_EQ(routing->List().topLevelItemCount(), 0);
    });
    Window().Action(A::Routing)->trigger();
    ASSERT_TRUE(previewed);
    // The Jyr's outputs and its bus channel, then the Merq, reached only through the bus,
    // under its own caption.
    ASSERT_EQ(rows.size(), 4U);
    const QString bus = "Expansion Bus " + shell::ChannelLabel(grp_E, 13);
    const QString expected[][3] = {{jyrCaption, "Output 1", ""},
                                   {"", "Output 3", "Muted"},
                                   {"", bus, ""},
                                   {merqCaption, "Output 2", ""}};
    for (std::size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k][0], expected[k][0]) << k;
        EXPECT_EQ(rows[k][2], expected[k][1]) << k;
        EXPECT_EQ(rows[k][3], expected[k][2]) << k;
    }
    // The printed report holds every text of the list, row by row in the list's order.
    for (const QString& path : {pdf, printed}) {
        const Pdf saved = ReadPdf(path);
        EXPECT_TRUE(saved.text.contains("Channel Route Report")) << path.toStdString();
        qsizetype from = 0;
        for (const QStringList& row : rows) {
            for (const QString& text : row) {
                if (text.isEmpty()) {
                    continue;
                }
                const qsizetype at = saved.text.indexOf(text, from);
                EXPECT_GE(at, 0) << text.toStdString() << " in " << path.toStdString();
                if (at >= 0) {
                    from = at + text.size();
                }
            }
        }
    }
    SavePdfPagePictures(pdf, QStringLiteral("reports-e2e-channel-report"));
}

}  // namespace
}  // namespace diagnostics
