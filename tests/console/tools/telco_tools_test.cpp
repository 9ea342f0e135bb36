// The phone book and the dialer: their rules without a display, the dialogs offscreen against
// the service objects, and the dialer against the simulated unit site.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <tuple>

#include "console/shell/user_interface.h"
#include "console/tools/dialer.h"
#include "console/tools/phonebook.h"
#include "console/tools/phonebook_edit.h"
#include "console/tools/phonebook_presenter.h"
#include "service/codec/command_numbers.h"
#include "tests/console/support/service_site_fixture.h"
#include "tests/console/views/connected_site_test.h"
#include "tests/support/screenshot.h"
#include "tests/support/sim_units.h"

namespace tools {
namespace {

// Column 0 is the speed dial, 1 the name and 2 the number. Compared as text, "10" would come
// before "2", so two numeric captions compare by value. The dialer's order differs for entries
// without a speed dial: the column sort puts them first, DialerRowBefore puts them last.
TEST(PhonebookRulesTest, SortsSpeedDialsByValueAndTextsWithoutCase) {
    const PhonebookRow two{QStringLiteral("2"), QStringLiteral("bob"), QStringLiteral("5")};
    const PhonebookRow ten{QStringLiteral("10"), QStringLiteral("Al"), QStringLiteral("4")};
    const PhonebookRow none{QString(), QStringLiteral("carl"), QStringLiteral("3")};
    EXPECT_LT(ComparePhonebookRows(two, ten, 0), 0) << "2 before 10";
    EXPECT_LT(ComparePhonebookRows(none, two, 0), 0) << "an empty caption compares as text";
    EXPECT_GT(ComparePhonebookRows(two, ten, 1), 0) << "Al before bob";
    // Only the chosen column counts: the rows differ in speed dial and number, yet compare equal
    // because their names differ in case alone.
    EXPECT_EQ(ComparePhonebookRows(two, PhonebookRow{{}, QStringLiteral("BOB"), {}}, 1), 0);
    EXPECT_TRUE(DialerRowBefore(ten, none));
    EXPECT_FALSE(DialerRowBefore(none, ten));
    EXPECT_TRUE(DialerRowBefore(two, ten));
}

// Of the 20 speed dials, 1 and 3 are taken, which leaves 18. The entry's own 3 is offered again so
// that editing it can keep it, giving 19 choices after "None".
TEST(PhonebookRulesTest, SpeedDialChoicesOfferTheFreeOnesAndTheEntrysOwn) {
    PhonebookPresenter presenter;
    presenter.MarkSpeedDial(1);
    presenter.MarkSpeedDial(3);
    EXPECT_EQ(presenter.FirstFreeSpeedDial(), 2);
    int selected = -1;
    const QStringList choices = presenter.SpeedDialChoices(3, selected);
    EXPECT_EQ(choices.size(), 1 + 19);
    EXPECT_EQ(choices.mid(0, 3), (QStringList{"None", "2", "3"}));
    // The result is a position in the list and not a speed dial: "None", "2", "3" puts 3 at
    // position 2. An entry with speed dial 0 selects "None" at position 0.
    EXPECT_EQ(selected, 2);
    presenter.SpeedDialChoices(0, selected);
    EXPECT_EQ(selected, 0);
    for (int n = 1; n <= 20; ++n) {
        presenter.MarkSpeedDial(n);
    }
    EXPECT_EQ(presenter.FirstFreeSpeedDial(), PhonebookPresenter::kNoFreeSpeedDial);
    // The first call already reverses the order, so a new presenter starts on column 0, ascending.
    // Moving to another column starts ascending again.
    presenter.SortBy(0);
    EXPECT_FALSE(presenter.Ascending()) << "the sort column again reverses";
    presenter.SortBy(2);
    EXPECT_TRUE(presenter.Ascending());
}

// Each ring restarts the count. Two ticks pass between the three rings here, so the ninth tick of
// the loop is the eleventh since the first ring and the status is still Ringing.
TEST(DialerRulesTest, RingingFallsBackToIdleAtTheTenthTickAfterTheLastRing) {
    DialerPresenter dialer;
    dialer.Ring();
    dialer.Tick();
    dialer.Ring();
    dialer.Tick();
    dialer.Ring();
    for (int tick = 1; tick < 10; ++tick) {
        dialer.Tick();
        EXPECT_EQ(dialer.StatusText({}, 0), QStringLiteral("Ringing")) << tick;
    }
    dialer.Tick();
    EXPECT_EQ(dialer.StatusText({}, 0), QStringLiteral("[idle]"));
    dialer.CallerId();
    EXPECT_EQ(dialer.StatusText(QStringLiteral("JOHN"), 0), QStringLiteral("JOHN"));
    // A ring arriving after the caller id must not put the status back to Ringing, or the caller's
    // name would vanish from the status line.
    dialer.Ring();
    EXPECT_EQ(dialer.Status(), CallStatus::CallerId) << "a ring keeps the caller id";
    dialer.Hook(true);
    EXPECT_EQ(dialer.StatusText({}, 61), QStringLiteral("Call Time: 00:01:01"));
    // Twenty ticks are twice what ends ringing, which shows that the countdown does not apply to a
    // call.
    for (int tick = 0; tick < 20; ++tick) {
        dialer.Tick();
    }
    EXPECT_EQ(dialer.Status(), CallStatus::Call) << "a call stays";
}

// Only the display is cut. The number keeps all 45 characters, so what is dialed can be longer
// than what is shown.
TEST(DialerRulesTest, TheDisplayKeepsTheFirstFortyThreeCharacters) {
    DialerPresenter dialer;
    for (int k = 0; k < 45; ++k) {
        dialer.Append(QStringLiteral("5"));
    }
    EXPECT_EQ(dialer.Number().size(), 45);
    EXPECT_EQ(dialer.Display().size(), 43);
    // The first argument says whether the line is already taken. On hook, an empty number just
    // takes the line and a keyed one is dialed; off hook, the key hangs up even with a number
    // present.
    EXPECT_EQ(HookActionFor(false, {}), HookAction::TakeLine);
    EXPECT_EQ(HookActionFor(false, QStringLiteral("5")), HookAction::DialNumber);
    EXPECT_EQ(HookActionFor(true, QStringLiteral("5")), HookAction::HangUp);
}

class PhonebookTest : public test::ServiceSiteFixture {
  protected:
    // A failed ASSERT in SetUp makes gtest skip the test body, so the tests can use the unit and
    // its book without checking them again.
    void SetUp() override {
        m_site = CreateSite();
        ASSERT_TRUE(m_site);
        m_unit = AddUnit(*m_site, ID_DovranceSarnUnit, 0);
        ASSERT_TRUE(m_unit);
        ASSERT_EQ(m_unit->get_QVXPhoneBook(m_book.ReleaseAndGetAddressOf()), S_OK);
    }

    // Writes straight to the service's book, past the dialogs and TPhonebook, so a test can
    // prepare entries or act as another writer.
    void Add(short speedDial, const std::u16string& name, const std::u16string& number) {
        ASSERT_EQ(m_book->AddEntry(speedDial, name, number), S_OK);
    }

    short Count() {
        short count = 0;
        EXPECT_EQ(m_book->get_EntryCount(&count), S_OK);
        return count;
    }

    // Collects the texts of the prompts shown so far, in order. An empty list means the user was
    // told of no error.
    QStringList Errors() const {
        QStringList errors;
        for (const auto& shown : m_prompter.Prompts()) {
            errors << shown.text;
        }
        return errors;
    }

    std::unique_ptr<TfrmPhonebookEdit> MakeEditor() {
        auto editor = std::make_unique<TfrmPhonebookEdit>(m_context, m_ui);
        // The unique_ptr owns the editor. With WA_DeleteOnClose set, closing the window would
        // delete it and the pointer would delete it a second time.
        editor->setAttribute(Qt::WA_DeleteOnClose, false);
        editor->BindUnit(*m_unit);
        return editor;
    }

    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXUnitObj> m_unit;
    com::ComPtr<IQVXPhoneBook> m_book;
    shell::TUserInterface m_ui;
};

// Names match without regard to case, so "BOARD" collides with "Board". Speed dial 3 is in use,
// while 21 and -1 lie outside 0 to 20, where 0 stands for none and can be shared by entries. The
// count of 1 confirms that the refused calls left the book unchanged.
TEST_F(PhonebookTest, AddRefusesTakenNamesAndSpeedDialsBeforeAsking) {
    Add(3, u"Board", u"1");
    TPhonebook book(*m_unit);
    EXPECT_FALSE(book.Add(0, QStringLiteral("BOARD"), QStringLiteral("1")));
    EXPECT_FALSE(book.Add(3, QStringLiteral("Other"), QStringLiteral("1")));
    EXPECT_FALSE(book.Add(21, QStringLiteral("Other"), QStringLiteral("1")));
    EXPECT_FALSE(book.Add(-1, QStringLiteral("Other"), QStringLiteral("1")));
    EXPECT_EQ(Count(), 1);
    EXPECT_TRUE(book.Add(0, QStringLiteral("Other"), QStringLiteral("2")));
    EXPECT_EQ(book.NameIndex(QStringLiteral("OTHER")), book.NumberIndex(QStringLiteral("2")));
    // Speed dial 0 gives index 0 even though "Other" was just added with it, and an update at
    // index 0 is refused.
    EXPECT_EQ(book.SpeedDialIndex(0), 0);
    EXPECT_FALSE(book.Update(0, 0, QStringLiteral("x"), QStringLiteral("1")));
    EXPECT_TRUE(book.Remove(QStringLiteral("board")));
    EXPECT_FALSE(book.Remove(QStringLiteral("x")));
    EXPECT_EQ(Count(), 1);
}

// With no entry to select, the fields have nothing to edit, so everything that acts on an existing
// entry is disabled.
TEST_F(PhonebookTest, AnEmptyBookOffersOnlyNewEntry) {
    auto editor = MakeEditor();
    EXPECT_FALSE(editor->btnRemove->isEnabled());
    EXPECT_FALSE(editor->btnChange->isEnabled());
    EXPECT_FALSE(editor->edtName->isEnabled());
    EXPECT_FALSE(editor->edtNumber->isEnabled());
    EXPECT_FALSE(editor->cmbSpeedDial->isEnabled());
    EXPECT_TRUE(editor->btnAdd->isEnabled());
    EXPECT_TRUE(editor->lblStatus->text().isEmpty());
}

// btnAddClick works in two phases: the first click starts a new entry and turns the caption to
// "Add", the next one stores it. A click with a field missing reports the error and stays in the
// second phase, so the following click stores the entry without starting over.
TEST_F(PhonebookTest, AddsAnEntryWithItsSpeedDialAndStopsOfferingIt) {
    auto editor = MakeEditor();
    editor->btnAddClick();
    EXPECT_EQ(editor->btnAdd->text(), QStringLiteral("Add"));
    editor->edtName->setText(QStringLiteral("Board"));
    editor->btnAddClick();
    EXPECT_EQ(editor->lblStatus->text(), QStringLiteral("Error: Missing name or number"));
    editor->edtName->setText(QStringLiteral("Board"));
    editor->edtNumber->setText(QStringLiteral("5551"));
    editor->cmbSpeedDial->setCurrentText(QStringLiteral("3"));
    editor->btnAddClick();
    EXPECT_EQ(editor->lblStatus->text(), QStringLiteral("Added phonebook entry"));
    EXPECT_EQ(Count(), 1);
    ASSERT_EQ(editor->lstVwPhonebook->topLevelItemCount(), 1);
    EXPECT_EQ(editor->Row(0).speedDial, QStringLiteral("3"));
    EXPECT_EQ(editor->SelectedRow(), 0);
    // Starts another entry, which rebuilds the choices: 3 is now taken and gone from the list, and
    // the first free speed dial, 1, is preselected.
    editor->btnAddClick();
    EXPECT_EQ(editor->cmbSpeedDial->findText(QStringLiteral("3")), -1);
    EXPECT_EQ(editor->cmbSpeedDial->currentText(), QStringLiteral("1"));
}

TEST_F(PhonebookTest, AChangeTheServiceRefusesKeepsListStatusAndSelection) {
    Add(1, u"Alpha", u"1");
    Add(2, u"Beta", u"2");
    auto editor = MakeEditor();
    // Sorting by name puts Alpha at row 0 and Beta at row 1, so the row numbers used below are
    // known.
    editor->SortColumnClick(1);  // by name
    ASSERT_EQ(editor->Row(1).name, QStringLiteral("Beta"));
    editor->lstVwPhonebook->setCurrentItem(editor->lstVwPhonebook->topLevelItem(1));
    editor->edtName->setText(QStringLiteral("alpha"));
    // The answer has to be queued before the click, because the prompt is raised and answered
    // inside btnChangeClick.
    m_prompter.QueueAnswer(shell::kIdOk);
    editor->btnChangeClick();
    ASSERT_EQ(Errors().size(), 1);
    EXPECT_FALSE(Errors().front().isEmpty());
    EXPECT_TRUE(editor->lblStatus->text().isEmpty());
    EXPECT_EQ(editor->SelectedRow(), 1);
    // The remembered name must stay "Beta". It identifies the chosen entry, and taking over the
    // refused text would point it at the other entry.
    EXPECT_EQ(editor->Presenter().RememberedName(), QStringLiteral("Beta"));
    EXPECT_EQ(editor->Row(0).name, QStringLiteral("Alpha"));
    EXPECT_EQ(editor->Row(1).name, QStringLiteral("Beta"));
}

TEST_F(PhonebookTest, RemovingSelectsTheNeighbourAndTwentyEntriesCloseNewEntry) {
    for (int n = 1; n <= 20; ++n) {
        // The name is padded to two digits, as in "Name07", so text order and numeric order agree.
        // Each entry also takes one speed dial, which uses up all twenty.
        Add(static_cast<short>(n),
            QStringLiteral("Name%1").arg(n, 2, 10, QChar(u'0')).toStdU16String(),
            QString::number(n).toStdU16String());
    }
    auto editor = MakeEditor();
    EXPECT_FALSE(editor->btnAdd->isEnabled());
    EXPECT_EQ(editor->Row(1).speedDial, QStringLiteral("2")) << "2 before 10";
    // Row 19 is the last one, Name20. With nothing below it to move up, the selection goes to the
    // row above, Name19.
    editor->lstVwPhonebook->setCurrentItem(editor->lstVwPhonebook->topLevelItem(19));
    editor->btnRemoveClick();
    EXPECT_EQ(editor->lblStatus->text(), QStringLiteral("Removed phonebook entry"));
    EXPECT_EQ(editor->Row(editor->SelectedRow()).name, QStringLiteral("Name19"));
    EXPECT_TRUE(editor->btnAdd->isEnabled());
    // Row 4 holds Name05. Removed from the middle, its place is taken by the next entry, so the
    // selection stays at that position and lands on Name06.
    editor->lstVwPhonebook->setCurrentItem(editor->lstVwPhonebook->topLevelItem(4));
    editor->btnRemoveClick();
    EXPECT_EQ(editor->Row(editor->SelectedRow()).name, QStringLiteral("Name06"));
}

TEST_F(PhonebookTest, TheNumberBoxRefusesLettersTypedOrPasted) {
    // The fields are disabled while the book is empty, so one entry is needed before the number
    // box accepts keys.
    Add(0, u"A", u"1");
    auto editor = MakeEditor();
    editor->edtNumber->clear();
    QTest::keyClicks(editor->edtNumber, QStringLiteral("12a#*,"));
    EXPECT_EQ(editor->edtNumber->text(), QStringLiteral("12#*,"));
    // An insertion is accepted or refused as a whole: the "x" rejects both nines too, where typing
    // dropped just the letter.
    editor->edtNumber->insert(QStringLiteral("9x9"));
    EXPECT_EQ(editor->edtNumber->text(), QStringLiteral("12#*,"));
    editor->edtName->setText(QString(20, QChar(u'n')));
    EXPECT_EQ(editor->edtName->text().size(), 16);
}

TEST_F(PhonebookTest, AChangeByAnotherWriterRebuildsAndKeepsTheChosenEntry) {
    Add(0, u"Bravo", u"2");
    Add(0, u"Delta", u"4");
    auto editor = MakeEditor();
    editor->SortColumnClick(1);
    editor->lstVwPhonebook->setCurrentItem(editor->lstVwPhonebook->topLevelItem(1));
    ASSERT_EQ(editor->Presenter().RememberedName(), QStringLiteral("Delta"));
    // Alpha sorts to the top and moves Delta from row 1 to row 2. The selection must follow the
    // remembered name, since restoring the row number would select Bravo.
    Add(0, u"Alpha", u"1");
    ASSERT_EQ(m_book->FireDataChanged(PRP_PHONEBOOK), S_OK);
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return editor->lstVwPhonebook->topLevelItemCount() == 3; }));
    EXPECT_EQ(editor->Row(editor->SelectedRow()).name, QStringLiteral("Delta"));
    editor->show();
    QCoreApplication::processEvents();
    test::SaveScreenshot(*editor, QStringLiteral("dialer_phonebook-edit"));
}

using ::test::kSarn;

// Builds a report whose first word carries the value in its low 16 bits below two fixed fields: a
// value of 1 gives 0x01110001. The cast to an unsigned 16-bit type keeps a negative value from
// extending its sign over the upper fields.
sim::Frame RxReport(std::uint16_t command, std::int16_t value) {
    sim::Frame frame;
    frame.command = command;
    frame.SetWord(0, 1u << 24 | 17u << 16 | static_cast<std::uint16_t>(value));
    return frame;
}

class DialerTest : public views::ConnectedSiteTest {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Connect(kSarn, ID_DovranceSarnUnit));
        ASSERT_TRUE(UntilTheUnitTalks());
        ASSERT_EQ(m_unit->get_QVXTelcoRX(m_rx.ReleaseAndGetAddressOf()), S_OK);
        // The clock passed in returns one fixed moment, so nothing the dialog takes from it
        // depends on when the test runs.
        m_dialer = std::make_unique<TfrmDialer>(
            m_context, m_ui, [] { return QDateTime(QDate(2009, 6, 1), QTime(8, 0)); });
        m_dialer->setAttribute(Qt::WA_DeleteOnClose, false);
        m_dialer->BindDialer(*m_unit);
        m_dialer->show();
        QCoreApplication::processEvents();
    }

    // The dialer is bound to the unit and holds the fixture's context, so it must go before the
    // base class takes the connection down. As a plain member it would outlive TearDown.
    void TearDown() override {
        m_dialer.reset();
        views::ConnectedSiteTest::TearDown();
    }

    // Tags 0 to 9 are the digits themselves; the other keys use their DialerKey value.
    void Press(int tag) { m_dialer->KeyClick(tag); }

    // Asks the service object and not the dialog, so a test can check the line and the dialog's
    // light independently.
    bool OffHook() {
        eOnOffToggle value = OFF;
        m_rx->get_TelcoEnable(&value);
        return value == ON;
    }

    QStringList Errors() const {
        QStringList errors;
        for (const auto& shown : m_prompter.Prompts()) {
            errors << shown.text;
        }
        return errors;
    }

    com::ComPtr<IQVXTelcoRX> m_rx;
    std::unique_ptr<TfrmDialer> m_dialer;
};

constexpr int kOnOff = static_cast<int>(DialerKey::OnOff);

TEST_F(DialerTest, OnOffTakesTheLineAndHangsUp) {
    EXPECT_EQ(m_context.CurrentHelpContext, TfrmDialer::kHelpContext);
    EXPECT_FALSE(m_dialer->ledOnOff->Active());
    const std::uint64_t from = m_sim->NextSequence();
    Press(kOnOff);
    ASSERT_TRUE(m_sim->WaitForFrame(cmd::kTe, test::kEventWaitMs, 0, from));
    EXPECT_TRUE(OffHook());
    EXPECT_TRUE(m_dialer->ledOnOff->Active()) << "lit on the 135 notice";
    EXPECT_TRUE(m_dialer->txtLEDCallStatus->text().startsWith(QStringLiteral("Call Time: ")) ||
                m_dialer->Presenter().Status() == CallStatus::Call);

    // With the line taken, digits are not gathered: each press goes out at once in a DIAL frame of
    // its own.
    const std::uint64_t digits = m_sim->NextSequence();
    Press(4);
    Press(2);
    const auto first = m_sim->WaitForFrame(cmd::kDial, test::kEventWaitMs, 0, digits);
    ASSERT_TRUE(first);
    // The second search starts just past the first frame, otherwise that same frame would satisfy
    // both waits.
    ASSERT_TRUE(m_sim->WaitForFrame(cmd::kDial, test::kEventWaitMs, 0, first->sequence + 1))
        << "one DIAL per digit";

    Press(kOnOff);
    EXPECT_FALSE(OffHook());
    EXPECT_FALSE(m_dialer->ledOnOff->Active());
    EXPECT_TRUE(m_dialer->Presenter().Number().isEmpty()) << "number cleared";
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(u'\n').toStdString();
}

// On hook, digits are only collected and shown. The on/off key then takes the line and sends them
// together, unlike digits pressed during a call.
TEST_F(DialerTest, KeyedDigitsOnHookDialAsOneNumber) {
    Press(5);
    Press(5);
    EXPECT_EQ(m_dialer->txtLEDCallNumber->text(), QStringLiteral("55"));
    const std::uint64_t from = m_sim->NextSequence();
    Press(kOnOff);
    EXPECT_EQ(m_dialer->txtLEDCallStatus->text(), QStringLiteral("Dialing 55"));
    const auto dial = m_sim->WaitForFrame(cmd::kDial, test::kEventWaitMs, 0, from);
    ASSERT_TRUE(dial);
    // The text is packed as character codes from the top byte down. '5' is 0x35, so the upper half
    // of the word holds both digits and proves they travelled in one frame.
    EXPECT_EQ(dial->frame.Word(1) >> 16, 0x3535u) << "\"55\"";
}

// The display stops at 43 characters, which would be within the service's limit of 44. The refusal
// therefore shows that the whole number of 45 is passed on, not the shortened display.
TEST_F(DialerTest, AFortyFiveCharacterNumberIsRefusedWithTheServiceText) {
    for (int k = 0; k < 45; ++k) {
        Press(1);
    }
    EXPECT_EQ(m_dialer->txtLEDCallNumber->text(), QString(43, QChar(u'1')));
    m_prompter.QueueAnswer(shell::kIdOk);
    Press(kOnOff);
    EXPECT_EQ(Errors(), QStringList{QStringLiteral("Dial Value must be 1-44 characters.")});
}

TEST_F(DialerTest, RingsCallerIdAndTheCallShowOnTheStatusLine) {
    for (int ring = 0; ring < 3; ++ring) {
        ASSERT_EQ(m_sim->SendReport(kSarn, RxReport(cmd::kRing, 1)), 1);
    }
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return m_dialer->Presenter().Status() == CallStatus::Ringing; }));
    // The timers move only when a test advances them. One tick is given here before the status
    // line is read.
    m_timers.Advance(TfrmDialer::kTickMs);
    EXPECT_EQ(m_dialer->txtLEDCallStatus->text(), QStringLiteral("Ringing"));
    test::SaveScreenshot(*m_dialer, QStringLiteral("dialer_ringing"));
    ASSERT_TRUE(ProcessEventsUntil([&] { return m_dialer->Presenter().RingCounter() <= 2; }));

    sim::Frame callerId = RxReport(cmd::kCallerId, 0);
    // Four character codes fill a word, so this one spells "5551". The status line is expected to
    // show the name from word 5 in its place.
    callerId.SetWord(1, 0x35353531u);
    callerId.SetWord(5, 0x4A4F484Eu);  // "JOHN"
    ASSERT_EQ(m_sim->SendReport(kSarn, callerId), 1);
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return m_dialer->Presenter().Status() == CallStatus::CallerId; }));
    m_timers.Advance(TfrmDialer::kTickMs);
    EXPECT_EQ(m_dialer->txtLEDCallStatus->text(), QStringLiteral("JOHN"));

    // The unit itself reports the line as taken, with no key pressed in the dialog, and the dialer
    // must follow it into a call.
    ASSERT_EQ(m_sim->SendReport(kSarn, RxReport(cmd::kTe, 1)), 1);
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return m_dialer->Presenter().Status() == CallStatus::Call; }));
    m_timers.Advance(TfrmDialer::kTickMs);
    // The seconds are left out of the comparison, because they depend on how long the steps took.
    EXPECT_TRUE(m_dialer->txtLEDCallStatus->text().startsWith(QStringLiteral("Call Time: 00:00:")))
        << m_dialer->txtLEDCallStatus->text().toStdString();
    // Twelve ticks go past the ten that would end ringing, so a call wrongly subject to that
    // countdown would show up as idle.
    for (int tick = 0; tick < 12; ++tick) {
        m_timers.Advance(TfrmDialer::kTickMs);
    }
    EXPECT_TRUE(m_dialer->txtLEDCallStatus->text().startsWith(QStringLiteral("Call Time: ")));
    EXPECT_TRUE(m_dialer->ledOnOff->Active());
}

// The presenter's ten-tick rule again, this time with the ring coming from the unit and the ticks
// from the dialog's timer. Advancing by exactly kTickMs gives one tick per pass, so the text can
// be checked on both sides of the limit.
TEST_F(DialerTest, RingingTurnsIdleAtTheTenthTickAfterTheLastRing) {
    ASSERT_EQ(m_sim->SendReport(kSarn, RxReport(cmd::kRing, 1)), 1);
    ASSERT_TRUE(
        ProcessEventsUntil([&] { return m_dialer->Presenter().Status() == CallStatus::Ringing; }));
    for (int tick = 1; tick < 10; ++tick) {
        m_timers.Advance(TfrmDialer::kTickMs);
        EXPECT_EQ(m_dialer->txtLEDCallStatus->text(), QStringLiteral("Ringing")) << tick;
    }
    m_timers.Advance(TfrmDialer::kTickMs);
    EXPECT_EQ(m_dialer->txtLEDCallStatus->text(), QStringLiteral("[idle]"));
}

// The editor and the dialer never refer to each other and share only the unit's phone book. The
// new entry therefore reaches the dialer's list through the event loop, and the test has to wait
// for it.
TEST_F(DialerTest, APhoneBookEntryAddedInTheEditorDialsOnADoubleClick) {
    com::ComPtr<IQVXPhoneBook> book;
    ASSERT_EQ(m_unit->get_QVXPhoneBook(book.ReleaseAndGetAddressOf()), S_OK);
    TfrmPhonebookEdit editor(m_context, m_ui);
    editor.setAttribute(Qt::WA_DeleteOnClose, false);
    editor.BindUnit(*m_unit);
    const std::uint64_t from = m_sim->NextSequence();
    editor.btnAddClick();
    editor.edtName->setText(QStringLiteral("Board"));
    editor.edtNumber->setText(QStringLiteral("5551"));
    editor.cmbSpeedDial->setCurrentText(QStringLiteral("2"));
    editor.btnAddClick();
    ASSERT_TRUE(m_sim->WaitForFrame(cmd::kPhoneBookAdd, test::kEventWaitMs, 0, from));

    ASSERT_TRUE(
        ProcessEventsUntil([&] { return m_dialer->lstVwPhonebook->topLevelItemCount() == 1; }));
    QTreeWidgetItem* row = m_dialer->lstVwPhonebook->topLevelItem(0);
    // Choosing a row only loads its number into the presenter; dialing waits for the double click.
    m_dialer->lstVwPhonebook->setCurrentItem(row);
    EXPECT_EQ(m_dialer->Presenter().Number(), QStringLiteral("5551"));
    const std::uint64_t dialFrom = m_sim->NextSequence();
    emit m_dialer->lstVwPhonebook->itemDoubleClicked(row, 1);
    EXPECT_EQ(m_dialer->txtLEDCallStatus->text(), QStringLiteral("Dialing 5551"));
    ASSERT_TRUE(m_sim->WaitForFrame(cmd::kDial, test::kEventWaitMs, 0, dialFrom));
}

// The phone-book list moves with its keys, each row chosen as a click chooses it; a digit typed
// there dials nothing.
TEST_F(DialerTest, ThePhoneBookListMovesWithTheArrowKeys) {
    TfrmPhonebookEdit editor(m_context, m_ui);
    editor.setAttribute(Qt::WA_DeleteOnClose, false);
    editor.BindUnit(*m_unit);
    for (const auto& [name, number, speedDial] :
         {std::tuple{"Board", "5551", "2"}, std::tuple{"Lobby", "5552", "3"}}) {
        // Taken afresh in each pass, so the wait for the second entry cannot be met by the frame
        // of the first.
        const std::uint64_t from = m_sim->NextSequence();
        editor.btnAddClick();
        editor.edtName->setText(QLatin1String(name));
        editor.edtNumber->setText(QLatin1String(number));
        editor.cmbSpeedDial->setCurrentText(QLatin1String(speedDial));
        editor.btnAddClick();
        ASSERT_TRUE(m_sim->WaitForFrame(cmd::kPhoneBookAdd, test::kEventWaitMs, 0, from));
    }
    QTreeWidget& list = *m_dialer->lstVwPhonebook;
    ASSERT_TRUE(ProcessEventsUntil([&] { return list.topLevelItemCount() == 2; }));
    list.setFocus();
    // Board has speed dial 2 and Lobby 3, so the dialer lists them in that order and 5551 is the
    // number of row 0.
    list.setCurrentItem(list.topLevelItem(0));
    EXPECT_EQ(m_dialer->Presenter().Number(), QStringLiteral("5551"));
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.currentItem(), list.topLevelItem(1));
    EXPECT_EQ(m_dialer->Presenter().Number(), QStringLiteral("5552"));
    QTest::keyClick(&list, Qt::Key_7);
    EXPECT_EQ(m_dialer->Presenter().Number(), QStringLiteral("5552")) << "typed in the list";
    QTest::keyClick(&list, Qt::Key_Up);
    EXPECT_EQ(m_dialer->Presenter().Number(), QStringLiteral("5551"));
    EXPECT_TRUE(Errors().isEmpty()) << Errors().join(u'\n').toStdString();
}

TEST_F(DialerTest, AUnitWithoutCommunicationSendsNothingAndKeepsTheLightsOff) {
    m_sim->CloseConnections();
    ASSERT_TRUE(ProcessEventsUntil([&] {
        // Starts as true so that the wait ends only when the service actually reports the loss of
        // communication.
        VARIANT_BOOL hasComm = VARIANT_TRUE;
        m_rx->get_HasComm(&hasComm);
        return hasComm == VARIANT_FALSE;
    }));
    const std::uint64_t from = m_sim->NextSequence();
    // A digit is keyed first so that the on/off key has a number to dial. Both the DIAL frame and
    // the line frame could then go out if the keys ignored the lost communication.
    Press(5);
    Press(kOnOff);
    Press(static_cast<int>(DialerKey::Flash));
    EXPECT_FALSE(OffHook());
    EXPECT_FALSE(m_dialer->ledOnOff->Active());
    EXPECT_FALSE(m_dialer->ledMuteRx->Active());
    // A wait time of 0 looks only at what has already arrived, so checking for absence does not
    // hold up the test.
    EXPECT_FALSE(m_sim->WaitForFrame(cmd::kDial, 0, -1, from));
    EXPECT_FALSE(m_sim->WaitForFrame(cmd::kTe, 0, -1, from));
}

}  // namespace
}  // namespace tools
