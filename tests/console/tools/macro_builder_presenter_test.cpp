// The macro builder's rules without a display: the column writer, line texts, the self-call
// test, the quality gate, the macro switch and the line operations.

#include "console/tools/macro_builder_presenter.h"

#include <gtest/gtest.h>

namespace tools {
namespace {

using P = MacroBuilderPresenter;

// Builds an expected row from plain literals. An empty literal gives an empty field that still
// counts in the comparison, which is how the tests below tell a padded position from a missing
// one.
QStringList Fields(std::initializer_list<const char*> texts) {
    QStringList fields;
    for (const char* text : texts) {
        fields << QString::fromLatin1(text);
    }
    return fields;
}

// A presenter whose line 1 holds "#.. <command>" and then `writes`.
QStringList Written(bool hasConstGroup,
                    bool hasChannel,
                    const std::vector<std::pair<long, const char*>>& writes) {
    P presenter;
    presenter.SetCurrentLine(1);
    presenter.WriteColumn(0, QStringLiteral("."), false, true);
    presenter.WriteColumn(1, QStringLiteral("."), false, true);
    presenter.WriteColumn(2, QStringLiteral("CMD"), false, true);
    // The two flags go only with the writes under test. The three fields before them stand in the
    // same places whatever the flags say.
    for (const auto& [argType, text] : writes) {
        presenter.WriteColumn(argType, QString::fromLatin1(text), hasConstGroup, hasChannel);
    }
    // value(0) gives a default line if nothing was written, so a failed write shows as a wrong row
    // and not as an access past the end.
    return presenter.Lines().value(0).fields;
}

// Types 0 to 2 go to the position of the same number, but the arguments do not. Type 4, the
// channel, lands in position 3 and type 3, the group, in position 4. Type 5, the value, moves with
// the flags: position 3 with a constant group and no channel, position 4 with a constant group and
// a channel, position 5 when the group is a field of its own.
TEST(MacroBuilderPresenterTest, ColumnWriterPlacesFieldsAtFixedPositions) {
    EXPECT_EQ(Written(true, true, {{4, "3"}, {5, "-10"}}), Fields({".", ".", "CMD", "3", "-10"}))
        << "a constant group with a channel: value 0 in Arg 2";
    EXPECT_EQ(Written(true, false, {{5, "7"}}), Fields({".", ".", "CMD", "7"}))
        << "neither group nor channel: value 0 in Arg 1";
    EXPECT_EQ(Written(false, true, {{4, "3"}, {3, "O"}, {5, "1"}}),
              Fields({".", ".", "CMD", "3", "O", "1"}));
    EXPECT_EQ(Written(false, true, {{3, "O"}}), Fields({".", ".", "CMD", "", "O"}))
        << "a group pads to position 4";
    EXPECT_EQ(Written(false, true, {{4, "3"}, {3, "O"}, {2, "MUTE"}}), Fields({".", ".", "MUTE"}))
        << "a command drops every later field";
    // Type 12 has no column, so the write leaves the row as it was and adds no padding.
    EXPECT_EQ(Written(false, true, {{12, "x"}}), Fields({".", ".", "CMD"}));

    P none;
    none.WriteColumn(2, QStringLiteral("GAIN"), false, true);
    EXPECT_TRUE(none.Lines().isEmpty()) << "no current line, nothing written";
}

// The first two fields follow the # without a blank, and a later field brings one blank in front
// of it. A row that has only those two fields counts as empty and gives no text at all, not "#..".
TEST(MacroBuilderPresenterTest, LineTextJoinsFieldsWithBlanks) {
    EXPECT_EQ(P::LineText(Fields({".", "."})), QString());
    EXPECT_EQ(P::LineText(Fields({".", ".", "MACRO", "7"})), QStringLiteral("#.. MACRO 7"));
    // The fields join as "#10", " GAIN", " " for the empty channel, " O" and " -10". The empty
    // field keeps its blank, so the arguments after it hold their position.
    EXPECT_EQ(P::LineText(Fields({"1", "0", "GAIN", "", "O", "-10"})),
              QStringLiteral("#10 GAIN  O -10"))
        << "an empty channel before a group gives two blanks";
}

// A call is a self-call when the command is MACRO, its argument is the current number 7, and the
// two characters after # address this unit. Dots match in either place. Otherwise the first must
// equal the unit's letter and the second its device id as an upper-case hex digit, so id 11
// matches "B" but not "b". The "**" address does not count as a self-call.
TEST(MacroBuilderPresenterTest, SelfCallNeedsMacroThisNumberAndThisUnit) {
    struct Case {
        const char* command;
        const char* arg0;
        const char* line;
        QChar letter;
        int deviceId;
        bool selfCall;
    };

    const Case cases[] = {
        {"MACRO", "7", "#.. MACRO 7", u'1', 0, true},
        {"MACRO", "7", "#10 MACRO 7", u'1', 0, true},
        {"MACRO", "7", "#2B MACRO 7", u'2', 11, true},
        {"MACRO", "7", "#** MACRO 7", u'1', 0, false},
        {"MACRO", "7", "#2b MACRO 7", u'2', 11, false},
        {"MACRO", "7", "#11 MACRO 7", u'1', 0, false},
        {"MACRO", "8", "#.. MACRO 8", u'1', 0, false},
        {"PRESET", "7", "#.. PRESET 7", u'1', 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(P::IsSelfCall(QString::fromLatin1(c.command),
                                QString::fromLatin1(c.arg0),
                                7,
                                QString::fromLatin1(c.line),
                                c.letter,
                                c.deviceId),
                  c.selfCall)
            << c.line;
    }
}

TEST(MacroBuilderPresenterTest, QualityGateAndCaptions) {
    // The range starts below and ends above the four editable qualities, so the gaps at 3 and 4
    // and both outer ends are covered too.
    for (int quality = -1; quality <= 8; ++quality) {
        const bool allowed = quality == 1 || quality == 2 || quality == 5 || quality == 6;
        EXPECT_EQ(P::QualityAllowsEdit(quality), allowed) << quality;
    }
    // The asterisk comes from the last argument. A macro without a name keeps the blank after its
    // number, so callers that compare captions must expect "12 " and not "12".
    EXPECT_EQ(P::MacroCaption(7, QStringLiteral("Room"), true), QStringLiteral("*7 Room"));
    EXPECT_EQ(P::MacroCaption(12, QString(), false), QStringLiteral("12 "));
}

// An object name becomes a file name in the objects folder, so path parts such as "../",
// separators, wildcards, quotes and blank names are refused.
TEST(MacroBuilderPresenterTest, ObjectNamesRefuseFileNameCharacters) {
    EXPECT_TRUE(P::IsAllowedObjectName(QStringLiteral("Stage")));
    for (const char* name : {"../Stage", "a:b", "a\\b", "x|y", "\"q\"", "*", "", "  "}) {
        EXPECT_FALSE(P::IsAllowedObjectName(QString::fromLatin1(name))) << name;
    }
}

TEST(MacroBuilderPresenterTest, SwitchWhileModifiedAsksAndCancelArmsTheRestoreFlag) {
    P presenter;
    int asked = 0;
    // The callback counts how often it runs, which lets the test tell a real answer from one the
    // presenter gives by itself.
    const auto answer = [&asked](int reply) {
        return [&asked, reply] {
            ++asked;
            return reply;
        };
    };
    EXPECT_EQ(presenter.SwitchAnswer(answer(P::kYes)), P::kNo) << "unmodified: never asks";
    EXPECT_EQ(asked, 0);
    presenter.SetModified(true);
    EXPECT_EQ(presenter.SwitchAnswer(answer(P::kYes)), P::kYes);
    EXPECT_EQ(presenter.SwitchAnswer(answer(P::kNo)), P::kNo);
    // Cancel does more than refuse the switch: it also arms a flag. The view has to put its list
    // selection back, and that change asks for a switch once more.
    EXPECT_EQ(presenter.SwitchAnswer(answer(P::kCancel)), P::kCancel) << "closed";
    EXPECT_TRUE(presenter.SelectionRestore());
    EXPECT_EQ(asked, 3);
    // With the flag armed the callback is not run. Its Yes is ignored, the result is Cancel, the
    // count stays at 3 and the flag is cleared.
    EXPECT_EQ(presenter.SwitchAnswer(answer(P::kYes)), P::kCancel) << "answered silently";
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(presenter.SelectionRestore());

    // The restore of the lists uses the flag up: the next switch asks again.
    EXPECT_EQ(presenter.SwitchAnswer(answer(P::kCancel)), P::kCancel);
    // Clearing the flag directly is the other way out, for a restore that caused no second switch.
    // Without it the next real switch would be cancelled silently. The count rises from 3 to 5:
    // one for this Cancel, one for the No after it.
    presenter.SelectionRestored();
    EXPECT_FALSE(presenter.SelectionRestore());
    EXPECT_EQ(presenter.SwitchAnswer(answer(P::kNo)), P::kNo);
    EXPECT_EQ(asked, 5);
}

P FourLines() {
    P presenter;
    for (int line = 1; line <= 4; ++line) {
        presenter.SetCurrentLine(line);
        presenter.WriteColumn(2, QString::number(line), false, true);
    }
    return presenter;
}

QString Order(const P& presenter) {
    QString order;
    for (const P::Line& line : presenter.Lines()) {
        order += line.fields.value(2);
    }
    return order;
}

TEST(MacroBuilderPresenterTest, DroppedLinesMoveAndBecomeCurrent) {
    struct Case {
        int from;
        int onto;
        const char* order;
        int current;
    };

    // The line is taken out first and then put in at the target's number. Moving 1 onto 3 leaves 2
    // 3 4 and gives 2 3 1 4, so downwards it lands behind its target. Moving 4 onto 2 gives 1 4 2
    // 3, so upwards it lands before it.
    const Case cases[] = {
        {1, 3, "2314", 3},
        {1, 4, "2341", 4},
        {4, 2, "1423", 2},
    };
    for (const Case& c : cases) {
        P presenter = FourLines();
        ASSERT_TRUE(presenter.DropLine(c.from, c.onto));
        EXPECT_EQ(Order(presenter), QString::fromLatin1(c.order)) << c.from << " onto " << c.onto;
        EXPECT_EQ(presenter.CurrentLine(), c.current);
    }
    P presenter = FourLines();
    // A drop onto the line itself or past the last line is refused and must leave the order alone.
    EXPECT_FALSE(presenter.DropLine(2, 2));
    EXPECT_FALSE(presenter.DropLine(2, 5));
    EXPECT_EQ(Order(presenter), QStringLiteral("1234"));
}

// A line the builder's set does not offer keeps its text; writing a parsed line over it makes
// it an ordinary one again.
TEST(MacroBuilderPresenterTest, AKeptLineShowsItsWordsAndSavesItsText) {
    P presenter = FourLines();
    presenter.SetCurrentLine(2);
    presenter.KeepText(QStringLiteral("#.. LVLREPORT 1 M A"));
    // The kept text is also split at its blanks into the usual fields, so the list can show it in
    // columns, while the line text is still the one handed in.
    EXPECT_EQ(presenter.Lines().value(1).fields, Fields({".", ".", "LVLREPORT", "1", "M", "A"}));
    EXPECT_EQ(presenter.LineTextOf(2), QStringLiteral("#.. LVLREPORT 1 M A"));
    EXPECT_TRUE(presenter.IsReadOnly(2));
    EXPECT_FALSE(presenter.IsReadOnly(1));
    ASSERT_TRUE(presenter.DropLine(2, 4));
    EXPECT_TRUE(presenter.IsReadOnly(4)) << "it moves as a whole";
    EXPECT_EQ(presenter.LineTextOf(4), QStringLiteral("#.. LVLREPORT 1 M A"));

    // The three writes turn the line into an ordinary one. Nothing of the old arguments 1 M A may
    // remain, or they would be saved as arguments of MUTE.
    presenter.SetCurrentLine(4);
    presenter.WriteColumn(0, QStringLiteral("."), false, true);
    presenter.WriteColumn(1, QStringLiteral("."), false, true);
    presenter.WriteColumn(2, QStringLiteral("MUTE"), false, true);
    EXPECT_FALSE(presenter.IsReadOnly(4));
    EXPECT_EQ(presenter.LineTextOf(4), QStringLiteral("#.. MUTE"));
}

TEST(MacroBuilderPresenterTest, DeletingTheLastLineLeavesNoCurrentLineAndDisablesLineButtons) {
    P presenter = FourLines();
    presenter.SetCurrentLine(4);
    ASSERT_TRUE(presenter.DeleteCurrent());
    // Deleting the last of several lines moves the current line up from 4 to 3, so it still names
    // a line that exists.
    EXPECT_EQ(presenter.CurrentLine(), 3);
    presenter.ClearLines();
    presenter.SetCurrentLine(1);
    presenter.WriteColumn(2, QStringLiteral("GAIN"), false, true);
    ASSERT_TRUE(presenter.DeleteCurrent());
    // With the only line gone the current number falls to 0, which means no line, and a further
    // delete returns false.
    EXPECT_EQ(presenter.CurrentLine(), 0);
    EXPECT_FALSE(presenter.DeleteCurrent());
    // Quality 6 allows editing, so a line can still be added, but remove, insert and replace need
    // a current line and are off.
    const P::EditorState state = presenter.EditorStateFor(6, true);
    EXPECT_TRUE(state.editor);
    EXPECT_TRUE(state.add);
    EXPECT_FALSE(state.remove);
    EXPECT_FALSE(state.insert);
    EXPECT_FALSE(state.replace);
    // Quality 3 does not allow editing, which switches off even the adding that needs no line.
    const P::EditorState pending = presenter.EditorStateFor(3, true);
    EXPECT_FALSE(pending.editor || pending.add);
}

TEST(MacroBuilderPresenterTest, ListStateFollowsModifiedPresenceAndQuality) {
    P presenter;
    // An unmodified macro that is not present can still be selected or recorded into, but there is
    // nothing to save, run or print.
    P::ListState state = presenter.ListStateFor(6, false);
    EXPECT_TRUE(state.list && state.record);
    EXPECT_FALSE(state.save || state.saveAs || state.run || state.print);
    presenter.SetModified(true);
    state = presenter.ListStateFor(1, true);
    EXPECT_TRUE(state.save && state.saveAs && state.run && state.print);
    // The copy is still modified and the macro present, so it is quality 4 alone that switches
    // these off.
    state = presenter.ListStateFor(4, true);
    EXPECT_FALSE(state.list || state.save || state.run || state.record);
}

}  // namespace
}  // namespace tools
