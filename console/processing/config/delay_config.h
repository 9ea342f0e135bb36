#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QToolButton>
#include <array>

#include "console/processing/config/base_config.h"
#include "console/processing/config/delay_units.h"
#include "console/shell/controls/spin_edit.h"
#include "service/idl/mixer_interfaces.h"

namespace processing {

// The delay of a processing channel, set in milliseconds or as a distance at an air
// temperature, and switched on or off. Only the switch is announced; the delay, its units and
// the temperature are written without. GUI thread.
class TfrmDelayConfig final : public TfrmBaseConfig {
  public:
    explicit TfrmDelayConfig(shell::ConsoleContext& context, QWidget* parent = nullptr);

    QCheckBox& EnableBox() { return *m_enable; }

    controls::TvnSpinEdit& Length() { return *m_length; }

    controls::TvnSpinEdit& Temperature() { return *m_temperatureEdit; }

    QRadioButton& UnitButton(DelayUnit unit) { return *m_units.at(static_cast<std::size_t>(unit)); }

    QRadioButton& CelsiusButton() { return *m_celsius; }

    QLabel& CalculatedDelay() { return *m_delayLabel; }

    // The coarse (one unit) and fine (0.35 inch) steps.
    void Step(bool fine, bool up);

    double DelayMs() const { return m_delay; }

    double MaxDelayMs() const { return m_maxDelay; }

  protected:
    void RegisterFilters() override;
    void LoadAll() override;
    void RefreshProperty(ePropertyOrd propId) override;

  private:
    void SetDelayMs(double value);
    void SetDisplayValue(double value);
    void SetUnits(DelayUnit unit);
    void SetTemperature(double value);
    void SetTemperatureScale(bool celsius);
    double Celsius() const;
    double MaxDisplayValue() const;
    void Put(const std::function<void(IQVXProcBlock&)>& put);

    QCheckBox* m_enable;
    controls::TvnSpinEdit* m_length;
    QLabel* m_delayLabel;
    std::array<QRadioButton*, 4> m_units{};
    QRadioButton* m_fahrenheit;
    QRadioButton* m_celsius;
    controls::TvnSpinEdit* m_temperatureEdit;
    double m_maxDelay = 250;
    DelayUnit m_unit = DelayUnit::Milliseconds;
    double m_delay = -1;
    double m_temperature = 70;
    bool m_celsiusScale = false;
    double m_displayValue = -1;
    // A value the page shows itself is not the user's.
    bool m_inDisplay = false;
    bool m_inTemperature = false;
    com::ComPtr<IQVXProcBlock> m_block;
};

}  // namespace processing
