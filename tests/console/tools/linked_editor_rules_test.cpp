/*
 * Checks how a choice in the press editor sets, locks or clears the release, active and inactive
 * editors of one control. The fixture builds the four editors, hands them to the rules and
 * connects them; from then on a test picks a control kind and command set through SetKind and
 * changes the press editor field by field, as a user would. The rules react to each change, so
 * command, group and channel are set in that order and the other editors are read afterwards. Name
 * lookups and command errors are collected in lists, and the fixture's destructor fails a test
 * that left any error.
 */
#include "console/tools/linked_editor_rules.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

#include "console/cmdedit/arrange_fields.h"
#include "console/cmdedit/cantorel_activation.h"
#include "console/cmdedit/command_editor_error.h"
#include "console/tools/web_page_model.h"
#include "dictionary/command_sets.h"
#include "dictionary/enums.h"
#include "platform/com/activation.h"
#include "tests/console/support/console_fixture.h"

namespace tools {
namespace {

using cmdedit::TvnSingleCommandEditor;

constexpr int kArg0 = cmdedit::kFirstArgumentPosition;

// Four real editors, each with its own Cantorel dictionary, linked by the rules as the web
// builder links them.
class LinkedEditorRulesTest : public test::ConsoleFixture {
  protected:
    // The server library has to be registered before the first dictionary is created. The check is
    // an EXPECT because ASSERT returns from the function, which a constructor doesn't allow.
    LinkedEditorRulesTest() {
        EXPECT_EQ(com::RegisterServerLibrary(TESSARYN_CANTOREL), S_OK);
        for (auto& editor : m_editors) {
            editor = std::make_unique<TvnSingleCommandEditor>(
                m_policy, m_prompter, m_timers, [this](const std::function<void()>& body) {
                    Run(body);
                });
            // The editor is handed a plain pointer, so the vector holds a reference to each
            // dictionary for the life of the fixture.
            m_dictionaries.push_back(cmdedit::CreateCmdDictionary());
            editor->SetCEDictionary(m_dictionaries.back().Get());
            editor->SetCurrentProductLine(prodLine_Dovrance);
            editor->SetUseLocal(false);
            editor->SetCurrentUnitType(5);
        }
        // The editors are passed by role, and the accessors dereference the array, so all four
        // must exist by now. Connect comes last, which keeps the setup calls above from triggering
        // any rule.
        m_rules = std::make_unique<LinkedEditorRules>(
            LinkedEditorRules::Editors{Press(), Release(), Active(), Inactive()},
            [this](int unitType, int deviceId, bool isMacro, int index) {
                // Notes the arguments of each lookup in one string and answers with a made-up
                // name, such as "Macro 7" for macro number 7.
                m_lookups << QStringLiteral("%1 %2 %3 %4")
                                 .arg(unitType)
                                 .arg(deviceId)
                                 .arg(isMacro)
                                 .arg(index);
                return QStringLiteral("%1 %2").arg(isMacro ? "Macro" : "Preset").arg(index);
            },
            [this](const std::function<void()>& body) { Run(body); });
        m_rules->Connect();
    }

    // The rules go first because they refer to the editors, then the editors, and the dictionaries
    // last with the members. The error list is checked at the end, so it also covers errors raised
    // during this teardown.
    ~LinkedEditorRulesTest() override {
        m_rules.reset();
        for (auto& editor : m_editors) {
            editor.reset();
        }
        EXPECT_TRUE(m_errors.isEmpty()) << m_errors.join(u'\n').toStdString();
    }

    // Both the editors and the rules run their work through this wrapper. A command error is
    // stored for the destructor's check instead of ending the test midway; other exceptions pass
    // through.
    void Run(const std::function<void()>& body) {
        try {
            body();
        } catch (const cmdedit::CommandEditorError& error) {
            m_errors << error.Text();
        }
    }

    // As the web builder sets the editors up for a control kind.
    void SetKind(int kind, int cmdSet) {
        // The kind is set before any command set is loaded, so that the rules already know it when
        // the press editor changes. Only the press editor is enabled and loaded here; the other
        // three are left to the rules or to the test itself.
        m_rules->SetControlKind(kind);
        for (auto& editor : m_editors) {
            editor->SetCurrentProductLine(prodLine_Dovrance);
            editor->SetCommandStyle(0);
        }
        Press().SetEditorEnabled(true);
        Press().SetUseAnyDID(true);
        Press().LoadCmdSet(cmdSet);
    }

    TvnSingleCommandEditor& Press() { return *m_editors[0]; }

    TvnSingleCommandEditor& Release() { return *m_editors[1]; }

    TvnSingleCommandEditor& Active() { return *m_editors[2]; }

    TvnSingleCommandEditor& Inactive() { return *m_editors[3]; }

    // Counts as disabled when no position from 1 up accepts input. Position 0 is left out of the
    // check.
    static bool Disabled(TvnSingleCommandEditor& editor) {
        for (int position = 1; position < cmdedit::kFieldCount; ++position) {
            if (editor.FieldEnabled(position)) {
                return false;
            }
        }
        return true;
    }

    // An editor without a command may report either an empty string or the "<NONE>" entry, and
    // both count.
    static bool NoCommand(TvnSingleCommandEditor& editor) {
        const QString command = editor.CurrentCmd();
        return command.isEmpty() || command == QLatin1String("<NONE>");
    }

    cmdedit::ConsoleCommandEditorPolicy m_policy;
    std::array<std::unique_ptr<TvnSingleCommandEditor>, 4> m_editors;
    std::vector<com::ComPtr<ICmdDictionary>> m_dictionaries;
    std::unique_ptr<LinkedEditorRules> m_rules;
    QStringList m_lookups;
    QStringList m_errors;
};

TEST_F(LinkedEditorRulesTest, FaderMute_MuteOnAChannelGivesMuteOnAndOffForIt) {
    SetKind(kKindFaderMute, dict::cmdSetWBTelcoMute_ID);
    Press().SetCurrentCmd(QStringLiteral("MUTE"));
    Press().SetCurrentGroup(QStringLiteral("M"));
    Press().SetCurrentChannel(QStringLiteral("3"));
    EXPECT_EQ(Press().CurrentCmd(), QStringLiteral("MUTE"));
    EXPECT_EQ(Press().CurrentGroup(), QStringLiteral("M"));
    EXPECT_EQ(Press().CurrentChannel(), QStringLiteral("3"));
    // A mute needs nothing on release, so that editor is empty and locked, while the two state
    // editors copy the press command.
    EXPECT_TRUE(NoCommand(Release()));
    EXPECT_TRUE(Disabled(Release()));

    // The two editors differ just in the argument: 1 for the active state and 0 for the inactive
    // one. Unit type and device must match the press editor too, or the state would be read from
    // another unit.
    const struct {
        TvnSingleCommandEditor& editor;
        const char* value;
    } states[] = {{Active(), "1"}, {Inactive(), "0"}};

    for (const auto& state : states) {
        EXPECT_EQ(state.editor.CurrentCmd(), QStringLiteral("MUTE"));
        EXPECT_EQ(state.editor.CurrentGroup(), QStringLiteral("M"));
        EXPECT_EQ(state.editor.CurrentChannel(), QStringLiteral("3"));
        EXPECT_EQ(state.editor.Arg0(), QLatin1String(state.value));
        EXPECT_EQ(state.editor.CurrentUnitType(), Press().CurrentUnitType());
        EXPECT_EQ(state.editor.CurrentDID(), Press().CurrentDID());
        EXPECT_TRUE(Disabled(state.editor));
    }
}

TEST_F(LinkedEditorRulesTest, FaderMute_MacroGivesAFixedMuteTheInactiveEditorFollows) {
    SetKind(kKindFaderMute, dict::cmdSetWBTelcoMute_ID);
    Press().SetCurrentCmd(QStringLiteral("MACRO"));
    EXPECT_TRUE(NoCommand(Release()));
    EXPECT_EQ(Active().CurrentCmd(), QStringLiteral("MUTE"));
    // A macro names no channel to copy, so the active editor keeps its command fixed but leaves
    // positions 4 and 5 open. The group and channel chosen there must pass on to the inactive
    // editor, whose argument stays 0.
    EXPECT_FALSE(Active().FieldEnabled(3));
    EXPECT_TRUE(Active().FieldEnabled(4));
    EXPECT_TRUE(Active().FieldEnabled(5));
    EXPECT_EQ(Inactive().CurrentCmd(), QStringLiteral("MUTE"));
    Active().SetCurrentGroup(QStringLiteral("M"));
    Active().SetCurrentChannel(QStringLiteral("2"));
    EXPECT_EQ(Inactive().CurrentGroup(), QStringLiteral("M"));
    EXPECT_EQ(Inactive().CurrentChannel(), QStringLiteral("2"));
    EXPECT_EQ(Inactive().Arg0(), QStringLiteral("0"));
}

TEST_F(LinkedEditorRulesTest, Volume_RampGivesAFixedRampReleaseAndAQueryGain) {
    SetKind(kKindVolume, dict::cmdSetWBTelcoVolume_ID);
    // The device is chosen before the command, so the release editor has to pick up the 2 when
    // RAMP creates its own command.
    Press().SetCurrentDID(QStringLiteral("2"));
    Press().SetCurrentCmd(QStringLiteral("RAMP"));
    EXPECT_EQ(Release().CurrentCmd(), QStringLiteral("RAMP"));
    EXPECT_TRUE(Disabled(Release()));
    EXPECT_EQ(Release().CurrentUnitType(), Press().CurrentUnitType());
    EXPECT_EQ(Release().CurrentDID(), QStringLiteral("2"));
    // The release ramp has both arguments at 0 and is fully locked, so the user can't alter it.
    EXPECT_EQ(Release().Arg0(), QStringLiteral("0"));
    EXPECT_EQ(Release().Arg1(), QStringLiteral("0"));
    EXPECT_EQ(Active().CurrentCmd(), QStringLiteral("GAIN"));
    EXPECT_EQ(Active().CommandStyle(), 1);
    EXPECT_TRUE(NoCommand(Inactive()));
}

TEST_F(LinkedEditorRulesTest, UserButton_GainLeavesTheReleaseEditorAlone) {
    SetKind(kKindUserButton, dict::cmdSetWBUserKey_ID);
    // The release editor is given a command of its own, macro 4, and its full text is saved. After
    // GAIN on press the text must be the same, whereas the active editor does get a GAIN in style
    // 1.
    Release().LoadCmdSet(dict::cmdSetWBMacroActive_ID);
    Release().SetEditorEnabled(true);
    Release().SetCurrentCmd(QStringLiteral("MACRO"));
    Release().SetArg0(QStringLiteral("4"));
    const QString before = Release().CmdString();
    Press().SetCurrentCmd(QStringLiteral("GAIN"));
    EXPECT_EQ(Release().CmdString(), before);
    EXPECT_EQ(Active().CurrentCmd(), QStringLiteral("GAIN"));
    EXPECT_EQ(Active().CommandStyle(), 1);
}

TEST_F(LinkedEditorRulesTest, Line_AnyCommandChangeResetsTheOtherThree) {
    SetKind(kKindLine, dict::cmdSetWBTelcoEnable_ID);
    // The three editors start out loaded and enabled, so finding them empty and disabled at the
    // end shows that the command change did it.
    for (auto* editor : {&Release(), &Active(), &Inactive()}) {
        editor->LoadCmdSet(dict::cmdSetWBMute_ID);
        editor->SetEditorEnabled(true);
    }
    Press().SetCurrentProductLine(prodLine_Telco_Dovrance);
    Press().SetCommandStyle(2);
    Press().LoadCmdSet(dict::cmdSetWBTelcoEnable_ID);
    Press().SetCurrentCmd(QStringLiteral("TE"));
    for (auto* editor : {&Release(), &Active(), &Inactive()}) {
        EXPECT_TRUE(NoCommand(*editor));
        EXPECT_TRUE(Disabled(*editor));
    }
}

TEST_F(LinkedEditorRulesTest, Meter_ChannelGivesTheValueOnceTheQueueRuns) {
    // A lettered channel reports "N" where the group's meter offers it, any other "A".
    const struct {
        const char* group;
        const char* channel;
        const char* value;
    } cases[] = {{"M", "C", "N"}, {"P", "H", "N"}, {"M", "1", "A"}, {"I", "1", "A"}};

    // The rows share the same editors, so SetKind runs again for each of them and reloads the
    // press editor's command set.
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.group) + " " + row.channel);
        SetKind(kKindMeter, dict::cmdSetWBMeter_ID);
        Press().SetCurrentCmd(QStringLiteral("LVLREPORT"));
        // The user can't type the value, so whatever appears in it below was put there by the
        // rules.
        EXPECT_FALSE(Press().FieldEnabled(kArg0));
        Press().SetCurrentGroup(QLatin1String(row.group));
        Press().SetCurrentChannel(QLatin1String(row.channel));
        // Confirms that the editor accepted the group and channel, because the expected value
        // means nothing for any other pair.
        ASSERT_EQ(Press().CurrentGroup(), QLatin1String(row.group));
        ASSERT_EQ(Press().CurrentChannel(), QLatin1String(row.channel));
        // The value follows the channel only once the queue has run.
        QCoreApplication::processEvents();
        EXPECT_EQ(Press().Arg0(), QLatin1String(row.value));
    }
}

TEST_F(LinkedEditorRulesTest, UserKeyMacro_ShowsTheMacrosName) {
    SetKind(kKindDialerUserKey, dict::cmdSetWBDialer_ID);
    Press().SetCurrentCmd(QStringLiteral("MACRO"));

    // Text that isn't a number falls back to macro 1: typing "x" looks up number 1 and shows
    // "Macro 1", while "7" is used as typed.
    const struct {
        const char* typed;
        const char* number;
        const char* shown;
    } cases[] = {{"7", "7", "Macro 7"}, {"x", "1", "Macro 1"}};

    for (const auto& row : cases) {
        // Emptied for each row, so that the last entry checked below comes from this row's typing.
        m_lookups.clear();
        Press().SetArg0(QLatin1String(row.typed));
        ASSERT_FALSE(m_lookups.isEmpty()) << row.typed;
        // Macro (1) number n of the press editor's unit and device 0.
        EXPECT_TRUE(m_lookups.last().endsWith(QStringLiteral(" 0 1 ") + QLatin1String(row.number)))
            << m_lookups.last().toStdString();
        // The field shows the name that the lookup returned in place of the typed number.
        EXPECT_EQ(Press().Model().Argument(1).Text(), QLatin1String(row.shown)) << row.typed;
    }
}

}  // namespace
}  // namespace tools
