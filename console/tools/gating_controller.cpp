/*
 * Wires one input's controls and keeps the user's clicks apart from values the owner shows. Clicks
 * on None, a group button or Configure go out through the two callbacks with the input number,
 * while the Show methods change check marks without running them. SetRowEnabled also switches the
 * group buttons, so a narrower state for those has to be set after it.
 */
#include "console/tools/gating_controller.h"

#include "console/shell/controls/exclusive_arrows.h"

namespace tools {

TGatingController::TGatingController(int input,
                                     int spacing,
                                     std::function<void(int input, int group)> onMixerSelect,
                                     std::function<void(int input)> onConfigure,
                                     QWidget* parent)
    : QFrame(parent),
      m_input(input),
      m_led(this),
      m_name(this),
      m_configure(QStringLiteral("Configure"), this),
      m_none(this),
      m_buttonGroup(this) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    // A group button writes the input's group as it is checked: moving the focus must not.
    controls::KeepArrowKeysFromChecking(*this);
    const GatingBuilderPresenter::RowLayout layout = GatingBuilderPresenter::ArrangeRow(spacing);
    resize(200, layout.height);
    m_led.setGeometry(layout.led);
    m_name.setGeometry(layout.name);
    m_name.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_configure.setGeometry(layout.configure);
    m_none.setGeometry(layout.none);
    m_none.setObjectName(QStringLiteral("chkNone%1").arg(input));
    for (int j = 1; j <= kGatingGroupCount; ++j) {
        auto* button = new QRadioButton(this);
        button->setGeometry(layout.groups[static_cast<std::size_t>(j - 1)]);
        // The number is unique while inputs stay below 16: input 3 with group 2 gives 35.
        button->setObjectName(QStringLiteral("rbGroup%1").arg(input + 16 * j));
        m_buttonGroup.addButton(button, j);
        m_groups[static_cast<std::size_t>(j - 1)] = button;
    }
    // idClicked follows a click, not setChecked, so ShowGroup writes nothing back to the unit. Its
    // id is the j given to addButton.
    connect(&m_buttonGroup, &QButtonGroup::idClicked, this, [this, onMixerSelect](int j) {
        onMixerSelect(m_input, j);
    });
    connect(
        &m_none, &QCheckBox::clicked, this, [this, onMixerSelect] { onMixerSelect(m_input, 0); });
    connect(
        &m_configure, &QPushButton::clicked, this, [this, onConfigure] { onConfigure(m_input); });
}

void TGatingController::SetRowEnabled(bool enabled) {
    // An unchanged state returns here, so the group buttons keep what SetGroupButtonsEnabled last
    // gave them.
    if (enabled == m_enabled) {
        return;
    }
    m_enabled = enabled;
    m_led.setEnabled(enabled);
    m_name.setEnabled(enabled);
    m_configure.setEnabled(enabled);
    m_none.setEnabled(enabled);
    SetGroupButtonsEnabled(enabled);
}

void TGatingController::ShowGroup(int group) {
    // Any value outside 1-8, not just 0, ends with no button checked.
    if (group >= 1 && group <= kGatingGroupCount) {
        GroupButton(group).setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; clearing them all needs it lifted briefly.
    m_buttonGroup.setExclusive(false);
    for (QRadioButton* button : m_groups) {
        button->setChecked(false);
    }
    m_buttonGroup.setExclusive(true);
}

void TGatingController::ShowNone(bool none) {
    m_none.setChecked(none);
}

void TGatingController::SetGroupButtonsEnabled(bool enabled) {
    for (QRadioButton* button : m_groups) {
        button->setEnabled(enabled);
    }
}

}  // namespace tools
