/*
 * Asks the user, in a small modal dialog of fixed size, what to do with a duplicate record.
 * Execute runs the dialog; a button goes through Press, which encodes the choice and the check box
 * into the stored result and ends the dialog, so that Execute can return it. A static pointer
 * keeps a second prompt from opening over the first.
 */
#include "console/diagnostics/database_export_prompt.h"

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

constexpr int kWidth = 330;
constexpr int kHeightWithApplyToAll = 140;
constexpr int kHeightWithout = 119;

}  // namespace

TfrmDatabaseExportPrompt::TfrmDatabaseExportPrompt(const shell::TUserInterface& ui,
                                                   const QString& caption,
                                                   const QString& message,
                                                   bool offerApplyAll,
                                                   QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_lblMessage(new QLabel(message, this)),
      m_ckbApplayToAll(new QCheckBox(QStringLiteral("Apply to all"), this)) {
    setWindowTitle(caption);
    shell::SetFormColor(*this, ui.FormColor);
    m_lblMessage->setObjectName(QStringLiteral("lblMessage"));
    m_lblMessage->setWordWrap(true);
    m_ckbApplayToAll->setObjectName(QStringLiteral("ckbApplayToAll"));
    auto* buttons = new QHBoxLayout;
    for (const auto& [text, action] : {std::pair{"Overwrite", DuplicateAction::Overwrite},
                                       std::pair{"Rename", DuplicateAction::Rename},
                                       std::pair{"Ignore", DuplicateAction::Ignore}}) {
        auto* button = new QPushButton(QLatin1String(text), this);
        button->setObjectName(QLatin1String(text));
        connect(button, &QPushButton::clicked, this, [this, code = static_cast<int>(action)] {
            Press(code);
        });
        buttons->addWidget(button);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lblMessage);
    layout->addWidget(m_ckbApplayToAll);
    layout->addLayout(buttons);
    // The check box is made even when it is not offered, so Press can read it without a test;
    // hidden, it stays unchecked unless code checks it.
    m_ckbApplayToAll->setVisible(offerApplyAll);
    setFixedSize(kWidth, offerApplyAll ? kHeightWithApplyToAll : kHeightWithout);
}

void TfrmDatabaseExportPrompt::Press(int action) {
    m_result = EncodeDuplicateResult(
        {static_cast<DuplicateAction>(action), m_ckbApplayToAll->isChecked()});
    accept();
}

int TfrmDatabaseExportPrompt::Execute(const shell::TUserInterface& ui,
                                      const QString& caption,
                                      const QString& message,
                                      bool offerApplyAll,
                                      QWidget* owner) {
    static QPointer<TfrmDatabaseExportPrompt> open;
    // exec() below runs a nested event loop, so this function can be entered again while a prompt
    // is up; that second call gets Cancel at once and its message is not shown.
    if (open) {
        return static_cast<int>(DuplicateAction::Cancel);
    }
    TfrmDatabaseExportPrompt prompt(ui, caption, message, offerApplyAll, owner);
    // The pointer clears itself when the local prompt is destroyed, by return or by exception, so
    // the next call can open one.
    open = &prompt;
    prompt.exec();
    return prompt.Result();
}

}  // namespace diagnostics
