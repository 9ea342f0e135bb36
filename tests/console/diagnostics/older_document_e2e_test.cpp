// An older site document opened through the main window's Open Site: converted against the real
// service, its conversion log shown, previewed and saved as a PDF, and the converted site saved
// as a current document that opens again with the same units.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QPdfView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "console/diagnostics/report_preview.h"
#include "console/diagnostics/reporter.h"
#include "console/shell/console_registry.h"
#include "console/shell/conversion_log.h"
#include "console/shell/data_folder.h"
#include "console/shell/file_history.h"
#include "console/shell/main_window.h"
#include "console/shell/site_item.h"
#include "console/shell/site_manager.h"
#include "console/shell/unit_item.h"
#include "tests/console/support/main_window_host.h"
#include "tests/console/support/service_site_fixture.h"
#include "tests/service/objects/older_document.h"
#include "tests/support/screenshot.h"

namespace diagnostics {
namespace {

using A = shell::MainAction;

const QString kWallPlate =
    QStringLiteral("WallPlate object found. WallPlate objects will not be processed!");
// The lines the conversion of the older document reports, in order.
const QStringList kConversionLines{
    QStringLiteral("Converting Annex.qfs"), kWallPlate, QStringLiteral("Conversion completed.")};

// A unit as the window lists it.
struct ShownUnit {
    int type;
    int deviceId;
    QString name;

    bool operator==(const ShownUnit&) const = default;
};

void PrintTo(const ShownUnit& unit, std::ostream* out) {
    *out << unit.type << '/' << unit.deviceId << ' ' << unit.name.toStdString();
}

class OlderDocumentE2eTest : public test::ServiceSiteFixture {
  protected:
    OlderDocumentE2eTest() {
        EXPECT_TRUE(
            shell::PrepareDataFolder(m_context.directories, shell::ConsoleRegistry(), m_prompter));
        InstallReporter(m_host.Open());
        m_host.Window().show();
    }

    ~OlderDocumentE2eTest() override {
        if (shell::TfrmConversionLog* log = shell::TfrmConversionLog::Instance()) {
            log->close();
        }
        m_host.Close();
    }

    QString Path(const char* name) const {
        return QString::fromStdString((m_env.Root() / name).string());
    }

    // "Annex": a Merq "Lobby" at device 0, a Jyr "Hall" at device 1 and a wall plate, in the
    // older format.
    QString WriteOlderDocument() {
        using oldertest::OldUnit;
        oldertest::OldSite site;
        site.name = "Annex";
        const QString path = Path("Annex.qfs");
        oldertest::OldDocument()
            .Site(site)
            .Unit(ID_QVXTykUnit, 0, OldUnit(ID_QVXTykUnit).Name("Lobby").DeviceId(0))
            .Unit(ID_QVXQarUnit, 1, OldUnit(ID_QVXQarUnit).Name("Hall").DeviceId(1))
            .Add(kOldWallPlateKind, {0}, 1)
            .Write(path.toStdString());
        return path;
    }

    shell::TfrmMain& Window() { return m_host.Window(); }

    void Trigger(A action) {
        QAction* a = Window().Action(action);
        ASSERT_TRUE(a->isEnabled()) << shell::MainActionName(action).toStdString();
        a->trigger();
    }

    std::vector<ShownUnit> Units() {
        std::vector<ShownUnit> units;
        if (shell::TQVXSiteItem* site = Window().SiteMan().SelectedSite()) {
            for (int i = 0; i < site->Units().Count(); ++i) {
                const shell::TQVXUnitItem& unit = *site->Units().GetItem(i);
                units.push_back({unit.TypeID(), unit.GetDeviceID(), unit.Name()});
            }
        }
        return units;
    }

    static std::vector<unsigned char> Bytes(const QString& path) {
        std::ifstream file(path.toStdString(), std::ios::binary);
        return {std::istreambuf_iterator<char>(file), {}};
    }

    static std::string LogText() {
        shell::TfrmConversionLog* log = shell::TfrmConversionLog::Instance();
        return log ? log->Log().toPlainText().toStdString() : std::string();
    }

    std::string Title() { return Window().windowTitle().toStdString(); }

    QStringList History() const { return shell::TFileHistory(shell::ConsoleRegistry()).Entries(); }

    // Print on the conversion log; inside the modal preview: its caption, a picture once the
    // page has been drawn, and "Save as PDF" to `pdf`. Then the preview is closed.
    QString PrintLogAndSavePdf(const QString& pdf) {
        QString caption;
        QTimer::singleShot(0, [&] {
            auto* preview = dynamic_cast<TfrmReportPreview*>(QApplication::activeModalWidget());
            if (!preview) {
                ADD_FAILURE() << "no report preview is shown";
                return;
            }
            caption = preview->windowTitle();
            preview->resize(900, 700);
            SavePreviewPicture(*preview);
            m_prompter.QueueFileName(pdf);
            preview->SaveAsPdf();
            preview->reject();
        });
        QTest::mouseClick(&shell::TfrmConversionLog::Instance()->PrintButton(), Qt::LeftButton);
        // Without a modal preview the step above still runs now, while what it uses lives.
        QCoreApplication::processEvents();
        return caption;
    }

    // The PDF view paints its pages on a worker thread: the picture waits (bounded) until some
    // text shows.
    void SavePreviewPicture(TfrmReportPreview& preview) {
        if (qEnvironmentVariableIsEmpty("TESSARYN_SCREENSHOT_DIR")) {
            return;
        }
        const auto drawn = [&preview] {
            const QImage image = preview.View().viewport()->grab().toImage();
            for (int y = 0; y < image.height(); y += 2) {
                for (int x = 0; x < image.width(); x += 2) {
                    if (qGray(image.pixel(x, y)) < 64) {
                        return true;
                    }
                }
            }
            return false;
        };
        EXPECT_TRUE(ProcessEventsUntil(drawn, 10'000)) << "the preview showed no text";
        test::SaveScreenshot(preview, QStringLiteral("older-document-preview"));
    }

    static constexpr std::uint32_t kOldWallPlateKind = 21;

    test::MainWindowHost m_host{m_context};
};

TEST_F(OlderDocumentE2eTest, OpenedConvertedLogPrintedSavedAndReopened) {
    const QString older = WriteOlderDocument();
    const QString earlier = Path("earlier.dvn");
    Window().AddToFileHistory(earlier);

    m_prompter.QueueFileName(older);
    Trigger(A::OpenSite);

    // Converted: the log, the units, the title; the history waits for the first save.
    shell::TfrmConversionLog* log = shell::TfrmConversionLog::Instance();
    ASSERT_TRUE(log);
    EXPECT_TRUE(log->isVisible());
    EXPECT_EQ(LogText(), kConversionLines.join('\n').toStdString());
    const std::vector<ShownUnit> units{{50, 0, QStringLiteral("Lobby")},
                                       {51, 1, QStringLiteral("Hall")}};
    EXPECT_EQ(Units(), units);
    EXPECT_EQ(Title(), "Dovrance Console - Annex.dvn");
    EXPECT_EQ(History().join('|').toStdString(), earlier.toStdString());
    log->resize(441, 485);
    test::SaveScreenshot(*log, QStringLiteral("older-document-conversion-log"));

    // Print previews the log; its PDF holds the lines.
    ASSERT_TRUE(log->PrintButton().isEnabled());
    const QString pdf = Path("log.pdf");
    EXPECT_EQ(PrintLogAndSavePdf(pdf).toStdString(), "Conversion Log");
    QPdfDocument document;
    ASSERT_EQ(document.load(pdf), QPdfDocument::Error::None);
    QString text;
    for (int page = 0; page < document.pageCount(); ++page) {
        text += document.getAllText(page).text();
    }
    for (const QString& line : kConversionLines) {
        EXPECT_TRUE(text.contains(line)) << line.toStdString() << " in " << text.toStdString();
    }

    // Save writes a current document under the converted name, beside the older file, which
    // stays as it was.
    const QString current = Path("Annex.dvn");
    const std::size_t shown = m_prompter.Prompts().size();
    const std::vector<unsigned char> olderBytes = Bytes(older);
    Trigger(A::SaveSite);
    EXPECT_EQ(m_prompter.Prompts().size(), shown) << "the converted document has its name";
    EXPECT_EQ(Bytes(older), olderBytes);
    const std::vector<unsigned char> head = Bytes(current);
    ASSERT_GE(head.size(), 4U);
    EXPECT_EQ(std::vector<unsigned char>(head.begin(), head.begin() + 4),
              std::vector<unsigned char>(4, 0xEE));
    EXPECT_EQ(Window().SiteMan().SelectedSite()->Caption().toStdString(), "Annex");
    EXPECT_EQ(Title(), "Dovrance Console - Annex.dvn");
    EXPECT_EQ(History().join('|').toStdString(), (current + '|' + earlier).toStdString());

    // Closed and opened again: the same units, nothing converted.
    Trigger(A::CloseSite);
    EXPECT_EQ(m_prompter.Prompts().size(), shown) << "a saved site closes without a question";
    ASSERT_FALSE(Window().SiteMan().SelectedSite());
    m_prompter.QueueFileName(current);
    Trigger(A::OpenSite);
    EXPECT_EQ(m_prompter.Prompts().back().text.toStdString(), m_env.Root().string() + '|')
        << "Open starts in the document's folder";
    EXPECT_EQ(Units(), units);
    EXPECT_EQ(LogText(), kConversionLines.join('\n').toStdString()) << "nothing converted";
    EXPECT_EQ(Title(), "Dovrance Console - Annex.dvn");
}

// A converted document whose ".dvn" name another file already holds: Save asks for a file
// through the save dialog and leaves that file as it was.
TEST_F(OlderDocumentE2eTest, ConvertedNameAlreadyTaken_SaveAsksAndKeepsTheOtherFile) {
    const QString taken = Path("Annex.dvn");
    std::ofstream(taken.toStdString(), std::ios::binary) << "another site";
    const std::vector<unsigned char> takenBytes = Bytes(taken);
    m_prompter.QueueFileName(WriteOlderDocument());
    Trigger(A::OpenSite);

    const QString chosen = Path("Annex converted.dvn");
    m_prompter.QueueFileName(chosen);
    Trigger(A::SaveSite);
    EXPECT_EQ(m_prompter.Prompts().back().kind.toStdString(), "SaveFileDialog");
    EXPECT_EQ(Bytes(taken), takenBytes);
    EXPECT_TRUE(std::filesystem::is_regular_file(chosen.toStdString()));
    EXPECT_EQ(Title(), "Dovrance Console - Annex converted.dvn");
    EXPECT_FALSE(Window().SiteMan().SelectedSite()->ConvertedUnsaved());
}

// Started with an older document: the log, made while no window is active, belongs to the
// main window, so it neither outlives it nor keeps the program running once it has closed.
TEST_F(OlderDocumentE2eTest, OnTheCommandLine_TheLogGoesWithTheMainWindow) {
    const QString older = WriteOlderDocument();
    InstallReporter(m_host.Open({older}));
    Window().show();
    shell::TfrmConversionLog* log = shell::TfrmConversionLog::Instance();
    ASSERT_TRUE(log);
    EXPECT_EQ(LogText(), kConversionLines.join('\n').toStdString());
    EXPECT_EQ(Title(), "Dovrance Console - Annex.dvn");
    EXPECT_TRUE(History().isEmpty());
    ASSERT_TRUE(log->windowHandle());
    EXPECT_EQ(log->windowHandle()->transientParent(), Window().windowHandle());
    m_host.Close();
    EXPECT_FALSE(shell::TfrmConversionLog::Instance());
}

// An older file whose records cannot be read: the service's reason in a box, the log without
// a completion, and the site already open stays selected and named.
TEST_F(OlderDocumentE2eTest, DamagedOlderDocument_ReportedAndNothingElseChanges) {
    const QString current = Path("Annex.dvn");
    m_prompter.QueueFileName(WriteOlderDocument());
    Trigger(A::OpenSite);
    Trigger(A::SaveSite);
    const QString damaged = Path("Damaged.qfs");
    std::vector<unsigned char> bytes = Bytes(current);
    bytes.resize(bytes.size() / 2);
    std::ofstream(damaged.toStdString(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data() + 4),
               static_cast<std::streamsize>(bytes.size() - 4));
    const QStringList history = History();

    m_prompter.QueueAnswer(shell::kIdOk);
    m_prompter.QueueFileName(damaged);
    Trigger(A::OpenSite);
    EXPECT_EQ(m_prompter.Prompts().back().kind.toStdString(), "MessageForm");
    // The box says what the file is not; the service's own words are its details.
    EXPECT_TRUE(m_prompter.Prompts().back().text.startsWith("This file is not a site document."))
        << m_prompter.Prompts().back().text.toStdString();
    EXPECT_TRUE(
        m_prompter.Prompts().back().detail.startsWith("Failed to copy data from file stream"))
        << m_prompter.Prompts().back().detail.toStdString();
    EXPECT_EQ(
        LogText(),
        (kConversionLines.join('\n') + QStringLiteral("\nConverting Damaged.qfs")).toStdString());
    EXPECT_EQ(Window().SiteMan().Sites().Count(), 1);
    EXPECT_EQ(Title(), "Dovrance Console - Annex.dvn");
    EXPECT_EQ(History(), history);
}

}  // namespace
}  // namespace diagnostics
