/*
 * Builds the telephone receive and transmit strips on a shared base. TfrmTelcoChannel owns what
 * both have: gain, mute, two meters and the Dialer button; the subclasses supply a layout and
 * their own controls. After construction, SetupControls connects the meters and obtains the
 * receive or transmit interface, which the subclass handlers and readers need. Property changes
 * then arrive in RefreshProperty, which updates the shared controls and calls RefreshOwn for the
 * rest. Mode, activation and listener quality decide whether the meters are live and the Dialer
 * can be used.
 */
#include "console/views/telco_channels.h"

#include "console/shell/console_context.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"

namespace views {

// The layout carries everything in which the two strips differ here: size, picture, meter titles
// and types, and a colour position. The group boxes must be declared ahead of the gain and the
// meters, because members are initialised in declaration order and those dereference the boxes.
// The meters get their place and scale now, but their channel only in SetupControls.
TfrmTelcoChannel::TfrmTelcoChannel(shell::ConsoleContext& context,
                                   const shell::TUserInterface& ui,
                                   const Layout& layout,
                                   QWidget* parent)
    : TfrmBaseChannel(context, ui, layout.size, parent),
      m_picture(layout.picture),
      m_firstType(layout.firstType),
      m_secondType(layout.secondType),
      m_gainGroup(MakeGroup(*this, QStringLiteral(" Gain "), QRect(300, 4, 120, 130))),
      m_firstGroup(
          MakeGroup(*this, QString::fromLatin1(layout.firstMeter), QRect(430, 4, 100, 130))),
      m_secondGroup(
          MakeGroup(*this, QString::fromLatin1(layout.secondMeter), QRect(536, 4, 100, 130))),
      m_gain(*this, context.prompter, context.timers, *m_gainGroup, Qt::Vertical),
      m_first(std::make_unique<StripMeter>(context.timers,
                                           *m_firstGroup,
                                           QRect(34, 18, 10, 80),
                                           -30,
                                           20,
                                           QStringLiteral(" dBu"),
                                           layout.colorPos1)),
      m_second(std::make_unique<StripMeter>(context.timers,
                                            *m_secondGroup,
                                            QRect(34, 18, 10, 80),
                                            -30,
                                            20,
                                            QStringLiteral(" dBu"),
                                            layout.colorPos1)),
      m_mute(MakeLed(*this, QStringLiteral("Mute"), QRect(230, 60, 60, 20), true)),
      m_dialer(new controls::TColorButton(QStringLiteral("Dialer"), this)) {
    m_gain.Place(kUprightGainSlider, kUprightGainEdit);
    m_mute->setObjectName(QStringLiteral("btnMute"));
    m_dialer->setObjectName(QStringLiteral("btnDialer"));
    m_dialer->setGeometry(230, 100, 60, 24);
    // Stays off until ApplyDialerRule has looked at the mode and the unit.
    m_dialer->setEnabled(false);
    connect(m_dialer, &QAbstractButton::clicked, this, [this] {
        // Both are tested at the click, since the strip may have no unit and the entry point may
        // not have been set.
        if (Unit() && m_context.entryPoints.ShowDialer) {
            m_context.entryPoints.ShowDialer(*Unit());
        }
    });
    // The channel is asked for when the switch is used and not captured here, because none is
    // bound during construction.
    WireSwitch(*this, *m_mute, PRP_MUTE, [this](eOnOffToggle on) {
        return ChannelObject()->put_Mute(on);
    });
}

// The base goes first, since both rules depend on the mode it stores. They run inside Guarded
// because the dialer rule calls the unit, and that call can report a failure.
void TfrmTelcoChannel::SetMode(TModeType mode) {
    TfrmBaseChannel::SetMode(mode);
    Guarded([this] {
        ApplyDialerRule();
        ApplyMeterRule();
    });
}

// The display rule is applied before the base activates and before the meters run, so they start
// with the right display. The dialer rule comes last.
void TfrmTelcoChannel::DoActivate() {
    ApplyMeterRule();
    TfrmBaseChannel::DoActivate();
    m_first->SetRunning(true);
    m_second->SetRunning(true);
    ApplyDialerRule();
}

// The base deactivates first, so the display rule is judged on the state after that; then the
// meters are stopped.
void TfrmTelcoChannel::DoDeactivate() {
    TfrmBaseChannel::DoDeactivate();
    ApplyMeterRule();
    m_first->SetRunning(false);
    m_second->SetRunning(false);
}

// Without a channel the meters stay unconnected. The base call has to come first, as ChannelObject
// is read straight after it.
void TfrmTelcoChannel::SetupControls() {
    TfrmBaseChannel::SetupControls();
    if (IQVXChannel* channel = ChannelObject()) {
        m_first->Connect(*channel, m_firstType);
        m_second->Connect(*channel, m_secondType);
    }
}

// The guard is held across the whole refresh, including the base's part, RefreshOwn and the gain,
// so that controls set from the unit's values are marked as being updated. PRP_ALL refreshes
// everything; another id only the controls that answer to it.
void TfrmTelcoChannel::RefreshProperty(ePropertyOrd propId) {
    UpdatingGuard updating(*this);
    TfrmBaseChannel::RefreshProperty(propId);
    IQVXChannel* channel = ChannelObject();
    if (!channel) {
        return;
    }
    RefreshOwn(propId);
    if (propId == PRP_ALL || propId == PRP_MUTE) {
        m_mute->setChecked(ReadSwitch([&](eOnOffToggle* v) { return channel->get_Mute(v); }));
    }
    // The id is passed on untested, as the gain control picks out the properties that concern it.
    m_gain.Refresh(*channel, propId);
}

// Withholds the Dialer from the general enabling of controls, because ApplyDialerRule alone
// decides when it may be used; otherwise the two could undo each other.
bool TfrmTelcoChannel::CanEnableControl(const QWidget& control, bool) const {
    return &control != m_dialer;
}

// An object shown without a live line has no levels to meter and nothing to dial, so these are
// switched off after the base has set up its own view. The name field shows the group's name in
// place of a channel's.
void TfrmTelcoChannel::ShowAsObject() {
    TfrmBaseChannel::ShowAsObject();
    m_firstGroup->setEnabled(false);
    m_secondGroup->setEnabled(false);
    m_dialer->setEnabled(false);
    NameEdit().setText(shell::GroupName(Group()));
}

// The dialer rule runs on each change of quality, but the meter rule only for values below
// QUALITY_PENDING_UP.
void TfrmTelcoChannel::ListenerQuality(eQuality quality) {
    ApplyDialerRule();
    if (quality < QUALITY_PENDING_UP) {
        ApplyMeterRule();
    }
}

// The answer is taken once, so both meters show the same state.
void TfrmTelcoChannel::ApplyMeterRule() {
    const bool live = MetersLive();
    m_first->ApplyDisplayRule(live);
    m_second->ApplyDisplayRule(live);
}

// Without a unit hasComm keeps its false start value, which leaves the button disabled. The
// comparison is with VARIANT_FALSE because a true VARIANT_BOOL is -1, not 1.
void TfrmTelcoChannel::ApplyDialerRule() {
    VARIANT_BOOL hasComm = VARIANT_FALSE;
    if (Unit()) {
        shell::Check(Unit()->get_HasComm(&hasComm));
    }
    m_dialer->setEnabled(DialerEnabled(Mode(), hasComm != VARIANT_FALSE, IsLibraryObject()));
}

TfrmTelcoRxChannel::TfrmTelcoRxChannel(shell::ConsoleContext& context,
                                       const shell::TUserInterface& ui,
                                       QWidget* parent)
    : TfrmTelcoChannel(
          context,
          ui,
          {QSize(647, 178), 201, " Recv Input ", MT_INPUT, " Post Gain ", MT_POSTGAIN, 95},
          parent),
      m_boostGroup(MakeGroup(*this, QString(), QRect(6, 44, 210, 56))),
      m_boostEnable(new QCheckBox(QStringLiteral("Recv Boost"), m_boostGroup)),
      m_boost(new controls::TMultiPositionSwitch(m_boostGroup)),
      m_dialToneGroup(
          MakeGroup(*this, QStringLiteral(" Dial Tone Level "), QRect(6, 104, 210, 70))),
      m_dialToneSlider(context.timers, m_dialToneGroup),
      m_dialToneEdit(context.prompter, context.timers, m_dialToneGroup),
      m_noiseCancel(MakeLed(*this, QStringLiteral("NC"), QRect(230, 4, 60, 18))),
      m_vorellphase(MakeLed(*this, QStringLiteral("Vorellphase"), QRect(230, 24, 66, 18))),
      m_alc(MakeLed(*this, QStringLiteral("ALC"), QRect(230, 136, 60, 18))),
      m_ring(MakeLed(*this, QStringLiteral("Ring Ind"), QRect(300, 140, 70, 18))),
      m_autoAnswer(MakeLed(*this, QStringLiteral("Auto Ans"), QRect(374, 140, 70, 18))),
      m_autoDisconnect(MakeLed(*this, QStringLiteral("Auto Dcnct"), QRect(448, 140, 80, 18))) {
    // Button finds the switches by these object names, so renaming one here also changes what its
    // callers must ask for.
    const std::pair<QWidget*, const char*> names[] = {
        {m_boostEnable, "cbkRecvBoostEnable"},
        {m_boost, "swtRecvBoost"},
        {m_noiseCancel, "btnNoiseCancel"},
        {m_vorellphase, "btnVorellphase"},
        {m_alc, "btnALC"},
        {m_ring, "btnRingIndicator"},
        {m_autoAnswer, "btnAutoAnswer"},
        {m_autoDisconnect, "btnAutoDisconnect"},
    };
    for (const auto& [control, name] : names) {
        control->setObjectName(QString::fromLatin1(name));
    }
    m_boostEnable->setGeometry(6, 4, 90, 18);
    m_boost->setGeometry(6, 24, 198, 28);
    // The labels follow the order of the boost table in the strip rules: position 2 reads 6 and is
    // written as 6 dB. Changing one without the other would show a wrong level.
    m_boost->SetLabels({"0 dB", "3", "6", "9", "12"});
    m_dialToneSlider.SetOrientation(controls::vorHorizontal);
    m_dialToneSlider.SetPositionMin(-12);
    m_dialToneSlider.SetPositionMax(12);
    m_dialToneSlider.Model().SetIncrement(0.5);
    m_dialToneSlider.Model().SetShowMinMax(false);
    m_dialToneSlider.setGeometry(6, 16, 120, 44);
    m_dialToneEdit.Model().Configure(0, 1, -12, 12, 0);
    m_dialToneEdit.Model().SetUnitText(QStringLiteral(" dB"));
    m_dialToneEdit.setGeometry(130, 26, 70, 21);

    // The slider writes nothing to the unit itself. It moves in halves and hands a whole number to
    // the edit, so 2.5 becomes 2; the edit's handler makes the write.
    m_dialToneSlider.OnPositionChange = [this] {
        m_dialToneEdit.SetValue(DialToneStep(m_dialToneSlider.Position()));
    };
    m_dialToneEdit.OnChange = [this] {
        WriteGuarded(PRP_DTONELVL,
                     [this] { shell::Check(m_rx->put_DialToneLevel(m_dialToneEdit.Value())); });
        // Brings the slider to the whole value that was written. The exchange between the two
        // controls settles, because a whole number rounds to itself.
        m_dialToneSlider.SetPosition(m_dialToneEdit.Value());
    };
    m_boost->OnPositionChange = [this] {
        WriteGuarded(PRP_RXBOOSTLEVEL, [this] {
            shell::Check(m_rx->put_RXBoostLevel(
                static_cast<short>(BoostLevelOfPosition(m_boost->Position()))));
        });
    };
    // Qt emits clicked for a user's action but not for setChecked, so a refresh of the box does
    // not write the value back.
    connect(m_boostEnable, &QCheckBox::clicked, this, [this](bool checked) {
        WriteGuarded(PRP_RXBOOSTENABLE, [this, checked] {
            shell::Check(m_rx->put_RXBoostEnable(checked ? ON : OFF));
        });
    });
    WireSwitch(*this, *m_vorellphase, PRP_VORELLPHASE, [this](eOnOffToggle on) {
        return m_rx->put_Vorellphase(on);
    });
    WireSwitch(*this, *m_alc, PRP_LEVELCONTROL, [this](eOnOffToggle on) {
        return m_rx->put_LevelControl(on);
    });
    // This switch and the three below are given a reader and not a setter: the strip shows these
    // settings as the unit reports them and has no put call for them.
    WireConfiguration(*m_noiseCancel, PRP_NCSEL, [this] {
        return ReadSwitch([this](eOnOffToggle* v) { return m_rx->get_NCSel(v); });
    });
    WireConfiguration(*m_ring, PRP_RINGER, [this] {
        return ReadSwitch([this](eOnOffToggle* v) { return m_rx->get_Ringer(v); });
    });
    WireConfiguration(*m_autoAnswer, PRP_AUTOANSWER, [this] { return AutoAnswerOn(); });
    WireConfiguration(*m_autoDisconnect, PRP_AUTODISCONNECT, [this] { return AutoDisconnectOn(); });
}

// The result is dereferenced untested, so the name must be that of an existing TLedSwitch child.
controls::TLedSwitch& TfrmTelcoRxChannel::Button(const QString& objectName) {
    return *findChild<controls::TLedSwitch*>(objectName);
}

void TfrmTelcoRxChannel::SetupControls() {
    TfrmTelcoChannel::SetupControls();
    // Asks the channel just bound for its receive interface. The handlers wired in the constructor
    // use m_rx, so they depend on this step, which has to be repeated for each new channel.
    m_rx = com::ComPtr<IQVXChannel>(ChannelObject()).As<IQVXTelcoRX>();
}

// Registers the shared properties, such as mute and gain, next to the receive ones. Group and
// Channel are read here, so the strip must already be bound. A property that RefreshOwn is to
// follow needs an entry in this list.
void TfrmTelcoRxChannel::RegisterFilters() {
    TfrmBaseChannel::RegisterFilters();
    for (const ePropertyOrd propId : {PRP_RXBOOSTLEVEL,
                                      PRP_NCSEL,
                                      PRP_LEVELCONTROL,
                                      PRP_DTONELVL,
                                      PRP_VORELLPHASE,
                                      PRP_RINGERSEL,
                                      PRP_AUTODISCONNECT,
                                      PRP_MUTE,
                                      PRP_GAIN,
                                      PRP_MIN,
                                      PRP_MAX,
                                      PRP_MINMAX,
                                      PRP_AUTOANSWER,
                                      PRP_RINGER,
                                      PRP_RXBOOSTENABLE}) {
        AddFilter(Group(), Channel(), propId, QStringLiteral("Rx:"));
    }
}

// Does nothing until SetupControls has obtained the receive interface. Each block reads one
// property afresh from the unit, so the id tells only what changed and not its new value.
void TfrmTelcoRxChannel::RefreshOwn(ePropertyOrd propId) {
    if (!m_rx) {
        return;
    }
    IQVXTelcoRX& rx = *m_rx;
    const auto is = [propId](ePropertyOrd own) { return propId == PRP_ALL || propId == own; };
    if (is(PRP_RXBOOSTLEVEL)) {
        short level = 0;
        shell::Check(rx.get_RXBoostLevel(&level));
        // A level of 9 gives position 3; a level not in the table shows as position 0.
        m_boost->SetPosition(BoostPosition(level));
    }
    if (is(PRP_NCSEL)) {
        m_noiseCancel->setChecked(ReadSwitch([&](eOnOffToggle* v) { return rx.get_NCSel(v); }));
    }
    if (is(PRP_LEVELCONTROL)) {
        m_alc->setChecked(ReadSwitch([&](eOnOffToggle* v) { return rx.get_LevelControl(v); }));
    }
    if (is(PRP_DTONELVL)) {
        double level = 0;
        shell::Check(rx.get_DialToneLevel(&level));
        m_dialToneSlider.SetPosition(level);
    }
    if (is(PRP_VORELLPHASE)) {
        m_vorellphase->setChecked(
            ReadSwitch([&](eOnOffToggle* v) { return rx.get_Vorellphase(v); }));
    }
    // Two ids lead to the same lamp, and for either one the ringer state is read.
    if (is(PRP_RINGERSEL) || propId == PRP_RINGER) {
        m_ring->setChecked(ReadSwitch([&](eOnOffToggle* v) { return rx.get_Ringer(v); }));
    }
    if (is(PRP_AUTODISCONNECT)) {
        m_autoDisconnect->setChecked(AutoDisconnectOn());
    }
    if (is(PRP_AUTOANSWER)) {
        m_autoAnswer->setChecked(AutoAnswerOn());
    }
    if (is(PRP_RXBOOSTENABLE)) {
        m_boostEnable->setChecked(
            ReadSwitch([&](eOnOffToggle* v) { return rx.get_RXBoostEnable(v); }));
    }
}

// Only the value 1 counts as on; 0 and any other number show the lamp as off.
bool TfrmTelcoRxChannel::AutoAnswerOn() const {
    std::int32_t value = 0;
    shell::Check(m_rx->get_AutoAnswer(&value));
    return value == 1;
}

// Unlike auto answer, each type other than 0 counts as on, so the lamp does not tell the types
// apart.
bool TfrmTelcoRxChannel::AutoDisconnectOn() const {
    eAutoDiscType value{};
    shell::Check(m_rx->get_AutoDisconnect(&value));
    return value != 0;
}

TfrmTelcoTxChannel::TfrmTelcoTxChannel(shell::ConsoleContext& context,
                                       const shell::TUserInterface& ui,
                                       QWidget* parent)
    : TfrmTelcoChannel(
          context,
          ui,
          {QSize(647, 139), 210, " Output Level ", MT_POSTGAIN, " Post Gain ", MT_INPUT, 80},
          parent),
      m_nom(MakeLed(*this, QStringLiteral("NOM"), QRect(230, 30, 60, 20))) {
    m_writesDetached = false;
    m_nom->setObjectName(QStringLiteral("btnNOM"));
    // The handler reads m_tx when the switch is used; it is still empty here and is filled by
    // SetupControls.
    WireSwitch(*this, *m_nom, PRP_NOM, [this](eOnOffToggle on) { return m_tx->put_NOM(on); });
}

void TfrmTelcoTxChannel::SetupControls() {
    TfrmTelcoChannel::SetupControls();
    m_tx = com::ComPtr<IQVXChannel>(ChannelObject()).As<IQVXTelcoTX>();
}

// NOM is the one property of the transmit strip's own; the others serve the mute and gain that the
// shared base refreshes.
void TfrmTelcoTxChannel::RegisterFilters() {
    TfrmBaseChannel::RegisterFilters();
    for (const ePropertyOrd propId : {PRP_NOM, PRP_MUTE, PRP_GAIN, PRP_MIN, PRP_MAX, PRP_MINMAX}) {
        AddFilter(Group(), Channel(), propId, QStringLiteral("Tx:"));
    }
}

// The interface is tested first, so a refresh that comes before SetupControls leaves the lamp as
// it is.
void TfrmTelcoTxChannel::RefreshOwn(ePropertyOrd propId) {
    if (m_tx && (propId == PRP_ALL || propId == PRP_NOM)) {
        m_nom->setChecked(ReadSwitch([this](eOnOffToggle* v) { return m_tx->get_NOM(v); }));
    }
}

}  // namespace views
