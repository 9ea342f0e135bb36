/*
 * Plays the unit's side of the login as a state machine. Start is called first, then OnLine for
 * each line received; both return a Step that says what to write, whether to close and whether to
 * go binary, and the caller carries it out. The states run from User over Password and Engage to
 * Done, and a refused login goes back to User.
 */
#include "tests/sim/login_dialog.h"

namespace sim {

namespace {

constexpr const char* kUserPrompt = "user: ";
constexpr const char* kPasswordPrompt = "pass: ";
constexpr const char* kBusy = "Too many connections\r\n";
constexpr const char* kRefused = "Invalid user name or password\r\n";
constexpr const char* kAccepted = "Authenticated\r\n";
constexpr const char* kEngaged = "Binary Mode Engaged\r\n";
constexpr const char* kBinaryModeCommand = "BinaryMode";

}  // namespace

// Entering a phase: a close fault ends the connection, a silence fault stops the dialog.
LoginDialog::Step LoginDialog::Enter(Phase phase, const Faults& faults) {
    Step step;
    step.entered = phase;
    // A close wins if both faults name this phase. Callers notice either one by the state having
    // changed to Silent.
    if (faults.closeAt == phase) {
        step.close = true;
        m_state = State::Silent;
    } else if (faults.silentAt == phase) {
        m_state = State::Silent;
    }
    return step;
}

LoginDialog::Step LoginDialog::Start(bool tooMany, Faults& faults) {
    if (tooMany || faults.busy) {
        m_state = State::Silent;
        Step step;
        step.writes.push_back(kBusy);
        step.close = true;
        return step;
    }
    Step step = Enter(Phase::Greeting, faults);
    if (m_state == State::User) {
        step.writes.push_back(kUserPrompt);
    }
    return step;
}

LoginDialog::Step LoginDialog::OnLine(const std::string& line, Faults& faults) {
    switch (m_state) {
        case State::User: {
            m_user = line;
            Step step = Enter(Phase::User, faults);
            if (m_state == State::User) {
                step.writes.push_back(kPasswordPrompt);
                m_state = State::Password;
            }
            return step;
        }
        case State::Password: {
            Step step = Enter(Phase::Password, faults);
            if (m_state == State::Password) {
                // CheckPassword builds its own step and marks the phase again, so the one from
                // Enter can be dropped.
                return CheckPassword(line, faults);
            }
            return step;
        }
        case State::Engage: {
            if (line != kBinaryModeCommand) {
                return {};
            }
            Step step = Enter(Phase::Engage, faults);
            // A unit silent here still changes mode: only the confirmation is missing.
            step.binary = !step.close;
            if (m_state == State::Engage) {
                step.writes.push_back(kEngaged);
            }
            if (!step.close) {
                // This also replaces the Silent set by a silence fault; both states ignore further
                // lines.
                m_state = State::Done;
            }
            return step;
        }
        case State::Silent:
        case State::Done:
            return {};
    }
    return {};
}

LoginDialog::Step LoginDialog::CheckPassword(const std::string& password, Faults& faults) {
    Step step;
    step.entered = Phase::Password;
    // A user or password left unset in the settings accepts whatever was typed.
    const bool wrong = (m_settings.user && *m_settings.user != m_user) ||
                       (m_settings.password && *m_settings.password != password);
    if (faults.refuseLogins > 0 || wrong) {
        // With refuseLogins at 2, two attempts fail even with the right password and the third is
        // checked normally. A wrong password uses up one as well.
        if (faults.refuseLogins > 0) {
            --faults.refuseLogins;
        }
        // The prompt goes out with the refusal, so the next line is read as a user name.
        step.writes = {kRefused, kUserPrompt};
        m_state = State::User;
        return step;
    }
    if (m_settings.level != 0) {
        step.writes.push_back(std::string("Level: ") + m_settings.level + "\r\n");
    }
    step.writes.push_back(kAccepted);
    m_state = State::Engage;
    return step;
}

}  // namespace sim
