#pragma once

#include <QLabel>
#include <QLineEdit>
#include <array>

#include "console/shell/form_bases.h"
#include "console/shell/kw_qvx_listener.h"
#include "console/shell/prompter.h"
#include "console/shell/routing_queries.h"
#include "platform/com/com_ptr.h"
#include "service/idl/unit_interfaces.h"

namespace views {

// Bus channels 1 to 12 come from the bus (rows of the matrix), 13 to 24 go to it (columns
// 1 to 12).
inline constexpr int kBusChannels = 24;

// Whether bus channel `channel` takes part in a preset whose statuses are `preset` and whose
// included rows are `included`: a channel from the bus when its row is included, one to the
// bus when an included row routes to its column (a status other than disabled and invalid).
bool BusChannelInPreset(const shell::MatrixSnapshot& preset,
                        const std::vector<bool>& included,
                        int channel);

// The names of a unit's 24 expansion-bus channels, each written when its edit is left
// changed. In preset mode only the bus channels of the preset being edited can be changed.
// GUI thread.
class TfrmEBusLabels : public shell::TfrmBasePopup {
  public:
    TfrmEBusLabels(shell::Prompter& prompter,
                   const shell::TUserInterface& ui,
                   QWidget* owner = nullptr);
    ~TfrmEBusLabels() override;

    // Binds the unit, enables the edits by its preset mode, loads the names and listens to
    // their changes. Throws ServiceError.
    void Setup(IQVXUnitObj& unit);
    // Writes and announces the name of bus channel `channel` (1-24) when it changed.
    void LeaveEdit(int channel);
    // Reloads all 24 names.
    void LoadNames();

    QLineEdit& Edit(int channel) { return *m_edits.at(static_cast<std::size_t>(channel - 1)); }

    QLabel& Label(int channel) { return *m_labels.at(static_cast<std::size_t>(channel - 1)); }

  private:
    void EnableForPreset();

    shell::Prompter& m_prompter;
    shell::TkwQVXListener m_listener;
    com::ComPtr<IQVXUnitObj> m_unit;
    std::array<QLineEdit*, kBusChannels> m_edits{};
    std::array<QLabel*, kBusChannels> m_labels{};
    std::array<QString, kBusChannels> m_loaded;
    bool m_busy = false;
};

// Shows the bus names of `unit` modally.
void ShowEBusLabels(shell::Prompter& prompter,
                    const shell::TUserInterface& ui,
                    IQVXUnitObj& unit,
                    QWidget* owner = nullptr);

}  // namespace views
