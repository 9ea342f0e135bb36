/*
 * Runs the diagnostics reports from their data to the finished page. Values set through the
 * service's interfaces, or rows in the working database, are filled into report structures, shown
 * by the reporter in its preview, saved as a PDF and read back, so that the checks are made on the
 * text, page sizes and metadata of a real file. The fixture shares one site and one reporter
 * within a test. A Print call has to come before a save, because the save writes whatever report
 * the preview holds at that moment. Other tests look at the fill functions alone, or at the paging
 * and zooming of the preview window.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPdfView>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSqlQuery>
#include <QToolButton>
#include <QTreeWidget>

#include "console/diagnostics/channel_routing.h"
#include "console/diagnostics/report_data.h"
#include "console/diagnostics/report_layouts.h"
#include "console/diagnostics/report_pdf.h"
#include "console/diagnostics/report_preview.h"
#include "console/diagnostics/reporter.h"
#include "console/shell/routing_queries.h"
#include "platform/com/com_ptr.h"
#include "service/idl/input_interfaces.h"
#include "service/idl/mixer_interfaces.h"
#include "service/idl/site_values_interfaces.h"
#include "service/idl/telco_interfaces.h"
#include "tests/console/diagnostics/report_pictures.h"
#include "tests/console/support/service_site_fixture.h"
#include "tests/support/screenshot.h"

// Qt's PDF viewer never frees the scroll-gesture recognizer it grabs nor its page renderer's
// thread with the requests queued to it. The leaks are told by the viewer's own frames, which
// only the full unwinder reaches (the fast one stops inside Qt's libraries).
extern "C" const char* tessaryn_asan_options() {
    return "fast_unwind_on_malloc=0";
}

// LeakSanitizer finds this function by its name when the program runs. Nothing here calls it, so
// the attributes keep the symbol from being dropped or hidden by the build.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    // One suppression per line: a leak is left out of the report when a frame of its allocation
    // stack matches the pattern after "leak:". Leaks that match neither pattern still fail the
    // run.
    return "leak:QPdfView::QPdfView\nleak:QPdfPageRenderer::requestPage\n";
}

namespace {

using namespace diagnostics;

// Handed to the reporter as its clock, so the printing time on a page is known beforehand. It
// prints as 12/14/26 3:04:05 PM, which the event log test looks for.
const QDateTime kPrinted(QDate(2026, 12, 14), QTime(15, 4, 5));

// A PDF read back: its pages' texts and sizes and its metadata.
struct ReadBack {
    int pages = 0;
    std::vector<QString> texts;
    std::vector<QSizeF> sizes;
    QString title;
    QString author;

    // Every page ends with a line break, so a phrase without one cannot be matched half on one
    // page and half on the next, and a count runs over the whole document.
    QString All() const {
        QString all;
        for (const QString& text : texts) {
            all += text + '\n';
        }
        return all;
    }
};

ReadBack Read(const QString& path, const QString& picture = {}) {
    QPdfDocument document;
    // A failed load is recorded against the test but does not end it. The page count then decides
    // how many texts and sizes are read, so both lists have exactly that many entries and may be
    // empty.
    EXPECT_EQ(document.load(path), QPdfDocument::Error::None) << path.toStdString();
    if (!picture.isEmpty()) {
        SavePdfPagePictures(path, picture);
    }
    ReadBack back;
    back.pages = document.pageCount();
    for (int i = 0; i < back.pages; ++i) {
        back.texts.push_back(document.getAllText(i).text());
        // Sizes are in points, 72 to the inch, whatever the resolution of the screen or the
        // printer.
        back.sizes.push_back(document.pagePointSize(i));
    }
    back.title = document.metaData(QPdfDocument::MetaDataField::Title).toString();
    back.author = document.metaData(QPdfDocument::MetaDataField::Author).toString();
    return back;
}

class ReportTest : public test::ServiceSiteFixture {
  protected:
    void SetUp() override {
        m_site = CreateSite();
        // The last argument is the clock. With the real time there, the printed date could not be
        // compared with a fixed text.
        m_reporter = std::make_unique<TqvxReporter>(m_context, nullptr, [] { return kPrinted; });
        // The hook counts the showings and notes the window's title, which lets a test check that
        // a report was shown and under which caption. It keeps a pointer to the fixture, so the
        // reporter must not outlive it.
        m_reporter->SetShowHook([this](TfrmReportPreview& preview) {
            ++m_shown;
            m_lastCaption = preview.windowTitle();
        });
    }

    void TearDown() override {
        // The reporter is let go before the site, and both before the destructor of the fixture
        // and its base classes run.
        m_reporter.reset();
        m_site = nullptr;
    }

    QString Path(const QString& name) const {
        // The same name gives the same file within a test, which the test about replacing an
        // export depends on.
        return QString::fromStdString((m_env.Root() / name.toStdString()).string());
    }

    // Saves the report the preview holds through "Save as PDF" and reads it back.
    ReadBack SavedPreview(const QString& name = QStringLiteral("report.pdf"),
                          const QString& picture = {}) {
        // The prompter answers from a queue, so the file name has to be there before the save asks
        // for it.
        m_prompter.QueueFileName(Path(name));
        m_reporter->Preview().SaveAsPdf();
        return Read(Path(name), picture);
    }

    // Fetches the n-th object of a unit. The interface type is deduced from the getter, so a
    // caller names just the getter and the number. A failing getter is recorded without ending the
    // test.
    template <typename I>
    static com::ComPtr<I> Get(IQVXUnitObj& unit,
                              HRESULT (IQVXUnitObj::*getter)(short, I**),
                              short n) {
        com::ComPtr<I> object;
        EXPECT_EQ((unit.*getter)(n, object.ReleaseAndGetAddressOf()), S_OK);
        return object;
    }

    com::ComPtr<IQVXSite> m_site;
    std::unique_ptr<TqvxReporter> m_reporter;
    // Starts at 0 for each test, since the test framework builds a new fixture object every time.
    int m_shown = 0;
    QString m_lastCaption;
};

// Sets values through the service's interfaces and checks how FillUnit words them. Channel numbers
// start at 1 on the service's side and rows at 0, so microphone 2 is looked for in mics[1].
TEST_F(ReportTest, UnitFillTakesTheServicesValues) {
    const auto unit = AddUnit(*m_site, ID_QVXTykUnit, 0);
    ASSERT_EQ(unit->put_DHCP(VARIANT_TRUE), S_OK);
    // Code 2 is expected to come out as the text "EUROPE" in the header.
    ASSERT_EQ(unit->put_CountryCode(2), S_OK);
    const auto alc = Get(*unit, &IQVXUnitObj::get_QVXMIC, 1);
    // AGC off together with SLVL on makes this row's gain type "ALC". Microphone 2 below gets AGC
    // on and reads "AGC".
    ASSERT_EQ(alc->put_AGC(OFF), S_OK);
    ASSERT_EQ(alc->put_SLVL(ON), S_OK);
    ASSERT_EQ(alc->put_NLP(NLP_MEDIUM), S_OK);
    const auto agc = Get(*unit, &IQVXUnitObj::get_QVXMIC, 2);
    ASSERT_EQ(agc->put_AGC(ON), S_OK);
    ASSERT_EQ(agc->put_AGCTarget(-5), S_OK);
    const auto block = Get(*unit, &IQVXUnitObj::get_QVXProcBlock, 1);
    // A ratio of 4 is printed as "1:4", and compressor group 0 as "None".
    ASSERT_EQ(block->put_Ratio(4), S_OK);
    ASSERT_EQ(block->put_CompGroup(0), S_OK);
    com::ComPtr<IQVXTelcoRX> telco;
    ASSERT_EQ(unit->get_QVXTelcoRX(telco.ReleaseAndGetAddressOf()), S_OK);
    // The two settings end up in one text: answering switched on with 3 rings gives "3-Rings".
    ASSERT_EQ(telco->put_AutoAnswer(1), S_OK);
    ASSERT_EQ(telco->put_AutoAnswerRings(3), S_OK);

    const UnitReport report = FillUnit(*unit, QStringLiteral("Device1"));
    EXPECT_EQ(report.header.deviceName, "Device1");
    EXPECT_EQ(report.header.typeId, 50);
    EXPECT_TRUE(report.header.dhcp);
    EXPECT_EQ(report.header.telcoCountryCode, "EUROPE");
    // Asserted, not merely expected, because the next lines index the rows and would read past the
    // end of a shorter list.
    ASSERT_GE(report.mics.size(), 2U);
    EXPECT_EQ(report.mics[0].automaticGainType, "ALC");
    // An ALC channel has none of the four AGC figures. One of them being present is enough to fail
    // the check.
    EXPECT_FALSE(report.mics[0].automaticGainTarget || report.mics[0].automaticGainMaxGain ||
                 report.mics[0].automaticGainThreshold || report.mics[0].automaticGainResponseTime);
    EXPECT_EQ(report.mics[0].aecNlp, "Med");
    EXPECT_EQ(report.mics[1].automaticGainType, "AGC");
    EXPECT_EQ(report.mics[1].automaticGainTarget, -5.0);
    EXPECT_TRUE(report.mics[1].automaticGainResponseTime.has_value());
    ASSERT_FALSE(report.processing.empty());
    EXPECT_EQ(report.processing[0].ratio, "1:4");
    EXPECT_EQ(report.processing[0].compressorGroup, "None");
    ASSERT_FALSE(report.telcoRx.empty());
    EXPECT_EQ(report.telcoRx[0].autoAnswer, "3-Rings");
    ASSERT_FALSE(report.telcoTx.empty());
    // The inputs after the microphones are the line inputs.
    for (const UnitInputRow& input : report.inputs) {
        // Microphones take the first channel numbers. With 8 microphone rows an input numbered 8
        // would fail here and one numbered 9 would pass.
        EXPECT_GT(input.channelNumber, static_cast<int>(report.mics.size()));
    }
}

// Both units are given the same country code, so the different headers can come from the unit type
// alone: the Qar leaves the text empty and the Wyz prints it.
TEST_F(ReportTest, CountryOnlyForTelephoneUnits) {
    const auto qar = AddUnit(*m_site, ID_QVXQarUnit, 0);
    ASSERT_EQ(qar->put_CountryCode(2), S_OK);
    EXPECT_EQ(FillUnit(*qar, "k").header.telcoCountryCode, "");
    const auto wyz = AddUnit(*m_site, ID_QVXWyzUnit, 0);
    ASSERT_EQ(wyz->put_CountryCode(2), S_OK);
    EXPECT_EQ(FillUnit(*wyz, "k").header.telcoCountryCode, "EUROPE");
}

// The units are added as Qar, Qar, Tyk but reported with the Tyk, type 50, in front of the Qars,
// type 51. The device names are numbered after that ordering, so the unit added last becomes
// Device1.
TEST_F(ReportTest, SiteUnitsAreKeyedInTypeOrder) {
    AddUnit(*m_site, ID_QVXQarUnit, 1);
    AddUnit(*m_site, ID_QVXQarUnit, 0);
    AddUnit(*m_site, ID_QVXTykUnit, 0);
    const SiteReport report = FillSiteReport(*m_site, QStringLiteral("<None>"));
    ASSERT_EQ(report.units.size(), 3U);
    // The blank at the end belongs to the name that the site report makes up. FillUnit, called
    // directly, keeps the name it is given.
    EXPECT_EQ(report.units[0].header.deviceName, "Device1 ");
    EXPECT_EQ(report.units[0].header.typeId, 50);
    EXPECT_EQ(report.units[1].header.deviceName, "Device2 ");
    EXPECT_EQ(report.units[2].header.deviceName, "Device3 ");
    EXPECT_EQ(report.units[2].header.typeId, 51);
    // The control master text is taken over as the caller passed it.
    EXPECT_EQ(report.header.controlMasterUnit, "<None>");
}

TEST_F(ReportTest, UnitReportOfAUnitWithoutEchoCancellation) {
    const auto mork = AddUnit(*m_site, ID_DovranceMorkUnit, 0);
    m_reporter->PrintUnitReport(*mork);
    EXPECT_EQ(m_shown, 1);
    EXPECT_EQ(m_lastCaption, "Unit Report");
    const ReadBack back = SavedPreview("unit.pdf", "reports-unit-report");
    ASSERT_GE(back.pages, 1);
    // Wider than high means landscape. The 792 points of the next check are 11 inches at 72 points
    // each, with one point allowed for rounding.
    EXPECT_GT(back.sizes[0].width(), back.sizes[0].height());
    EXPECT_NEAR(back.sizes[0].width(), 792, 1);
    const QString all = back.All();
    // These headings must be found before the missing ones below mean anything: an unreadable text
    // layer would contain none of them either.
    EXPECT_TRUE(all.contains("Dovrance Unit Report"));
    EXPECT_TRUE(all.contains("Microphone Channels"));
    for (const char* hidden : {"AEC Settings", "NLP", "Noise Cancelation"}) {
        EXPECT_FALSE(all.contains(QString::fromLatin1(hidden))) << hidden;
    }
}

TEST_F(ReportTest, SiteReportStartsWithTheSiteAlone) {
    AddUnit(*m_site, ID_DovranceMorkUnit, 0);
    AddUnit(*m_site, ID_QVXQarUnit, 0);
    // The site hands its values out as a plain IDispatch, which has to be asked for the site
    // values interface before the company name can be set.
    com::ComPtr<IDispatch> dispatch;
    ASSERT_EQ(m_site->get_QVXSiteValues(dispatch.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(dispatch.As<IQVXSiteValues>()->put_Company(u"Halvard Works"), S_OK);
    m_reporter->PrintSiteReport(*m_site, QStringLiteral("<None>"));
    EXPECT_EQ(m_lastCaption, "Site Report");
    const ReadBack back = SavedPreview("site.pdf", "reports-site-report");
    // One page for the site itself and at least one more for the units. The checks on the first
    // page rely on that split.
    ASSERT_GE(back.pages, 2);
    EXPECT_TRUE(back.texts[0].contains("Dovrance Site Report"));
    EXPECT_TRUE(back.texts[0].contains("Halvard Works"));
    EXPECT_TRUE(back.texts[0].contains("Control Master Unit"));
    // This heading belongs to the units' sections, so finding it on the first page would mean that
    // a unit had started there.
    EXPECT_FALSE(back.texts[0].contains("Unit Properties"));
    // The echo-cancelling headings print once: in the Qar's section, not the Mork's.
    EXPECT_EQ(back.All().count("AEC Settings"), 1);
    // Both units have microphones and print this heading once each, unlike the echo-cancelling
    // heading above.
    EXPECT_EQ(back.All().count("Microphone Channels"), 2);
}

TEST_F(ReportTest, EventLogRunsOverLandscapePages) {
    QSqlDatabase& database = WorkingDatabase();
    QSqlQuery query(database);
    // Emptied first, so that the report holds these 200 events and nothing that was in the table
    // before.
    query.exec("DELETE FROM Log");
    for (int i = 0; i < 200; ++i) {
        // The minute is the remainder by 60, padded to two digits, so the time stays valid for
        // every row: event 75 gets 10:15. Times therefore repeat, while the number in the message
        // is unique.
        ASSERT_TRUE(query.exec(QStringLiteral("INSERT INTO Log (Timestamp, Message, EventCode) "
                                              "VALUES ('2026-12-14 10:%1', 'event %2', 3)")
                                   .arg(i % 60, 2, 10, QChar('0'))
                                   .arg(i)));
    }
    m_reporter->PrintEventLog();
    const ReadBack back = SavedPreview("log.pdf", "reports-event-log");
    // More than two pages shows that the log flows on from page to page instead of being cut at
    // the first.
    ASSERT_GT(back.pages, 2);
    EXPECT_GT(back.sizes[0].width(), back.sizes[0].height());
    // The text layer of these pages may break between letters: compared without blanks.
    const auto squeezed = [](QString text) { return text.remove(QRegularExpression("\\s")); };
    const QString first = squeezed(back.texts[0]);
    EXPECT_TRUE(first.contains("EventLogReport"));
    // The total has to be known by the time the first page is printed. A log of 5 pages would read
    // "Page1of5" here, once the blanks are gone.
    EXPECT_TRUE(first.contains(QStringLiteral("Page1of%1").arg(back.pages)));
    // The fixed printing time in twelve-hour form, squeezed like the rest of the text.
    EXPECT_TRUE(first.contains("12/14/263:04:05PM"));
    EXPECT_TRUE(first.contains("event0"));
    EXPECT_TRUE(squeezed(back.All()).contains("event199"));
    // The preview and the file saved from it must agree on the number of pages.
    EXPECT_EQ(m_reporter->Preview().PageCount(), back.pages);
}

// Checks the rows first and the printed page after. Rows are ordered by type name and, within one
// type, by name, which is what allows the report to print each type as one group.
TEST_F(ReportTest, DeviceListGroupsByTypeName) {
    QSqlDatabase& database = WorkingDatabase();
    const std::vector<DeviceReportRow> rows = ReadDeviceRows(database);
    ASSERT_FALSE(rows.empty());
    for (std::size_t i = 1; i < rows.size(); ++i) {
        ASSERT_LE(rows[i - 1].typeName, rows[i].typeName);
        // Names are compared within one type only. At the change to the next type the names may
        // start again from the beginning of the alphabet.
        if (rows[i - 1].typeName == rows[i].typeName) {
            EXPECT_LE(rows[i - 1].name, rows[i].name);
        }
    }
    m_reporter->PrintAVDevices();
    const ReadBack back = SavedPreview("devices.pdf", "reports-device-list");
    // Higher than wide: the device list is printed in portrait, unlike the unit report and the
    // event log.
    EXPECT_LT(back.sizes[0].width(), back.sizes[0].height());
    const QString all = back.All();
    EXPECT_TRUE(all.contains("Audio Visual Device Report"));
    // The first type is searched from the front and the last type from the back. The comparison
    // holds when the groups are printed in the order of the rows.
    const qsizetype first = all.indexOf(rows.front().typeName);
    const qsizetype last = all.lastIndexOf(rows.back().typeName);
    EXPECT_LT(first, last);
    // An empty text is contained in every string, so without this condition the check could pass
    // without proving anything.
    if (!rows.front().category.isEmpty()) {
        EXPECT_TRUE(all.contains(rows.front().category));
    }
}

TEST_F(ReportTest, MacroDetailPrintsOneLinePerCommand) {
    const auto unit = AddUnit(*m_site, ID_QVXQarUnit, 0);
    com::ComPtr<IQVXMacro> macro;
    ASSERT_EQ(unit->get_QVXMacro(1, macro.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(macro->put_Name(u"Morning"), S_OK);
    ASSERT_EQ(macro->put_Description(u"Opens the hall"), S_OK);
    ASSERT_EQ(macro->AddCommand(u"#.. GAIN 2 O -2.00 A", -1), S_OK);
    ASSERT_EQ(macro->AddCommand(u"#.. MUTE 1 O 0", -1), S_OK);
    const std::vector<MacroDetailRow> rows = FillMacroDetail(*unit, *macro);
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[1].lineNumber, 2);
    EXPECT_EQ(rows[0].macroName, "Morning");
    // The "#.. " in front of the stored command is not part of the printed line, which starts with
    // the command word.
    EXPECT_TRUE(rows[0].lineCommand.startsWith("GAIN")) << rows[0].lineCommand.toStdString();
    EXPECT_TRUE(rows[1].lineCommand.startsWith("MUTE")) << rows[1].lineCommand.toStdString();
    m_reporter->PrintMacroDetail(*unit, *macro);
    const QString all = SavedPreview().All();
    // The row texts are searched for as FillMacroDetail returned them, so the printed page is
    // compared with the filled data and not with a second copy of the wording.
    for (const QString& text : {QStringLiteral("Macro Detail Report"),
                                QStringLiteral("Morning"),
                                QStringLiteral("Opens the hall"),
                                QStringLiteral("Macro Commands"),
                                rows[0].lineCommand,
                                rows[1].lineCommand}) {
        EXPECT_TRUE(all.contains(text)) << text.toStdString();
    }
    EXPECT_LT(all.indexOf(rows[0].lineCommand), all.indexOf(rows[1].lineCommand));
}

// Two different logs are exported to the same file. The second export must leave its own text and
// none of the first, and still carry the author.
TEST_F(ReportTest, SaveAsPdfCarriesTitleAndAuthorAndReplacesTheFile) {
    m_reporter->PrintConversionLog(QStringLiteral("Converting a.qsf\r\nConversion completed."));
    const ReadBack first = SavedPreview("log.pdf");
    EXPECT_EQ(first.title, "Report Export to PDF");
    EXPECT_EQ(first.author, "Tessaryn Zarudivederazi");
    EXPECT_TRUE(first.All().contains("Conversion completed."));
    m_reporter->PrintConversionLog(QStringLiteral("Second run"));
    const ReadBack second = SavedPreview("log.pdf");
    EXPECT_TRUE(second.All().contains("Second run"));
    // Fails if the new report were added to the old file instead of taking its place.
    EXPECT_FALSE(second.All().contains("Conversion completed."));
    EXPECT_EQ(second.author, "Tessaryn Zarudivederazi");
}

TEST_F(ReportTest, PrintAsksWithThePrintDialogAfterAnExport) {
    m_reporter->PrintConversionLog(QStringLiteral("one line"));
    // The export comes first to show that the preview still holds its report afterwards and can
    // print it.
    SavedPreview();
    // Queues the answer to the print dialog: a path prints to that file, while the empty text
    // further down stands for a cancelled dialog.
    m_prompter.QueuePrintFile(Path("printed.pdf"));
    m_reporter->Preview().Print();
    m_prompter.QueuePrintFile(QString());  // cancelled: nothing printed
    m_reporter->Preview().Print();
    int dialogs = 0;
    for (const auto& shown : m_prompter.Prompts()) {
        // Counted by kind, so that prompts of other kinds, such as a question for a file name, do
        // not enter the total.
        if (shown.kind == "PrintDialog") {
            ++dialogs;
            EXPECT_EQ(shown.text, "AV Item Report");
        }
    }
    // The cancelled call counts too, because the dialog was shown before it was refused.
    EXPECT_EQ(dialogs, 2);
    // Read after the cancelled print, so it also shows that cancelling left the first output as it
    // was.
    EXPECT_TRUE(Read(Path("printed.pdf")).All().contains("one line"));
}

TEST_F(ReportTest, WithAuthorRefusesWhatIsNoPdf) {
    EXPECT_FALSE(WithAuthor("not a pdf", "x").has_value());
    // This text has the closing keywords of a PDF but no objects and no cross-reference table, so
    // finding the keywords must not be enough to accept it.
    EXPECT_FALSE(WithAuthor("trailer << /Size 3 >> startxref 9 %%EOF", "x").has_value());
}

TEST_F(ReportTest, PreviewPagesAndZooms) {
    AddUnit(*m_site, ID_QVXQarUnit, 0);
    m_reporter->PrintSiteReport(*m_site, QStringLiteral("<None>"));
    TfrmReportPreview& preview = m_reporter->Preview();
    preview.resize(1000, 760);
    // "Full Page" comes last on purpose: the button checks after the next report expect that mode
    // to be still in force.
    for (const char* zoom : {"Page Width", "100%", "50%", "Full Page"}) {
        preview.ChooseZoom(QString::fromLatin1(zoom));
        // The viewer renders pages in the background, so a picture taken without waiting could
        // show an empty page.
        EXPECT_TRUE(WaitForPreviewPaint(preview)) << zoom;
        // The zoom text becomes part of the picture's name: "Page Width" gives
        // "reports-preview-page-width" and "100%" gives "reports-preview-100".
        test::SaveScreenshot(preview,
                             QStringLiteral("reports-preview-") +
                                 QString::fromLatin1(zoom).remove('%').replace(' ', '-').toLower());
    }
    // Loads a longer report into the same preview window, which must start again at page 1 but
    // keep its zoom.
    m_reporter->PrintConversionLog(QString("line\n").repeated(300));
    ASSERT_GT(preview.PageCount(), 2);
    EXPECT_EQ(preview.CurrentPage(), 1);
    EXPECT_FALSE(preview.Button("First").isEnabled());
    EXPECT_TRUE(preview.Button("Next").isEnabled());
    preview.Button("Last").click();
    EXPECT_EQ(preview.CurrentPage(), preview.PageCount());
    EXPECT_FALSE(preview.Button("Last").isEnabled());
    // One argument fills both places, since arg() replaces every %1. On the last of 6 pages the
    // label reads " Page: 6 of 6".
    EXPECT_EQ(preview.PageLabel().text(),
              QStringLiteral(" Page: %1 of %1").arg(preview.PageCount()));
    preview.Button("Previous").click();
    EXPECT_EQ(preview.CurrentPage(), preview.PageCount() - 1);
    EXPECT_TRUE(preview.Button("Full Page").isChecked());
    // The list writes "100%" and the button "100 %", so the two are looked up by different texts.
    // Choosing in the list must move the pressed state from one button to the other.
    preview.ChooseZoom("100%");
    EXPECT_TRUE(preview.Button("100 %").isChecked());
    EXPECT_FALSE(preview.Button("Full Page").isChecked());
    EXPECT_EQ(preview.View().zoomMode(), QPdfView::ZoomMode::Custom);
    // The opposite direction: pressing a button must update the list and the view.
    preview.Button("Page Width").click();
    EXPECT_EQ(preview.ZoomBox().currentText(), "Page Width");
    EXPECT_EQ(preview.View().zoomMode(), QPdfView::ZoomMode::FitToWidth);
    EXPECT_FALSE(preview.StatusPanel().text().isEmpty());
}

// The white of the page in the view's viewport: its bounding rectangle.
QRect PageOnScreen(TfrmReportPreview& preview) {
    // Grabs what is painted and joins all pure white pixels into one rectangle. Dark text inside
    // the page does not matter, as the outermost white decides. The method needs surroundings that
    // are not pure white, and it returns an empty rectangle when no page is painted.
    const QImage image = preview.View().viewport()->grab().toImage();
    QRect page;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == qRgb(255, 255, 255)) {
                page |= QRect(x, y, 1, 1);
            }
        }
    }
    return page;
}

// "Full Page" shows the whole page without scroll bars and fills the view's height or width
// (less the margins and the page spacing), for a one-page and a many-page report, in a wide
// and a tall window, also after the window is resized.
TEST_F(ReportTest, FullPageFitsTheViewWithoutScrollBars) {
    TfrmReportPreview& preview = m_reporter->Preview();
    preview.show();
    for (const int lines : {1, 300}) {
        m_reporter->PrintConversionLog(QString("line\n").repeated(lines));
        // Compares two conditions, so it fails both when one line takes several pages and when 300
        // lines fit on one.
        ASSERT_EQ(preview.PageCount() > 1, lines > 1);
        // Pressed once per report and not again after a resize, so the view itself has to fit the
        // page to each new size.
        preview.PressZoomButton(ZoomMode::FullPage);
        for (const QSize size : {QSize(900, 700), QSize(1000, 760), QSize(600, 900)}) {
            SCOPED_TRACE(testing::Message()
                         << lines << " lines in " << size.width() << "x" << size.height());
            preview.resize(size);
            // The new layout is not painted within resize(), and measuring at once could find the
            // page at its former size.
            ASSERT_TRUE(WaitForPreviewPaint(preview));
            const QPdfView& view = preview.View();
            // A scroll bar whose maximum is 0 has nothing to scroll.
            EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
            EXPECT_EQ(view.horizontalScrollBar()->maximum(), 0);
            const QRect page = PageOnScreen(preview);
            const QMargins margins = view.documentMargins();
            // The space left for the page. In a viewport 600 high with margins of 6 above and
            // below and a spacing of 3, it would be 585.
            const QSize room = view.viewport()->size() -
                               QSize(margins.left() + margins.right(),
                                     margins.top() + margins.bottom() + view.pageSpacing());
            EXPECT_TRUE(QRect(QPoint(0, 0), view.viewport()->size()).contains(page));
            // The page keeps its proportions, so as a rule one side fills the room and the other
            // falls short. One pixel is allowed for rounding.
            EXPECT_TRUE(page.height() >= room.height() - 1 || page.width() >= room.width() - 1)
                << page.width() << "x" << page.height() << " in " << room.width() << "x"
                << room.height();
        }
        // The last page must fit as well as the first, without the other pages adding height to
        // scroll through.
        preview.GoToPage(preview.PageCount());
        ASSERT_TRUE(WaitForPreviewPaint(preview));
        EXPECT_EQ(preview.View().verticalScrollBar()->maximum(), 0) << "on the last page";
    }
    preview.hide();
}

}  // namespace
