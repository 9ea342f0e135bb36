#include "console/shell/qt_prompter.h"

#include <QApplication>
#include <QGuiApplication>
#include <iostream>

#include "console/shell/form_bases.h"
#include "console/shell/message_form.h"
#include "console/shell/password_dialogs.h"

namespace shell {

namespace {

// The answer of a box nobody can see: its first button.
int FirstButton(MessageButtons buttons) {
    return buttons == MessageButtons::Ok ? kIdOk : kIdYes;
}

}  // namespace

bool PlatformShowsWindows() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

QString WithLineBreaks(const QString& text) {
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines;
}

int QtPrompter::MessageForm(const QString& text, const QString& caption, int flags, bool modal) {
    if (!m_showsWindows) {
        std::cerr << "dovrance-console: " << caption.toStdString() << ": "
                  << WithLineBreaks(text).toStdString() << std::endl;
        return modal ? FirstButton(SplitMessageFlags(flags).buttons) : kIdNotModal;
    }
    auto* form = new TfrmMessages(text, caption, flags, m_mainWindow);
    SetFormColor(*form, m_ui.FormColor);
    if (!modal) {
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->setWindowFlag(Qt::WindowStaysOnTopHint);
        form->setModal(false);
        form->show();
        return kIdNotModal;
    }
    const int result = form->exec();
    delete form;
    return result;
}

bool QtPrompter::UserPasswordDialog(const QString& caption, QString& user, QString& password) {
    if (m_showsWindows) {
        return RunUserPasswordDialog(m_ui, m_mainWindow, caption, user, password);
    }
    std::cerr << "dovrance-console: " << caption.toStdString()
              << ": no display to ask for a user name and password" << std::endl;
    user.clear();
    password = QStringLiteral("{CANCEL}");
    return false;
}

void QtPrompter::Beep() {
    QApplication::beep();
}

}  // namespace shell
