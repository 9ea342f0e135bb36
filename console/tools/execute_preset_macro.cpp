/*
 * Lets the user pick one of a unit's stored presets or macros and executes it. Bind has to come
 * first: it keeps the unit and the mode and fills the list, storing each number as its entry's
 * data. btnRunClick reads that number back, checks the unit's state and executes the choice,
 * closing the dialog only when this succeeds. Service calls go through shell::Check, and the
 * button's click runs under shell::Guarded.
 */
#include "console/tools/execute_preset_macro.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "console/shell/console_context.h"
#include "console/shell/service_error.h"
#include "console/shell/timed_notice.h"
#include "service/idl/control_interfaces.h"
#include "service/idl/preset_interfaces.h"

namespace tools {

namespace {

struct ModeTexts {
    const char* caption;
    const char* button;
    const char* label;
    const char* notice;
    LONG group;
};

// Indexed by the mode, so the order must follow kPresetMode (0) and kMacroMode (1). The group is
// what Bind passes to the unit's count and name lookups.
constexpr ModeTexts kModes[] = {
    {"Execute Preset", "Execute", "Select Preset", "Preset not synchronized!", 13},
    {"Run Macro", "Run", "Select Macro", "Macro not synchronized!", 14},
};

constexpr int kNoticeFadeMs = 500;
constexpr double kNoticeHoldSeconds = 1.0;

}  // namespace

TfrmExecutePresetMacro::TfrmExecutePresetMacro(shell::ConsoleContext& context,
                                               const shell::TUserInterface& ui,
                                               QWidget* owner)
    : shell::TfrmBasePopup(ui, owner), m_context(context), m_ui(ui) {
    auto* layout = new QVBoxLayout(this);
    lblSelection = new QLabel(this);
    cmbSelcton = new QComboBox(this);
    cmbSelcton->setMinimumWidth(200);
    layout->addWidget(lblSelection);
    layout->addWidget(cmbSelcton);
    auto* buttons = new QHBoxLayout;
    btnRun = new QPushButton(this);
    btnRun->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addStretch();
    buttons->addWidget(btnRun);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnRun, &QPushButton::clicked, this, [this] {
        shell::Guarded(m_context.prompter, [this] { btnRunClick(); });
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmExecutePresetMacro::Bind(IQVXUnitObj& unit, int mode) {
    m_unit = &unit;
    // Any value but kMacroMode becomes kPresetMode, which keeps the index into kModes within its
    // two rows.
    m_mode = mode == kMacroMode ? kMacroMode : kPresetMode;
    const ModeTexts& texts = kModes[m_mode];
    setWindowTitle(QString::fromLatin1(texts.caption));
    btnRun->setText(QString::fromLatin1(texts.button));
    lblSelection->setText(QString::fromLatin1(texts.label));
    cmbSelcton->clear();
    short count = 0;
    shell::Check(unit.get_ChannelCount(texts.group, &count));
    // Numbers start at 1 and may have gaps, so an entry's position is not its number: with only 2
    // and 5 present, number 5 stands at position 1.
    for (short d = 1; d <= count; ++d) {
        VARIANT_BOOL present = VARIANT_FALSE;
        shell::Check(m_mode == kMacroMode ? unit.get_HasMacro(d, &present)
                                          : unit.get_HasPreset(d, &present));
        if (present == VARIANT_FALSE) {
            continue;
        }
        com::Bstr name;
        shell::Check(unit.get_ChildLookup(texts.group, d, &name));
        cmbSelcton->addItem(QStringLiteral("%1 %2").arg(d).arg(QString::fromStdU16String(name)),
                            static_cast<int>(d));
    }
    short last = 0;
    shell::Check(m_mode == kMacroMode ? unit.get_LastMacro(&last) : unit.get_LastPreset(&last));
    const int at = cmbSelcton->findData(static_cast<int>(last));
    // Falls back to the first entry when the last number used is not listed. An empty list stays
    // without a selection, and btnRunClick then returns at once.
    cmbSelcton->setCurrentIndex(at >= 0 ? at : 0);
}

void TfrmExecutePresetMacro::btnRunClick() {
    if (!m_unit || cmbSelcton->currentIndex() < 0) {
        return;
    }
    const short number = static_cast<short>(cmbSelcton->currentData().toInt());
    VARIANT_BOOL hasComm = VARIANT_FALSE;
    shell::Check(m_unit->get_HasComm(&hasComm));
    eQuality quality = QUALITY_UNKNOWN;
    shell::Check(m_unit->get_Quality(&quality));
    // Only a unit with communication is held to the quality limit; without it the code goes
    // straight on to the execution.
    if (hasComm != VARIANT_FALSE && quality < 5) {
        QWidget* main = parentWidget() ? parentWidget()->window() : this;
        shell::ShowTimedNoticeOn(m_ui,
                                 *main,
                                 m_context.timers,
                                 QString::fromLatin1(kModes[m_mode].notice),
                                 kNoticeFadeMs,
                                 kNoticeHoldSeconds);
        return;
    }
    if (m_mode == kMacroMode) {
        com::ComPtr<IQVXMacro> macro;
        shell::Check(m_unit->get_QVXMacro(number, macro.ReleaseAndGetAddressOf()));
        shell::Check(macro->Execute());
    } else {
        com::ComPtr<IQVXPreset> preset;
        shell::Check(m_unit->get_QVXPreset(number, preset.ReleaseAndGetAddressOf()));
        shell::Check(preset->Execute());
    }
    // Reached only after Execute succeeded: a failing Check throws past this line and leaves the
    // dialog open.
    accept();
}

}  // namespace tools
