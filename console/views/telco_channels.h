#pragma once

#include "console/shell/controls/color_button.h"
#include "console/shell/controls/multi_position_switch.h"
#include "console/views/base_channel.h"
#include "console/views/strip_blocks.h"
#include "service/idl/telco_interfaces.h"

namespace views {

// What both telephone strips share: the gain block, mute, two meters and the Dialer button,
// which is enabled only in configuration mode on a unit with a link.
class TfrmTelcoChannel : public TfrmBaseChannel {
  public:
    void SetMode(TModeType mode) override;

    GainBlock& Gain() { return m_gain; }

    StripMeter& Meter(int index) { return index == 0 ? *m_first : *m_second; }

    controls::TLedSwitch& MuteButton() { return *m_mute; }

    controls::TColorButton& DialerButton() { return *m_dialer; }

  protected:
    struct Layout {
        QSize size;
        int picture;
        const char* firstMeter;
        eMeterType firstType;
        const char* secondMeter;
        eMeterType secondType;
        int colorPos1;
    };

    TfrmTelcoChannel(shell::ConsoleContext& context,
                     const shell::TUserInterface& ui,
                     const Layout& layout,
                     QWidget* parent);

    void DoActivate() override;
    void DoDeactivate() override;
    void SetupControls() override;
    void RefreshProperty(ePropertyOrd propId) override;
    bool CanEnableControl(const QWidget& control, bool enabled) const override;
    void ShowAsObject() override;
    void ListenerQuality(eQuality quality) override;

    int PictureId() const override { return m_picture; }

    // The strip's own refresh after the base's, inside the updating guard.
    virtual void RefreshOwn(ePropertyOrd propId) = 0;

  private:
    void ApplyMeterRule();
    void ApplyDialerRule();

    const int m_picture;
    const eMeterType m_firstType;
    const eMeterType m_secondType;
    QGroupBox* m_gainGroup;
    QGroupBox* m_firstGroup;
    QGroupBox* m_secondGroup;
    GainBlock m_gain;
    std::unique_ptr<StripMeter> m_first;
    std::unique_ptr<StripMeter> m_second;
    controls::TLedSwitch* m_mute;
    controls::TColorButton* m_dialer;
};

// The telephone's receive side: boost, dial-tone level, noise cancelling, Vorellphase, level
// control, ringer, automatic answer and disconnect.
class TfrmTelcoRxChannel : public TfrmTelcoChannel {
  public:
    TfrmTelcoRxChannel(shell::ConsoleContext& context,
                       const shell::TUserInterface& ui,
                       QWidget* parent = nullptr);

    controls::TMultiPositionSwitch& BoostSwitch() { return *m_boost; }

    QCheckBox& BoostEnable() { return *m_boostEnable; }

    controls::TvnMinMaxSlider& DialToneSlider() { return m_dialToneSlider; }

    controls::TvnSpinEdit& DialToneEdit() { return m_dialToneEdit; }

    controls::TLedSwitch& Button(const QString& objectName);

  protected:
    void SetupControls() override;
    void RegisterFilters() override;
    void RefreshOwn(ePropertyOrd propId) override;

  private:
    bool AutoAnswerOn() const;
    bool AutoDisconnectOn() const;

    QGroupBox* m_boostGroup;
    QCheckBox* m_boostEnable;
    controls::TMultiPositionSwitch* m_boost;
    QGroupBox* m_dialToneGroup;
    controls::TvnMinMaxSlider m_dialToneSlider;
    controls::TvnSpinEdit m_dialToneEdit;
    controls::TLedSwitch* m_noiseCancel;
    controls::TLedSwitch* m_vorellphase;
    controls::TLedSwitch* m_alc;
    controls::TLedSwitch* m_ring;
    controls::TLedSwitch* m_autoAnswer;
    controls::TLedSwitch* m_autoDisconnect;
    com::ComPtr<IQVXTelcoRX> m_rx;
};

// The telephone's transmit side: NOM, mute and gain. Its writes keep the data handler
// attached, so it re-reads its own change.
class TfrmTelcoTxChannel : public TfrmTelcoChannel {
  public:
    TfrmTelcoTxChannel(shell::ConsoleContext& context,
                       const shell::TUserInterface& ui,
                       QWidget* parent = nullptr);

    controls::TLedSwitch& NomButton() { return *m_nom; }

  protected:
    void SetupControls() override;
    void RegisterFilters() override;
    void RefreshOwn(ePropertyOrd propId) override;

  private:
    controls::TLedSwitch* m_nom;
    com::ComPtr<IQVXTelcoTX> m_tx;
};

}  // namespace views
