#pragma once

#include <QComboBox>
#include <array>

#include "console/shell/controls/multi_position_switch.h"
#include "console/views/base_channel.h"
#include "console/views/strip_blocks.h"
#include "service/idl/input_interfaces.h"

namespace views {

// The strip of one microphone: coarse and fine gain, four meters along its signal chain,
// phantom power, the PA-adaptive and echo-canceller reference, mute and the lamps of its
// processing stages, which open their configuration pages.
class TfrmMicChannel : public TfrmBaseChannel {
  public:
    TfrmMicChannel(shell::ConsoleContext& context,
                   const shell::TUserInterface& ui,
                   QWidget* parent = nullptr);

    void SetMode(TModeType mode) override;

    GainBlock& Gain() { return m_gain; }

    QComboBox& ReferenceList() { return *m_reference; }

    controls::TMultiPositionSwitch& CoarseGain() { return *m_coarse; }

    StripMeter& Meter(int index) { return *m_meters.at(index); }

    QString ReferenceLabel() const { return m_referenceLabel; }

    // Where the reference label's text is painted, above the reference list.
    QRect ReferenceLabelRect() const;

    controls::TLedSwitch& Button(const QString& objectName);

  protected:
    void DoActivate() override;
    void DoDeactivate() override;
    void SetupControls() override;
    void RegisterFilters() override;
    void RefreshProperty(ePropertyOrd propId) override;
    void ShowAsObject() override;
    void ListenerData(const shell::ListenerNotice& notice, ePropertyOrd propId) override;
    void ListenerQuality(eQuality quality) override;

    int PictureId() const override { return 211; }

    void paintEvent(QPaintEvent* event) override;

  private:
    void FillReferenceList();
    void ShowReference();
    void ReferenceChosen(int item);
    void CoarseGainMoved();
    void RescalePreGain(int coarseGainDb);
    void ApplyMeterRule();
    bool FilterLit() const;
    bool GateLit() const;

    QGroupBox* m_gainGroup;
    GainBlock m_gain;
    controls::TMultiPositionSwitch* m_coarse;
    QComboBox* m_reference;
    QString m_referenceLabel = QStringLiteral("PA Adapt and AEC Reference");
    std::array<std::unique_ptr<StripMeter>, 4> m_meters;
    std::array<QGroupBox*, 4> m_meterGroups{};
    controls::TLedSwitch* m_phantom;
    controls::TLedSwitch* m_aec;
    controls::TLedSwitch* m_noiseCancel;
    controls::TLedSwitch* m_mute;
    controls::TLedSwitch* m_filter;
    controls::TLedSwitch* m_agc;
    controls::TLedSwitch* m_alc;
    controls::TLedSwitch* m_gate;
    com::ComPtr<IQVXMIC> m_mic;
    ReferenceCounts m_counts;
};

}  // namespace views
