/*
 * Checks how a failed service call turns into a ServiceError and how that error ends up in front
 * of the user. Check hands success codes back and throws for failures, with the reported COM error
 * info as description if there is any and a text made from the result otherwise. Guarded runs an
 * action, shows such an error in one box and returns false.
 */
#include "console/shell/service_error.h"

#include <gtest/gtest.h>

#include "platform/com/error_info.h"
#include "tests/console/support/console_fixture.h"

namespace shell {
namespace {

using test::ConsoleFixture;

TEST(Check, FailureCarriesTheServiceTextOrTheResultsOwn) {
    // S_FALSE is a success code although it is not zero, so it must not throw.
    EXPECT_EQ(Check(S_FALSE), S_FALSE);

    com::ReportError(kErrRange, u"Value must be 0-64 characters.", IID_IUnknown, u"Dormane");
    try {
        Check(kErrRange);
        FAIL() << "no ServiceError";
    } catch (const ServiceError& error) {
        EXPECT_EQ(error.Result(), kErrRange);
        EXPECT_EQ(error.Description(), QStringLiteral("Value must be 0-64 characters."));
    }
    // Info left behind could lend its text to the next, unrelated failure.
    EXPECT_FALSE(com::TakeErrorInfo()) << "the error info was taken";

    try {
        Check(REGDB_E_CLASSNOTREG);
        FAIL() << "no ServiceError";
    } catch (const ServiceError& error) {
        EXPECT_EQ(error.Description(), QStringLiteral("Class not registered (0x80040154)"));
    }
    EXPECT_EQ(ResultText(static_cast<HRESULT>(0x80041234)), QStringLiteral("Error 0x80041234"));
}

using GuardedTest = ConsoleFixture;

TEST_F(GuardedTest, ErrorBecomesOneErrorBoxAndIsSwallowed) {
    EXPECT_TRUE(Guarded(m_prompter, [] {}));
    EXPECT_TRUE(m_prompter.Prompts().empty());

    m_prompter.QueueAnswer(kIdOk);
    EXPECT_FALSE(Guarded(
        m_prompter, [] { throw ServiceError(E_FAIL, QStringLiteral("No protocol object.")); }));
    ASSERT_EQ(m_prompter.Prompts().size(), 1u);
    EXPECT_EQ(m_prompter.Prompts()[0].text, QStringLiteral("No protocol object."));
    EXPECT_EQ(m_prompter.Prompts()[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(m_prompter.Prompts()[0].flags, kMbIconError);
}

}  // namespace
}  // namespace shell
