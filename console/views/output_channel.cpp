/*
 * Runs the strip of one output: gain, a post-gain meter, and the Mute and NOM switches.
 * SetupControls fetches the output interface and connects the meter, RegisterFilters subscribes to
 * the properties, and RefreshProperty reads the values back into the controls. The base class's
 * step runs within each of these overrides, and its place in the order differs between activation
 * and deactivation.
 */
#include "console/views/output_channel.h"

#include "console/shell/console_context.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"

namespace views {

TfrmOutputChannel::TfrmOutputChannel(shell::ConsoleContext& context,
                                     const shell::TUserInterface& ui,
                                     QWidget* parent)
    : TfrmBaseChannel(context, ui, QSize(647, 139), parent),
      m_gainGroup(MakeGroup(*this, QStringLiteral(" Gain "), QRect(220, 4, 120, 130))),
      m_postGainGroup(MakeGroup(*this, QStringLiteral(" Output Level "), QRect(350, 4, 110, 130))),
      m_gain(*this, context.prompter, context.timers, *m_gainGroup, Qt::Vertical),
      m_postGain(
          context.timers, *m_postGainGroup, QRect(40, 18, 10, 80), -30, 20, QStringLiteral(" dB")),
      m_mute(MakeLed(*this, QStringLiteral("Mute"), QRect(140, 60, 60, 20), true)),
      m_nom(MakeLed(*this, QStringLiteral("NOM"), QRect(140, 90, 60, 20))) {
    m_gain.Place(kUprightGainSlider, kUprightGainEdit);
    m_mute->setObjectName(QStringLiteral("btnMute"));
    m_nom->setObjectName(QStringLiteral("btnNOM"));
    // The channel is looked up at each switch change, not captured here, because the constructor
    // runs before SetupControls has a channel to work with.
    WireSwitch(*this, *m_mute, PRP_MUTE, [this](eOnOffToggle on) {
        return ChannelObject()->put_Mute(on);
    });
    WireSwitch(*this, *m_nom, PRP_NOM, [this](eOnOffToggle on) { return m_output->put_NOM(on); });
}

void TfrmOutputChannel::SetMode(TModeType mode) {
    TfrmBaseChannel::SetMode(mode);
    Guarded([this] { m_postGain.ApplyDisplayRule(MetersLive()); });
}

// The meter's display rule is applied before the base activates, and the meter is set running only
// once that has finished.
void TfrmOutputChannel::DoActivate() {
    m_postGain.ApplyDisplayRule(MetersLive());
    TfrmBaseChannel::DoActivate();
    m_postGain.SetRunning(true);
}

// The base deactivates first; MetersLive is then asked again, so the display rule follows the
// state after deactivation.
void TfrmOutputChannel::DoDeactivate() {
    TfrmBaseChannel::DoDeactivate();
    m_postGain.SetRunning(false);
    m_postGain.ApplyDisplayRule(MetersLive());
}

void TfrmOutputChannel::SetupControls() {
    TfrmBaseChannel::SetupControls();
    m_output = com::ComPtr<IQVXChannel>(ChannelObject()).As<IQVXOutput>();
    if (IQVXChannel* channel = ChannelObject()) {
        m_postGain.Connect(*channel, MT_POSTGAIN);
    }
}

void TfrmOutputChannel::RegisterFilters() {
    TfrmBaseChannel::RegisterFilters();
    // Besides the two switches, the gain and its limits are watched, since m_gain.Refresh is
    // handed each of these property ids.
    for (const ePropertyOrd propId : {PRP_NOM, PRP_MUTE, PRP_GAIN, PRP_MIN, PRP_MAX, PRP_MINMAX}) {
        AddFilter(Group(), Channel(), propId, QStringLiteral("Output:"));
    }
}

void TfrmOutputChannel::RefreshProperty(ePropertyOrd propId) {
    // Created before the base's refresh so that it covers the whole update, and released on each
    // way out, the early return included.
    UpdatingGuard updating(*this);
    TfrmBaseChannel::RefreshProperty(propId);
    IQVXChannel* channel = ChannelObject();
    if (!channel || !m_output) {
        return;
    }
    // PRP_ALL reads every control; a single id reads just its own switch, while the gain block
    // gets each id and sorts it out itself.
    if (propId == PRP_ALL || propId == PRP_NOM) {
        m_nom->setChecked(ReadSwitch([&](eOnOffToggle* v) { return m_output->get_NOM(v); }));
    }
    if (propId == PRP_ALL || propId == PRP_MUTE) {
        m_mute->setChecked(ReadSwitch([&](eOnOffToggle* v) { return channel->get_Mute(v); }));
    }
    m_gain.Refresh(*channel, propId);
}

void TfrmOutputChannel::ShowAsObject() {
    TfrmBaseChannel::ShowAsObject();
    m_postGainGroup->setEnabled(false);
    // Set after the base's step so that the group's name is the text that remains.
    NameEdit().setText(shell::GroupName(grp_O));
}

void TfrmOutputChannel::ListenerQuality(eQuality quality) {
    // Qualities from QUALITY_PENDING_UP upwards leave the meter's display as it is.
    if (quality < QUALITY_PENDING_UP) {
        m_postGain.ApplyDisplayRule(MetersLive());
    }
}

}  // namespace views
