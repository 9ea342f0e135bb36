/*
 * Declares the strip widget of an output channel on top of the shared base strip, which drives it
 * through the protected overrides. The gain block and meter are held by value, so the references
 * handed out last as long as the strip.
 */
#pragma once

#include "console/views/base_channel.h"
#include "console/views/strip_blocks.h"

namespace views {

// The strip of one output: gain with its range, mute, NOM and the output level meter.
class TfrmOutputChannel : public TfrmBaseChannel {
  public:
    TfrmOutputChannel(shell::ConsoleContext& context,
                      const shell::TUserInterface& ui,
                      QWidget* parent = nullptr);

    void SetMode(TModeType mode) override;

    GainBlock& Gain() { return m_gain; }

    StripMeter& PostGainMeter() { return m_postGain; }

    // Dereferences the button's pointer, as NomButton does, so both need the buttons to exist
    // already.
    controls::TLedSwitch& MuteButton() { return *m_mute; }

    controls::TLedSwitch& NomButton() { return *m_nom; }

  protected:
    void DoActivate() override;
    void DoDeactivate() override;
    void SetupControls() override;
    void RegisterFilters() override;
    void RefreshProperty(ePropertyOrd propId) override;
    void ShowAsObject() override;
    void ListenerQuality(eQuality quality) override;

    // A fixed number, the same for each output strip whatever its mode.
    int PictureId() const override { return 209; }

  private:
    QGroupBox* m_gainGroup;
    QGroupBox* m_postGainGroup;
    GainBlock m_gain;
    StripMeter m_postGain;
    controls::TLedSwitch* m_mute;
    controls::TLedSwitch* m_nom;
    com::ComPtr<IQVXOutput> m_output;
};

}  // namespace views
