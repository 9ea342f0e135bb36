#include "console/shell/password_dialogs.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <algorithm>

#include "console/shell/controls/color_button.h"
#include "console/shell/controls/form_scaling.h"
#include "console/shell/form_bases.h"

namespace shell {

namespace {

constexpr int kCredentialMaxLength = 20;

// Dialog units of the dialog's font: x a quarter of the average character width, y an eighth
// of the character height.
class DialogUnits {
  public:
    explicit DialogUnits(const QFont& font) {
        const QFontMetrics metrics(font);
        const QString letters =
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
        m_averageWidth = metrics.horizontalAdvance(letters) / 52.0;
        m_height = metrics.height();
    }

    int X(int units) const { return static_cast<int>(units * m_averageWidth / 4); }

    int Y(int units) const { return units * m_height / 8; }

    QRect Rect(int x, int y, int w, int h) const { return {X(x), Y(y), X(w), Y(h)}; }

  private:
    double m_averageWidth = 0;
    int m_height = 0;
};

QLineEdit* Edit(QWidget* parent, const QString& text, int maxLength, bool masked) {
    auto* edit = new QLineEdit(text, parent);
    edit->setMaxLength(maxLength);
    if (masked) {
        edit->setEchoMode(QLineEdit::Password);
    }
    return edit;
}

controls::TColorButton* Button(TfrmBasePopup* dialog, const QString& caption, bool accept) {
    auto* button = new controls::TColorButton(caption, dialog);
    QObject::connect(
        button, &QPushButton::clicked, dialog, accept ? &QDialog::accept : &QDialog::reject);
    return button;
}

// The width a window needs for its title bar to show `caption` whole: the window manager
// draws it in its own bold face (the desktop's sans serif, wider than the forms' Arial), with
// the window's icon and up to three buttons beside it.
int TitleBarWidth(const QWidget& window, const QString& caption) {
    QFont bold = window.font();
    bold.setFamily(QStringLiteral("Sans"));
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // Window managers draw their titles somewhat larger than the forms' 8 points.
    return metrics.horizontalAdvance(caption) * 5 / 4 + 8 * metrics.height();
}

// The dialogs place their children in dialog units of their own font, which already grows
// with a larger font: neither they nor their children are scaled again.
void PlacedInDialogUnits(QWidget& dialog) {
    controls::FormScaling::PlacesOwnChildren(dialog);
    dialog.ensurePolished();
}

}  // namespace

int ChangePasswordCheck(const QString& user,
                        const QString& password,
                        const QString& confirmation,
                        bool allowEmpty) {
    if (!allowEmpty && (user.isEmpty() || password.isEmpty())) {
        return -1;
    }
    if (user.contains(' ') || password.contains(' ')) {
        return -2;
    }
    if (password != confirmation) {
        return -3;
    }
    return 0;
}

bool RunUserPasswordDialog(const TUserInterface& ui,
                           QWidget* mainWindow,
                           const QString& caption,
                           const QString& notice,
                           QString& user,
                           QString& password) {
    // Owned by the dialog's parent chain until it closes; held here without owning it.
    QPointer<TfrmBasePopup> dialog = new TfrmBasePopup(ui, mainWindow);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    PlacedInDialogUnits(*dialog);
    dialog->setWindowTitle(caption);
    const DialogUnits du(dialog->font());
    const int width = std::max(du.X(140), TitleBarWidth(*dialog, caption));
    const int editLeft = (width - du.X(100)) / 2;
    // The notice, wrapped to the fields' width, pushes everything below it down.
    int top = 0;
    if (!notice.isEmpty()) {
        auto* lblNotice = new QLabel(notice, dialog);
        lblNotice->setObjectName(QStringLiteral("lblNotice"));
        lblNotice->setTextFormat(Qt::PlainText);
        lblNotice->setWordWrap(true);
        QPalette red = lblNotice->palette();
        red.setColor(QPalette::WindowText, Qt::darkRed);
        lblNotice->setPalette(red);
        const int height = lblNotice->heightForWidth(du.X(100));
        lblNotice->setGeometry(editLeft, du.Y(5), du.X(100), height);
        top = height + du.Y(3);
    }
    dialog->setFixedSize(width, du.Y(80) + top);
    (new QLabel(QStringLiteral("Username"), dialog))->move(editLeft, top + du.Y(5));
    QLineEdit* userEdit = Edit(dialog, user, kCredentialMaxLength, false);
    userEdit->setGeometry(editLeft, top + du.Y(13), du.X(100), userEdit->sizeHint().height());
    (new QLabel(QStringLiteral("Password"), dialog))->move(editLeft, top + du.Y(30));
    QLineEdit* passwordEdit = Edit(dialog, password, kCredentialMaxLength, true);
    passwordEdit->setGeometry(
        editLeft, top + du.Y(38), du.X(100), passwordEdit->sizeHint().height());
    // Asked again after a refusal, the password is what is to be typed.
    if (!user.isEmpty()) {
        passwordEdit->setFocus();
    }
    controls::TColorButton* ok = Button(dialog, QStringLiteral("OK"), true);
    controls::TColorButton* cancel = Button(dialog, QStringLiteral("Cancel"), false);
    ok->setDefault(true);
    const int buttonsLeft = (width - 2 * du.X(50) - 5) / 2;
    ok->setGeometry(buttonsLeft, top + du.Y(60), du.X(50), du.Y(14));
    cancel->setGeometry(buttonsLeft + du.X(50) + 5, top + du.Y(60), du.X(50), du.Y(14));
    if (mainWindow) {
        dialog->move(mainWindow->geometry().center() - dialog->rect().center());
    }
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (accepted) {
        user = userEdit->text();
        password = passwordEdit->text();
    } else {
        user.clear();
        password = QStringLiteral("{CANCEL}");
    }
    delete dialog;
    return accepted;
}

bool RunChangePasswordDialog(const TUserInterface& ui,
                             const QString& caption,
                             QString& user,
                             QString& password,
                             int maxLength,
                             bool allowEmpty,
                             int& resultCode) {
    resultCode = 0;
    QPointer<TfrmBasePopup> dialog = new TfrmBasePopup(ui, nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    PlacedInDialogUnits(*dialog);
    dialog->setWindowTitle(caption);
    const DialogUnits du(dialog->font());
    dialog->setFixedSize(du.X(120), du.Y(120));
    const auto place = [&](QWidget* widget, int y) {
        widget->setGeometry(du.X(10), du.Y(y), du.X(100), widget->sizeHint().height());
    };
    place(new QLabel(QStringLiteral("Username"), dialog), 8);
    QLineEdit* userEdit = Edit(dialog, user, maxLength, false);
    place(userEdit, 16);
    place(new QLabel(QStringLiteral("New password"), dialog), 40);
    QLineEdit* passwordEdit = Edit(dialog, password, maxLength, true);
    place(passwordEdit, 48);
    place(new QLabel(QStringLiteral("Confirm new password"), dialog), 65);
    QLineEdit* confirmEdit = Edit(dialog, password, maxLength, true);
    place(confirmEdit, 73);
    controls::TColorButton* ok = Button(dialog, QStringLiteral("OK"), true);
    controls::TColorButton* cancel = Button(dialog, QStringLiteral("Cancel"), false);
    ok->setDefault(true);
    ok->setGeometry(du.X(8), du.Y(100), du.X(50), du.Y(14));
    cancel->setGeometry(du.X(62), du.Y(100), du.X(50), du.Y(14));
    bool accepted = false;
    if (dialog->exec() == QDialog::Accepted) {
        resultCode = ChangePasswordCheck(
            userEdit->text(), passwordEdit->text(), confirmEdit->text(), allowEmpty);
        if (resultCode == 0) {
            user = userEdit->text();
            password = passwordEdit->text();
            accepted = true;
        }
    }
    delete dialog;
    return accepted;
}

}  // namespace shell
