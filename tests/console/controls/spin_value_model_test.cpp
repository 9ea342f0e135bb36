/*
 * Exercises the spin value model on its own: numbers and typed text go in, and the value, the
 * formatted text and the change callbacks are read back. Most behaviour is in one table whose rows
 * prepare a model, run one action on it and state the result. Callbacks are attached between those
 * two steps, so preparation is not counted. The single tests after the table cover sequences and
 * queries that do not fit a row, such as stepping, leaving the field, and judging a key.
 */
#include "console/shell/controls/spin_value_model.h"

#include <gtest/gtest.h>

#include <functional>

namespace controls {
namespace {

struct Case {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::function<void(SpinValueModel&)> setUp;
    std::function<void(SpinValueModel&)> action;
    double value;
    const char* text;  // nullptr: not checked
    int changes;
};

// The unit text brings its own leading space; the model puts none between number and unit.
void DbField(SpinValueModel& m) {
    m.SetMinValue(-65);
    m.SetMaxValue(20);
    m.SetPrecision(1);
    m.SetUnitText(QStringLiteral(" dB"));
}

void TypeAndEnter(SpinValueModel& m, const char* text) {
    m.MarkTyped();
    m.TextTyped(QString::fromLatin1(text));
    m.Enter();
}

// With minimum 0 and increment 1, the cases expect the empty field to have the value -1, one
// increment below the minimum.
void Nullable(SpinValueModel& m) {
    m.SetNullable(true);
    m.SetMinValue(0);
    m.SetIncrement(1);
}

// Values snap to multiples of 0.5, ties to the even multiple: 0.75 is 1.5 steps and goes to 2
// steps, 1.0; 0.25 is half a step and goes to 0, the starting value, so no change fires.
void IncOnlyHalf(SpinValueModel& m) {
    m.SetIncrement(0.5);
    m.SetIncOnly(true);
}

void NoSetUp(SpinValueModel&) {}

const Case kCases[] = {
    {"ValueAboveMaxIsLimited",
     DbField,
     [](SpinValueModel& m) { m.SetValue(25); },
     20,
     "20.0 dB",
     1},
    {"TypedBelowMinIsLimited",
     DbField,
     [](SpinValueModel& m) { TypeAndEnter(m, "-70"); },
     -65,
     "-65.0 dB",
     1},
    {"UnitTextReadWithoutCase",
     DbField,
     [](SpinValueModel& m) { TypeAndEnter(m, "12 db"); },
     12,
     "12.0 dB",
     1},
    {"UnreadableTextGivesLastAccepted",
     [](SpinValueModel& m) {
         DbField(m);
         // The accepted value the unreadable text must fall back to; returning to it is no change.
         m.SetValue(-3);
     },
     [](SpinValueModel& m) { TypeAndEnter(m, "1x2"); },
     -3,
     "-3.0 dB",
     0},
    {"BothLimitsZeroAcceptAnything",
     NoSetUp,
     [](SpinValueModel& m) { m.SetValue(100000); },
     100000,
     "100000.0",
     1},
    {"NullableEmptyTextGivesEmptyValue",
     Nullable,
     [](SpinValueModel& m) { TypeAndEnter(m, ""); },
     -1,
     "",
     1},
    {"NullableBelowMinGivesEmptyValue",
     [](SpinValueModel& m) {
         Nullable(m);
         // Makes the field empty beforehand, so that -5 ends in the same empty value and fires
         // nothing.
         m.SetValue(-1);
     },
     [](SpinValueModel& m) { m.SetValue(-5); },
     -1,
     "",
     0},
    {"IncOnlyHalfGoesToEven",
     IncOnlyHalf,
     [](SpinValueModel& m) { m.SetValue(0.75); },
     1.0,
     "1.0",
     1},
    {"IncOnlyQuarterGoesToZero",
     IncOnlyHalf,
     [](SpinValueModel& m) { m.SetValue(0.25); },
     0,
     "0.0",
     0},
    {"ConfigureFiresNothing",
     NoSetUp,
     [](SpinValueModel& m) { m.Configure(1, 0.5, -65, 20, -3); },
     -3,
     "-3.0",
     0},
    {"SameValueFiresNothing",
     [](SpinValueModel& m) { m.SetValue(5); },
     [](SpinValueModel& m) { m.SetValue(5); },
     5,
     "5.0",
     0},
    {"UnitTextRightStandsBefore",
     [](SpinValueModel& m) {
         m.SetUnitText(QStringLiteral("Ch "));
         // Despite its name, this alignment puts the unit text in front of the number.
         m.SetUnitTextAlignment(utaRight);
     },
     [](SpinValueModel& m) { TypeAndEnter(m, "ch 7"); },
     7,
     "Ch 7.0",
     1},
};

class SpinValueModelTable : public testing::TestWithParam<Case> {};

TEST_P(SpinValueModelTable, ValueTextAndEvents) {
    const Case& c = GetParam();
    SpinValueModel model;
    c.setUp(model);
    int changes = 0;
    int rewrites = 0;
    model.OnChange = [&] { ++changes; };
    model.OnTextRewritten = [&](const QString&) { ++rewrites; };
    c.action(model);
    EXPECT_EQ(model.Value(), c.value);
    if (c.text != nullptr) {
        EXPECT_EQ(model.Text(), QString::fromLatin1(c.text));
    }
    EXPECT_EQ(changes, c.changes);
    // Needed even when the value stays: a rejected "1x2" must still be replaced in the field by
    // "-3.0 dB".
    EXPECT_GE(rewrites, 1) << "the text is rewritten after every action of the table";
    EXPECT_FALSE(model.Typed());
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         SpinValueModelTable,
                         testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// Only zero is replaced; a negative increment is stored as given.
TEST(SpinValueModelTest, IncrementZero_StoresOne) {
    SpinValueModel model;
    model.SetIncrement(0);
    EXPECT_EQ(model.Increment(), 1.0);
    model.SetIncrement(-2);
    EXPECT_EQ(model.Increment(), -2);
}

TEST(SpinValueModelTest, Escape_ReturnsToLastAcceptedValue) {
    SpinValueModel model;
    model.SetValue(4);
    model.TextTyped(QStringLiteral("9"));
    model.Escape();
    EXPECT_EQ(model.Value(), 4);
    EXPECT_EQ(model.Text(), QStringLiteral("4.0"));
}

// The typed 3 is committed before the step, giving 3.5; stepping from the old value 0 would give
// 0.5.
TEST(SpinValueModelTest, Step_CommitsTypedTextFirst) {
    SpinValueModel model;
    model.SetIncrement(0.5);
    model.TextTyped(QStringLiteral("3"));
    model.Step(+1);
    EXPECT_EQ(model.Value(), 3.5);
    model.Step(-1);
    model.Step(-1);
    EXPECT_EQ(model.Value(), 2.5);
}

TEST(SpinValueModelTest, LeaveField_CommitsAndRewrites) {
    SpinValueModel model;
    model.SetUnitText(QStringLiteral(" dB"));
    model.TextTyped(QStringLiteral("  6"));
    model.LeaveField();
    EXPECT_EQ(model.Value(), 6);
    EXPECT_EQ(model.Text(), QStringLiteral("6.0 dB"));
}

TEST(SpinValueModelTest, SetText_UnreadableGivesMinValue) {
    SpinValueModel model;
    model.SetMinValue(-10);
    model.SetMaxValue(10);
    model.SetText(QStringLiteral("abc"));
    EXPECT_EQ(model.Value(), -10);
    // Reads as a number in Qt, yet counts as unreadable here: limiting infinity would give 10, not
    // -10.
    model.SetText(QStringLiteral("inf"));
    EXPECT_EQ(model.Value(), -10);
    model.SetText(QStringLiteral("2.5"));
    EXPECT_EQ(model.Value(), 2.5);
}

// The pair is start and length: "-12.0" has 5 characters, and a leading " dB" moves its start to
// 3.
TEST(SpinValueModelTest, NumberPart_LeavesTheUnitTextOut) {
    SpinValueModel model;
    model.SetUnitText(QStringLiteral(" dB"));
    model.SetValue(-12);
    EXPECT_EQ(model.NumberPart(), std::make_pair(0, 5));
    model.SetUnitTextAlignment(utaRight);
    EXPECT_EQ(model.Text(), QStringLiteral(" dB-12.0"));
    EXPECT_EQ(model.NumberPart(), std::make_pair(3, 5));
}

struct CharCase {
    char16_t key;
    const char* text;
    int selStart;
    int selLength;
    bool valid;
};

// A key is judged as if it replaced the selection: a second '.' is refused unless the first is
// selected, and a sign fits only at the start with no other sign left. The last row is a digit
// outside ASCII, which is refused.
TEST(SpinValueModelTest, IsValidChar_Table) {
    const CharCase cases[] = {
        {u'7', "12", 2, 0, true},
        {u'a', "12", 2, 0, false},
        {u'.', "1.2", 3, 0, false},
        {u'.', "1.2", 1, 1, true},
        {u'.', "12", 2, 0, true},
        {u'-', "12", 0, 0, true},
        {u'-', "12", 1, 0, false},
        {u'+', "-12", 0, 0, false},
        {u'-', "-12", 0, 1, true},
        {u'\b', "12", 2, 0, true},
        {u'\r', "12", 2, 0, false},
        {u' ', "12", 2, 0, false},
        {u'\u0663', "12", 2, 0, false},
    };
    for (const CharCase& c : cases) {
        EXPECT_EQ(SpinValueModel::IsValidChar(
                      QChar(c.key), QString::fromLatin1(c.text), c.selStart, c.selLength),
                  c.valid)
            << "key " << static_cast<int>(c.key) << " in " << c.text;
    }
}

}  // namespace
}  // namespace controls
