#include "console/views/mic_channel.h"

#include <QLabel>
#include <QPainter>
#include <tuple>

#include "console/shell/console_context.h"
#include "console/shell/controls/form_scaling.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"

namespace views {

namespace {

struct MeterPlace {
    const char* title;
    eMeterType type;
    int left;
};

// The four meters along the signal chain, left to right.
constexpr std::array<MeterPlace, 4> kMeters = {{
    {" Pre Gain ", MT_INPUT, 232},
    {" Post Gain ", MT_POSTGAIN, 446},
    {" Post Process ", MT_NONGATED, 510},
    {" Post Gate ", MT_GATED, 574},
}};

}  // namespace

TfrmMicChannel::TfrmMicChannel(shell::ConsoleContext& context,
                               const shell::TUserInterface& ui,
                               QWidget* parent)
    : TfrmBaseChannel(context, ui, QSize(647, 178), parent),
      m_gainGroup(MakeGroup(*this, QStringLiteral(" Gain "), QRect(292, 4, 150, 170))),
      m_gain(*this, context.prompter, context.timers, *m_gainGroup, Qt::Vertical),
      m_coarse(new controls::TMultiPositionSwitch(m_gainGroup)),
      m_reference(new QComboBox(this)),
      m_phantom(MakeLed(*this, QStringLiteral("PPWR"), QRect(6, 96, 52, 18))),
      m_aec(MakeLed(*this, QStringLiteral("AEC"), QRect(62, 96, 52, 18))),
      m_noiseCancel(MakeLed(*this, QStringLiteral("NC"), QRect(118, 96, 52, 18))),
      m_mute(MakeLed(*this, QStringLiteral("Mute"), QRect(174, 96, 52, 18), true)),
      m_filter(MakeLed(*this, QStringLiteral("Filter"), QRect(6, 120, 52, 18))),
      m_agc(MakeLed(*this, QStringLiteral("AGC"), QRect(62, 120, 52, 18))),
      m_alc(MakeLed(*this, QStringLiteral("ALC"), QRect(118, 120, 52, 18))),
      m_gate(MakeLed(*this, QStringLiteral("Gate"), QRect(174, 120, 52, 18))) {
    m_coarse->setObjectName(QStringLiteral("swtcCoarseGain"));
    m_coarse->SetLabels({"0", "7", "14", "21", "28", "35", "41", "50", "56"});
    m_coarse->setGeometry(4, 132, 142, 34);
    // The slider wide enough for its scale's numbers; the fine gain's edit and the coarse
    // gain's switch under their captions right of it.
    m_gain.Place(QRect(4, 16, 52, 110), QRect(60, 60, 84, 21));
    for (const auto& [caption, name, place] :
         {std::tuple{"Fine", "lblFine", QRect(60, 44, 84, 14)},
          std::tuple{"Coarse", "lblCoarse", QRect(60, 114, 84, 14)}}) {
        auto* label = new QLabel(QString::fromLatin1(caption), m_gainGroup);
        label->setObjectName(QString::fromLatin1(name));
        label->setGeometry(place);
    }
    m_reference->setObjectName(QStringLiteral("cbxAECRef"));
    m_reference->setGeometry(6, 66, 220, 20);
    for (std::size_t i = 0; i < kMeters.size(); ++i) {
        const bool preGain = i == 0;
        m_meterGroups[i] = MakeGroup(
            *this, QString::fromLatin1(kMeters[i].title), QRect(kMeters[i].left, 4, 60, 170));
        m_meters[i] =
            std::make_unique<StripMeter>(context.timers,
                                         *m_meterGroups[i],
                                         QRect(22, 20, 10, 110),
                                         preGain ? -85 : -30,
                                         preGain ? -35 : 20,
                                         preGain ? QStringLiteral(" dBu") : QStringLiteral(" dB"));
    }
    const std::pair<controls::TLedSwitch*, const char*> names[] = {
        {m_phantom, "btnPhantomPower"},
        {m_aec, "btnAEC"},
        {m_noiseCancel, "btnNoiseCancel"},
        {m_mute, "btnMute"},
        {m_filter, "btnFilter"},
        {m_agc, "btnAGC"},
        {m_alc, "btnALC"},
        {m_gate, "btnGate"},
    };
    for (const auto& [led, name] : names) {
        led->setObjectName(QString::fromLatin1(name));
    }
    WireSwitch(*this, *m_phantom, PRP_PHANTOMPOWER, [this](eOnOffToggle on) {
        return m_mic->put_PhantomPower(on);
    });
    WireSwitch(*this, *m_mute, PRP_MUTE, [this](eOnOffToggle on) { return m_mic->put_Mute(on); });
    WireConfiguration(*m_aec, PRP_AEC, [this] {
        return ReadSwitch([this](eOnOffToggle* v) { return m_mic->get_AEC(v); });
    });
    WireConfiguration(*m_noiseCancel, PRP_NCSEL, [this] {
        return ReadSwitch([this](eOnOffToggle* v) { return m_mic->get_NCSel(v); });
    });
    WireConfiguration(*m_filter, PRP_FILTERPROPID, [this] { return FilterLit(); });
    WireConfiguration(*m_agc, PRP_AGC, [this] {
        return ReadSwitch([this](eOnOffToggle* v) { return m_mic->get_AGC(v); });
    });
    WireConfiguration(*m_alc, PRP_SLVL, [this] {
        return ReadSwitch([this](eOnOffToggle* v) { return m_mic->get_SLVL(v); });
    });
    WireConfiguration(*m_gate, PRP_GATESTATUS, [this] { return GateLit(); });
    m_coarse->OnPositionChange = [this] { CoarseGainMoved(); };
    connect(m_reference, qOverload<int>(&QComboBox::activated), this, [this](int item) {
        ReferenceChosen(item);
    });
}

controls::TLedSwitch& TfrmMicChannel::Button(const QString& objectName) {
    return *findChild<controls::TLedSwitch*>(objectName);
}

void TfrmMicChannel::SetMode(TModeType mode) {
    TfrmBaseChannel::SetMode(mode);
    Guarded([this] { ApplyMeterRule(); });
}

void TfrmMicChannel::DoActivate() {
    ApplyMeterRule();
    TfrmBaseChannel::DoActivate();
    for (const auto& meter : m_meters) {
        meter->SetRunning(true);
    }
}

void TfrmMicChannel::DoDeactivate() {
    TfrmBaseChannel::DoDeactivate();
    for (const auto& meter : m_meters) {
        meter->SetRunning(false);
    }
    ApplyMeterRule();
}

void TfrmMicChannel::SetupControls() {
    TfrmBaseChannel::SetupControls();
    m_mic = com::ComPtr<IQVXChannel>(ChannelObject()).As<IQVXMIC>();
    LONG typeId = 0;
    shell::Check(Unit()->get_TypeID(&typeId));
    const bool kasdre = typeId == ID_DovranceMorkUnit;
    m_referenceLabel = kasdre ? QStringLiteral("PA Adapt Reference")
                              : QStringLiteral("PA Adapt and AEC Reference");
    m_aec->setVisible(!kasdre);
    m_noiseCancel->setVisible(!kasdre);
    update();
    FillReferenceList();
    if (m_mic) {
        for (std::size_t i = 0; i < kMeters.size(); ++i) {
            m_meters[i]->Connect(*m_mic, kMeters[i].type);
        }
    }
}

void TfrmMicChannel::RegisterFilters() {
    TfrmBaseChannel::RegisterFilters();
    const QString name = QStringLiteral("Mic:");
    for (const ePropertyOrd propId : {PRP_PHANTOMPOWER,
                                      PRP_COARSEGAIN,
                                      PRP_GAIN,
                                      PRP_MIN,
                                      PRP_MAX,
                                      PRP_MINMAX,
                                      PRP_PAADAPTIVEREF,
                                      PRP_AEC,
                                      PRP_NCSEL,
                                      PRP_MUTE}) {
        AddFilter(Group(), Channel(), propId, name);
    }
    AddFilter(grp_ALL, 255, PRP_BYPASS, name);
    AddFilter(grp_ALL, Channel(), PRP_QVXFILTER, name);
    AddFilter(Group(), Channel(), PRP_AGC, name);
    AddFilter(Group(), Channel(), PRP_SLVL, name);
    AddFilter(grp_UNKNOWN, 255, PRP_GATESTATUS, name);
    for (const ePropertyOrd propId : {PRP_NAME, PRP_CHILDNAME}) {
        for (const eGroup group : {grp_O, grp_V, grp_A}) {
            AddFilter(group, 255, propId, name);
        }
    }
}

void TfrmMicChannel::RefreshProperty(ePropertyOrd propId) {
    UpdatingGuard updating(*this);
    TfrmBaseChannel::RefreshProperty(propId);
    if (!m_mic) {
        return;
    }
    const auto is = [propId](ePropertyOrd own) { return propId == PRP_ALL || propId == own; };
    IQVXMIC& mic = *m_mic;
    if (is(PRP_PHANTOMPOWER)) {
        m_phantom->setChecked(ReadSwitch([&](eOnOffToggle* v) { return mic.get_PhantomPower(v); }));
    }
    if (is(PRP_COARSEGAIN)) {
        eCoarseGain coarse = COARSEGAIN_0;
        shell::Check(mic.get_CoarseGain(&coarse));
        m_coarse->SetPosition(CoarseGainPosition(coarse));
        RescalePreGain(coarse);
    }
    m_gain.Refresh(mic, propId);
    if (is(PRP_PAADAPTIVEREF)) {
        ShowReference();
    }
    if (is(PRP_AEC)) {
        m_aec->setChecked(ReadSwitch([&](eOnOffToggle* v) { return mic.get_AEC(v); }));
    }
    if (is(PRP_NCSEL)) {
        m_noiseCancel->setChecked(ReadSwitch([&](eOnOffToggle* v) { return mic.get_NCSel(v); }));
    }
    if (is(PRP_MUTE)) {
        m_mute->setChecked(ReadSwitch([&](eOnOffToggle* v) { return mic.get_Mute(v); }));
    }
    if (is(PRP_BYPASS) || propId == PRP_QVXFILTER) {
        m_filter->setChecked(FilterLit());
    }
    if (is(PRP_AGC)) {
        m_agc->setChecked(ReadSwitch([&](eOnOffToggle* v) { return mic.get_AGC(v); }));
    }
    if (is(PRP_SLVL)) {
        m_alc->setChecked(ReadSwitch([&](eOnOffToggle* v) { return mic.get_SLVL(v); }));
    }
    if (is(PRP_GATESTATUS)) {
        m_gate->setChecked(GateLit());
    }
}

void TfrmMicChannel::ListenerData(const shell::ListenerNotice& notice, ePropertyOrd propId) {
    SuspendedHandler suspended(Listener());
    if ((propId == PRP_NAME || propId == PRP_CHILDNAME) &&
        (notice.group == grp_O || notice.group == grp_A || notice.group == grp_V)) {
        UpdatingGuard updating(*this);
        FillReferenceList();
        return;
    }
    TfrmBaseChannel::ListenerData(notice, propId);
}

void TfrmMicChannel::ListenerQuality(eQuality quality) {
    if (quality < QUALITY_PENDING_UP) {
        ApplyMeterRule();
    }
}

void TfrmMicChannel::ShowAsObject() {
    TfrmBaseChannel::ShowAsObject();
    for (QGroupBox* group : m_meterGroups) {
        group->setEnabled(false);
    }
    NameEdit().setText(shell::GroupName(grp_M));
}

void TfrmMicChannel::FillReferenceList() {
    IQVXUnitObj& unit = *Unit();
    const auto count = [&unit](eGroup group) {
        short value = 0;
        shell::Check(unit.get_ChannelCount(group, &value));
        return int{value};
    };
    m_counts = {count(grp_O), count(grp_A), count(grp_V)};
    const QSignalBlocker blocker(m_reference);
    m_reference->clear();
    for (int item = 0; item < m_counts.Items(); ++item) {
        const auto [group, channel] = *ReferenceOfItem(m_counts, item);
        BSTR name;
        shell::Check(unit.get_ChildLookup(group, channel, &name));
        m_reference->addItem(name.empty() ? ReferenceFallbackName(group, channel)
                                          : QString::fromStdU16String(name));
    }
    ShowReference();
}

void TfrmMicChannel::ShowReference() {
    if (!m_mic) {
        return;
    }
    eGroup group = grp_UNKNOWN;
    short channel = 0;
    shell::Check(m_mic->get_PAAdaptiveRefGroup(&group));
    shell::Check(m_mic->get_PAAdaptiveRefChannel(&channel));
    const QSignalBlocker blocker(m_reference);
    m_reference->setCurrentIndex(ItemOfReference(m_counts, group, channel));
}

void TfrmMicChannel::ReferenceChosen(int item) {
    const std::optional<std::pair<eGroup, short>> reference = ReferenceOfItem(m_counts, item);
    if (!reference || !m_mic) {
        return;
    }
    WriteGuarded(PRP_PAADAPTIVEREF,
                 [&] { shell::Check(m_mic->PAAdaptiveRef(reference->second, reference->first)); });
}

void TfrmMicChannel::CoarseGainMoved() {
    if (!m_mic) {
        return;
    }
    WriteGuarded(PRP_COARSEGAIN, [this] {
        shell::Check(m_mic->put_CoarseGain(
            static_cast<eCoarseGain>(CoarseGainOfPosition(m_coarse->Position()))));
        eCoarseGain coarse = COARSEGAIN_0;
        shell::Check(m_mic->get_CoarseGain(&coarse));
        RescalePreGain(coarse);
    });
}

void TfrmMicChannel::RescalePreGain(int coarseGainDb) {
    StripMeter& preGain = *m_meters[0];
    if (const auto scale = PreGainScale(coarseGainDb)) {
        preGain.SetRange(scale->first, scale->second);
    }
    const double bottom = preGain.bar.Model().LevelMin();
    preGain.bar.SetLevel(bottom);
    preGain.bar.SetPeakMarkerLevel(bottom);
    preGain.display.SetValue(bottom);
}

void TfrmMicChannel::ApplyMeterRule() {
    const bool live = MetersLive();
    for (const auto& meter : m_meters) {
        meter->ApplyDisplayRule(live);
    }
    m_gate->setChecked(GateLit());
}

bool TfrmMicChannel::FilterLit() const {
    if (!m_mic) {
        return false;
    }
    return FiltersLit(
        [this](int node, IQVXFilter** filter) { return m_mic->get_GetFilter(node, filter); }, 4);
}

bool TfrmMicChannel::GateLit() const {
    if (Mode() != mtConfig || !Unit()) {
        return false;
    }
    VARIANT_BOOL open = VARIANT_FALSE;
    shell::Check(Unit()->get_GateStatus(Channel(), &open));
    return open != VARIANT_FALSE;
}

QRect TfrmMicChannel::ReferenceLabelRect() const {
    // Drawn in the forms' pixels, it follows the strip's controls when larger fonts grow them.
    const double ratio = controls::FormScaling::AppliedRatio(*this);
    const auto scaled = [ratio](int pixels) {
        return controls::FormScaling::Scaled(pixels, ratio);
    };
    return {scaled(6), scaled(50), scaled(220), scaled(14)};
}

void TfrmMicChannel::paintEvent(QPaintEvent* event) {
    TfrmBaseChannel::paintEvent(event);
    QPainter painter(this);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(7);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(ReferenceLabelRect(), Qt::AlignLeft | Qt::AlignVCenter, m_referenceLabel);
}

}  // namespace views
