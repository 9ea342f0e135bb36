/*
 * Reads and writes pin commands through a cursor kept in the GPIO object: port, pin and active
 * state are selected first, and later calls act on that selection. Commands come from the GPIO
 * object itself, or from the preset when one is set, where writes are limited to pins the preset
 * includes. Because the cursor is shared, methods that walk pins or flip the state move it for
 * every later call, and some put the state back. Without a GPIO object, reads give fixed defaults
 * and writes do nothing.
 */
#include "console/tools/control_builder_presenter.h"

#include "console/shell/service_error.h"

namespace tools {

namespace {

using shell::Check;

// Display text only: an unset command is an empty string everywhere else, so this must not be
// written back as a command.
const QString kPresenterNone = QStringLiteral("<NONE>");

// VARIANT_TRUE is -1, so a plain cast of true, which gives 1, would not match it.
VARIANT_BOOL Ole(bool value) {
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

}  // namespace

int ControlBuilderPresenter::NumPins() const {
    short pins = 0;
    if (m_gpio) {
        Check(m_gpio->get_NumPins(&pins));
    }
    return pins;
}

// Falls back to port 1 without a GPIO object, so callers get a valid port number.
int ControlBuilderPresenter::ContextPort() const {
    short port = 1;
    if (m_gpio) {
        Check(m_gpio->get_ContextPort(&port));
    }
    return port;
}

int ControlBuilderPresenter::ContextPin() const {
    short pin = 0;
    if (m_gpio) {
        Check(m_gpio->get_ContextPin(&pin));
    }
    return pin;
}

bool ControlBuilderPresenter::ContextActive() const {
    VARIANT_BOOL active = VARIANT_TRUE;
    if (m_gpio) {
        Check(m_gpio->get_ContextActive(&active));
    }
    return active != VARIANT_FALSE;
}

bool ControlBuilderPresenter::ContextProgrammable() const {
    VARIANT_BOOL programmable = VARIANT_FALSE;
    if (m_gpio) {
        Check(m_gpio->get_ContextProgrammable(&programmable));
    }
    return programmable != VARIANT_FALSE;
}

bool ControlBuilderPresenter::ContextStatus() const {
    VARIANT_BOOL status = VARIANT_FALSE;
    if (m_gpio) {
        Check(m_gpio->get_ContextStatus(&status));
    }
    return status != VARIANT_FALSE;
}

// Anything other than 1 selects port 2, so 0 or 3 also lands there.
void ControlBuilderPresenter::SelectPort(int port) {
    if (m_gpio) {
        Check(m_gpio->put_ContextPort(port == 1 ? 1 : 2));
    }
}

// Returns the new pin's status, or nothing if the pin is out of range, in which case the earlier
// selection stays. Without a GPIO object no pin is in range.
std::optional<bool> ControlBuilderPresenter::SelectPin(int pin) {
    if (!m_gpio || pin < 1 || pin > NumPins()) {
        return std::nullopt;
    }
    Check(m_gpio->put_ContextPin(static_cast<short>(pin)));
    return ContextStatus();
}

void ControlBuilderPresenter::SetPinState(bool active) {
    if (m_gpio) {
        Check(m_gpio->put_ContextActive(Ole(active)));
    }
}

// Reads each pin under the port and state already selected, and leaves the cursor on the last pin,
// so a caller that needs a certain pin must select it afterwards.
std::vector<ControlPinInfo> ControlBuilderPresenter::LoadPins() {
    std::vector<ControlPinInfo> pins;
    const int count = NumPins();
    for (int pin = 1; pin <= count; ++pin) {
        SelectPin(pin);
        pins.push_back({pin, ContextProgrammable(), ContextStatus()});
    }
    return pins;
}

// The search moves the cursor: on success the returned pin is left selected, while on -1 the last
// pin tried is.
int ControlBuilderPresenter::FirstProgrammablePin() {
    const int count = NumPins();
    for (int pin = 1; pin <= count; ++pin) {
        SelectPin(pin);
        if (ContextProgrammable()) {
            return pin;
        }
    }
    return -1;
}

QString ControlBuilderPresenter::GetPinCommand() const {
    BSTR command;
    if (!m_gpio) {
        return {};
    }
    if (!m_preset) {
        Check(m_gpio->get_ContextGPIO(&command));
    } else if (PinInPreset()) {
        Check(m_preset->get_GPIO(static_cast<short>(ContextPin()),
                                 ContextActive() ? 1 : 0,
                                 static_cast<short>(ContextPort()),
                                 &command));
    }
    return QString::fromStdU16String(command);
}

void ControlBuilderPresenter::Announce(IQVXBaseObj& object) {
    Check(object.FireDataChanged(PRP_CMD));
}

// In preset mode a pin the preset does not include is skipped without a write or a notification.
// Otherwise the object that was written, GPIO or preset, is the one that announces the change.
void ControlBuilderPresenter::SetPinCommand(const QString& command) {
    if (!m_gpio) {
        return;
    }
    if (!m_preset) {
        Check(m_gpio->put_ContextGPIO(command.toStdU16String()));
        Announce(*m_gpio);
    } else if (PinInPreset()) {
        Check(m_preset->put_GPIO(static_cast<short>(ContextPin()),
                                 ContextActive() ? 1 : 0,
                                 static_cast<short>(ContextPort()),
                                 command.toStdU16String()));
        Announce(*m_preset);
    }
}

// Inclusion is asked for the selected state as well as the pin and port, so the answer belongs to
// one of the pin's two commands.
bool ControlBuilderPresenter::PinInPreset() const {
    short included = 0;
    if (m_gpio && m_preset) {
        Check(m_preset->get_HasGPIO(static_cast<short>(ContextPin()),
                                    ContextActive() ? 1 : 0,
                                    static_cast<short>(ContextPort()),
                                    &included));
    }
    return included != 0;
}

// Sets both states together, whichever is selected, so a pin's active and inactive commands enter
// or leave the preset as a pair. The change is announced once, after both writes.
void ControlBuilderPresenter::SetPinInPreset(bool included) {
    if (!m_gpio || !m_preset) {
        return;
    }
    const auto pin = static_cast<short>(ContextPin());
    const auto port = static_cast<short>(ContextPort());
    for (short active : {1, 0}) {
        Check(m_preset->put_HasGPIO(pin, active, port, included ? 1 : 0));
    }
    Announce(*m_preset);
}

// Prefers the selected state's command and falls back to the opposite state's, so the text
// returned may not belong to the selected state.
QString ControlBuilderPresenter::ShownCommand() {
    QString command = GetPinCommand();
    if (command.isEmpty() && m_gpio) {
        const bool active = ContextActive();
        SetPinState(!active);
        command = GetPinCommand();
        // Puts the caller's state back, since later reads and writes depend on it.
        SetPinState(active);
    }
    return command;
}

PinCommandTexts ControlBuilderPresenter::CommandTexts() {
    PinCommandTexts texts{kPresenterNone, kPresenterNone};
    if (!m_gpio) {
        return texts;
    }
    const bool active = ContextActive();
    // The original state comes last, so the loop ends with the cursor as it was: if active is
    // true, it visits false, then true.
    for (bool state : {!active, active}) {
        SetPinState(state);
        const QString command = GetPinCommand();
        (state ? texts.active : texts.inactive) = command.isEmpty() ? kPresenterNone : command;
    }
    return texts;
}

// Visits both ports, every pin and both states; with 25 pins that is 2 x 25 x 2 = 100 selections.
// Clearing goes through SetPinCommand, so in preset mode only included pins are emptied, and each
// write sends its own notification.
void ControlBuilderPresenter::ClearAll() {
    if (!m_gpio) {
        return;
    }
    const int count = NumPins();
    for (int port : {1, 2}) {
        Check(m_gpio->put_ContextPort(static_cast<short>(port)));
        for (int pin = 1; pin <= count; ++pin) {
            Check(m_gpio->put_ContextPin(static_cast<short>(pin)));
            for (bool active : {false, true}) {
                SetPinState(active);
                // Asked after port, pin and state are all set, because the answer applies to the
                // current selection.
                if (ContextProgrammable()) {
                    SetPinCommand(QString());
                }
            }
        }
    }
    // Ends on port 1 whatever was selected before; the caller's pin and state are not restored.
    Check(m_gpio->put_ContextPort(1));
}

// Strips the extension, ignoring case: "Lamp.ABC" with "abc" has the suffix ".abc", so 8 - 4 = 4
// characters remain, "Lamp". A name that is only the suffix gives nothing, so a returned text is
// never empty.
std::optional<QString> ObjectNodeText(const QString& fileName, const QString& extension) {
    const QString suffix = QLatin1Char('.') + extension;
    if (extension.isEmpty() || fileName.size() <= suffix.size() ||
        !fileName.endsWith(suffix, Qt::CaseInsensitive)) {
        return std::nullopt;
    }
    return fileName.left(fileName.size() - suffix.size());
}

}  // namespace tools
