#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "console/shell/form_bases.h"
#include "console/shell/prompter.h"
#include "platform/com/com_ptr.h"
#include "service/idl/channel_interfaces.h"
#include "service/idl/unit_interfaces.h"

namespace views {

// "AV Device Properties": the device attached to an output, microphone or line input, with
// its serial number to enter. One at a time. GUI thread.
class TfrmAVProperties : public shell::TfrmBasePopup {
  public:
    static constexpr int kSerialNumberLength = 19;

    TfrmAVProperties(shell::Prompter& prompter,
                     const shell::TUserInterface& ui,
                     QWidget* owner = nullptr);
    ~TfrmAVProperties() override;

    static TfrmAVProperties* Instance();

    // Throws ServiceError.
    void Setup(IQVXUnitObj& unit, int group, int channel);

    QLabel& NameLabel() { return *m_name; }

    QLabel& ManufacturerLabel() { return *m_manufacturer; }

    QLabel& ModelLabel() { return *m_model; }

    QLabel& TypeLabel() { return *m_type; }

    QLineEdit& SerialNumber() { return *m_serial; }

    QPushButton& OkButton() { return *m_ok; }

    QPushButton& CancelButton() { return *m_cancel; }

  private:
    // Writes the serial number and closes; a refusal is shown and the dialog stays open.
    void Accept();

    shell::Prompter& m_prompter;
    com::ComPtr<IQVXIOChannel> m_channel;
    QLabel* m_name;
    QLabel* m_manufacturer;
    QLabel* m_model;
    QLabel* m_type;
    QLineEdit* m_serial;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

// Shows the dialog for the channel modally, unless one is open already. Throws ServiceError.
void ShowAVProperties(shell::Prompter& prompter,
                      const shell::TUserInterface& ui,
                      IQVXUnitObj& unit,
                      int group,
                      int channel);

}  // namespace views
