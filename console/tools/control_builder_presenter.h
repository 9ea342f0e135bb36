#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "platform/com/com_ptr.h"
#include "service/idl/control_interfaces.h"
#include "service/idl/preset_interfaces.h"

namespace tools {

inline constexpr int kControlPinCount = 25;

// One pin of a port as the builder shows it.
struct ControlPinInfo {
    int pin = 0;
    bool programmable = false;
    bool status = false;
};

// The two stored commands of the context pin, "<NONE>" for an empty one.
struct PinCommandTexts {
    QString active;
    QString inactive;
};

// The control-port builder's rules without a display, over the unit's GPIO object and, in
// preset edit, the preset being edited: the pin tables, the context pin's commands and the
// preset's inclusion of them. Every write is followed by a PRP_CMD announcement on the object
// written. Without a GPIO object the pin operations do nothing. Failures of the service raise
// ServiceError. GUI thread.
class ControlBuilderPresenter {
  public:
    void Bind(com::ComPtr<IQVXGPIO> gpio) { m_gpio = std::move(gpio); }

    IQVXGPIO* Gpio() const { return m_gpio.Get(); }

    // None ends preset edit.
    void SetPreset(com::ComPtr<IQVXPreset> preset) { m_preset = std::move(preset); }

    IQVXPreset* Preset() const { return m_preset.Get(); }

    bool PresetEdit() const { return static_cast<bool>(m_preset); }

    int NumPins() const;
    int ContextPort() const;
    int ContextPin() const;
    bool ContextActive() const;
    bool ContextProgrammable() const;
    bool ContextStatus() const;

    // Port 1 for 1, else 2.
    void SelectPort(int port);
    // Writes the context pin; a pin outside 1 to NumPins (the -1 of a port without a
    // programmable pin) writes nothing. The pin's status flag; none when nothing was written.
    std::optional<bool> SelectPin(int pin);
    void SetPinState(bool active);

    // Every pin of the context port, the context pin left where the walk ends.
    std::vector<ControlPinInfo> LoadPins();
    // The first programmable pin of the context port, or -1.
    int FirstProgrammablePin();

    QString GetPinCommand() const;
    void SetPinCommand(const QString& command);
    bool PinInPreset() const;
    // Both states of the context pin.
    void SetPinInPreset(bool included);

    // The context state's command, or when it has none the other state's; empty when neither
    // has one. The context state stays.
    QString ShownCommand();
    PinCommandTexts CommandTexts();

    // Both states of every programmable pin of both ports emptied (in preset edit only those
    // the preset includes); port 1 is the context afterwards.
    void ClearAll();

  private:
    void Announce(IQVXBaseObj& object);

    com::ComPtr<IQVXGPIO> m_gpio;
    com::ComPtr<IQVXPreset> m_preset;
};

// The tree's text of an object file: its name without the dot and `extension`, matched
// without regard to case; none for a file of another extension.
std::optional<QString> ObjectNodeText(const QString& fileName, const QString& extension);

}  // namespace tools
