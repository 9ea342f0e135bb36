/*
 * Answers the shell's dialogs from queues instead of showing them. Each call first appends a Shown
 * entry to m_prompts and then, if it needs an answer, takes the front of the queue for its kind;
 * open and save dialogs share the file name queue. An empty queue adds a test failure and returns
 * a cancelling answer, so the code under test carries on instead of waiting.
 */
#include "tests/console/support/scripted_prompter.h"

#include <gtest/gtest.h>

#include <QPrinter>

namespace test {

int ScriptedPrompter::MessageForm(const QString& text,
                                  const QString& caption,
                                  int flags,
                                  bool modal) {
    m_prompts.push_back({QStringLiteral("MessageForm"), text, caption, flags, modal, {}});
    // A modeless box returns here, so it neither runs the hook nor uses up a queued answer.
    if (!modal) {
        return shell::kIdNotModal;
    }
    // The hook runs before the queue is looked at, so it may still queue the answer for this very
    // box.
    if (m_onBox) {
        m_onBox();
    }
    if (m_answers.empty()) {
        ADD_FAILURE() << "unexpected box \"" << caption.toStdString()
                      << "\": " << text.toStdString();
        return shell::kIdCancel;
    }
    const int answer = m_answers.front();
    m_answers.pop_front();
    return answer;
}

int ScriptedPrompter::DetailedMessageForm(const QString& text,
                                          const QString& details,
                                          const QString& caption,
                                          int flags) {
    const int answer = MessageForm(text, caption, flags, true);
    // The details are added once the box has answered, so the hook sees this entry with an empty
    // detail. back() is this box as long as the hook raised no prompt of its own.
    m_prompts.back().detail = details;
    return answer;
}

bool ScriptedPrompter::UserPasswordDialog(const QString& caption,
                                          const QString& notice,
                                          QString& user,
                                          QString& password) {
    m_prompts.push_back({QStringLiteral("UserPasswordDialog"), user, caption, 0, true, notice});
    Credentials answer;
    if (m_credentials.empty()) {
        ADD_FAILURE() << "unexpected credential prompt \"" << caption.toStdString() << '"';
        answer.accepted = false;
    } else {
        // The answer leaves the queue before `meanwhile` runs, so a credential prompt opened from
        // inside it takes the next answer, not this one.
        answer = std::move(m_credentials.front());
        m_credentials.pop_front();
    }
    if (answer.meanwhile) {
        answer.meanwhile();
    }
    // Reached both for a queued refusal and for a missing answer: the offered user name is cleared
    // and the password becomes the cancel mark.
    if (!answer.accepted) {
        user.clear();
        password = QStringLiteral("{CANCEL}");
        return false;
    }
    user = answer.user;
    password = answer.password;
    return true;
}

QString ScriptedPrompter::NextFileName(const QString& kind,
                                       const controls::FileDialogRequest& request) {
    // The text records the folder and the offered name, for tests of where a dialog starts.
    m_prompts.push_back(
        {kind, request.folder + QLatin1Char('|') + request.fileName, request.caption, 0, true, {}});
    if (m_fileNames.empty()) {
        ADD_FAILURE() << "unexpected file dialog \"" << request.caption.toStdString() << '"';
        return {};
    }
    QString answer = std::move(m_fileNames.front());
    m_fileNames.pop_front();
    return answer;
}

QString ScriptedPrompter::OpenFileDialog(const controls::FileDialogRequest& request) {
    return NextFileName(QStringLiteral("OpenFileDialog"), request);
}

QString ScriptedPrompter::SaveFileDialog(const controls::FileDialogRequest& request) {
    return NextFileName(QStringLiteral("SaveFileDialog"), request);
}

std::optional<QString> ScriptedPrompter::PasswordPrompt(const QString& caption,
                                                        const QString& label) {
    m_prompts.push_back({QStringLiteral("PasswordPrompt"), label, caption, 0, true, {}});
    // Only nullopt cancels; a queued empty string is returned as a password that was entered.
    if (m_passwords.empty()) {
        ADD_FAILURE() << "unexpected password prompt \"" << caption.toStdString() << '"';
        return std::nullopt;
    }
    std::optional<QString> answer = std::move(m_passwords.front());
    m_passwords.pop_front();
    return answer;
}

bool ScriptedPrompter::PrintText(const QString& caption, const QString& text) {
    m_prompts.push_back({QStringLiteral("PrintText"), text, caption, 0, true, {}});
    return true;
}

bool ScriptedPrompter::PrintDialog(QPrinter& printer, const QString& caption) {
    m_prompts.push_back({QStringLiteral("PrintDialog"), printer.docName(), caption, 0, true, {}});
    if (m_printFiles.empty()) {
        ADD_FAILURE() << "unexpected print dialog \"" << caption.toStdString() << '"';
        return false;
    }
    const QString file = m_printFiles.front();
    m_printFiles.pop_front();
    // Cancelling leaves the printer untouched. Otherwise it is switched to PDF output, so what the
    // caller paints afterwards goes to the queued file.
    if (file.isEmpty()) {
        return false;
    }
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(file);
    return true;
}

}  // namespace test
