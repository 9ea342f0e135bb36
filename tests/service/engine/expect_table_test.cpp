/*
 * Tests the text side of a login dialogue. ExpectTable finds known prompts in received text and
 * gives the reply to each, TranslateText turns text with control marks into pieces to send, and
 * IsAcceptableCredential decides which user names and passwords may be used. Prompts are numbered
 * from 1 in the order they were added, and number 0 means that nothing matched.
 */
#include "service/engine/expect_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The order of the calls sets the numbers the tests expect: the user prompt is 1, the level
// prompts are 3 to 5, "Authent" is 6 and "Invalid" is 8. Inserting an entry shifts all those after
// it.
ExpectTable LoginTable() {
    ExpectTable table;
    table.Add("user: ", "admin", ReplyForm::Verbatim);
    table.Add("pass: ", "secret", ReplyForm::Verbatim);
    table.Add("Level: U");
    table.Add("Level: M");
    table.Add("Level: A");
    table.Add("Authent", "|^BinaryMode|^");
    table.Add("Binary Mode Engaged");
    table.Add("Invalid");
    table.Add("Too many connections");
    return table;
}

// Every prompt of the text, in the order the table reports them.
std::vector<std::size_t> MatchAll(const ExpectTable& table, std::string text) {
    std::vector<std::size_t> numbers;
    // Ends because each match removes the text up to and including its prompt. The text is taken
    // by value, so the caller's string stays whole.
    for (auto match = table.MatchAndConsume(text); match.number != 0;
         match = table.MatchAndConsume(text)) {
        numbers.push_back(match.number);
    }
    return numbers;
}

TEST(ExpectTable, MatchAndConsume_PromptsOfOneRead_ComeInArrivalOrder) {
    const ExpectTable table = LoginTable();

    struct Case {
        const char* name;
        std::string text;
        std::vector<std::size_t> numbers;
    };

    // Position in the text decides, not position in the table: "Invalid" (8) is reported before
    // "user: " (1) when it arrives first. "Level: " alone gives nothing, because the entries
    // include the letter after it.
    const Case cases[] = {
        {"level and authenticated in one read", "Level: M\r\nAuthenticated\r\n", {4, 6}},
        {"authenticated then engaged", "Authenticated\r\nBinary Mode Engaged\r\n", {6, 7}},
        {"refusal then a new prompt", "Invalid user name or password\r\nuser: ", {8, 1}},
        {"prompt behind a long banner", std::string(300, '*') + "\r\nWelcome\r\nuser: ", {1}},
        {"a prompt cut short", "Level: ", {}},
        {"nothing known", "Hello\r\n", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchAll(table, c.text), c.numbers) << c.name;
    }
}

TEST(ExpectTable, MatchAndConsume_RemovesThroughThePromptAndGivesItsReply) {
    const ExpectTable table = LoginTable();
    std::string text = "banner\r\nuser: rest";
    const ExpectTable::Match match = table.MatchAndConsume(text);
    EXPECT_EQ(match.number, 1u);
    EXPECT_EQ(match.reply, "admin");
    EXPECT_EQ(match.form, ReplyForm::Verbatim);
    // The banner before the prompt is dropped together with it, and what follows is kept for the
    // next call.
    EXPECT_EQ(text, "rest");

    std::string none = "no prompt here";
    EXPECT_EQ(table.MatchAndConsume(none).number, 0u);
    // Without a match the text must stay as it was, so that a prompt still arriving can be
    // completed by a later read.
    EXPECT_EQ(none, "no prompt here");
}

TEST(ExpectTable, MatchAndConsume_SameStart_FirstAddedWins) {
    ExpectTable table;
    table.Add(" UID");
    table.Add(" UID 0001");
    // Both entries match at index 3. The longer one does not win, so a more specific prompt has to
    // be added before its own prefix.
    std::string text = "#30 UID 00010300";
    EXPECT_EQ(table.MatchAndConsume(text).number, 1u);
}

TEST(ExpectTable, Add_TenPairsAtMost) {
    ExpectTable table;
    for (int i = 0; i < 10; ++i) {
        EXPECT_TRUE(table.Add("p" + std::to_string(i)));
    }
    // The eleventh pair is refused through the return value, and the count stays at 10.
    EXPECT_FALSE(table.Add("eleven"));
    EXPECT_EQ(table.Count(), 10u);
}

TEST(TranslateText, Table) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<TextPiece> pieces;
    };

    // '|' becomes a carriage return, '^' a line feed, and '~' ends a piece with a pause after it.
    // A '~' at the end adds no empty piece, yet empty text still gives one. Pieces hold at most
    // 128 bytes, so 130 characters give 128 and 2 with no pause between them.
    const Case cases[] = {
        {"bars and carets", "#.. UID|", {{"#.. UID\r", false}}},
        {"line pair", "|^BinaryMode|^", {{"\r\nBinaryMode\r\n", false}}},
        {"pause between", "a~b", {{"a", true}, {"b", false}}},
        {"pause at the end", "a~", {{"a", true}}},
        {"empty", "", {{"", false}}},
        {"long run split without pause",
         std::string(130, 'x'),
         {{std::string(128, 'x'), false}, {"xx", false}}},
        {"beyond 255 characters unused", std::string(300, 'y'), {}},
    };
    for (const Case& c : cases) {
        const std::vector<TextPiece> pieces = TranslateText(c.text);
        // An empty expected list marks the overlong case, where only the total length is compared:
        // 300 characters must be cut to kMaxTextLength.
        if (c.pieces.empty()) {
            std::size_t total = 0;
            for (const TextPiece& piece : pieces) {
                total += piece.bytes.size();
            }
            EXPECT_EQ(total, kMaxTextLength) << c.name;
            continue;
        }
        // Must stop the test on a mismatch, because the loop below indexes both lists.
        ASSERT_EQ(pieces.size(), c.pieces.size()) << c.name;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].bytes, c.pieces[i].bytes) << c.name << " piece " << i;
            EXPECT_EQ(pieces[i].pauseAfter, c.pieces[i].pauseAfter) << c.name << " piece " << i;
        }
    }
}

TEST(IsAcceptableCredential, Table) {
    struct Case {
        std::u16string text;
        bool acceptable;
    };

    // The limit is 64 characters, and control characters are refused, including 0x7f. The case
    // with a NUL gives its length, 3, since the string would otherwise end after "a".
    const Case cases[] = {
        {u"", true},
        {u"admin", true},
        {u"x|^#** RESET", true},  // sent as it is: no translation
        {u"p\u00e4ss\u20ac~", true},
        {std::u16string(64, u'a'), true},
        {std::u16string(65, u'a'), false},
        {u"a\rb", false},
        {u"a\nb", false},
        {u"a\tb", false},
        {std::u16string(u"a\0b", 3), false},
        {u"a\x7f", false},
    };
    for (const Case& c : cases) {
        // The narrowing serves the failure message only; a character such as U+20AC loses its
        // upper byte there.
        EXPECT_EQ(IsAcceptableCredential(c.text), c.acceptable)
            << std::string(c.text.begin(), c.text.end());
    }
}

}  // namespace
