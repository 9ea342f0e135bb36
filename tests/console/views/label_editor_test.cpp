// The label editor: its page geometry without a display, and its pages on real units of the
// service (what leaving an edit writes and announces, the unit-name rules, names changed
// elsewhere, one window at a time).

#include "console/views/label_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "service/codec/command_numbers.h"
#include "service/idl/listener_interfaces.h"
#include "tests/console/support/recording_listener.h"
#include "tests/console/support/service_site_fixture.h"
#include "tests/console/views/connected_site_test.h"
#include "tests/sim/command_traits.h"
#include "tests/support/screenshot.h"
#include "tests/support/sim_units.h"

namespace views {
namespace {

struct RowSummary {
    int section;
    int group;
    int channel;
    int announced;
    QString caption;
    int top;
    int editLeft;
    friend bool operator==(const RowSummary&, const RowSummary&) = default;
};

std::vector<RowSummary> Rows(const LabelPageLayout& page) {
    std::vector<RowSummary> rows;
    for (const LabelRow& row : page.rows) {
        rows.push_back({row.section,
                        row.group,
                        row.channel,
                        row.announced,
                        row.caption,
                        row.label.top(),
                        row.edit.left()});
    }
    return rows;
}

std::vector<int> Headings(const LabelPageLayout& page) {
    std::vector<int> sections;
    for (const LabelSectionHeading& heading : page.headings) {
        sections.push_back(heading.section);
    }
    return sections;
}

TEST(LabelEditorLayoutTest, SectionsColumnsAndTheSpacerRow) {
    // Spacing 6, rows 19: columns 0, 162, 312, 474; a heading takes 19, a row 25; the top 38.
    const LabelChannelCounts small{2, 1, 1, 0, 1, 0, 2, 1};
    const LabelPageLayout merq = LayoutLabelPage(ID_QVXTykUnit, small, 6, 19);
    EXPECT_EQ(merq.columns, (std::array<int, 4>{0, 162, 312, 474}));
    EXPECT_EQ(merq.sectionTops, (std::array<int, 9>{38, 107, 170, 214, 214, 258, 38, 170, 214}))
        << "an empty row after the line inputs of a Merq";
    EXPECT_EQ(Headings(merq), (std::vector<int>{0, 1, 2, 4, 6, 7})) << "no empty sections";
    EXPECT_EQ(Rows(merq),
              (std::vector<RowSummary>{{0, grp_M, 1, 1, "Mic 1", 57, 162},
                                       {0, grp_M, 2, 2, "Mic 2", 82, 162},
                                       {1, grp_L, 3, 3, "Input 3", 126, 162},
                                       {2, grp_TELCORX, 1, 1, "Telco RX 1", 189, 162},
                                       {4, grp_P, 1, 1, "Process A", 233, 162},
                                       {6, grp_O, 1, 1, "Output 1", 57, 474},
                                       {6, grp_O, 2, 2, "Output 2", 82, 474},
                                       {7, grp_TELCOTX, 1, 1, "Telco Tx 1", 189, 474}}));
    EXPECT_EQ(merq.bottom, 258);

    const LabelPageLayout qz = LayoutLabelPage(ID_DovranceQZUnit, small, 6, 19);
    EXPECT_EQ(qz.sectionTops[2], 151) << "no empty row on a Qz";

    // A Plux: no microphones, line inputs from 1, no outputs; the bus on both sides.
    const LabelChannelCounts plux{0, 2, 1, 2, 0, 0, 0, 1};
    const LabelPageLayout page = LayoutLabelPage(ID_QVXPluxUnit, plux, 6, 19);
    EXPECT_EQ(Headings(page), (std::vector<int>{1, 2, 3, 7, 8}));
    EXPECT_EQ(Rows(page),
              (std::vector<RowSummary>{{1, grp_L, 1, 1, "Input 1", 57, 162},
                                       {1, grp_L, 2, 2, "Input 2", 82, 162},
                                       {2, grp_TELCORX, 1, 1, "Telco RX 1", 126, 162},
                                       {3, grp_E, 1, 1, "From EBus O", 170, 162},
                                       {3, grp_E, 2, 2, "From EBus P", 195, 162},
                                       {7, grp_TELCOTX, 1, 1, "Telco Tx 1", 126, 474},
                                       {8, grp_E, 13, 1, "To EBus O", 170, 474},
                                       {8, grp_E, 14, 2, "To EBus P", 195, 474}}));
}

TEST(LabelEditorLayoutTest, UnitNameRules) {
    struct Case {
        const char* name;
        const char* error;
    };

    const Case cases[] = {
        {"", "Device Name cannot be blank."},
        {"7ROOM", "Numbers are not allowed in the first position of a network name."},
        {"-ROOM",
         "A minus sign (-) in the first position of a network name is only for gateway use."},
        {"ROOM-7", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnitNameError(QString::fromLatin1(c.name)), QString::fromLatin1(c.error));
    }
}

class LabelEditorTest : public test::ServiceSiteFixture {
  protected:
    void SetUp() override {
        m_site = CreateSite();
        ASSERT_TRUE(m_site);
        m_jyr = AddUnit(*m_site, ID_QVXQarUnit, 0);
        ASSERT_TRUE(m_jyr);
        m_page.Setup(*m_jyr);
    }

    QString Name(eGroup group, short channel) {
        BSTR name;
        EXPECT_EQ(m_jyr->get_ChildLookup(group, channel, &name), S_OK);
        return QString::fromStdU16String(name);
    }

    QString UnitName(IQVXUnitObj& unit) {
        BSTR name;
        EXPECT_EQ(unit.get_Name(&name), S_OK);
        return QString::fromStdU16String(name);
    }

    // The label editor shown on the page of `selected` and active, as its edits are left only
    // in the active window.
    QPointer<TfrmLabelEditor> OpenEditor(IQVXUnitObj& selected) {
        const QPointer<TfrmLabelEditor> editor =
            ShowLabelEditor(m_context, m_ui, *m_site, &selected);
        EXPECT_TRUE(editor && ProcessEventsUntil([&] { return editor->isActiveWindow(); }));
        return editor;
    }

    // A stand-in for a real message box: a modal window over `owner` that takes the activation,
    // and with it the focus, from the editor while it is open.
    static std::function<void()> ActivatingBox(QWidget* owner) {
        return [owner] {
            QDialog box(owner);
            box.setModal(true);
            box.show();
            box.activateWindow();
            EXPECT_TRUE(ProcessEventsUntil([&] { return box.isActiveWindow(); }));
        };
    }

    // Types `text` over an edit's own, the focus moved into it by a click.
    static void TypeOver(QLineEdit& edit, const char* text) {
        QTest::mouseClick(&edit, Qt::LeftButton);
        edit.selectAll();
        QTest::keyClicks(&edit, text);
    }

    static bool Freed(const QPointer<TfrmLabelEditor>& editor) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return editor.isNull();
    }

    void Report(eGroup group, short channel, ePropertyOrd propId) {
        com::ComPtr<IQVXListener> listener;
        ASSERT_EQ(m_site->get_GetListener(listener.ReleaseAndGetAddressOf()), S_OK);
        ASSERT_EQ(listener->FireDataChanged(ID_QVXQarUnit, 0, group, channel, 0, nullptr, propId),
                  S_OK);
    }

    std::vector<std::pair<int, int>> Notices(const test::RecordingListener& recorder) {
        std::vector<std::pair<int, int>> notices;
        for (const auto& change : recorder.Changes()) {
            if (change.propertyOrd == PRP_CHILDNAME) {
                notices.emplace_back(change.group, change.channel);
            }
        }
        return notices;
    }

    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXUnitObj> m_jyr;
    shell::TUserInterface m_ui;
    TfrmLabelEditorForm m_page{m_context, m_ui};
};

TEST_F(LabelEditorTest, LeavingAChangedEditWritesAndAnnouncesIt) {
    test::RecordingListener recorder(*m_site);
    QLineEdit* line9 = m_page.ChannelEdit(grp_L, 9);
    QLineEdit* toBus5 = m_page.ChannelEdit(grp_E, 17);
    ASSERT_TRUE(line9 && toBus5);
    EXPECT_EQ(line9->text(), Name(grp_L, 9));

    m_page.LeaveChannelEdit(grp_L, 9);  // unchanged: nothing
    line9->setText("Lectern");
    m_page.LeaveChannelEdit(grp_L, 9);
    toBus5->setText("Annex");
    m_page.LeaveChannelEdit(grp_E, 17);

    EXPECT_EQ(Name(grp_L, 9), "Lectern");
    EXPECT_EQ(Name(grp_E, 17), "Annex");
    ASSERT_TRUE(ProcessEventsUntil([&] { return Notices(recorder).size() >= 2; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(Notices(recorder), (std::vector<std::pair<int, int>>{{grp_L, 9}, {grp_E, 5}}));
}

TEST_F(LabelEditorTest, ANameWithASeparatorIsRefused) {
    QLineEdit* mic2 = m_page.ChannelEdit(grp_M, 2);
    ASSERT_TRUE(mic2);
    const QString before = mic2->text();
    m_prompter.QueueAnswer(shell::kIdOk);
    mic2->setText("A^B");
    m_page.LeaveChannelEdit(grp_M, 2);
    EXPECT_EQ(Name(grp_M, 2), before);
    EXPECT_EQ(mic2->text(), before);
    ASSERT_EQ(m_prompter.Prompts().size(), 1u);
    EXPECT_EQ(m_prompter.Prompts()[0].text, "'^' or '|' not allowed in name");
}

TEST_F(LabelEditorTest, UnitNameIsCheckedRaisedAndKeptOnError) {
    BSTR before;
    ASSERT_EQ(m_jyr->get_Name(&before), S_OK);
    for (const char* bad : {"", "7ROOM", "-ROOM"}) {
        m_prompter.QueueAnswer(shell::kIdOk);
        m_page.UnitNameEdit().setText(QString::fromLatin1(bad));
        m_page.LeaveUnitName();
        BSTR now;
        ASSERT_EQ(m_jyr->get_Name(&now), S_OK);
        EXPECT_EQ(now, before) << bad;
    }
    EXPECT_EQ(m_prompter.Prompts().size(), 3u);

    m_page.UnitNameEdit().clear();
    QTest::keyClicks(&m_page.UnitNameEdit(), "room-1 x");
    EXPECT_EQ(m_page.UnitNameEdit().text(), "ROOM-1X") << "raised; the space refused";
    m_page.UnitNameEdit().selectAll();
    m_page.UnitNameEdit().insert("lobby.2");
    EXPECT_EQ(m_page.UnitNameEdit().text(), "ROOM-1X") << "a pasted name obeys the same rule";
    m_page.LeaveUnitName();
    BSTR after;
    ASSERT_EQ(m_jyr->get_Name(&after), S_OK);
    EXPECT_EQ(QString::fromStdU16String(after), "ROOM-1X");
    EXPECT_EQ(m_prompter.Prompts().size(), 3u) << "no restart question without communication";
}

TEST_F(LabelEditorTest, NamesChangedElsewhereReachTheirEdits) {
    ASSERT_EQ(m_jyr->put_ChildLookup(grp_M, 2, u"Pulpit"), S_OK);
    com::ComPtr<IQVXListener> listener;
    ASSERT_EQ(m_site->get_GetListener(listener.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(listener->FireDataChanged(ID_QVXQarUnit, 0, grp_M, 2, 0, nullptr, PRP_CHILDNAME),
              S_OK);
    EXPECT_TRUE(
        ProcessEventsUntil([&] { return m_page.ChannelEdit(grp_M, 2)->text() == "Pulpit"; }));
}

TEST_F(LabelEditorTest, ASarnsThirteenthOutputHasItsOwnEdit) {
    const auto sarn = AddUnit(*m_site, ID_DovranceSarnUnit, 0);
    TfrmLabelEditorForm page(m_context, m_ui);
    page.Setup(*sarn);
    short outputs = 0;
    ASSERT_EQ(sarn->get_ChannelCount(grp_O, &outputs), S_OK);
    ASSERT_GE(outputs, 13);
    QLineEdit* output13 = page.ChannelEdit(grp_O, 13);
    ASSERT_TRUE(output13);
    for (const auto& [group, channel] : {std::pair{grp_TELCOTX, 1}, std::pair{grp_E, 13}}) {
        EXPECT_NE(page.ChannelEdit(group, static_cast<short>(channel)), output13);
    }
    output13->setText("Foyer");
    page.LeaveChannelEdit(grp_O, 13);
    BSTR name;
    ASSERT_EQ(sarn->get_ChildLookup(grp_O, 13, &name), S_OK);
    EXPECT_EQ(QString::fromStdU16String(name), "Foyer");
}

TEST_F(LabelEditorTest, OneWindowAtATimeOnItsFirstSiteAndTheSelectedUnitsPage) {
    const auto sarn = AddUnit(*m_site, ID_DovranceSarnUnit, 0);
    const auto other = CreateSite();
    TfrmLabelEditor* editor = ShowLabelEditor(m_context, m_ui, *m_site, sarn.Get());
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->Pages().count(), 2);
    EXPECT_EQ(editor->Page(0)->Unit(), m_jyr.Get());
    EXPECT_EQ(editor->Pages().currentIndex(), 1) << "the selected unit's page";
    EXPECT_EQ(editor->focusWidget(), &editor->Page(1)->UnitNameEdit());
    EXPECT_EQ(ShowLabelEditor(m_context, m_ui, *other, m_jyr.Get()), editor);
    EXPECT_EQ(editor->Site(), m_site.Get());
    EXPECT_EQ(editor->Pages().currentIndex(), 1) << "still the page it was opened on";
    // The tabs are drawn in the form colour.
    shell::VetoTabBar& tabs = editor->Pages().Bar();
    EXPECT_EQ(tabs.grab().toImage().pixelColor(tabs.tabRect(0).topLeft() + QPoint(3, 3)),
              shell::ColorFromBgr(m_ui.FormColor));
    test::SaveScreenshot(*editor, "console-label-editor-sarn");
    const QPointer<TfrmLabelEditor> closing = editor;
    editor->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull()) << "freed on closing";
}

// Escape and the close box leave the editor as it is, with no box: neither the channel name nor
// the unit's name being typed is written or checked; what was written as earlier edits were
// left stays.
TEST_F(LabelEditorTest, EscapeAndTheCloseBoxLeaveWithoutWritingTheEditInProgress) {
    struct Closing {
        const char* how;
        std::function<void(TfrmLabelEditor&)> close;
    };

    struct Typing {
        const char* what;
        bool unitName;
        const char* text;
    };

    const Closing closings[] = {
        {"Escape",
         [](TfrmLabelEditor& editor) { QTest::keyClick(editor.focusWidget(), Qt::Key_Escape); }},
        {"the close box", [](TfrmLabelEditor& editor) { editor.close(); }},
    };
    const Typing typings[] = {{"a channel name", false, "Input 2X"},
                              {"a refused unit name", true, "7ROOM"},
                              {"a good unit name", true, "ANNEX"}};
    int round = 0;
    for (const Closing& closing : closings) {
        for (const Typing& typing : typings) {
            SCOPED_TRACE(testing::Message() << typing.what << ", " << closing.how);
            const QPointer<TfrmLabelEditor> editor = OpenEditor(*m_jyr);
            ASSERT_TRUE(editor);
            TfrmLabelEditorForm* page = editor->Page(0);
            const QString earlier = QStringLiteral("Lectern %1").arg(++round);
            TypeOver(*page->ChannelEdit(grp_M, 1), earlier.toLatin1().constData());
            const QString unitBefore = UnitName(*m_jyr);
            const QString mic2Before = Name(grp_M, 2);
            const std::size_t shown = m_prompter.Prompts().size();
            QLineEdit& typed =
                typing.unitName ? page->UnitNameEdit() : *page->ChannelEdit(grp_M, 2);
            TypeOver(typed, (typing.text + std::to_string(round)).c_str());
            ASSERT_EQ(Name(grp_M, 1), earlier) << "left for the next edit";
            ASSERT_TRUE(typed.hasFocus());

            closing.close(*editor);
            EXPECT_TRUE(Freed(editor));
            EXPECT_EQ(m_prompter.Prompts().size(), shown) << "a box as the editor closed";
            EXPECT_EQ(Name(grp_M, 1), earlier);
            EXPECT_EQ(Name(grp_M, 2), mic2Before);
            EXPECT_EQ(UnitName(*m_jyr), unitBefore);
        }
    }
}

// The service refuses a channel name of more than 16 characters: with the edit's own limit lifted,
// such a name stands for a write that fails. Its edit keeps the text, and every leave writes it
// again, one box each time; Ok writes it again and stays open with it focused, one box whichever
// edit had the focus, while it fails (also on a page not in sight, which comes forward). Mended,
// Ok writes it and closes.
TEST_F(LabelEditorTest, AChannelNameWhoseWriteFailedIsWrittenAgainAndKeepsTheEditorOpen) {
    const auto sarn = AddUnit(*m_site, ID_DovranceSarnUnit, 0);
    const QPointer<TfrmLabelEditor> editor = OpenEditor(*m_jyr);
    ASSERT_TRUE(editor);
    auto* ok = editor->findChild<QPushButton*>(QStringLiteral("cmdOk"));
    ASSERT_TRUE(ok);
    m_prompter.SetOnBox(ActivatingBox(editor));
    QLineEdit* mic2 = editor->Page(0)->ChannelEdit(grp_M, 2);
    QLineEdit* mic3 = editor->Page(0)->ChannelEdit(grp_M, 3);
    ASSERT_TRUE(mic2 && mic3);
    const QString before = Name(grp_M, 2);
    const QString tooLong = QStringLiteral("Lectern and desk!");
    mic2->setMaxLength(2 * tooLong.size());
    // One box for `step`, the editor open, the name kept in its edit and not written.
    const auto failedOnce = [&](const std::function<void()>& step) {
        m_prompter.QueueAnswer(shell::kIdOk);
        const std::size_t shown = m_prompter.Prompts().size();
        step();
        EXPECT_EQ(m_prompter.Prompts().size(), shown + 1);
        EXPECT_EQ(m_prompter.Prompts().back().caption, "Error");
        EXPECT_FALSE(Freed(editor)) << "closed with a name unwritten";
        ASSERT_TRUE(editor);
        EXPECT_TRUE(ProcessEventsUntil([&] { return editor->isActiveWindow(); }))
            << "the editor is not active again after the box";
        EXPECT_EQ(mic2->text(), tooLong) << "the entry was thrown away";
        EXPECT_EQ(Name(grp_M, 2), before);
    };

    TypeOver(*mic2, tooLong.toLatin1().constData());
    for (const char* leave : {"left", "left again, unchanged"}) {
        SCOPED_TRACE(leave);
        QTest::mouseClick(mic2, Qt::LeftButton);
        ASSERT_NO_FATAL_FAILURE(failedOnce([&] { QTest::mouseClick(mic3, Qt::LeftButton); }));
    }

    struct Press {
        const char* how;
        std::function<void()> press;
    };

    const Press presses[] = {
        {"a click on Ok, Mic 3 focused", [&] { QTest::mouseClick(ok, Qt::LeftButton); }},
        {"Enter in the name itself", [&] { QTest::keyClick(mic2, Qt::Key_Enter); }},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.how);
        ASSERT_NO_FATAL_FAILURE(failedOnce(p.press));
        EXPECT_TRUE(ProcessEventsUntil([&] { return mic2->hasFocus(); }))
            << "the name that failed is not focused";
    }

    // Mended, and a name that fails on the Sarn's page, left as that page is left.
    QTest::keyClick(mic2, Qt::Key_End);
    QTest::keyClick(mic2, Qt::Key_Backspace);
    editor->Pages().setCurrentIndex(1);
    QLineEdit* output1 = editor->Page(1)->ChannelEdit(grp_O, 1);
    ASSERT_TRUE(output1);
    output1->setMaxLength(2 * tooLong.size());
    TypeOver(*output1, tooLong.toLatin1().constData());
    m_prompter.QueueAnswer(shell::kIdOk);
    editor->Pages().setCurrentIndex(0);
    ASSERT_EQ(output1->text(), tooLong);

    m_prompter.QueueAnswer(shell::kIdOk);
    const std::size_t shown = m_prompter.Prompts().size();
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(m_prompter.Prompts().size(), shown + 1);
    EXPECT_EQ(Name(grp_M, 2), tooLong.chopped(1)) << "the mended name is written";
    ASSERT_FALSE(Freed(editor));
    EXPECT_EQ(editor->Pages().currentIndex(), 1) << "the page of the name that failed";
    EXPECT_TRUE(ProcessEventsUntil([&] { return output1->hasFocus(); }));
    EXPECT_EQ(output1->text(), tooLong);

    QTest::keyClick(output1, Qt::Key_End);
    QTest::keyClick(output1, Qt::Key_Backspace);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(m_prompter.Prompts().size(), shown + 1);
    EXPECT_TRUE(Freed(editor));
    BSTR name;
    ASSERT_EQ(sarn->get_ChildLookup(grp_O, 1, &name), S_OK);
    EXPECT_EQ(QString::fromStdU16String(name), tooLong.chopped(1));
}

// A unit's name that the rules pass and the service refuses (a '-' at its end): Ok shows the
// service's error and stays open, the focus back in the name with its text. Mended, Ok closes.
TEST_F(LabelEditorTest, AUnitNameTheServiceRefusesKeepsTheEditorOpen) {
    const QPointer<TfrmLabelEditor> editor = OpenEditor(*m_jyr);
    ASSERT_TRUE(editor);
    auto* ok = editor->findChild<QPushButton*>(QStringLiteral("cmdOk"));
    ASSERT_TRUE(ok);
    m_prompter.SetOnBox(ActivatingBox(editor));
    QLineEdit& name = editor->Page(0)->UnitNameEdit();
    const QString before = UnitName(*m_jyr);
    name.selectAll();
    QTest::keyClicks(&name, "room-");
    m_prompter.QueueAnswer(shell::kIdOk);
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_EQ(m_prompter.Prompts().size(), 1u);
    EXPECT_EQ(m_prompter.Prompts()[0].caption, "Error");
    ASSERT_FALSE(Freed(editor));
    EXPECT_TRUE(ProcessEventsUntil([&] { return editor->isActiveWindow() && name.hasFocus(); }))
        << "the focus is not back in the name";
    EXPECT_EQ(name.text(), "ROOM-");
    EXPECT_EQ(UnitName(*m_jyr), before);

    QTest::keyClick(&name, Qt::Key_Backspace);
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(Freed(editor));
    EXPECT_EQ(UnitName(*m_jyr), "ROOM");
    EXPECT_EQ(m_prompter.Prompts().size(), 1u);
}

// Ok, given the keyboard focus by keys, shows the style's mark of it.
TEST_F(LabelEditorTest, OkHoldingTheKeyboardFocusShowsItsMark) {
    const QPointer<TfrmLabelEditor> editor = OpenEditor(*m_jyr);
    ASSERT_TRUE(editor);
    auto* ok = editor->findChild<QPushButton*>(QStringLiteral("cmdOk"));
    ASSERT_TRUE(ok);
    ASSERT_TRUE(editor->Page(0)->UnitNameEdit().hasFocus());
    const QImage unfocused = ok->grab().toImage();
    // Backwards from the unit's name, past the tabs, the focus comes to Ok.
    for (int key = 0; key < 3 && !ok->hasFocus(); ++key) {
        QTest::keyClick(editor->focusWidget(), Qt::Key_Backtab);
    }
    ASSERT_TRUE(ok->hasFocus());
    EXPECT_NE(ok->grab().toImage(), unfocused) << "Ok is drawn as it was without the focus";
    editor->close();
    EXPECT_TRUE(Freed(editor));
}

// A report of names (property 0, or a name's own) leaves the names the user has changed and not
// yet written as typed, and reloads the others; the echo of the page's own write changes nothing,
// not even the cursor; a name written follows the reports again.
TEST_F(LabelEditorTest, AReportLeavesTheNamesBeingTypedAsTheyAre) {
    QLineEdit& unitName = m_page.UnitNameEdit();
    QLineEdit* mic2 = m_page.ChannelEdit(grp_M, 2);
    QLineEdit* mic3 = m_page.ChannelEdit(grp_M, 3);
    ASSERT_TRUE(mic2 && mic3);
    unitName.selectAll();
    QTest::keyClicks(&unitName, "lobby");
    mic2->selectAll();
    QTest::keyClicks(mic2, "Lectern");
    ASSERT_EQ(m_jyr->put_Name(u"ANNEX"), S_OK);
    ASSERT_EQ(m_jyr->put_ChildLookup(grp_M, 2, u"Pulpit"), S_OK);

    struct Case {
        const char* report;
        eGroup group;
        short channel;
        ePropertyOrd propId;
    };

    const Case cases[] = {{"every name", grp_ALL, 255, PRP_ALL},
                          {"the unit's name", grp_UNKNOWN, 0, PRP_NAME},
                          {"Mic 2's name", grp_M, 2, PRP_CHILDNAME}};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.report);
        ASSERT_NO_FATAL_FAILURE(Report(c.group, c.channel, c.propId));
        // Mic 3, untouched, follows a report sent after this one.
        const std::u16string choir = u"Choir " + std::u16string(1, u'1' + round++);
        ASSERT_EQ(m_jyr->put_ChildLookup(grp_M, 3, choir), S_OK);
        ASSERT_NO_FATAL_FAILURE(Report(grp_M, 3, PRP_CHILDNAME));
        ASSERT_TRUE(
            ProcessEventsUntil([&] { return mic3->text() == QString::fromStdU16String(choir); }));
        EXPECT_EQ(unitName.text(), "LOBBY");
        EXPECT_EQ(mic2->text(), "Lectern");
    }

    m_page.LeaveUnitName();
    m_page.LeaveChannelEdit(grp_M, 2);
    ASSERT_EQ(UnitName(*m_jyr), "LOBBY");
    ASSERT_EQ(Name(grp_M, 2), "Lectern");
    unitName.setCursorPosition(2);
    ASSERT_NO_FATAL_FAILURE(Report(grp_UNKNOWN, 0, PRP_NAME));
    ASSERT_EQ(m_jyr->put_ChildLookup(grp_M, 2, u"Choir"), S_OK);
    ASSERT_NO_FATAL_FAILURE(Report(grp_M, 2, PRP_CHILDNAME));
    ASSERT_TRUE(ProcessEventsUntil([&] { return mic2->text() == "Choir"; }))
        << "a name written follows the reports";
    EXPECT_EQ(unitName.text(), "LOBBY");
    EXPECT_EQ(unitName.cursorPosition(), 2) << "the echo moved the cursor";
}

// A page of a unit connected to the simulated site: renaming the unit by typing offers its
// restart once, and Yes resets that unit.
class LabelEditorSimTest : public ConnectedSiteTest {
  protected:
    static constexpr sim::UnitAddress kMerq{3, 1};  // unit type 50, device id 1
    static constexpr platform::sync::Tick kWaitMs = 20'000;

    int Questions() const {
        return static_cast<int>(std::ranges::count_if(m_prompter.Prompts(), [](const auto& shown) {
            return shown.caption == QStringLiteral("Confirm");
        }));
    }

    static bool IsNameSet(const sim::Received& r) {
        return r.kind == sim::Received::Kind::Frame && r.frame.command == cmd::kName &&
               !r.frame.IsQuery();
    }

    // The names the unit got from `from` on; it echoes each one once.
    std::size_t NameSets(std::uint64_t from) const {
        const auto log = m_sim->ReceivedLog();
        return static_cast<std::size_t>(std::ranges::count_if(
            log, [from](const auto& r) { return r.sequence >= from && IsNameSet(r); }));
    }

    // The unit's reports of its name the service has told of.
    static std::size_t NameReports(const test::RecordingListener& recorder) {
        const auto changes = recorder.Changes();
        return static_cast<std::size_t>(std::ranges::count_if(
            changes, [](const auto& change) { return change.propertyOrd == PRP_NAME; }));
    }

    // Waits until the unit has got `name` (from `from` on) and the service has told of the echo
    // of every name the unit got: a name typed afterwards meets no late echo.
    bool UntilTheNameIsEchoed(std::string_view name,
                              std::uint64_t from,
                              const test::RecordingListener& recorder) {
        return m_sim->WaitForReceived(
                   [&](const sim::Received& r) {
                       return IsNameSet(r) && std::ranges::search(r.frame.payload, name).begin() !=
                                                  r.frame.payload.end();
                   },
                   kWaitMs,
                   from) &&
               ProcessEventsUntil([&] { return NameReports(recorder) >= NameSets(from); }, kWaitMs);
    }

    // An editor that a failed case left open holds the site: it goes first, so that the site
    // can end.
    void TearDown() override {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* editor = dynamic_cast<TfrmLabelEditor*>(window)) {
                delete editor;
            }
        }
        ConnectedSiteTest::TearDown();
    }

    std::size_t Resets(std::uint64_t from) const {
        const auto log = m_sim->ReceivedLog();
        return static_cast<std::size_t>(std::ranges::count_if(log, [from](const auto& r) {
            return r.sequence >= from && r.kind == sim::Received::Kind::Frame &&
                   r.frame.command == sim::cmd::kReset;
        }));
    }
};

TEST_F(LabelEditorSimTest, RenamingAConnectedUnitOffersItsRestartOnce) {
    ASSERT_NO_FATAL_FAILURE(Connect(kMerq, ID_QVXTykUnit));
    ASSERT_TRUE(UntilTheUnitTalks());
    TfrmLabelEditorForm page(m_context, m_ui);
    page.Setup(*m_unit);
    const std::uint64_t from = m_sim->NextSequence();

    page.UnitNameEdit().clear();
    QTest::keyClicks(&page.UnitNameEdit(), "lobby");
    m_prompter.QueueAnswer(shell::kIdYes);
    page.LeaveUnitName();
    EXPECT_EQ(Questions(), 1);
    EXPECT_EQ(m_prompter.Prompts().back().text,
              "This Unit will need to be restarted for the change to take effect.  Do you want "
              "to Restart it now?");
    const std::optional<sim::Received> reset =
        m_sim->WaitForFrame(sim::cmd::kReset, kWaitMs, -1, from);
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->frame.deviceType, kMerq.deviceType);
    EXPECT_EQ(reset->frame.deviceId, kMerq.deviceId);
    BSTR name;
    ASSERT_EQ(m_unit->get_Name(&name), S_OK);
    EXPECT_EQ(QString::fromStdU16String(name), "LOBBY");

    // Leaving again without typing asks nothing and resets nothing more: a label written
    // afterwards arrives with no second reset before it.
    page.LeaveUnitName();
    EXPECT_EQ(Questions(), 1);
    page.ChannelEdit(grp_M, 1)->setText("Lectern");
    page.LeaveChannelEdit(grp_M, 1);
    ASSERT_TRUE(m_sim->WaitForFrame(sim::cmd::kLabel, kWaitMs, -1, reset->sequence));
    EXPECT_EQ(Resets(from), 1u);
}

// Ok, however it is pressed (a click, Enter in any edit, Space with the focus on it, again and
// again), checks the unit's name itself. A name the rules refuse gives one error box each time
// and keeps the editor open, the focus back in the name, its text kept, nothing written, as a
// real box takes the window's activation and gives it back. A good name asks the restart of the
// unit renamed in it and closes the editor whatever the answer (Yes resets it, No does not): the
// question comes with the click, not as Ok goes down, where it took the release and the editor
// stayed open with Ok drawn down.
TEST_F(LabelEditorSimTest, OneClickOnOkAsksAndClosesWhateverTheAnswer) {
    ASSERT_NO_FATAL_FAILURE(Connect(kMerq, ID_QVXTykUnit));
    ASSERT_TRUE(UntilTheUnitTalks());
    const std::uint64_t from = m_sim->NextSequence();
    const test::RecordingListener recorder(*m_site);

    struct Case {
        const char* answer;
        int id;
        const char* name;
        bool byEnter;
    };

    const Case cases[] = {{"No to a click", shell::kIdNo, "annex", false},
                          {"Yes to a click", shell::kIdYes, "lobby", false},
                          {"No to Enter", shell::kIdNo, "hall", true},
                          {"Yes to Enter", shell::kIdYes, "foyer", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const QPointer<TfrmLabelEditor> editor =
            ShowLabelEditor(m_context, m_ui, *m_site, m_unit.Get());
        ASSERT_TRUE(editor);
        // Only the active window's edits are left as the focus moves.
        ASSERT_TRUE(ProcessEventsUntil([&] { return editor->isActiveWindow(); }));
        QLineEdit& name = editor->Page(0)->UnitNameEdit();
        ASSERT_TRUE(name.hasFocus());
        auto* ok = editor->findChild<QPushButton*>(QStringLiteral("cmdOk"));
        ASSERT_TRUE(ok);
        QLineEdit* mic1 = editor->Page(0)->ChannelEdit(grp_M, 1);
        ASSERT_TRUE(mic1);
        BSTR before;
        ASSERT_EQ(m_unit->get_Name(&before), S_OK);

        // Where the focus goes before the press (none: it stays in the name), and the press.
        struct Press {
            const char* how;
            std::function<void()> focus;
            std::function<void()> press;
        };

        const Press presses[] = {
            {"a click on Ok", {}, [&] { QTest::mouseClick(ok, Qt::LeftButton); }},
            {"Return in the name", {}, [&] { QTest::keyClick(&name, Qt::Key_Return); }},
            {"Enter in a channel's name",
             [&] { QTest::mouseClick(mic1, Qt::LeftButton); },
             [&] { QTest::keyClick(mic1, Qt::Key_Enter, Qt::KeypadModifier); }},
            {"Space on Ok",
             [&] { ok->setFocus(Qt::TabFocusReason); },
             [&] { QTest::keyClick(ok, Qt::Key_Space); }},
        };
        // One box with the rule's text for what `step` did; the editor open, the focus back in
        // the refused name with its text, nothing written.
        const auto refusedOnce = [&](const char* refused, const std::function<void()>& step) {
            const std::uint64_t sent = m_sim->NextSequence();
            m_prompter.SetOnBox([&] {
                QDialog box(editor);
                box.setModal(true);
                box.show();
                box.activateWindow();
                EXPECT_TRUE(ProcessEventsUntil([&] { return box.isActiveWindow(); }));
            });
            m_prompter.QueueAnswer(shell::kIdOk);
            const std::size_t shown = m_prompter.Prompts().size();
            step();
            m_prompter.SetOnBox({});
            ASSERT_EQ(m_prompter.Prompts().size(), shown + 1);
            EXPECT_EQ(m_prompter.Prompts().back().caption, "Error");
            EXPECT_EQ(m_prompter.Prompts().back().text,
                      UnitNameError(QString::fromLatin1(refused)));
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_TRUE(editor) << "closed on a refused name";
            EXPECT_TRUE(editor->isVisible());
            EXPECT_TRUE(ProcessEventsUntil([&] { return name.hasFocus(); }))
                << "the focus is not back in the name";
            EXPECT_EQ(name.text(), refused) << "the entry was thrown away";
            BSTR now;
            ASSERT_EQ(m_unit->get_Name(&now), S_OK);
            EXPECT_EQ(QString::fromStdU16String(now), QString::fromStdU16String(before));
            EXPECT_EQ(NameSets(sent), 0u);
        };

        for (const char* refused : {"", "7ROOM", "-ROOM"}) {
            for (const Press& p : presses) {
                SCOPED_TRACE(testing::Message() << '"' << refused << "\", " << p.how);
                // Typed over the unit's name, so that even a blank name is a change.
                name.setText(QString::fromStdU16String(before));
                name.selectAll();
                QTest::keyClick(&name, Qt::Key_Delete);
                QTest::keyClicks(&name, refused);
                if (p.focus) {
                    // Leaving the typed name for the key's place checks it as it is left.
                    ASSERT_NO_FATAL_FAILURE(refusedOnce(refused, p.focus));
                }
                for (int time = 1; time <= 3; ++time) {
                    SCOPED_TRACE(testing::Message() << "press " << time);
                    ASSERT_NO_FATAL_FAILURE(refusedOnce(refused, [&] {
                        if (p.focus) {
                            p.focus();
                        }
                        p.press();
                    }));
                }
            }
        }

        name.selectAll();
        QTest::keyClicks(&name, c.name);
        bool downWhenAsked = false;
        m_prompter.SetOnBox([&] { downWhenAsked = ok->isDown(); });
        m_prompter.QueueAnswer(c.id);
        const int asked = Questions();

        if (c.byEnter) {
            QTest::keyClick(&name, Qt::Key_Return);
        } else {
            QTest::mousePress(ok, Qt::LeftButton);
            EXPECT_EQ(Questions(), asked) << "asked as Ok went down";
            QTest::mouseRelease(ok, Qt::LeftButton);
        }
        m_prompter.SetOnBox({});
        EXPECT_EQ(Questions(), asked + 1);
        EXPECT_FALSE(downWhenAsked) << "Ok drawn down under the question";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(editor.isNull()) << "the editor stayed open";
        BSTR written;
        ASSERT_EQ(m_unit->get_Name(&written), S_OK);
        const QString upper = QString::fromLatin1(c.name).toUpper();
        EXPECT_EQ(QString::fromStdU16String(written), upper);
        // The unit echoes the name it got: the echo is in before a name is typed again.
        ASSERT_TRUE(UntilTheNameIsEchoed(upper.toStdString(), from, recorder));
    }
    // Each No came before its Yes: the resets are the Yeses'.
    const std::optional<sim::Received> reset =
        m_sim->WaitForFrame(sim::cmd::kReset, kWaitMs, -1, from);
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->frame.deviceId, kMerq.deviceId);
    ASSERT_TRUE(m_sim->WaitForFrame(sim::cmd::kReset, kWaitMs, -1, reset->sequence + 1));
    EXPECT_EQ(Resets(from), 2u);
}

// The restart question is a box of the main window's, which the window manager activates as the
// box closes: the editor is active again after it, so that what is typed next goes into it.
TEST_F(LabelEditorSimTest, TheRestartQuestionLeavesTheEditorActive) {
    ASSERT_NO_FATAL_FAILURE(Connect(kMerq, ID_QVXTykUnit));
    ASSERT_TRUE(UntilTheUnitTalks());
    const QPointer<TfrmLabelEditor> editor =
        ShowLabelEditor(m_context, m_ui, *m_site, m_unit.Get());
    ASSERT_TRUE(editor && ProcessEventsUntil([&] { return editor->isActiveWindow(); }));
    QWidget mainWindow;
    m_prompter.SetOnBox([&] {
        mainWindow.show();
        mainWindow.activateWindow();
        EXPECT_TRUE(ProcessEventsUntil([&] { return mainWindow.isActiveWindow(); }));
    });
    QLineEdit& name = editor->Page(0)->UnitNameEdit();
    QLineEdit* mic1 = editor->Page(0)->ChannelEdit(grp_M, 1);
    ASSERT_TRUE(mic1);
    name.selectAll();
    QTest::keyClicks(&name, "annex");
    m_prompter.QueueAnswer(shell::kIdNo);
    QTest::mouseClick(mic1, Qt::LeftButton);
    m_prompter.SetOnBox({});
    EXPECT_EQ(Questions(), 1);
    EXPECT_TRUE(ProcessEventsUntil([&] { return editor->isActiveWindow() && mic1->hasFocus(); }));
    editor->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull());
}

// Keys that leave a connected unit's name as it was ask nothing on leaving the edit (the name
// has the focus as the editor opens, so any key lands there); a changed name asks each time.
TEST_F(LabelEditorSimTest, OnlyAChangedNameOffersTheRestart) {
    ASSERT_NO_FATAL_FAILURE(Connect(kMerq, ID_QVXTykUnit));
    ASSERT_TRUE(UntilTheUnitTalks());
    TfrmLabelEditorForm page(m_context, m_ui);
    page.Setup(*m_unit);
    QLineEdit& edit = page.UnitNameEdit();
    const std::uint64_t from = m_sim->NextSequence();
    const test::RecordingListener recorder(*m_site);

    struct Case {
        const char* keys;
        std::function<void()> press;
        bool asks;
    };

    const Case cases[] = {
        {"Escape", [&] { QTest::keyClick(&edit, Qt::Key_Escape); }, false},
        {"the arrows, Home and End",
         [&] {
             for (const Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End}) {
                 QTest::keyClick(&edit, key);
             }
         },
         false},
        {"a letter typed and taken back",
         [&] {
             QTest::keyClick(&edit, Qt::Key_End);
             QTest::keyClicks(&edit, "x");
             QTest::keyClick(&edit, Qt::Key_Backspace);
         },
         false},
        {"the name typed over with itself",
         [&] {
             const QString name = edit.text();
             edit.selectAll();
             QTest::keyClicks(&edit, name.toLatin1().constData());
         },
         false},
        {"a letter added", [&] { QTest::keyClicks(&edit, "2"); }, true},
        {"a new name",
         [&] {
             edit.selectAll();
             QTest::keyClicks(&edit, "annex");
         },
         true},
    };
    for (const Case& c : cases) {
        const int before = Questions();
        c.press();
        if (c.asks) {
            m_prompter.QueueAnswer(shell::kIdNo);
        }
        page.LeaveUnitName();
        EXPECT_EQ(Questions() - before, c.asks ? 1 : 0) << c.keys;
    }
    // The unit echoes each name it gets, and the echo of one may land after the next rename was
    // made here: the name is read once the unit has the last one and every echo is in.
    ASSERT_TRUE(UntilTheNameIsEchoed("ANNEX", from, recorder));
    BSTR name;
    ASSERT_EQ(m_unit->get_Name(&name), S_OK);
    EXPECT_EQ(QString::fromStdU16String(name), "ANNEX");
    // Every answer was No: a label written afterwards arrives with no reset before it.
    page.ChannelEdit(grp_M, 1)->setText("Lectern");
    page.LeaveChannelEdit(grp_M, 1);
    ASSERT_TRUE(m_sim->WaitForFrame(sim::cmd::kLabel, kWaitMs, -1, from));
    EXPECT_EQ(Resets(from), 0u);
}

}  // namespace
}  // namespace views
