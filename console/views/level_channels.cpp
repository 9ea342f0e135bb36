/*
 * Builds the mixer strips that share a gain block, a mute lamp and level meters, and drives them
 * from one channel object. A LevelStripLayout passed up by each derived constructor decides size,
 * orientation, meters and filter name, so the shared class holds the common behaviour and the
 * derived ones add their lamps. SetupControls ties the meters and any extra interface to the
 * channel, RegisterFilters names the property changes to hear of, and RefreshProperty reads the
 * values back into the controls. The derived classes join in through RegisterOwnFilters and
 * RefreshOwn, which read interfaces fetched in SetupControls, so their lamps stay unlit or
 * untouched until that has run.
 */
#include "console/views/level_channels.h"

#include "console/shell/console_context.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"

namespace views {

// The order of initialisation matters here. The base class reads layout.size before the layout is
// moved into m_layout, and m_layout is declared first in the class because the gain group, the
// gain block and the body all read from it. m_gain in turn needs m_gainGroup to exist already.
TfrmLevelChannel::TfrmLevelChannel(shell::ConsoleContext& context,
                                   const shell::TUserInterface& ui,
                                   LevelStripLayout layout,
                                   QWidget* parent)
    : TfrmBaseChannel(context, ui, layout.size, parent),
      m_layout(std::move(layout)),
      m_gainGroup(
          MakeGroup(*this,
                    m_layout.gainOrientation == Qt::Vertical ? QStringLiteral(" Gain ") : QString(),
                    m_layout.gainOrientation == Qt::Vertical ? QRect(220, 4, 120, 130)
                                                             : QRect(140, 4, 260, 70))),
      m_gain(*this, context.prompter, context.timers, *m_gainGroup, m_layout.gainOrientation),
      m_mute(MakeLed(*this, QStringLiteral("Mute"), QRect(140, 48, 0, 0), true)) {
    const bool vertical = m_layout.gainOrientation == Qt::Vertical;
    if (vertical) {
        m_gain.Place(kUprightGainSlider, kUprightGainEdit);
        m_mute->setGeometry(140, 60, 60, 20);
    } else {
        // Tall enough for the scale's numbers under the range pointers and ticks.
        m_gain.Place(QRect(8, 12, 170, 50), QRect(184, 24, 70, 21));
        m_mute->setGeometry(410, 50, 60, 20);
    }
    m_mute->setObjectName(QStringLiteral("btnMute"));
    // Upright strips place their meter groups side by side: each is 90 wide and the step is 96, so
    // two meters stand at 350 and 446 with a gap of 6. The horizontal place is fixed at 480, which
    // suits a layout with a single meter; a second one would land on top of the first.
    int left = vertical ? 350 : 410;
    for (const LevelStripLayout::Meter& meter : m_layout.meters) {
        QGroupBox* group = MakeGroup(*this,
                                     QString::fromLatin1(meter.title),
                                     vertical ? QRect(left, 4, 90, 130) : QRect(480, 4, 160, 70));
        m_meterGroups.push_back(group);
        m_meters.push_back(
            std::make_unique<StripMeter>(context.timers,
                                         *group,
                                         vertical ? QRect(30, 18, 10, 80) : QRect(10, 30, 140, 10),
                                         -30,
                                         20,
                                         QStringLiteral(" dBu")));
        left += 96;
    }
    // The channel is asked for when the switch is worked, not captured here, so the write goes to
    // whichever channel the strip holds at that moment.
    WireSwitch(*this, *m_mute, PRP_MUTE, [this](eOnOffToggle on) {
        return ChannelObject()->put_Mute(on);
    });
}

// The derived constructors call this from their initialiser lists, passing callbacks that read
// m_input or m_block. Those members are declared after the lamps, so a state callback must not run
// before the strip is fully constructed.
controls::TLedSwitch* TfrmLevelChannel::AddConfiguration(const QString& caption,
                                                         const QString& objectName,
                                                         const QRect& rect,
                                                         ePropertyOrd propId,
                                                         std::function<bool()> state) {
    controls::TLedSwitch* led = MakeLed(*this, caption, rect);
    led->setObjectName(objectName);
    WireConfiguration(*led, propId, std::move(state));
    return led;
}

// The base takes the new mode first, so the meter rule is worked out from the state it leaves
// behind.
void TfrmLevelChannel::SetMode(TModeType mode) {
    TfrmBaseChannel::SetMode(mode);
    Guarded([this] { ApplyMeterRule(); });
}

// The display rule is applied before the meters start running; DoDeactivate goes the other way,
// stopping them first and applying the rule last, once the base has deactivated.
void TfrmLevelChannel::DoActivate() {
    ApplyMeterRule();
    TfrmBaseChannel::DoActivate();
    for (const auto& meter : m_meters) {
        meter->SetRunning(true);
    }
}

void TfrmLevelChannel::DoDeactivate() {
    TfrmBaseChannel::DoDeactivate();
    for (const auto& meter : m_meters) {
        meter->SetRunning(false);
    }
    ApplyMeterRule();
}

void TfrmLevelChannel::SetupControls() {
    TfrmBaseChannel::SetupControls();
    if (IQVXChannel* channel = ChannelObject()) {
        // The index pairs each meter with its layout entry, which holds because the constructor
        // adds exactly one meter per entry, in the same order. Without a channel the meters are
        // left unconnected.
        for (std::size_t i = 0; i < m_meters.size(); ++i) {
            m_meters[i]->Connect(*channel, m_layout.meters[i].type);
        }
    }
}

void TfrmLevelChannel::RegisterFilters() {
    TfrmBaseChannel::RegisterFilters();
    for (const ePropertyOrd propId : {PRP_GAIN, PRP_MIN, PRP_MAX, PRP_MINMAX, PRP_MUTE}) {
        AddFilter(Group(), Channel(), propId, QString::fromLatin1(m_layout.filterName));
    }
    RegisterOwnFilters();
}

// The updating guard spans the whole refresh, the derived part included. Without a channel just
// the base part is refreshed, so RefreshOwn can count on one being present.
void TfrmLevelChannel::RefreshProperty(ePropertyOrd propId) {
    UpdatingGuard updating(*this);
    TfrmBaseChannel::RefreshProperty(propId);
    IQVXChannel* channel = ChannelObject();
    if (!channel) {
        return;
    }
    // The gain block is given every property id and not just its own, while mute is reread for
    // PRP_ALL or PRP_MUTE.
    m_gain.Refresh(*channel, propId);
    if (propId == PRP_ALL || propId == PRP_MUTE) {
        m_mute->setChecked(ReadSwitch([&](eOnOffToggle* v) { return channel->get_Mute(v); }));
    }
    RefreshOwn(propId);
}

void TfrmLevelChannel::ShowAsObject() {
    TfrmBaseChannel::ShowAsObject();
    if (m_layout.metersDisabledAsObject) {
        for (QGroupBox* group : m_meterGroups) {
            group->setEnabled(false);
        }
    }
    // Set after the base has run, so the group's name is what the edit ends up showing.
    NameEdit().setText(shell::GroupName(m_layout.group));
}

void TfrmLevelChannel::ListenerQuality(eQuality quality) {
    // This depends on the order of the eQuality values: the rule is applied again for those ranked
    // below QUALITY_PENDING_UP, and the others change nothing here.
    if (quality < QUALITY_PENDING_UP) {
        ApplyMeterRule();
    }
}

void TfrmLevelChannel::ApplyMeterRule() {
    // Asked once, so that all the strip's meters follow the same answer.
    const bool live = MetersLive();
    for (const auto& meter : m_meters) {
        meter->ApplyDisplayRule(live);
    }
}

TfrmLineChannel::TfrmLineChannel(shell::ConsoleContext& context,
                                 const shell::TUserInterface& ui,
                                 QWidget* parent)
    : TfrmLevelChannel(context,
                       ui,
                       {QSize(647, 139),
                        grp_L,
                        212,
                        Qt::Vertical,
                        "Line:",
                        {{" Pre Gain ", MT_INPUT}, {" Post Gain ", MT_POSTGAIN}},
                        true},
                       parent),
      m_agc(AddConfiguration(
          QStringLiteral("AGC"), QStringLiteral("btnAGC"), QRect(140, 90, 60, 20), PRP_AGC, [this] {
              return AgcOn();
          })) {}

void TfrmLineChannel::SetupControls() {
    TfrmLevelChannel::SetupControls();
    // Kept for AgcOn, which answers false while this is null, so the lamp then shows unlit.
    m_input = com::ComPtr<IQVXChannel>(ChannelObject()).As<IQVXInput>();
}

void TfrmLineChannel::RegisterOwnFilters() {
    AddFilter(Group(), Channel(), PRP_AGC, QStringLiteral("Line:"));
}

void TfrmLineChannel::RefreshOwn(ePropertyOrd propId) {
    if (propId == PRP_ALL || propId == PRP_AGC) {
        m_agc->setChecked(AgcOn());
    }
}

bool TfrmLineChannel::AgcOn() const {
    return m_input && ReadSwitch([this](eOnOffToggle* v) { return m_input->get_AGC(v); });
}

// Has no lamps of its own, so the empty RegisterOwnFilters and RefreshOwn of the base class serve
// it.
TfrmFaderChannel::TfrmFaderChannel(shell::ConsoleContext& context,
                                   const shell::TUserInterface& ui,
                                   QWidget* parent)
    : TfrmLevelChannel(context,
                       ui,
                       {QSize(647, 79),
                        grp_F,
                        208,
                        Qt::Horizontal,
                        "Fader:",
                        {{"Post Gain", MT_POSTGAIN}},
                        false},
                       parent) {}

TfrmProcessChannel::TfrmProcessChannel(shell::ConsoleContext& context,
                                       const shell::TUserInterface& ui,
                                       QWidget* parent)
    : TfrmLevelChannel(context,
                       ui,
                       {QSize(647, 79),
                        grp_P,
                        214,
                        Qt::Horizontal,
                        "Proc:",
                        {{"Process Meter", MT_NONGATED}},
                        false},
                       parent),
      m_filter(AddConfiguration(QStringLiteral("Filter"),
                                QStringLiteral("btnFilter"),
                                QRect(6, 50, 44, 20),
                                PRP_FILTERPROPID,
                                [this] { return FilterLit(); })),
      m_delay(AddConfiguration(QStringLiteral("Delay"),
                               QStringLiteral("btnDelay"),
                               QRect(52, 50, 44, 20),
                               PRP_DELAYSELECT,
                               [this] {
                                   return ReadSwitch([this](eOnOffToggle* v) {
                                       return m_block->get_DelaySelect(v);
                                   });
                               })),
      m_compressor(AddConfiguration(QStringLiteral("Cmprs"),
                                    QStringLiteral("btnCmprs"),
                                    QRect(98, 50, 44, 20),
                                    PRP_COMPSELECT,
                                    [this] {
                                        return ReadSwitch([this](eOnOffToggle* v) {
                                            return m_block->get_CompSelect(v);
                                        });
                                    })) {}

void TfrmProcessChannel::SetupControls() {
    TfrmLevelChannel::SetupControls();
    m_block = com::ComPtr<IQVXChannel>(ChannelObject()).As<IQVXProcBlock>();
}

void TfrmProcessChannel::RegisterOwnFilters() {
    const QString name = QStringLiteral("Proc:");
    // Bypass and filter changes are listened for under grp_ALL instead of the strip's own group,
    // and both end in the Filter lamp being worked out again. Delay and compressor changes come
    // under the strip's own group and channel.
    AddFilter(grp_ALL, 255, PRP_BYPASS, name);
    AddFilter(grp_ALL, Channel(), PRP_QVXFILTER, name);
    AddFilter(Group(), Channel(), PRP_DELAYSELECT, name);
    AddFilter(Group(), Channel(), PRP_COMPSELECT, name);
}

void TfrmProcessChannel::RefreshOwn(ePropertyOrd propId) {
    if (!m_block) {
        return;
    }
    // Three ids lead to the Filter lamp because its state is computed by FilterLit and not read
    // from one property. A PRP_DELAYSELECT, by contrast, rereads the Delay lamp alone.
    if (propId == PRP_ALL || propId == PRP_BYPASS || propId == PRP_QVXFILTER) {
        m_filter->setChecked(FilterLit());
    }
    if (propId == PRP_ALL || propId == PRP_DELAYSELECT) {
        m_delay->setChecked(
            ReadSwitch([this](eOnOffToggle* v) { return m_block->get_DelaySelect(v); }));
    }
    if (propId == PRP_ALL || propId == PRP_COMPSELECT) {
        m_compressor->setChecked(
            ReadSwitch([this](eOnOffToggle* v) { return m_block->get_CompSelect(v); }));
    }
}

bool TfrmProcessChannel::FilterLit() const {
    // The null test comes first, so the callback that fetches a filter by node is never run
    // without a block.
    return m_block &&
           FiltersLit([this](int node,
                             IQVXFilter** filter) { return m_block->get_GetFilter(node, filter); },
                      15);
}

}  // namespace views
