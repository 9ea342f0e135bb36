/*
 * Shows a preset's macro selections as check boxes and writes them back to the preset.
 * SetPresetMacros must run before exec, since it stores the unit and the preset and fills the
 * list, where row i - 1 stands for macro i. Nothing reaches the preset until OK, or Cancel
 * answered with Yes, runs WriteSelections, which sends the unaltered boxes too.
 */
#include "console/tools/preset_macro_select.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "console/shell/console_context.h"
#include "console/shell/service_error.h"
#include "service/idl/control_interfaces.h"

namespace tools {

TfrmPresetMacroSelect::TfrmPresetMacroSelect(shell::ConsoleContext& context,
                                             const shell::TUserInterface& ui,
                                             QWidget* owner)
    : shell::TfrmBasePopup(ui, owner), m_context(context) {
    setWindowTitle(QStringLiteral("Preset Macros"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Macro Selection"), this));
    clbMacros = new QListWidget(this);
    clbMacros->setMinimumSize(240, 300);
    layout->addWidget(clbMacros);
    auto* buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(clbMacros, &QListWidget::itemChanged, this, [this] { m_changed = true; });
    connect(btnOK, &QPushButton::clicked, this, [this] {
        shell::Guarded(m_context.prompter, [this] { btnOKClick(); });
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        shell::Guarded(m_context.prompter, [this] { btnCancelClick(); });
    });
}

void TfrmPresetMacroSelect::SetPresetMacros(IQVXUnitObj* unit, IQVXPreset* preset) {
    if (!unit || !preset) {
        close();
        return;
    }
    m_unit = unit;
    m_preset = preset;
    // Building the rows would otherwise raise itemChanged and mark the dialog changed before the
    // user has touched it.
    const QSignalBlocker block(clbMacros);
    clbMacros->clear();
    for (short i = 1; i <= kMacroCount; ++i) {
        VARIANT_BOOL present = VARIANT_FALSE;
        shell::Check(unit->get_HasMacro(i, &present));
        com::ComPtr<IQVXMacro> macro;
        shell::Check(unit->get_QVXMacro(i, macro.ReleaseAndGetAddressOf()));
        com::Bstr name;
        shell::Check(macro->get_Name(&name));
        short selected = 0;
        shell::Check(preset->get_MacroSelect(i, &selected));
        // A present macro 7 named Lobby reads "* 7 Lobby". The name is put in last, so a "%1"
        // inside it is not taken for a place marker.
        auto* item = new QListWidgetItem(QStringLiteral("%1 %2 %3")
                                             .arg(QChar(present != VARIANT_FALSE ? u'*' : u' '))
                                             .arg(i)
                                             .arg(QString::fromStdU16String(name)),
                                         clbMacros);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(selected != 0 ? Qt::Checked : Qt::Unchecked);
    }
    m_changed = false;
}

int TfrmPresetMacroSelect::exec() {
    if (!m_unit) {
        throw shell::ServiceError(E_FAIL, QStringLiteral("PresetMacroSelect UnitIntf not found"));
    }
    return shell::TfrmBasePopup::exec();
}

void TfrmPresetMacroSelect::WriteSelections() {
    // The second bound covers a list whose filling was cut short by an error: rows that were not
    // made are not read.
    for (short i = 1; i <= kMacroCount && i <= clbMacros->count(); ++i) {
        const bool checked = clbMacros->item(i - 1)->checkState() == Qt::Checked;
        shell::Check(m_preset->put_MacroSelect(i, checked ? VARIANT_TRUE : VARIANT_FALSE));
    }
}

void TfrmPresetMacroSelect::btnOKClick() {
    if (m_preset) {
        WriteSelections();
    }
    // Reached only if the writes succeeded; a failing one throws past it, and the dialog stays
    // open with its boxes as they are.
    accept();
}

void TfrmPresetMacroSelect::btnCancelClick() {
    // m_changed records that a box was touched, not that the result differs, so a box set and
    // cleared again still brings the question.
    if (m_changed && m_preset &&
        m_context.prompter.MessageForm(QStringLiteral("Keep changes?"),
                                       QStringLiteral("Confirm"),
                                       shell::kMbYesNo | shell::kMbIconQuestion,
                                       true) == shell::kIdYes) {
        WriteSelections();
    }
    reject();
}

}  // namespace tools
