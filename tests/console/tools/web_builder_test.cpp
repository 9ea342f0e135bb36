/*
 * Drives the web builder dialog offscreen over a real site object and checks what ends up in the
 * designer's pages. Tests seed keys with Store, open the dialog with Open, work its buttons, name
 * box and editors, and read the outcome from the dialog itself or through Stored. Questions the
 * dialog asks are answered from a queue on the fixture's prompter, so an answer has to be queued
 * before the step that asks. The end-to-end tests first replace the fixture's site with one
 * connected to simulated units, and must do so before Open, because the dialog keeps working on
 * the site it was given.
 */
#include "console/tools/web_builder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <memory>

#include "console/shell/console_registry.h"
#include "console/shell/data_folder.h"
#include "console/shell/dll_res.h"
#include "console/shell/kw_qvx_listener.h"
#include "console/shell/qvx_directories.h"
#include "platform/com/activation.h"
#include "platform/log/logger.h"
#include "tests/console/support/sim_site_fixture.h"
#include "tests/support/screenshot.h"
#include "tests/support/sim_units.h"

namespace tools {
namespace {

using ::test::kJyr;
constexpr sim::UnitAddress kSarn{13, 1};

// The web builder offscreen over a site of the real service, with the built Cantorel behind
// its editors and the console's resource file for its pictures.
class WebBuilderTest : public test::SimSiteFixture {
  protected:
    // The library is registered before CreateSite needs it, and the context has its resources
    // before any dialog is built on it. Failures are reported with EXPECT because the ASSERT
    // macros return from the function, which a constructor does not allow.
    WebBuilderTest() {
        EXPECT_EQ(com::RegisterServerLibrary(TESSARYN_CANTOREL), S_OK);
        m_log.AddSink(m_capture);
        m_resources =
            std::make_unique<shell::TDLLRes>(shell::TQvxDirectories().ResourceFile(), m_logger);
        // The context only borrows this pointer. m_resources stays the owner and outlives the
        // form, which the destructor body deletes before any member goes.
        m_context.dllRes = m_resources.get();
        EXPECT_TRUE(
            shell::PrepareDataFolder(m_context.directories, shell::ConsoleRegistry(), m_prompter));
        m_site = CreateSite();
        AddUnit(*m_site, ID_QVXTykUnit, 0);
        AddUnit(*m_site, ID_DovranceSarnUnit, 1);
        com::ComPtr<IDispatch> designer;
        m_site->get_QVXWebDesigner(designer.ReleaseAndGetAddressOf());
        // The property hands out a plain IDispatch, so the typed interface is asked for
        // separately.
        m_designer = designer.As<IQVXWebDesigner>();
    }

    // The form goes first because it was built on the site and the context. After it the designer
    // is released, then the site is disconnected and released.
    ~WebBuilderTest() override {
        delete m_form.data();
        // Objects handed to deleteLater are destroyed here, while the site and designer still
        // exist, and not in some later pass of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_designer = nullptr;
        // ConnectToSim clears m_site before it starts the simulator, so a fatal failure there
        // arrives here with a null site.
        if (m_site) {
            m_site->AsyncDisconnect();
        }
        m_site = nullptr;
    }

    // Stores `keys` (key, value pairs) on a page of the designer.
    void Store(const char* pageName,
               std::initializer_list<std::pair<const char*, const char*>> keys) {
        const std::u16string name = QString::fromLatin1(pageName).toStdU16String();
        com::ComPtr<IQVXPageModifier> page;
        // A page that was committed before is reused and a new one is created only when the lookup
        // fails, so tests can call this without knowing whether the page exists.
        if (m_designer->get_GetPageModifier(name, page.ReleaseAndGetAddressOf()) != S_OK) {
            ASSERT_EQ(m_designer->get_CreatePageModifier(name, page.ReleaseAndGetAddressOf()),
                      S_OK);
        }
        for (const auto& [key, value] : keys) {
            ASSERT_EQ(page->put_KeyValue(QString::fromLatin1(key).toStdU16String(),
                                         QString::fromLatin1(value).toStdU16String()),
                      S_OK);
        }
        // The commit hands the page back to the designer, which is where Stored looks.
        ASSERT_EQ(m_designer->CommitPageModifier(page.Get()), S_OK);
    }

    // The committed value of a key; empty when the page or the key is missing.
    QString Stored(const char* pageName, const char* key) {
        com::ComPtr<IQVXPageModifier> page;
        // Asks the designer afresh on each call and does not read the dialog's own modifier, so
        // text that is merely typed into the dialog does not count as stored.
        if (m_designer->get_GetPageModifier(QString::fromLatin1(pageName).toStdU16String(),
                                            page.ReleaseAndGetAddressOf()) != S_OK) {
            return {};
        }
        return WebPageModel::KeyValue(*page, QLatin1String(key));
    }

    // Creates the form without a parent, so m_form is the only handle on it. Delete the first form
    // before opening a second one, as the assignment would otherwise drop the last pointer to it.
    // The returned reference is valid only as long as the form lives.
    TfrmQVXWebBuilder& Open() {
        m_form = new TfrmQVXWebBuilder(
            m_context,
            *m_site,
            [](int, int, bool isMacro, int index) {
                // Names are made up from the index alone: a preset with index 7 reads "Preset 7".
                // The first two numbers are ignored.
                return QStringLiteral("%1 %2").arg(isMacro ? "Macro" : "Preset").arg(index);
            },
            nullptr);
        m_form->show();
        QCoreApplication::processEvents();
        return *m_form;
    }

    // A change a user makes in the press editor of a fader gain.
    static void ChangePressChannel(TfrmQVXWebBuilder& form, const QString& channel) {
        form.Editor(0).Model().Combo(4).setCurrentText(channel);
        form.Editor(0).SetCurrentChannel(channel);
        // Marks the edit as pending. This is what makes the dialog ask its save question when the
        // control is left.
        form.Editor(0).SetEditorDirty(true);
    }

    // Counts over the whole test, since the prompts are not cleared between steps: a second
    // question is expected as 2, not as 1. The comparison is on the full text, so prompts with
    // other wording are not counted.
    int Asked(const QString& text) const {
        int count = 0;
        for (const auto& prompt : m_prompter.Prompts()) {
            count += prompt.text == text;
        }
        return count;
    }

    // Has to stay above m_logger, which is built on it; members are constructed in the order of
    // declaration and destroyed in reverse.
    platform::log::Log m_log;
    std::shared_ptr<platform::log::CaptureSink> m_capture =
        std::make_shared<platform::log::CaptureSink>();
    platform::log::Logger m_logger{m_log, "test"};
    std::unique_ptr<shell::TDLLRes> m_resources;
    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXWebDesigner> m_designer;
    // Turns null by itself when the form is deleted, so the destructor's delete is harmless after
    // a test has deleted the form.
    QPointer<TfrmQVXWebBuilder> m_form;
};

const QString kSaveQuestion = QStringLiteral("Save changes to the Command?");

TEST_F(WebBuilderTest, Opening_ShowsLineOneWithItsStoredNameAndAddress) {
    // 'D3' is a single item: D selects unit type 7 and 3 is the device. A line key holds no
    // command, so the TE expected below is filled in when the key is read.
    Store("Dialer.htm", {{"T1", "'D3'"}, {"LN1", "Front desk"}});
    TfrmQVXWebBuilder& form = Open();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Web Builder"));
    EXPECT_EQ(form.Pages().currentIndex(), 0);
    EXPECT_EQ(form.Pages().tabText(0), QStringLiteral("User Console"));
    EXPECT_EQ(form.Pages().tabText(1), QStringLiteral("Control Console"));
    EXPECT_TRUE(form.ControlButton(0, 0).isChecked());
    EXPECT_EQ(form.ControlKind(), kKindLine);
    EXPECT_EQ(form.NameBox().text(), QStringLiteral("Front desk"));
    EXPECT_EQ(form.NameLabel().text(), QStringLiteral("Line Name"));
    EXPECT_EQ(form.Editor(0).CurrentUnitType(), 7);
    EXPECT_EQ(form.Editor(0).CurrentDID(), QStringLiteral("3"));
    EXPECT_EQ(form.Editor(0).CurrentCmd(), QStringLiteral("TE"));
    // Filling the editors and the name box on opening must not count as an edit.
    EXPECT_FALSE(form.ApplyButton().isEnabled());
    EXPECT_EQ(form.ArgumentDescription().toPlainText(), QStringLiteral("Not valid."));
    EXPECT_EQ(form.CommandGroup().title(),
              QStringLiteral("Command Associated with Function 'Telco Line 1'"));
    EXPECT_EQ(m_context.CurrentHelpContext, TfrmQVXWebBuilder::kHelpContext);
    test::SaveScreenshot(form, QStringLiteral("web-builder-user-console-line-1"));
}

// No throws the edit away: F1G keeps channel 1 and the selection still moves on. Yes writes
// channel 2 to F1G first and then shows F2G with its own channel 4.
TEST_F(WebBuilderTest, ChangedEditorThenAnotherControl_NoDropsYesWritesFirst) {
    Store("Fader.htm", {{"F1G", "'30','G','F','1'"}, {"F2G", "'30','G','F','4'"}});
    TfrmQVXWebBuilder& form = Open();
    form.Pages().setCurrentIndex(1);
    ASSERT_EQ(form.SelectedControl()->commandKey, std::string_view("F1G"));
    ASSERT_EQ(form.Editor(0).CurrentCmd(), QStringLiteral("GAIN"));

    ChangePressChannel(form, QStringLiteral("2"));
    EXPECT_TRUE(form.ApplyButton().isEnabled());
    // Queued ahead because the question is asked and answered inside SelectControl.
    m_prompter.QueueAnswer(shell::kIdNo);
    // The Control Console numbers its buttons three to a fader group, in the order gain, mute,
    // meter. Index 3 is therefore the gain of the second group, key F2G.
    form.SelectControl(1, 3);
    EXPECT_EQ(Asked(kSaveQuestion), 1);
    EXPECT_EQ(Stored("Fader.htm", "F1G"), QStringLiteral("'30','G','F','1'"));
    EXPECT_EQ(form.SelectedControl()->commandKey, std::string_view("F2G"));
    EXPECT_EQ(form.Editor(0).CurrentChannel(), QStringLiteral("4"));
    EXPECT_FALSE(form.ApplyButton().isEnabled());

    // Nothing is pending at this point, so going back asks nothing; the count further down rises
    // to 2, not 3.
    form.SelectControl(1, 0);
    ChangePressChannel(form, QStringLiteral("2"));
    m_prompter.QueueAnswer(shell::kIdYes);
    form.SelectControl(1, 3);
    EXPECT_EQ(Asked(kSaveQuestion), 2);
    EXPECT_EQ(Stored("Fader.htm", "F1G"), QStringLiteral("'30','G','F','2'"));
    EXPECT_EQ(form.Editor(0).CurrentChannel(), QStringLiteral("4"));
    EXPECT_FALSE(form.ApplyButton().isEnabled());
}

// The name follows another rule than the commands: typing only enables Apply, but leaving the box
// writes the name without Apply being pressed.
TEST_F(WebBuilderTest, NameBox_TypingEnablesApplyLeavingStoresAtOnce) {
    TfrmQVXWebBuilder& form = Open();
    form.Pages().setCurrentIndex(1);
    EXPECT_FALSE(form.ApplyButton().isEnabled());
    QTest::keyClicks(&form.NameBox(), QStringLiteral("Lobby"));
    EXPECT_TRUE(form.ApplyButton().isEnabled());
    EXPECT_TRUE(Stored("Fader.htm", "FL1").isEmpty());
    // Called directly, so the result does not depend on an offscreen window gaining and losing the
    // focus.
    form.edtControlNameExit();
    EXPECT_EQ(Stored("Fader.htm", "FL1"), QStringLiteral("Lobby"));
    // Nineteen characters typed, sixteen kept.
    form.NameBox().clear();
    QTest::keyClicks(&form.NameBox(), QStringLiteral("abcdefghijklmnopqrs"));
    EXPECT_EQ(form.NameBox().text(), QStringLiteral("abcdefghijklmnop"));
}

// A gain's command is spread over four keys with the same stem, and Clear has to empty all of
// them. FL1 names the whole fader group, which the mute shares, so it must survive, as must the
// mute's own key F1M.
TEST_F(WebBuilderTest, ClearOnAFaderGain_KeepsTheGroupsName) {
    Store("Fader.htm",
          {{"F1G", "'30','G','F','1'"},
           {"F1GU", "'30','G','F','2'"},
           {"F1GA", "'30','G','F','3'"},
           {"F1GI", "'30','G','F','4'"},
           {"F1M", "'30','M','M','1','1','1'"},
           {"FL1", "Lobby"}});
    TfrmQVXWebBuilder& form = Open();
    form.Pages().setCurrentIndex(1);
    ASSERT_EQ(form.NameBox().text(), QStringLiteral("Lobby"));
    form.cmdClearClick();
    for (const char* key : {"F1G", "F1GU", "F1GA", "F1GI"}) {
        EXPECT_TRUE(Stored("Fader.htm", key).isEmpty()) << key;
    }
    EXPECT_EQ(Stored("Fader.htm", "FL1"), QStringLiteral("Lobby"));
    EXPECT_EQ(Stored("Fader.htm", "F1M"), QStringLiteral("'30','M','M','1','1','1'"));
    EXPECT_EQ(form.NameBox().text(), QStringLiteral("Lobby"));
    // The compared text is exactly ten characters long; what follows the command in the editor is
    // left open.
    EXPECT_EQ(form.Editor(0).CmdString().left(10), QStringLiteral("#30 <NONE>"));

    // Any other control loses its name with its commands.
    IQVXPageModifier& page = *form.PageModifier();
    ASSERT_EQ(page.put_KeyValue(u"U1", u"'30','31','','','1','7'"), S_OK);
    ASSERT_EQ(page.put_KeyValue(u"UL1", u"Call"), S_OK);
    // Eight groups of three take the indexes 0 to 23, so 24 is the first user button, with the
    // keys U1 and UL1.
    form.SelectControl(1, 24);
    ASSERT_EQ(form.NameBox().text(), QStringLiteral("Call"));
    form.cmdClearClick();
    EXPECT_TRUE(Stored("Fader.htm", "U1").isEmpty());
    EXPECT_TRUE(Stored("Fader.htm", "UL1").isEmpty());
}

TEST_F(WebBuilderTest, Controls_NameBoxItemComboAndDescriptions) {
    // NONE serves as the name key of controls that have no name. The left over text is there to
    // show that it does not surface in the name box for the volume and mute rows.
    Store("Dialer.htm", {{"NONE", "left over"}});
    TfrmQVXWebBuilder& form = Open();

    // named tells whether the name box can be used, and itemCombo whether the item combo shows.
    // The latter is compared for page 1 only, so its value in the page 0 rows has no effect.
    const struct {
        int page;
        int index;
        bool named;
        bool itemCombo;
        const char* title;
    } cases[] = {
        {0, 1, true, false, "Telco Line 2"},
        {0, 2, true, false, "User Defined Button"},
        {0, 3, false, false, "Volume"},
        {0, 4, false, false, "Volume"},
        {0, 5, false, false, "Mute"},
        {1, 0, true, true, "Fader 1"},
        {1, 4, true, true, "Mute"},
        {1, 8, true, true, "Meter"},
        {1, 21, true, true, "Fader"},
        {1, 25, true, false, "User Defined Button 2"},
    };

    for (const auto& row : cases) {
        SCOPED_TRACE(row.title);
        if (form.Pages().currentIndex() != row.page) {
            form.Pages().setCurrentIndex(row.page);
        }
        form.SelectControl(row.page, row.index);
        EXPECT_TRUE(form.ControlButton(row.page, row.index).isChecked());
        EXPECT_EQ(form.NameBox().isEnabled(), row.named);
        if (!row.named) {
            EXPECT_TRUE(form.NameBox().text().isEmpty());
        }
        if (row.page == 1) {
            // isVisibleTo asks whether the combo would show if the form did, so the answer does
            // not depend on the state of the window.
            EXPECT_EQ(form.ItemCombo().isVisibleTo(&form), row.itemCombo);
        }
        EXPECT_EQ(form.CommandGroup().title(),
                  QStringLiteral("Command Associated with Function '%1'").arg(row.title));
    }
    // A volume's Apply clears the dialer's NONE key.
    form.Pages().setCurrentIndex(0);
    form.SelectControl(0, 3);
    form.cmdApplyClick();
    EXPECT_TRUE(Stored("Dialer.htm", "NONE").isEmpty());
    // The combos choose as the buttons do.
    form.Pages().setCurrentIndex(1);
    form.GroupCombo().setCurrentIndex(2);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // sends it. Group entry 2 with item entry 2 is button 2 * 3 + 2 = 8, the meter F3T.
    emit form.GroupCombo().activated(2);
    form.ItemCombo().setCurrentIndex(2);
    emit form.ItemCombo().activated(2);
    EXPECT_EQ(form.SelectedControl()->commandKey, std::string_view("F3T"));
    EXPECT_TRUE(form.ControlButton(1, 8).isChecked());
    test::SaveScreenshot(form, QStringLiteral("web-builder-control-console-meter"));
    // The user buttons follow the eight groups in this combo: entry 8 is button 24, so entry 9 is
    // button 25 with key U2. A user button has no gain, mute and meter to choose from, so the item
    // combo goes away.
    form.GroupCombo().setCurrentIndex(9);
    emit form.GroupCombo().activated(9);
    EXPECT_EQ(form.SelectedControl()->commandKey, std::string_view("U2"));
    EXPECT_FALSE(form.ItemCombo().isVisibleTo(&form));
}

TEST_F(WebBuilderTest, DirtyEditor_TabChangeAndCloseAsk) {
    TfrmQVXWebBuilder& form = Open();
    form.Pages().setCurrentIndex(1);
    ChangePressChannel(form, QStringLiteral("2"));
    m_prompter.QueueAnswer(shell::kIdNo);
    form.Pages().setCurrentIndex(0);
    EXPECT_EQ(Asked(kSaveQuestion), 1);
    // The No above dropped the pending edit, so the flag is set again to give close something to
    // ask about.
    form.Editor(0).SetEditorDirty(true);
    m_prompter.QueueAnswer(shell::kIdNo);
    form.close();
    EXPECT_EQ(Asked(kSaveQuestion), 2);
    const auto& prompt = m_prompter.Prompts().back();
    EXPECT_EQ(prompt.caption, QStringLiteral("Confirm"));
    EXPECT_EQ(prompt.flags, shell::kMbIconQuestion | shell::kMbYesNo);
}

// A write the page refuses must not lose the user's edit: the error is shown, the editor stays
// dirty, Apply stays enabled, and leaving the control asks again.
TEST_F(WebBuilderTest, RefusedWrite_ReportsAndKeepsTheEditPending) {
    TfrmQVXWebBuilder& form = Open();
    {
        com::ComPtr<IQVXPageModifier> page;
        ASSERT_EQ(m_designer->get_CreatePageModifier(u"Fader.htm", page.ReleaseAndGetAddressOf()),
                  S_OK);
        // The keys K0 to K147 fill the page, so that the new key F1G is refused when Apply tries
        // to add it.
        for (int i = 0; i < 148; ++i) {
            ASSERT_EQ(page->put_KeyValue(QStringLiteral("K%1").arg(i).toStdU16String(), u"x"),
                      S_OK);
        }
        ASSERT_EQ(m_designer->CommitPageModifier(page.Get()), S_OK);
    }
    form.Pages().setCurrentIndex(1);
    form.Editor(0).SetCurrentCmd(QStringLiteral("GAIN"));
    form.Editor(0).SetEditorDirty(true);
    // Answers the error message, which has only an OK button.
    m_prompter.QueueAnswer(shell::kIdOk);
    form.cmdApplyClick();
    const auto& prompt = m_prompter.Prompts().back();
    EXPECT_EQ(prompt.text,
              QStringLiteral("Exception!, The Command has not been saved to the unit."));
    EXPECT_EQ(prompt.caption, QStringLiteral("Confirm"));
    EXPECT_EQ(prompt.flags, shell::kMbOk);
    EXPECT_TRUE(form.AnyEditorDirty());
    EXPECT_TRUE(form.ApplyButton().isEnabled());
    m_prompter.QueueAnswer(shell::kIdNo);
    form.SelectControl(1, 1);
    // The error message has a different text, so only the question asked on leaving the control is
    // counted.
    EXPECT_EQ(Asked(kSaveQuestion), 1);
}

TEST_F(WebBuilderTest, DesignerChangedWithAPendingEdit_StaysPending) {
    TfrmQVXWebBuilder& form = Open();
    form.Pages().setCurrentIndex(1);
    ChangePressChannel(form, QStringLiteral("2"));
    ASSERT_TRUE(form.AnyEditorDirty());
    // A second listener on the same site tells the test when the change notice has come through.
    // Without it the checks below could pass simply because nothing had arrived yet.
    shell::TkwQVXListener witness;
    witness.ConnectTo(*m_site);
    witness.AddDataFilterS(
        static_cast<eObjectType>(-1), 255, grp_W, 255, 255, PRP_ALL, QStringLiteral("test"));
    int seen = 0;
    QObject::connect(&witness,
                     &shell::TkwQVXListener::DataChanged,
                     [&](const shell::ListenerNotice&, ePropertyOrd) { ++seen; });
    // Raises the notice without changing a value, so a reload in the dialog could only do harm to
    // the pending edit.
    ASSERT_EQ(m_designer->FireDataChanged(PRP_ALL), S_OK);
    ASSERT_TRUE(ProcessEventsUntil([&] { return seen > 0; }));
    // The witness may hear of the change before the dialog does, so the remaining events are run
    // before the editor is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.Editor(0).EditorDirty());
    EXPECT_TRUE(form.ApplyButton().isEnabled());
    m_prompter.QueueAnswer(shell::kIdNo);
    form.SelectControl(1, 1);
    EXPECT_EQ(Asked(kSaveQuestion), 1);
}

TEST_F(WebBuilderTest, MuteEditors_Screenshot) {
    TfrmQVXWebBuilder& form = Open();
    form.Pages().setCurrentIndex(1);
    form.SelectControl(1, 1);
    form.Editor(0).SetCurrentCmd(QStringLiteral("MUTE"));
    form.Editor(0).SetCurrentGroup(QStringLiteral("M"));
    form.Editor(0).SetCurrentChannel(QStringLiteral("3"));
    // Only the press editor was set. Choosing MUTE there carries over to the other editors, with
    // argument 1 in editor 2 and 0 in editor 3.
    EXPECT_EQ(form.Editor(2).CurrentCmd(), QStringLiteral("MUTE"));
    EXPECT_EQ(form.Editor(2).Arg0(), QStringLiteral("1"));
    EXPECT_EQ(form.Editor(3).Arg0(), QStringLiteral("0"));
    test::SaveScreenshot(form, QStringLiteral("web-builder-fader-mute-editors"));
}

// The web builder on a site connected to two simulated units.
class WebBuilderE2eTest : public WebBuilderTest {
  protected:
    // Replaces the site made by the base constructor, so it has to run before Open. Its assertions
    // only leave this function, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void ConnectToSim() {
        m_site = nullptr;
        m_designer = nullptr;
        ASSERT_NO_FATAL_FAILURE(StartSim({{kJyr}, {kSarn}}));
        m_site = CreateSite();
        PointSite(*m_site);
        ASSERT_EQ(m_site->AsyncConnect(), S_OK);
        com::ComPtr<IDispatch> designer;
        m_site->get_QVXWebDesigner(designer.ReleaseAndGetAddressOf());
        m_designer = designer.As<IQVXWebDesigner>();
        // Connecting is asynchronous, and the designer has a quality of its own besides the
        // site's. Both start as unknown on each poll, so a getter that fails without writing reads
        // as not ready.
        ASSERT_TRUE(ProcessEventsUntil([&] {
            eQuality site = QUALITY_UNKNOWN;
            eQuality web = QUALITY_UNKNOWN;
            m_site->get_Quality(&site);
            m_designer->get_Quality(&web);
            return site == QUALITY_CURRENT && web == QUALITY_CURRENT;
        }));
    }
};

TEST_F(WebBuilderE2eTest, ApplyOnAConnectedSite_SendsThePageToBothUnits) {
    ASSERT_NO_FATAL_FAILURE(ConnectToSim());
    TfrmQVXWebBuilder& form = Open();
    form.Pages().setCurrentIndex(1);
    form.SelectControl(1, 1);
    QTest::keyClicks(&form.NameBox(), QStringLiteral("Lobby"));
    form.Editor(0).SetCurrentCmd(QStringLiteral("MUTE"));
    form.Editor(0).SetCurrentGroup(QStringLiteral("M"));
    form.Editor(0).SetCurrentChannel(QStringLiteral("1"));
    form.cmdApplyClick();
    ASSERT_EQ(Stored("Fader.htm", "FL1"), QStringLiteral("Lobby"));
    const QString mute = Stored("Fader.htm", "F1M");
    // Also rules out an empty string, which the search in the units' records would find in any
    // data.
    ASSERT_TRUE(mute.startsWith(QStringLiteral("'"))) << mute.toStdString();
    for (const sim::UnitAddress unit : {kJyr, kSarn}) {
        EXPECT_TRUE(ProcessEventsUntil([&] {
            const auto record = m_sim->Record(unit, 22, 0);
            // No record yet counts as not arrived, and the polling goes on.
            if (!record) {
                return false;
            }
            // The length is passed along because the record is binary and may contain zero bytes.
            // The search looks for the texts only and does not depend on the record's layout.
            const QByteArray image(reinterpret_cast<const char*>(record->data()),
                                   static_cast<qsizetype>(record->size()));
            return image.contains("Fader.htm") && image.contains("FL1") &&
                   image.contains("Lobby") && image.contains("F1M") &&
                   image.contains(mute.toLatin1());
        })) << int{unit.deviceType};
    }
}

// What a new user does: a fader group's name, gain and mute and a line key, each applied; the
// dialog closed and opened again shows them all as stored.
TEST_F(WebBuilderE2eTest, ConfiguredClosedAndReopened_ShowsWhatWasStored) {
    ASSERT_NO_FATAL_FAILURE(ConnectToSim());
    {
        // The inner scope keeps this reference from being used after the form is deleted at its
        // end.
        TfrmQVXWebBuilder& form = Open();
        form.Editor(0).SetCurrentUnitType(7);
        form.Editor(0).SetCurrentDID(QStringLiteral("1"));
        form.Editor(0).SetCurrentCmd(QStringLiteral("TE"));
        QTest::keyClicks(&form.NameBox(), QStringLiteral("Front desk"));
        form.cmdApplyClick();
        // Apply has settled the line's edit, so changing the tab asks nothing. The check for an
        // empty prompt list after this block relies on that.
        form.Pages().setCurrentIndex(1);
        QTest::keyClicks(&form.NameBox(), QStringLiteral("Lobby"));
        form.Editor(0).SetCurrentCmd(QStringLiteral("GAIN"));
        form.Editor(0).SetCurrentGroup(QStringLiteral("M"));
        form.Editor(0).SetCurrentChannel(QStringLiteral("2"));
        form.cmdApplyClick();
        form.SelectControl(1, 1);
        form.Editor(0).SetCurrentCmd(QStringLiteral("MUTE"));
        form.Editor(0).SetCurrentGroup(QStringLiteral("M"));
        form.Editor(0).SetCurrentChannel(QStringLiteral("3"));
        form.cmdApplyClick();
        form.close();
        // Works whether or not close has already deleted the form, as the QPointer would then give
        // null.
        delete m_form.data();
    }
    EXPECT_TRUE(m_prompter.Prompts().empty());

    TfrmQVXWebBuilder& form = Open();
    EXPECT_EQ(form.NameBox().text(), QStringLiteral("Front desk"));
    EXPECT_EQ(form.Editor(0).CurrentUnitType(), 7);
    EXPECT_EQ(form.Editor(0).CurrentDID(), QStringLiteral("1"));
    EXPECT_EQ(form.Editor(0).CurrentCmd(), QStringLiteral("TE"));
    form.Pages().setCurrentIndex(1);
    EXPECT_EQ(form.NameBox().text(), QStringLiteral("Lobby"));
    EXPECT_EQ(form.Editor(0).CurrentCmd(), QStringLiteral("GAIN"));
    EXPECT_EQ(form.Editor(0).CurrentGroup(), QStringLiteral("M"));
    EXPECT_EQ(form.Editor(0).CurrentChannel(), QStringLiteral("2"));
    form.SelectControl(1, 1);
    // The name was typed while the gain was selected. The mute shows it too because both belong to
    // the same group and share its name key.
    EXPECT_EQ(form.NameBox().text(), QStringLiteral("Lobby"));
    EXPECT_EQ(form.Editor(0).CurrentCmd(), QStringLiteral("MUTE"));
    EXPECT_EQ(form.Editor(0).CurrentChannel(), QStringLiteral("3"));
    // Nobody typed these arguments: the dialog set them when MUTE was chosen, and they were stored
    // and read back with the rest.
    EXPECT_EQ(form.Editor(2).Arg0(), QStringLiteral("1"));
    EXPECT_EQ(form.Editor(3).Arg0(), QStringLiteral("0"));
    EXPECT_FALSE(form.ApplyButton().isEnabled());
    EXPECT_TRUE(m_prompter.Prompts().empty());
}

}  // namespace
}  // namespace tools
