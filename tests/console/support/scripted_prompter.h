#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <vector>

#include "console/shell/prompter.h"

namespace test {

// A prompter answered from a script: every box and prompt is recorded, and each takes the next
// answer queued for its kind. A prompt without an answer queued is a test failure (answered
// Cancel, or cancelled).
class ScriptedPrompter final : public shell::Prompter {
  public:
    struct Shown {
        QString kind;  // "MessageForm", "UserPasswordDialog"
        QString text;
        QString caption;
        int flags = 0;
        bool modal = true;
    };

    struct Credentials {
        bool accepted = true;
        QString user;
        QString password;
        // Runs while the prompt is open, before it answers (a person doing something else).
        std::function<void()> meanwhile;
    };

    // Answers for modal message boxes, in order.
    void QueueAnswer(int result) { m_answers.push_back(result); }

    void QueueCredentials(Credentials answer) { m_credentials.push_back(std::move(answer)); }

    const std::vector<Shown>& Prompts() const { return m_prompts; }

    int MessageForm(const QString& text, const QString& caption, int flags, bool modal) override;
    bool UserPasswordDialog(const QString& caption, QString& user, QString& password) override;

  private:
    std::vector<Shown> m_prompts;
    std::deque<int> m_answers;
    std::deque<Credentials> m_credentials;
};

}  // namespace test
