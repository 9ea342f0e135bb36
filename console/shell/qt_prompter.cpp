#include "console/shell/qt_prompter.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <iostream>
#include <vector>

namespace shell {

namespace {

constexpr int kCredentialMaxLength = 20;

QMessageBox::Icon IconOf(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Error:
            return QMessageBox::Critical;
        case MessageIcon::Question:
            return QMessageBox::Question;
        case MessageIcon::Warning:
            return QMessageBox::Warning;
        case MessageIcon::Information:
            return QMessageBox::Information;
        case MessageIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

struct ButtonResult {
    QMessageBox::StandardButton button;
    int result;
};

// The buttons of a row, first the one a box without a person answers with.
std::vector<ButtonResult> ButtonsOf(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::YesNoCancel:
            return {{QMessageBox::Yes, kIdYes},
                    {QMessageBox::No, kIdNo},
                    {QMessageBox::Cancel, kIdCancel}};
        case MessageButtons::YesNo:
            return {{QMessageBox::Yes, kIdYes}, {QMessageBox::No, kIdNo}};
        case MessageButtons::Ok:
            break;
    }
    return {{QMessageBox::Ok, kIdOk}};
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
    const MessageFlags split = SplitMessageFlags(flags);
    const std::vector<ButtonResult> buttons = ButtonsOf(split.buttons);
    if (!m_showsWindows) {
        std::cerr << "dovrance-console: " << caption.toStdString() << ": "
                  << WithLineBreaks(text).toStdString() << std::endl;
        return modal ? buttons.front().result : kIdNotModal;
    }
    auto* box = new QMessageBox(IconOf(split.icon), caption, WithLineBreaks(text));
    QMessageBox::StandardButtons standard;
    for (const ButtonResult& button : buttons) {
        standard |= button.button;
    }
    box->setStandardButtons(standard);
    if (!modal) {
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowFlag(Qt::WindowStaysOnTopHint);
        box->setModal(false);
        box->show();
        return kIdNotModal;
    }
    const int clicked = box->exec();
    delete box;
    for (const ButtonResult& button : buttons) {
        if (button.button == clicked) {
            return button.result;
        }
    }
    // Closed without a button: the box's escape answer.
    return split.buttons == MessageButtons::YesNo ? kIdNo : buttons.back().result;
}

bool QtPrompter::UserPasswordDialog(const QString& caption, QString& user, QString& password) {
    bool accepted = false;
    if (m_showsWindows) {
        QDialog dialog;
        dialog.setWindowTitle(caption);
        auto* userEdit = new QLineEdit(user);
        auto* passwordEdit = new QLineEdit(password);
        userEdit->setMaxLength(kCredentialMaxLength);
        passwordEdit->setMaxLength(kCredentialMaxLength);
        passwordEdit->setEchoMode(QLineEdit::Password);
        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("Username"), userEdit);
        form->addRow(QStringLiteral("Password"), passwordEdit);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addLayout(form);
        layout->addWidget(buttons);
        accepted = dialog.exec() == QDialog::Accepted;
        if (accepted) {
            user = userEdit->text();
            password = passwordEdit->text();
        }
    } else {
        std::cerr << "dovrance-console: " << caption.toStdString()
                  << ": no display to ask for a user name and password" << std::endl;
    }
    if (!accepted) {
        user.clear();
        password = QStringLiteral("{CANCEL}");
    }
    return accepted;
}

}  // namespace shell
