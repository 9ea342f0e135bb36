// The program strings view: its rows' layout, and the view offscreen against the service
// objects and against the simulated unit site.

#include "console/tools/string_builder.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "console/shell/user_interface.h"
#include "service/codec/command_numbers.h"
#include "tests/console/support/service_site_fixture.h"
#include "tests/console/views/connected_site_test.h"
#include "tests/support/screenshot.h"
#include "tests/support/sim_units.h"

namespace tools {
namespace {

// Each row stacks a label and an edit: with height 20 and gap 6 the first label starts at 6 and
// its edit at 6 + 20 + 2 = 28. The next row starts one gap below, at 28 + 20 + 6 = 54, which makes
// the pitch 48.
TEST(StringRowsTest, LabelsOverEditsSpacedDownTheView) {
    const std::vector<StringRow> rows = ArrangeStringRows(400, 60, 20, 6);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0].label, QRect(6, 6, 60, 20));
    EXPECT_EQ(rows[0].edit, QRect(6, 28, 400 - 66 - 12, 20));
    EXPECT_EQ(rows[1].label, QRect(6, 54, 60, 20));
    EXPECT_EQ(rows[1].edit, QRect(6, 76, 322, 20));
    EXPECT_EQ(rows[7].edit.top(), 28 + 7 * 48);
    // With a gap of 0 the rows must touch without overlapping. QRect::bottom() is top + height -
    // 1, hence the + 1.
    const std::vector<StringRow> tight = ArrangeStringRows(300, 50, 21, 0);
    EXPECT_EQ(tight[1].label.top(), tight[0].edit.bottom() + 1);
}

// The index is the service's own and counts from 1, while the view's Line() counts from 0, so
// Line(k) pairs with Read(unit, k + 1). The check is an EXPECT because a gtest ASSERT cannot be
// used in a function that returns a value.
QString Read(IQVXUnitObj& unit, short index) {
    BSTR text;
    EXPECT_EQ(unit.get_ProgramString(index, &text), S_OK);
    return QString::fromStdU16String(text);
}

class StringBuilderTest : public test::ServiceSiteFixture {
  protected:
    void SetUp() override {
        m_site = CreateSite();
        ASSERT_TRUE(m_site);
        m_qar = AddUnit(*m_site, ID_QVXQarUnit, 0);
        ASSERT_TRUE(m_qar);
    }

    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXUnitObj> m_qar;
    shell::TUserInterface m_ui;
};

TEST_F(StringBuilderTest, LinesShowTheStringsAndALeftLineWritesItsString) {
    // Written before Activate, so the view can only show this text by loading it from the unit.
    ASSERT_EQ(m_qar->put_ProgramString(2, u"MUTE 1"), S_OK);
    TQVXStringBuilder view(m_context, m_ui);
    view.resize(500, 420);
    view.Activate(m_qar.Get(), nullptr);
    for (int k = 0; k < kProgramStringCount; ++k) {
        EXPECT_EQ(view.Caption(k).text(), QStringLiteral("Command %1").arg(k));
    }
    EXPECT_EQ(view.Line(1).text(), QStringLiteral("MUTE 1"));
    EXPECT_EQ(view.Line(0).text(), Read(*m_qar, 1));
    EXPECT_EQ(m_context.CurrentHelpContext, TQVXStringBuilder::kHelpContext);

    // setText does not emit editingFinished, so the test emits it to stand for the user leaving
    // the line.
    view.Line(3).setText(QStringLiteral("PRESET 4"));
    emit view.Line(3).editingFinished();
    EXPECT_EQ(Read(*m_qar, 4), QStringLiteral("PRESET 4"));
    EXPECT_EQ(Read(*m_qar, 3), view.Line(2).text()) << "no other string touched";
    EXPECT_FALSE(view.QVXListener.DataHandlerSuspended());
}

TEST_F(StringBuilderTest, AnEightyFirstCharacterIsNeitherTypedNorPasted) {
    TQVXStringBuilder view(m_context, m_ui);
    view.Activate(m_qar.Get(), nullptr);
    QLineEdit& line = view.Line(0);
    // Activate has filled the line from the unit, so it is emptied first to make the length count
    // only the typed characters.
    line.clear();
    QTest::keyClicks(&line, QString(81, QChar('a')));
    EXPECT_EQ(line.text().size(), kProgramStringLength);
    line.clear();
    line.insert(QString(100, QChar('b')));
    EXPECT_EQ(line.text().size(), kProgramStringLength);
}

TEST_F(StringBuilderTest, AChangeMadeElsewhereReloadsEveryLine) {
    TQVXStringBuilder view(m_context, m_ui);
    view.Activate(m_qar.Get(), nullptr);
    // Without editingFinished this text stays in the view alone, and the reload is expected to
    // replace it with the unit's string 1.
    view.Line(0).setText(QStringLiteral("typed, not left"));
    ASSERT_EQ(m_qar->put_ProgramString(6, u"GAIN 3"), S_OK);
    ASSERT_EQ(m_qar->FireDataChanged(PRP_PROGRAMSTRING), S_OK);
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return view.Line(5).text() == QStringLiteral("GAIN 3"); }));
    EXPECT_EQ(view.Line(0).text(), Read(*m_qar, 1)) << "all eight reloaded";
    view.show();
    QCoreApplication::processEvents();
    test::SaveScreenshot(view, QStringLiteral("string-builder"));
}

using ::test::kSarn;
constexpr platform::sync::Tick kWaitMs = 20'000;

class StringBuilderE2eTest : public views::ConnectedSiteTest {
  protected:
    void SetUp() override {
        // A fatal failure inside Connect returns only from Connect, so the wrapper is needed to
        // stop the setup here as well.
        ASSERT_NO_FATAL_FAILURE(Connect(kSarn, ID_DovranceSarnUnit));
        ASSERT_TRUE(UntilTheUnitTalks());
    }
};

TEST_F(StringBuilderE2eTest, ALeftLineReachesTheUnitAndItsReportReloadsTheView) {
    TQVXStringBuilder view(m_context, m_ui);
    view.Activate(m_unit.Get(), nullptr);
    // Taken before the edit, so the wait below cannot be satisfied by a frame sent while
    // connecting or activating.
    const std::uint64_t from = m_sim->NextSequence();
    view.Line(3).setText(QStringLiteral("PRESET 4"));
    emit view.Line(3).editingFinished();
    const auto sent = m_sim->WaitForFrame(cmd::kPrgString, kWaitMs, 0, from);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->frame.Word(0), 3u) << "string 4 travels as index 3";

    // The unit reports string 6 holding the same text.
    sim::Frame report = sent->frame;
    // Only the index word changes. Index 5 is string 6, shown on Line(5), so the text appearing
    // there must come from the report and not from the edit of Line(3).
    report.SetWord(0, 5);
    ASSERT_EQ(m_sim->SendReport(kSarn, report), 1);
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return view.Line(5).text() == QStringLiteral("PRESET 4"); }));
    EXPECT_EQ(view.Line(3).text(), QStringLiteral("PRESET 4"));
}

}  // namespace
}  // namespace tools
