#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "console/shell/form_bases.h"

namespace shell {
struct TUserInterface;
}  // namespace shell

namespace tools {

// "Object Name": asks for a name of at most 16 characters that can become a file name; the
// characters " * / : < > ? \ | are dropped as keys and a name holding one (pasted) is refused
// on OK. GUI thread.
class TObjectNameFrm : public QDialog {
  public:
    static constexpr int kMaxLength = 16;

    explicit TObjectNameFrm(const shell::TUserInterface& ui, QWidget* parent = nullptr);

    QString ObjectName() const { return edtObjectName->text(); }

    void SetObjectName(const QString& name) { edtObjectName->setText(name); }

    void accept() override;

    QLabel* lblMessage;
    QLineEdit* edtObjectName;
    QPushButton* btnOK;
    QPushButton* btnCancel;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// "Save Macro As": the macro a working copy is saved into; its caller fills the list. Enter
// saves, Escape cancels. Lives for one modal run on its caller's stack. GUI thread.
class TMacroSelectForm : public shell::TfrmBasePopup {
  public:
    TMacroSelectForm(const shell::TUserInterface& ui,
                     const QStringList& captions,
                     QWidget* parent = nullptr);

    // The list's index + 1 (0 with nothing chosen).
    int MacroNumber() const { return cmbMacroSelect->currentIndex() + 1; }

    void SetMacroNumber(int number) { cmbMacroSelect->setCurrentIndex(number - 1); }

    QComboBox* cmbMacroSelect;
    QPushButton* btnSave;
    QPushButton* btnCancel;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tools
