/*
 * Two small modal forms for the macro tools, one asking for an object name and one choosing the
 * macro to save into. Both build their widgets in the constructor, centre themselves on the
 * primary screen and leave the result in a widget, which the caller reads after an accepted run.
 * The name form checks its text twice, key by key in its event filter and as a whole in accept().
 */
#include "console/tools/macro_dialogs.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "console/shell/user_interface.h"
#include "console/tools/macro_builder_presenter.h"

namespace tools {

namespace {

// adjustSize() comes first because the centre depends on the final size, so call this once the
// layout is filled. An available area of 1920 x 1040 at 0,0 has its centre at 959,519; a form of
// 300 x 100 has its own at 149,49 and moves to 810,470.
void CentreOnScreen(QWidget& form) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        form.adjustSize();
        const QRect area = screen->availableGeometry();
        form.move(area.center() - form.rect().center());
    }
}

}  // namespace

TObjectNameFrm::TObjectNameFrm(const shell::TUserInterface& ui, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Object Name"));
    shell::SetFormColor(*this, ui.FormColor);
    auto* layout = new QVBoxLayout(this);
    lblMessage = new QLabel(QStringLiteral("Enter Object name"), this);
    edtObjectName = new QLineEdit(this);
    edtObjectName->setMaxLength(kMaxLength);
    edtObjectName->installEventFilter(this);
    layout->addWidget(lblMessage);
    layout->addWidget(edtObjectName);
    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // accept() is virtual, so OK runs the override below with its check of the name.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    CentreOnScreen(*this);
}

bool TObjectNameFrm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtObjectName && event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        // Keys without text, such as the arrows, have size 0 and pass on to the line edit.
        if (text.size() == 1 && MacroBuilderPresenter::IsForbiddenNameCharacter(text[0])) {
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TObjectNameFrm::accept() {
    // A pasted name is not filtered by keys; it becomes a file name.
    if (!MacroBuilderPresenter::IsAllowedObjectName(ObjectName())) {
        return;
    }
    QDialog::accept();
}

TMacroSelectForm::TMacroSelectForm(const shell::TUserInterface& ui,
                                   const QStringList& captions,
                                   QWidget* parent)
    : shell::TfrmBasePopup(ui, parent) {
    // The form lives on its caller's stack, where a delete on close would free memory that is not
    // on the heap.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QStringLiteral("Save Macro As"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Save Macro As"), this));
    cmbMacroSelect = new QComboBox(this);
    // MacroNumber() is the row + 1, so the captions must come in macro order without gaps: row 4
    // means macro 5.
    cmbMacroSelect->addItems(captions);
    layout->addWidget(cmbMacroSelect);
    auto* buttons = new QHBoxLayout;
    btnSave = new QPushButton(QStringLiteral("Save"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnSave, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    btnSave->setFocus();
    CentreOnScreen(*this);
}

void TMacroSelectForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        btnSave->click();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        btnCancel->click();
        return;
    }
    shell::TfrmBasePopup::keyPressEvent(event);
}

}  // namespace tools
