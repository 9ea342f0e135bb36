#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QRadioButton>
#include <array>
#include <functional>

#include "console/shell/controls/color_button.h"
#include "console/shell/controls/lamp.h"
#include "console/tools/gating_builder_presenter.h"

namespace tools {

// One microphone input's row of the gating builder: the gate lamp, the input's name, the
// Configure button, the None box and the eight group buttons (1-4, A-D). The row only shows;
// its owner reads and writes the unit. GUI thread.
class TGatingController : public QFrame {
  public:
    // `onMixerSelect` runs for a user click on None (group 0) or on group button j (1-8);
    // `onConfigure` for Configure.
    TGatingController(int input,
                      int spacing,
                      std::function<void(int input, int group)> onMixerSelect,
                      std::function<void(int input)> onConfigure,
                      QWidget* parent = nullptr);

    int Input() const { return m_input; }

    // The row's controls take `enabled` when it differs from their present state.
    void SetRowEnabled(bool enabled);

    bool RowEnabled() const { return m_enabled; }

    // Checks the button of `group` (1-8), none for 0, without a click.
    void ShowGroup(int group);
    void ShowNone(bool none);
    void SetGroupButtonsEnabled(bool enabled);

    controls::Lamp& Led() { return m_led; }

    QLabel& NameLabel() { return m_name; }

    controls::TColorButton& ConfigureButton() { return m_configure; }

    QCheckBox& NoneBox() { return m_none; }

    // Group button j (1-8).
    QRadioButton& GroupButton(int j) { return *m_groups.at(static_cast<std::size_t>(j - 1)); }

  private:
    int m_input;
    bool m_enabled = true;
    controls::Lamp m_led;
    QLabel m_name;
    controls::TColorButton m_configure;
    QCheckBox m_none;
    std::array<QRadioButton*, kGatingGroupCount> m_groups{};
    QButtonGroup m_buttonGroup;
};

}  // namespace tools
