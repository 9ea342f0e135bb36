#include "tests/console/support/scripted_prompter.h"

#include <gtest/gtest.h>

namespace test {

int ScriptedPrompter::MessageForm(const QString& text,
                                  const QString& caption,
                                  int flags,
                                  bool modal) {
    m_prompts.push_back({QStringLiteral("MessageForm"), text, caption, flags, modal});
    if (!modal) {
        return shell::kIdNotModal;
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

bool ScriptedPrompter::UserPasswordDialog(const QString& caption,
                                          QString& user,
                                          QString& password) {
    m_prompts.push_back({QStringLiteral("UserPasswordDialog"), user, caption, 0, true});
    Credentials answer;
    if (m_credentials.empty()) {
        ADD_FAILURE() << "unexpected credential prompt \"" << caption.toStdString() << '"';
        answer.accepted = false;
    } else {
        answer = std::move(m_credentials.front());
        m_credentials.pop_front();
    }
    if (answer.meanwhile) {
        answer.meanwhile();
    }
    if (!answer.accepted) {
        user.clear();
        password = QStringLiteral("{CANCEL}");
        return false;
    }
    user = answer.user;
    password = answer.password;
    return true;
}

}  // namespace test
