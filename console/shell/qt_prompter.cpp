/*
 * Shows the console's message, password, file and print dialogs through Qt, or answers in the
 * user's place where no window can be seen. m_showsWindows, fixed at construction, makes that
 * choice in each of these calls. Without windows a line goes to standard error and the answer is a
 * first button, a cancel or an empty result, so nothing blocks. The dialogs take m_mainWindow as
 * their parent, a guarded pointer that becomes null once that window is destroyed.
 */
#include "console/shell/qt_prompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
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
    // Pairs go first: replacing single carriage returns earlier would turn "\r\n" into two line
    // breaks.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return lines;
}

int QtPrompter::MessageForm(const QString& text, const QString& caption, int flags, bool modal) {
    if (!m_showsWindows) {
        std::cerr << "dovrance-console: " << caption.toStdString() << ": "
                  << WithLineBreaks(text).toStdString() << std::endl;
        // Only a modal box has a button to answer with; a non-modal one returns the same code as
        // when it is shown.
        return modal ? FirstButton(SplitMessageFlags(flags).buttons) : kIdNotModal;
    }
    auto* form = new TfrmMessages(text, caption, flags, m_mainWindow);
    SetFormColor(*form, m_ui.FormColor);
    if (!modal) {
        // The call returns while the form is still open and nothing here keeps a pointer to it, so
        // the form must delete itself on closing.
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

int QtPrompter::DetailedMessageForm(const QString& text,
                                    const QString& details,
                                    const QString& caption,
                                    int flags) {
    if (!m_showsWindows) {
        std::cerr << "dovrance-console: " << caption.toStdString() << ": "
                  << WithLineBreaks(text).toStdString() << " (" << details.toStdString() << ")"
                  << std::endl;
        return FirstButton(SplitMessageFlags(flags).buttons);
    }
    TfrmMessages form(text, caption, flags, m_mainWindow, details);
    SetFormColor(form, m_ui.FormColor);
    return form.exec();
}

bool QtPrompter::UserPasswordDialog(const QString& caption,
                                    const QString& notice,
                                    QString& user,
                                    QString& password) {
    if (m_showsWindows) {
        return RunUserPasswordDialog(m_ui, m_mainWindow, caption, notice, user, password);
    }
    std::cerr << "dovrance-console: " << caption.toStdString() << ": "
              << (notice.isEmpty() ? std::string() : notice.toStdString() + " ")
              << "no display to ask for a user name and password" << std::endl;
    // The same values as after Cancel in RunUserPasswordDialog, so callers need only one test.
    // Whatever was passed in as user and password is lost.
    user.clear();
    password = QStringLiteral("{CANCEL}");
    return false;
}

namespace {

void NoDisplay(const QString& caption, const char* what) {
    std::cerr << "dovrance-console: " << caption.toStdString() << ": no display to ask for " << what
              << std::endl;
}

QString RunFileDialog(QWidget* owner,
                      const FileDialogRequest& request,
                      QFileDialog::AcceptMode mode) {
    QFileDialog dialog(owner, request.caption, request.folder, request.filter);
    dialog.setAcceptMode(mode);
    // Opening accepts only a file that exists, while saving must also allow a new name.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    // Qt appends this suffix to a typed name that has none.
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty()) {
        dialog.selectFile(request.fileName);
    }
    // Cancel gives an empty string, the same as having no display, so callers can test for an
    // empty path alone.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

}  // namespace

QString QtPrompter::OpenFileDialog(const FileDialogRequest& request) {
    if (!m_showsWindows) {
        NoDisplay(request.caption, "a file");
        return {};
    }
    return RunFileDialog(m_mainWindow, request, QFileDialog::AcceptOpen);
}

QString QtPrompter::SaveFileDialog(const FileDialogRequest& request) {
    if (!m_showsWindows) {
        NoDisplay(request.caption, "a file");
        return {};
    }
    return RunFileDialog(m_mainWindow, request, QFileDialog::AcceptSave);
}

std::optional<QString> QtPrompter::PasswordPrompt(const QString& caption, const QString& label) {
    if (!m_showsWindows) {
        NoDisplay(caption, "a password");
        return std::nullopt;
    }
    bool accepted = false;
    const QString text = QInputDialog::getText(
        m_mainWindow, caption, label, QLineEdit::Password, QString(), &accepted);
    // The flag is needed because the text is empty both on Cancel and when an empty password is
    // confirmed; only Cancel becomes nullopt.
    if (!accepted) {
        return std::nullopt;
    }
    return text;
}

// Works without regard to m_showsWindows, as a beep waits for no answer.
void QtPrompter::Beep() {
    QApplication::beep();
}

bool QtPrompter::PrintText(const QString& caption, const QString& text) {
    if (!m_showsWindows) {
        NoDisplay(caption, "a printer");
        return false;
    }
    QPrinter printer;
    // The print job carries the caption as its name.
    printer.setDocName(caption);
    QPrintDialog dialog(&printer, m_mainWindow);
    dialog.setWindowTitle(caption);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    // The plain text is laid out in a document, which splits it into pages for the printer chosen
    // in the dialog.
    QTextDocument document;
    document.setPlainText(text);
    document.print(&printer);
    return true;
}

bool QtPrompter::PrintDialog(QPrinter& printer, const QString& caption) {
    if (!m_showsWindows) {
        NoDisplay(caption, "a printer");
        return false;
    }
    // The dialog writes the user's choices into the caller's printer. Nothing is printed here:
    // true tells the caller to go on and print with it.
    QPrintDialog dialog(&printer, m_mainWindow);
    dialog.setWindowTitle(caption);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace shell
