#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <memory>
#include <vector>

#include "console/diagnostics/base_debug_console.h"
#include "console/diagnostics/sweep_rules.h"
#include "console/shell/controls/led_switch.h"
#include "console/shell/controls/min_max_slider.h"
#include "console/shell/controls/multi_position_switch.h"
#include "console/shell/controls/spin_edit.h"
#include "console/shell/kw_qvx_listener.h"
#include "console/shell/object_events.h"
#include "service/idl/mixer_interfaces.h"

namespace controls {
class ConsoleTimer;
}

namespace diagnostics {

// The "Signal Generator" page: a unit's test signal (input channel, on and off, kind,
// amplitude, frequency), the unit's signal time-out, and an automatic tone sweep driven by a
// console timer. The page writes the generator's properties and follows its changes; while it
// takes the generator's values (Updating) it writes nothing back. A sweep running when the
// page goes switches the signal off; a signal switched on without a sweep stays on (the
// unit's time-out ends it). GUI thread.
class TfrmSignalGenerator : public TfrmBaseDebugConsole, private shell::BaseObjEventHandler {
  public:
    explicit TfrmSignalGenerator(shell::ConsoleContext& context, QWidget* parent = nullptr);
    ~TfrmSignalGenerator() override;

    void SetMinimized(bool minimized) override;

    controls::TLedSwitch btnSignalOn;
    controls::TLedSwitch btnAuto;
    controls::TvnMinMaxSlider sldAmp;
    controls::TvnSpinEdit nedtGain;
    controls::TvnSpinEdit vnSpinEditTimeout;
    controls::TMultiPositionSwitch swsSelection;
    controls::TvnMinMaxSlider sldFreq;
    controls::TvnSpinEdit edtFreq;
    controls::TvnSpinEdit edtBegin;
    controls::TvnSpinEdit edtEnd;
    controls::TvnSpinEdit edtIncrement;
    controls::TvnSpinEdit edtRate;

    QComboBox& UnitList() const { return *m_cmbUnit; }

    QComboBox& InputChannelList() const { return *m_cmbInputChannel; }

    QCheckBox& Repeat() const { return *m_ckbRepeat; }

    QGroupBox& GroupBox() const { return *m_gbxSignalGenerator; }

    bool Sweeping() const;

  protected:
    void UnitAssigned(IQVXUnitObj* unit, bool minimized) override;
    void showEvent(QShowEvent* event) override;

  private:
    // The generator's data change.
    void DataChanged(ePropertyOrd propertyOrd) override;

    void FillUnits();
    void cmbUnitChange();
    void BindUnit(IQVXUnitObj& unit);
    void FillInputChannels();
    void cmbInputChannelChange();
    void btnSignalOnChange();
    void btnAutoChange();
    void swsSelectionPositionChange();
    void AmplitudeEditChange();
    void FrequencyEditChange();
    void TimeoutChange();
    void TimerTick();
    void StopSweep(bool switchOff);
    void ShowGeneratorValues(ePropertyOrd propertyOrd);
    void RenewCaption();
    void RegisterFilters();
    void ListenerData(const shell::ListenerNotice& notice, ePropertyOrd propId);
    void AttachGenerator(bool attach);
    void SetToneControlsEnabled(bool enabled);
    void SaveNormalLayout();
    void PolishNormalLayout();
    Sweep CurrentSweep() const;

    com::ComPtr<IQVXUnitObj> m_givenUnit;
    com::ComPtr<IQVXUnitObj> m_unit;
    std::vector<com::ComPtr<IQVXUnitObj>> m_units;
    com::ComPtr<IQVXSignalGenerator> m_generator;
    std::unique_ptr<shell::BaseObjEvents> m_generatorEvents;
    shell::TkwQVXListener m_listener;
    std::unique_ptr<controls::ConsoleTimer> m_tmrFreq;
    bool m_updating = false;
    bool m_inAmplitude = false;
    bool m_inFrequency = false;
    bool m_inTimeout = false;

    QGroupBox* m_gbxSignalGenerator;
    QComboBox* m_cmbUnit;
    QComboBox* m_cmbInputChannel;
    QLabel* m_lblAmp;
    QLabel* m_lblTimeout;
    QGroupBox* m_gbxSelection;
    QGroupBox* m_gbxFrequency;
    QCheckBox* m_ckbRepeat;
    std::vector<QWidget*> m_toneControls;

    struct NormalLayout {
        QRect page;
        QRect groupBox;
        QPoint ampEdit;
        QPoint ampLabel;
        QPoint signalOn;
        QPoint channelList;
    };

    NormalLayout m_normal;
    bool m_normalPolished = false;
};

}  // namespace diagnostics
