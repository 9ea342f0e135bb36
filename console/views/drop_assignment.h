#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <array>
#include <optional>
#include <vector>

#include "console/shell/form_bases.h"
#include "console/shell/prompter.h"
#include "service/idl/unit_interfaces.h"

namespace views {

// A channel a device channel is assigned to; group 0 for none.
struct TDropChannel {
    int group = 0;
    int channel = 0;

    bool operator==(const TDropChannel&) const = default;
};

inline constexpr int kDropAssignmentSlots = 8;
using TDropAssignments = std::array<TDropChannel, kDropAssignmentSlots>;

inline constexpr char kDuplicateChannelsText[] = "Duplicate channels selected";
inline constexpr char kTooManyDropChannelsText[] = "Max input or output drop channels exceeded";

// Whether two assigned slots name the same channel.
bool HasDuplicateChannels(const TDropAssignments& assignments);

// "AV Channel Assignment": spreads a device's inputs and outputs over the unit's channels, one
// list per device channel, inputs first, two to a row. One at a time. GUI thread.
class TfrmDropAssignment : public shell::TfrmBasePopup {
  public:
    TfrmDropAssignment(shell::Prompter& prompter,
                       const shell::TUserInterface& ui,
                       QWidget* owner = nullptr);
    ~TfrmDropAssignment() override;

    // The open dialog, if any.
    static TfrmDropAssignment* Instance();

    // Throws std::runtime_error for more than 2 inputs or 8 outputs, and ServiceError.
    void Setup(const QString& deviceName,
               IQVXUnitObj& unit,
               int outputs,
               int inputs,
               int channel,
               int group);

    // The chosen channel of slot 0 to 7, taken when "OK" was accepted.
    TDropChannel GetAssignment(int index) const;

    const TDropAssignments& Assignments() const { return m_assignments; }

    const std::vector<QComboBox*>& Lists() const { return m_lists; }

    QPushButton& OkButton() { return *m_ok; }

    QLabel& DeviceLabel() { return *m_label; }

  private:
    void AddList(bool input, int index, IQVXUnitObj& unit, int preselect);
    void Accept();

    shell::Prompter& m_prompter;
    QLabel* m_label;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    std::vector<QComboBox*> m_lists;
    TDropAssignments m_assignments{};
};

// Shows the dialog modally; the assignments when it ended with OK. Throws as Setup.
std::optional<TDropAssignments> ShowDropAssignment(shell::Prompter& prompter,
                                                   const shell::TUserInterface& ui,
                                                   const QString& deviceName,
                                                   IQVXUnitObj& unit,
                                                   int outputs,
                                                   int inputs,
                                                   int channel,
                                                   int group);

}  // namespace views
