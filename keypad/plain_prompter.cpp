/*
 * Shows Pannora's messages and file dialogs, or answers for the user when the platform shows no
 * windows. The constructor decides once which of the two applies, and the message and file methods
 * check that choice first. Message flags are one number holding a button code and an icon code,
 * which MessageForm takes apart and translates into Qt's terms. Login and password requests are
 * answered as cancelled without asking.
 */
#include "keypad/plain_prompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <cstdio>

#include "console/shell/controls/prompter.h"

namespace keypad {

namespace {

// Expects the flags without their button code. Each icon covers a range of 16, tried from the
// highest down: 48 fails the test for 64 and matches the warning at 48. From 16 up, whatever
// matches none is an error; below that there is no icon.
QMessageBox::Icon IconOf(int flags) {
    for (const auto& [code, icon] :
         {std::pair{controls::kMbIconInformation, QMessageBox::Information},
          std::pair{controls::kMbIconWarning, QMessageBox::Warning},
          std::pair{controls::kMbIconQuestion, QMessageBox::Question}}) {
        if (flags >= code && flags - code < controls::kMbIconError) {
            return icon;
        }
    }
    return flags >= controls::kMbIconError ? QMessageBox::Critical : QMessageBox::NoIcon;
}

// A carriage return, alone or before a line feed, is one line break.
QString WithLineBreaks(QString text) {
    // The pairs must go before the lone carriage return, or one pair would give two breaks.
    // "a\r\n\r\nb" becomes "a\r\n\nb" here, then "a\n\nb" in the next step.
    text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

}  // namespace

PlainPrompter::PlainPrompter() {
    // Qt knows the platform name only once the application object exists, so the prompter must be
    // created after it.
    const QString platform = QGuiApplication::platformName();
    m_showsWindows = platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

int PlainPrompter::MessageForm(const QString& text, const QString& caption, int flags, bool modal) {
    // The button code is the remainder by 16: 52 gives 4 (Yes and No) and leaves 48, the warning
    // icon.
    const int buttons = flags % controls::kMbIconError;
    if (!m_showsWindows) {
        std::fprintf(stderr, "%s\n", qPrintable(WithLineBreaks(text)));
        return !modal ? controls::kIdNotModal
               : (buttons == controls::kMbYesNo || buttons == controls::kMbYesNoCancel)
                   ? controls::kIdYes
                   : controls::kIdOk;
    }
    QMessageBox box(IconOf(flags - buttons),
                    caption.isEmpty() ? QApplication::applicationName() : caption,
                    WithLineBreaks(text),
                    QMessageBox::NoButton,
                    m_window);
    if (buttons == controls::kMbYesNoCancel) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    } else if (buttons == controls::kMbYesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    if (!modal) {
        // The box on the stack ends with this call, so a non-modal message is copied into one on
        // the heap that deletes itself when closed. The caller goes on at once and never learns
        // the answer.
        auto* shown = new QMessageBox(
            box.icon(), box.windowTitle(), box.text(), box.standardButtons(), m_window);
        shown->setAttribute(Qt::WA_DeleteOnClose);
        shown->show();
        return controls::kIdNotModal;
    }
    // Escape in a Yes and No box comes back as No, because Qt takes a single No button as the
    // escape button.
    switch (box.exec()) {
        case QMessageBox::Yes:
            return controls::kIdYes;
        case QMessageBox::No:
            return controls::kIdNo;
        case QMessageBox::Cancel:
            return controls::kIdCancel;
        default:
            return controls::kIdOk;
    }
}

bool PlainPrompter::UserPasswordDialog(const QString&,
                                       const QString&,
                                       QString& user,
                                       QString& password) {
    user.clear();
    password = QStringLiteral("{CANCEL}");
    return false;
}

QString PlainPrompter::OpenFileDialog(const controls::FileDialogRequest& request) {
    if (!m_showsWindows) {
        return {};
    }
    return QFileDialog::getOpenFileName(m_window, request.caption, request.folder, request.filter);
}

QString PlainPrompter::SaveFileDialog(const controls::FileDialogRequest& request) {
    if (!m_showsWindows) {
        return {};
    }
    // A dialog object is used here because the static save function takes no default suffix; Qt
    // appends it to a name typed without one.
    QFileDialog dialog(m_window, request.caption, request.folder, request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.selectFile(request.fileName);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().front()
               : QString();
}

std::optional<QString> PlainPrompter::PasswordPrompt(const QString&, const QString&) {
    return std::nullopt;
}

void PlainPrompter::Beep() {
    QApplication::beep();
}

// Pannora prints nothing.
bool PlainPrompter::PrintText(const QString&, const QString&) {
    return false;
}

}  // namespace keypad
