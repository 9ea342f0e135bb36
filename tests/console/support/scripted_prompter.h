#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "console/shell/prompter.h"

namespace test {

// A prompter answered from a script: every box and prompt is recorded, and each takes the next
// answer queued for its kind. A prompt without an answer queued is a test failure (answered
// Cancel, or cancelled).
class ScriptedPrompter final : public shell::Prompter {
  public:
    struct Shown {
        // "MessageForm", "UserPasswordDialog", "OpenFileDialog", "SaveFileDialog",
        // "PasswordPrompt", "PrintText", "PrintDialog"
        QString kind;
        QString text;
        QString caption;
        int flags = 0;
        bool modal = true;
        // The details of a detailed message form; the notice of a credential prompt.
        QString detail;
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

    // Answers for the file dialogs, in order; an empty name cancels.
    void QueueFileName(QString fileName) { m_fileNames.push_back(std::move(fileName)); }

    // Answers for password prompts, in order; nothing cancels.
    void QueuePassword(std::optional<QString> password) {
        m_passwords.push_back(std::move(password));
    }

    const std::vector<Shown>& Prompts() const { return m_prompts; }

    // Runs while each modal message box is open, before it answers; empty: nothing.
    void SetOnBox(std::function<void()> onBox) { m_onBox = std::move(onBox); }

    int MessageForm(const QString& text, const QString& caption, int flags, bool modal) override;
    // Recorded as a "MessageForm" with its details; takes the next queued answer.
    int DetailedMessageForm(const QString& text,
                            const QString& details,
                            const QString& caption,
                            int flags) override;
    // Recorded with the user name it offers as its text and the notice as its detail.
    bool UserPasswordDialog(const QString& caption,
                            const QString& notice,
                            QString& user,
                            QString& password) override;
    QString OpenFileDialog(const controls::FileDialogRequest& request) override;
    QString SaveFileDialog(const controls::FileDialogRequest& request) override;
    std::optional<QString> PasswordPrompt(const QString& caption, const QString& label) override;

    // Beeps are counted, never failures: a refused key is an ordinary answer.
    void Beep() override { ++m_beeps; }

    int Beeps() const { return m_beeps; }

    // Printing is recorded as a prompt of kind "PrintText" and always goes through.
    bool PrintText(const QString& caption, const QString& text) override;

    // Answers for print dialogs, in order: the PDF file the printer writes instead of printing;
    // an empty name cancels. Recorded as a prompt of kind "PrintDialog".
    void QueuePrintFile(QString fileName) { m_printFiles.push_back(std::move(fileName)); }

    bool PrintDialog(QPrinter& printer, const QString& caption) override;

  private:
    std::vector<Shown> m_prompts;
    std::function<void()> m_onBox;
    std::deque<int> m_answers;
    int m_beeps = 0;
    std::deque<Credentials> m_credentials;
    std::deque<QString> m_fileNames;
    std::deque<std::optional<QString>> m_passwords;
    std::deque<QString> m_printFiles;

    QString NextFileName(const QString& kind, const controls::FileDialogRequest& request);
};

}  // namespace test
