/*
 * Asks what to do with a duplicate object and returns the answer as one integer. The constructor
 * builds a button per action, each leading to Press, which encodes the action with the state of
 * the check box and closes the dialog. Execute shows the prompt modally and hands that integer
 * back.
 */
#include "console/diagnostics/import_objects_prompt.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/diagnostics/av_device_import.h"
#include "console/shell/form_bases.h"

namespace diagnostics {

namespace {

constexpr QSize kSizeWithIgnore{370, 140};
constexpr QSize kSizeWithout{289, 119};

}  // namespace

TfrmImportObjects::TfrmImportObjects(const shell::TUserInterface& ui,
                                     const QString& caption,
                                     const QString& message,
                                     bool offerIgnore,
                                     QWidget* owner)
    : QDialog(owner), m_ckbApplyToAll(new QCheckBox(QStringLiteral("Apply to all"), this)) {
    setWindowTitle(caption);
    shell::SetFormColor(*this, ui.FormColor);
    auto* label = new QLabel(message, this);
    label->setObjectName(QStringLiteral("lblMessage"));
    label->setWordWrap(true);
    m_ckbApplyToAll->setObjectName(QStringLiteral("ckbApplyToAll"));
    auto* buttons = new QHBoxLayout;
    // The button texts double as object names, so changing a text also changes the name the button
    // is found by.
    for (const auto& [text, action] : {std::pair{"Overwrite", DuplicateAction::Overwrite},
                                       std::pair{"Rename", DuplicateAction::Rename},
                                       std::pair{"Ignore", DuplicateAction::Ignore},
                                       std::pair{"Cancel", DuplicateAction::Cancel}}) {
        auto* button = new QPushButton(QLatin1String(text), this);
        button->setObjectName(QLatin1String(text));
        // Ignore is made in either case and merely hidden when not offered, so the order of the
        // buttons stays the same.
        button->setVisible(offerIgnore || action != DuplicateAction::Ignore);
        // The code is copied into the lambda because the loop's variables are gone by the time the
        // button is clicked.
        connect(button, &QPushButton::clicked, this, [this, code = static_cast<int>(action)] {
            Press(code);
        });
        buttons->addWidget(button);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_ckbApplyToAll);
    layout->addLayout(buttons);
    m_ckbApplyToAll->setVisible(offerIgnore);
    setFixedSize(offerIgnore ? kSizeWithIgnore : kSizeWithout);
}

void TfrmImportObjects::Press(int action) {
    // Rename with the box checked gives 2 in the low byte and 1 in the high byte, 258; unchecked
    // it gives 2.
    m_result =
        EncodeDuplicateResult({static_cast<DuplicateAction>(action), m_ckbApplyToAll->isChecked()});
    // Cancel also ends in accept(): the choice is told by the result, not by the dialog's return
    // code.
    accept();
}

int TfrmImportObjects::Execute(const shell::TUserInterface& ui,
                               const QString& caption,
                               const QString& message,
                               bool offerIgnore,
                               QWidget* owner) {
    // Guards against a second prompt while exec() runs its event loop; the pointer clears itself
    // when the prompt goes.
    static QPointer<TfrmImportObjects> open;
    if (open) {
        return static_cast<int>(DuplicateAction::Cancel);
    }
    TfrmImportObjects prompt(ui, caption, message, offerIgnore, owner);
    open = &prompt;
    // The return value is not needed: closing the window without a button leaves the result at its
    // initial 4.
    prompt.exec();
    return prompt.Result();
}

}  // namespace diagnostics
