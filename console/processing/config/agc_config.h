#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <memory>

#include "console/processing/config/base_config.h"
#include "console/processing/config/slider_edit_pair.h"
#include "console/views/strip_blocks.h"
#include "service/idl/input_interfaces.h"

namespace processing {

// The AGC/ALC page of a microphone (AGC, ALC or off, and the AGC's settings) or of a line
// input ("Enable AGC"), with the meter of the gain the AGC applies now. GUI thread.
class TfrmAGCConfig final : public TfrmBaseConfig {
  public:
    explicit TfrmAGCConfig(shell::ConsoleContext& context, QWidget* parent = nullptr);

    QRadioButton& AgcButton() { return *m_agc; }

    QRadioButton& AlcButton() { return *m_alc; }

    QRadioButton& OffButton() { return *m_off; }

    QCheckBox& EnableBox() { return *m_enable; }

    SliderEditPair& MaxGain() { return m_maxGain; }

    SliderEditPair& TargetLevel() { return m_targetLevel; }

    SliderEditPair& ResponseTime() { return m_responseTime; }

    SliderEditPair& Threshold() { return m_threshold; }

    views::StripMeter& ActiveGain() { return *m_activeGain; }

    // Whether the settings take input (not while ALC is chosen).
    bool SettingsEnabled() const { return m_maxGainBox->isEnabled(); }

    void UpdateMeters(shell::TModeType mode) override;

  protected:
    void RegisterFilters() override;
    void LoadAll() override;
    void RefreshProperty(ePropertyOrd propId) override;
    void ListenerQuality(eQuality quality) override;

  private:
    void EnableSettings(bool enabled);
    void ModeClicked(QRadioButton& button);
    void RefreshMeter();
    // The object the settings are written to; null for a unit or group without one.
    com::ComPtr<IQVXInput> SettingsObject() const;
    com::ComPtr<IQVXMIC> Microphone() const;
    void WriteSetting(ePropertyOrd propId, const std::function<void(IQVXInput&)>& put);

    QRadioButton* m_agc;
    QRadioButton* m_alc;
    QRadioButton* m_off;
    QCheckBox* m_enable;
    QGroupBox* m_modeBox;
    QGroupBox* m_maxGainBox;
    QGroupBox* m_targetBox;
    QGroupBox* m_responseBox;
    QGroupBox* m_thresholdBox;
    QGroupBox* m_activeGainBox;
    SliderEditPair m_maxGain;
    SliderEditPair m_targetLevel;
    SliderEditPair m_responseTime;
    SliderEditPair m_threshold;
    std::unique_ptr<views::StripMeter> m_activeGain;
};

}  // namespace processing
