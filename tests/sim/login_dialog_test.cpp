/*
 * Drives the login dialog by hand, one text line at a time, and compares the steps it returns; no
 * socket or clock takes part. Each case makes its own faults and dialog, calls Start first, then
 * sends the user name, the password and, where needed, "BinaryMode". The same faults object goes
 * into every call of a dialog, because the dialog counts it down as it goes.
 */
#include "tests/sim/login_dialog.h"

#include <gtest/gtest.h>

namespace sim {
namespace {

using Writes = std::vector<std::string>;

// The level is left at its default 'A', which the accepting test expects back as "Level: A".
LoginSettings Admin() {
    LoginSettings settings;
    settings.user = "admin";
    settings.password = "secret";
    return settings;
}

TEST(LoginDialog_Accept, RightCredentials_PromptThenLevelAloneThenAuthenticatedThenEngaged) {
    Faults faults;
    LoginDialog dialog(Admin());
    EXPECT_EQ(dialog.Start(false, faults).writes, Writes{"user: "});
    EXPECT_EQ(dialog.OnLine("admin", faults).writes, Writes{"pass: "});
    EXPECT_TRUE(dialog.ExpectsPassword());
    const auto accepted = dialog.OnLine("secret", faults);
    EXPECT_EQ(accepted.writes, (Writes{"Level: A\r\n", "Authenticated\r\n"}));
    // Being authenticated is not enough for frames; only the answer to "BinaryMode" sets the flag.
    EXPECT_FALSE(accepted.binary);
    // An empty line must neither be answered nor move the dialog on, or the "BinaryMode" after it
    // would not engage.
    EXPECT_TRUE(dialog.OnLine("", faults).writes.empty());  // the service's leading CR LF
    const auto engaged = dialog.OnLine("BinaryMode", faults);
    EXPECT_EQ(engaged.writes, Writes{"Binary Mode Engaged\r\n"});
    EXPECT_TRUE(engaged.binary);
    EXPECT_TRUE(dialog.IsDone());
}

TEST(LoginDialog_Accept, LevelSetting_GivesItsLineOrNone) {
    const std::pair<char, Writes> cases[] = {
        {'U', {"Level: U\r\n", "Authenticated\r\n"}},
        {'M', {"Level: M\r\n", "Authenticated\r\n"}},
        {0, {"Authenticated\r\n"}},
    };
    for (const auto& [level, writes] : cases) {
        Faults faults;
        // User and password stay unset, so any pair is accepted and only the level differs between
        // the cases.
        LoginSettings settings;
        settings.level = level;
        LoginDialog dialog(settings);
        dialog.Start(false, faults);
        dialog.OnLine("anyone", faults);
        EXPECT_EQ(dialog.OnLine("anything", faults).writes, writes);
    }
}

TEST(LoginDialog_Refuse, WrongPassword_InvalidAndPromptAgain_ThenRightOneIsAccepted) {
    Faults faults;
    LoginDialog dialog(Admin());
    dialog.Start(false, faults);
    dialog.OnLine("admin", faults);
    const auto refused = dialog.OnLine("guess", faults);
    // The lines below index into the writes, so a wrong count has to end the test here.
    ASSERT_EQ(refused.writes.size(), 2u);
    // With a start position of 0, rfind can match only at the beginning, so this checks the prefix
    // and leaves the rest of the wording free.
    EXPECT_EQ(refused.writes[0].rfind("Invalid", 0), 0u);
    EXPECT_EQ(refused.writes[1], "user: ");
    EXPECT_EQ(dialog.OnLine("admin", faults).writes, Writes{"pass: "});
    EXPECT_EQ(dialog.OnLine("secret", faults).writes.back(), "Authenticated\r\n");
}

TEST(LoginDialog_Refuse, RefuseTwice_RefusesGoodCredentialsTwiceThenAccepts) {
    Faults faults;
    // Each refused password uses up one: 2, then 1, then 0, and the third attempt gets through.
    faults.refuseLogins = 2;
    LoginDialog dialog(Admin());
    dialog.Start(false, faults);
    for (int attempt = 0; attempt < 2; ++attempt) {
        dialog.OnLine("admin", faults);
        EXPECT_EQ(dialog.OnLine("secret", faults).writes.back(), "user: ");
    }
    EXPECT_EQ(faults.refuseLogins, 0);
    dialog.OnLine("admin", faults);
    EXPECT_EQ(dialog.OnLine("secret", faults).writes.back(), "Authenticated\r\n");
}

TEST(LoginDialog_Busy, BusyFaultOrNoRoom_TooManyConnectionsAndClose) {
    for (bool tooMany : {false, true}) {
        Faults faults;
        // Exactly one cause is active in each round: the fault in the first, the full site in the
        // second.
        faults.busy = !tooMany;
        LoginDialog dialog(Admin());
        const auto step = dialog.Start(tooMany, faults);
        EXPECT_EQ(step.writes, Writes{"Too many connections\r\n"});
        EXPECT_TRUE(step.close);
        // A line that arrives after the refusal gets no answer, not even a password prompt.
        EXPECT_TRUE(dialog.OnLine("admin", faults).writes.empty());
    }
}

// Drives a login until `phase` and returns the step that entered it.
LoginDialog::Step RunTo(Phase phase, LoginDialog& dialog, Faults& faults) {
    // Each call enters one phase: Start the greeting, then one line each for user, password and
    // engage. Returning early leaves the dialog in the wanted phase, with no later line sent.
    auto step = dialog.Start(false, faults);
    if (phase == Phase::Greeting) {
        return step;
    }
    step = dialog.OnLine("admin", faults);
    if (phase == Phase::User) {
        return step;
    }
    step = dialog.OnLine("secret", faults);
    if (phase == Phase::Password) {
        return step;
    }
    return dialog.OnLine("BinaryMode", faults);
}

TEST(LoginDialog_Faults, SilentInEachPhase_SaysNothingThereOrAfter) {
    for (Phase phase : {Phase::Greeting, Phase::User, Phase::Password, Phase::Engage}) {
        Faults faults;
        faults.silentAt = phase;
        LoginDialog dialog(Admin());
        const auto step = RunTo(phase, dialog, faults);
        EXPECT_TRUE(step.writes.empty()) << PhaseName(phase);
        // Silence keeps the connection open, which sets this fault apart from closeAt.
        EXPECT_FALSE(step.close) << PhaseName(phase);
        EXPECT_TRUE(dialog.OnLine("BinaryMode", faults).writes.empty()) << PhaseName(phase);
    }
}

// Only the confirming text is held back: the step still allows frames and the dialog counts as
// done.
TEST(LoginDialog_Faults, SilentAtEngage_StillSwitchesToBinary) {
    Faults faults;
    faults.silentAt = Phase::Engage;
    LoginDialog dialog(Admin());
    const auto step = RunTo(Phase::Engage, dialog, faults);
    EXPECT_TRUE(step.binary);
    EXPECT_TRUE(dialog.IsDone());
}

TEST(LoginDialog_Faults, CloseInEachPhase_ClosesWithoutAWord) {
    for (Phase phase : {Phase::Greeting, Phase::User, Phase::Password, Phase::Engage}) {
        Faults faults;
        faults.closeAt = phase;
        LoginDialog dialog(Admin());
        const auto step = RunTo(phase, dialog, faults);
        EXPECT_TRUE(step.close) << PhaseName(phase);
        EXPECT_TRUE(step.writes.empty()) << PhaseName(phase);
        // Matters for the engage phase: a close there must not also announce binary mode, whereas
        // silence there does.
        EXPECT_FALSE(step.binary) << PhaseName(phase);
    }
}

}  // namespace
}  // namespace sim
