// The "Objects" page's rules without a display: the flags and their marker, the actions they
// offer, the file a save writes, the question before leaving an edit and what a rebuilt tree
// selects.

#include "console/diagnostics/object_library_presenter.h"

#include <gtest/gtest.h>

#include "tests/console/support/scripted_prompter.h"

namespace diagnostics {
namespace {

using Target = ObjectLibraryPresenter::SaveTarget;

// Actions is called on the class itself, so the result depends on the two arguments alone and not
// on the flags a presenter holds. An edit in progress leaves only save and cancel; add, the
// transfers and remove return once it ends.
TEST(ObjectLibraryPresenter, ActionsFollowTheStripAndTheEdit) {
    struct Case {
        const char* what;
        bool hasStrip;
        bool modified;
        ObjectLibraryActions expected;
    };

    // add, save, cancel, remove, export, import, upload, download
    const Case cases[] = {
        {"a root: no strip", false, false, {true, false, false, false, false, true, true, true}},
        {"viewing a file", true, false, {true, false, false, true, true, true, true, true}},
        {"edited", true, true, {false, true, true, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ObjectLibraryPresenter::Actions(c.hasStrip, c.modified), c.expected) << c.what;
    }
}

// The hook is installed before the first change so that it sees each one. The steps build on each
// other: the flags set by one call are still there for the next.
TEST(ObjectLibraryPresenter, FlagsMarkTheEditAndTellThePage) {
    ObjectLibraryPresenter presenter;
    int told = 0;
    presenter.OnStateChanged = [&told] { ++told; };
    EXPECT_EQ(presenter.EditMarker(), "");
    EXPECT_FALSE(presenter.Modified(true, false));
    // Either source is enough: here the object's own dirty state counts with no flag set, and
    // after SetEdited the flag counts with a clean object.
    EXPECT_TRUE(presenter.Modified(true, true)) << "the object itself reads dirty";

    presenter.SetEdited();
    EXPECT_EQ(presenter.EditMarker(), " Edit");
    EXPECT_TRUE(presenter.Modified(true, false));
    EXPECT_FALSE(presenter.Modified(false, true)) << "nothing is modified without a strip";

    // SetNew arrives on top of the earlier edit. Both flags then read true, and the marker shows "
    // New" in preference to " Edit".
    presenter.SetNew();
    EXPECT_TRUE(presenter.IsNew());
    EXPECT_TRUE(presenter.IsEdited());
    EXPECT_EQ(presenter.EditMarker(), " New");

    presenter.EndEditing();
    EXPECT_FALSE(presenter.IsNew());
    EXPECT_FALSE(presenter.IsEdited());
    EXPECT_EQ(presenter.EditMarker(), "");
    // One call each for SetEdited, SetNew and EndEditing; the queries in between add none.
    EXPECT_EQ(told, 3);
}

// CheckSave trims the typed name, checks it, then appends the extension: "  Lectern " with "QMC"
// gives "Lectern.QMC". Spaces inside a name stay, as in "Podium 2".
TEST(ObjectLibraryPresenter, SaveTargetTakesTheObjectNameRule) {
    struct Case {
        bool hasStrip;
        const char* typed;
        Target::Kind kind;
        const char* fileName;
    };

    // A name of spaces alone is reported as blank, not invalid. The last row is 31 digits, refused
    // although it holds no separator or control character.
    const Case cases[] = {
        {true, "  Lectern ", Target::Kind::Target, "Lectern.QMC"},
        {true, "Podium 2", Target::Kind::Target, "Podium 2.QMC"},
        {false, "Lectern", Target::Kind::NoStrip, ""},
        {true, "", Target::Kind::BlankName, ""},
        {true, "   ", Target::Kind::BlankName, ""},
        {true, "a:b", Target::Kind::InvalidName, ""},
        {true, "a?b", Target::Kind::InvalidName, ""},
        {true, "a/b", Target::Kind::InvalidName, ""},
        {true, "../x", Target::Kind::InvalidName, ""},
        {true, "..", Target::Kind::InvalidName, ""},
        {true, "a\tb", Target::Kind::InvalidName, ""},
        {true, "0123456789012345678901234567890", Target::Kind::InvalidName, ""},
    };
    for (const Case& c : cases) {
        const Target target =
            ObjectLibraryPresenter::CheckSave(c.hasStrip, QString::fromUtf8(c.typed), "QMC");
        EXPECT_EQ(target.kind, c.kind) << c.typed;
        EXPECT_EQ(target.fileName, c.fileName) << c.typed;
    }
}

// The result says whether the page may be left. Yes passes on what the save callback returns, so a
// refused save keeps the user on the edit without cancelling it; No cancels the edit and lets them
// go.
TEST(ObjectLibraryPresenter, QuerySaveAsksOnlyForAnEdit) {
    struct Case {
        const char* what;
        bool modified;
        int answer;  // 0: no question expected
        // What the save callback returns; it matters only in the rows where Yes is answered.
        bool saves;
        bool expected;
        int saved;
        int cancelled;
    };

    const Case cases[] = {
        {"unmodified", false, 0, true, true, 0, 0},
        {"Yes, saved", true, shell::kIdYes, true, true, 1, 0},
        {"Yes, refused", true, shell::kIdYes, false, false, 1, 0},
        {"No", true, shell::kIdNo, true, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScriptedPrompter prompter;
        if (c.answer != 0) {
            prompter.QueueAnswer(c.answer);
        }
        int saved = 0;
        int cancelled = 0;
        const bool result = ObjectLibraryPresenter::QuerySave(
            c.modified,
            prompter,
            [&] {
                // Counted before the outcome is known, so a refused save still shows as one
                // attempt.
                ++saved;
                return c.saves;
            },
            [&] { ++cancelled; });
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(saved, c.saved);
        EXPECT_EQ(cancelled, c.cancelled);
        // An assertion rather than an expectation, because the lines below index the first prompt.
        // A failure here ends the whole test, including the remaining cases.
        ASSERT_EQ(prompter.Prompts().size(), c.answer != 0 ? 1u : 0u);
        if (c.answer != 0) {
            EXPECT_EQ(prompter.Prompts()[0].text, "Save Changes?");
            EXPECT_EQ(prompter.Prompts()[0].caption, "Confirm");
        }
    }
}

// A saved file takes precedence over the selected one, and the selected root's caption becomes the
// fallback. With "Podium.QMC" saved while "Lectern.QMC" under "Mic" was selected, the result is
// "Podium.QMC" with fallback "Mic". A selected root with nothing saved comes back by its own
// caption.
TEST(ObjectLibraryPresenter, RebuildReselectsTheSavedFileThenTheSelection) {
    struct Case {
        const char* what;
        const char* saved;
        ObjectNodeRef selected;
        ObjectReselection expected;
    };

    const Case cases[] = {
        {"a new object saved from its root",
         "Lectern.QMC",
         {"Mic", ""},
         {"", "Lectern.QMC", "Mic"}},
        {"renamed while its file was selected",
         "Podium.QMC",
         {"Mic", "Lectern.QMC"},
         {"", "Podium.QMC", "Mic"}},
        {"a file selected", "", {"Output", "Main.QOC"}, {"", "Main.QOC", "Output"}},
        {"a root selected", "", {"Fader", ""}, {"Fader", "", ""}},
        {"nothing selected", "", {"", ""}, {"", "", ""}},
    };
    for (const Case& c : cases) {
        // A new presenter for each case, since the saved file is kept in it and would otherwise
        // carry over into the next row.
        ObjectLibraryPresenter presenter;
        presenter.SetSavedFile(QString::fromUtf8(c.saved));
        const ObjectReselection got = presenter.Reselection(c.selected);
        EXPECT_EQ(got.caption, c.expected.caption) << c.what;
        EXPECT_EQ(got.fileName, c.expected.fileName) << c.what;
        EXPECT_EQ(got.fallbackCaption, c.expected.fallbackCaption) << c.what;
    }
}

}  // namespace
}  // namespace diagnostics
