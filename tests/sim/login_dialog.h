#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/sim/fault_switches.h"

namespace sim {

// Who may log in, and at which level the unit says they are.
struct LoginSettings {
    std::optional<std::string> user;      // none: any user name is accepted
    std::optional<std::string> password;  // none: any password is accepted
    char level = 'A';                     // 'U', 'M' or 'A'; 0 sends no "Level: " line
};

// The unit's text login on one connection, from the first prompt to binary mode. Pure logic:
// it returns what to write and does no I/O. Not thread-safe; the site calls it under its lock
// and hands it the site's faults, whose counters it uses up.
class LoginDialog {
  public:
    // What the unit does next. Each text is its own write, sent a pause after the one before,
    // so that the service reads the level line before "Authenticated".
    struct Step {
        std::vector<std::string> writes;
        bool close = false;   // close once the writes are out
        bool binary = false;  // frames may follow from now on
        std::optional<Phase> entered;
    };

    explicit LoginDialog(LoginSettings settings) : m_settings(std::move(settings)) {}

    // The connection was accepted; `tooMany` when the site has no room for it.
    Step Start(bool tooMany, Faults& faults);

    // A text line of the service while the dialog runs.
    Step OnLine(const std::string& line, Faults& faults);

    bool IsDone() const { return m_state == State::Done; }

    // The next line is a password (never to be logged).
    bool ExpectsPassword() const { return m_state == State::Password; }

    // The user name of the last login attempt.
    const std::string& User() const { return m_user; }

  private:
    enum class State { User, Password, Engage, Silent, Done };

    Step Enter(Phase phase, const Faults& faults);
    Step CheckPassword(const std::string& password, Faults& faults);

    LoginSettings m_settings;
    State m_state = State::User;
    std::string m_user;
};

}  // namespace sim
