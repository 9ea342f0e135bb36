/*
 * Builds the page for a microphone's echo canceller and keeps its controls in step with the
 * service. RegisterFilters fetches the microphone of the page's channel, adds the filters and
 * connects the four meters, so it has to run before anything can be shown. The controls' handlers
 * write to that microphone, and LoadAll and RefreshProperty read the values back from it. The
 * reference is only shown here: its button hands over to OnShowReferences.
 */
#include "console/processing/config/aec_config.h"

#include <QGroupBox>
#include <QLabel>
#include <algorithm>

#include "console/processing/config/page_widgets.h"
#include "console/shell/console_context.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"
#include "console/views/strip_rules.h"

namespace processing {

namespace {

// One meter's title, source, scale and place. The boxes differ only in `left`: each is 96 wide and
// they stand 100 apart, so the first ends at 396 and the next begins at 400.
struct MeterPlace {
    const char* title;
    eMeterType type;
    double levelMin;
    double levelMax;
    const char* unitText;
    int left;
};

// In the order of MeterIndex, because m_meters is filled by position: ScalePreGain finds the
// pre-gain meter through kPreGain, which is the fourth row here. A new row needs its place in the
// enum and in both arrays.
constexpr std::array<MeterPlace, 4> kMeters = {{
    {"Echo Return Loss (ERL)", MT_ERL, -30, 20, " dB", 300},
    {"Echo Return Loss Enhancement (ERLE)", MT_ERLE, -30, 20, " dB", 400},
    {"Total Echo Reduction (ERL + ERLE)", MT_ERL_ERLE, -50, 50, " dB", 500},
    {" Pre Gain ", MT_INPUT, -85, -35, " dBu", 600},
}};

// A caption's position is the eNLPType value that its button writes, and SelectNlp uses the value
// read as the index, so the order can't be changed freely.
constexpr std::array<const char*, 4> kNlpCaptions = {"Off", "Soft", "Medium", "Aggressive"};

// The echo canceller's signal flow, under the controls and meters.
constexpr int kFlowPicture = 268;

const QString kAecTag = QStringLiteral("AECConfig:");

// The same groups as in RegisterFilters' name filters. A group missing here would send its name
// notices to the base class, and the reference's caption would keep the old name.
bool IsReferenceGroup(eGroup group) {
    return group == grp_O || group == grp_A || group == grp_V;
}

}  // namespace

// The handlers look up m_mic when they run, so they can be connected here although RegisterFilters
// sets it later. They hang on `clicked`, which setChecked does not emit, so showing a value read
// from the unit does not write it back.
TfrmAECConfig::TfrmAECConfig(shell::ConsoleContext& context, QWidget* parent)
    : TfrmBaseConfig(context, QSize(705, 521), parent),
      m_enable(new QCheckBox(QStringLiteral("Enable Acoustic Echo Canceller (AEC)"), this)),
      m_nlp{},
      m_reference(new QPushButton(this)),
      m_pushToTalk(new QCheckBox(QStringLiteral("Enable Push to Talk Mode"), this)),
      m_thresholdBox(new QGroupBox(QStringLiteral(" PTT Threshold "), this)),
      m_threshold(context.prompter,
                  context.timers,
                  *m_thresholdBox,
                  {-100, 0, 1, 1, 5, 0, true, " dB", Qt::Horizontal}) {
    m_enable->setGeometry(10, 10, 280, 18);
    m_enable->setChecked(true);
    auto* nlpBox = new QGroupBox(QStringLiteral("Non-linear Processing (NLP)"), this);
    nlpBox->setGeometry(10, 36, 280, 60);
    // Each choice as wide as its caption, one after the other: "Aggressive" needs more than
    // an equal share.
    int left = 10;
    for (std::size_t value = 0; value < m_nlp.size(); ++value) {
        m_nlp[value] = new QRadioButton(QString::fromLatin1(kNlpCaptions[value]), nlpBox);
        // A caption that needs less than 50 still gets 50. If "Off" is one of these, "Soft" starts
        // at 10 + 50 + 8 = 68.
        const int width = std::max(m_nlp[value]->sizeHint().width(), 50);
        m_nlp[value]->setGeometry(left, 26, width, 18);
        left += width + 8;
        connect(m_nlp[value], &QRadioButton::clicked, this, [this, value] {
            Write(m_mic.Get(), PRP_NLP, [&] {
                shell::Check(m_mic->put_NLP(static_cast<eNLPType>(value)));
            });
        });
    }
    auto* referenceLabel = new QLabel(QStringLiteral("PA Adapt and AEC Reference"), this);
    referenceLabel->setGeometry(10, 104, 280, 16);
    m_reference->setGeometry(10, 122, 280, 24);
    m_pushToTalk->setGeometry(10, 156, 280, 18);
    m_thresholdBox->setGeometry(10, 180, 280, 80);
    m_threshold.Place(QRect(10, 20, 170, 40), QRect(188, 30, 80, 21));
    MakePicture(*this, context.dllRes, kFlowPicture, QPoint(10, 272), "imgAECFlow");
    for (std::size_t i = 0; i < kMeters.size(); ++i) {
        const MeterPlace& place = kMeters[i];
        // The titles are longer than the boxes are wide: each is a heading in its box, wrapped
        // over as many lines as it needs, with the meter below it.
        auto* box = new QGroupBox(this);
        box->setGeometry(place.left, 10, 96, 250);
        auto* heading = new QLabel(QString::fromLatin1(place.title).trimmed(), box);
        heading->setWordWrap(true);
        heading->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        heading->setGeometry(4, 4, 88, 44);
        // The meter's rectangle starts at 50, just under the heading, which ends at 4 + 44 = 48.
        m_meters[i] = std::make_unique<views::StripMeter>(context.timers,
                                                          *box,
                                                          QRect(40, 50, 12, 166),
                                                          place.levelMin,
                                                          place.levelMax,
                                                          QString::fromLatin1(place.unitText));
    }
    connect(m_enable, &QCheckBox::clicked, this, [this](bool on) {
        WriteSuspended(m_mic.Get(), PRP_AEC, [&] { shell::Check(m_mic->put_AEC(OnOff(on))); });
    });
    connect(m_pushToTalk, &QCheckBox::clicked, this, [this](bool on) {
        WriteSuspended(
            m_mic.Get(), PRP_PUSHTOTALK, [&] { shell::Check(m_mic->put_PushToTalk(OnOff(on))); });
    });
    m_threshold.OnEdit = [this](double value) {
        WriteSuspended(m_mic.Get(), PRP_PTTTHRESHOLD, [&] {
            shell::Check(m_mic->put_PushToTalkThreshold(value));
        });
    };
    // Tested at each click, as the owner sets the callback after construction; without one the
    // button does nothing.
    connect(m_reference, &QPushButton::clicked, this, [this] {
        if (OnShowReferences) {
            OnShowReferences();
        }
    });
}

void TfrmAECConfig::RegisterFilters() {
    shell::Check(Unit()->get_QVXMIC(Channel(), m_mic.ReleaseAndGetAddressOf()));
    for (const ePropertyOrd propId :
         {PRP_AEC, PRP_PAADAPTIVEREF, PRP_NLP, PRP_PUSHTOTALK, PRP_PTTTHRESHOLD, PRP_COARSEGAIN}) {
        AddDataFilter(Group(), Channel(), propId, kAecTag);
    }
    // The reference is another channel, so its name can change without any change to this
    // microphone. These filters bring such a change to ListenerData.
    for (const ePropertyOrd propId : {PRP_NAME, PRP_CHILDNAME}) {
        for (const eGroup group : {grp_O, grp_V, grp_A}) {
            AddDataFilter(group, 255, propId, kAecTag);
        }
    }
    AddQualityFilter(QStringLiteral("AECConfig: Qty"));
    // The filters are in place by now, but with no microphone there is nothing to name as
    // reference and no source for the meters.
    if (!m_mic) {
        return;
    }
    ShowReference();
    for (std::size_t i = 0; i < kMeters.size(); ++i) {
        m_meters[i]->Connect(*m_mic, kMeters[i].type);
        m_meters[i]->SetRunning(Mode() == shell::mtConfig);
    }
    RefreshMeters();
}

void TfrmAECConfig::LoadAll() {
    RefreshProperty(PRP_ALL);
}

// PRP_ALL passes every test below and reloads the whole page; another value refreshes just the
// part that shows it. Values are read from the microphone here, not handed in by the caller.
void TfrmAECConfig::RefreshProperty(ePropertyOrd propId) {
    if (!m_mic) {
        return;
    }
    const auto is = [propId](ePropertyOrd own) { return propId == PRP_ALL || propId == own; };
    IQVXMIC& mic = *m_mic;
    if (is(PRP_AEC)) {
        eOnOffToggle on = OFF;
        shell::Check(mic.get_AEC(&on));
        m_enable->setChecked(shell::OleToBool(on));
    }
    if (is(PRP_PAADAPTIVEREF)) {
        ShowReference();
    }
    if (is(PRP_NLP)) {
        eNLPType nlp = NLP_OFF;
        shell::Check(mic.get_NLP(&nlp));
        SelectNlp(nlp);
    }
    if (is(PRP_PUSHTOTALK)) {
        eOnOffToggle on = OFF;
        shell::Check(mic.get_PushToTalk(&on));
        m_pushToTalk->setChecked(shell::OleToBool(on));
    }
    if (is(PRP_PTTTHRESHOLD)) {
        double threshold = 0;
        shell::Check(mic.get_PushToTalkThreshold(&threshold));
        m_threshold.Show(threshold);
    }
    // The coarse gain has no control on this page; it decides the scale of the pre-gain meter.
    if (is(PRP_COARSEGAIN)) {
        eCoarseGain coarse = COARSEGAIN_0;
        shell::Check(mic.get_CoarseGain(&coarse));
        ScalePreGain(coarse);
    }
}

// A name notice from one of the reference groups may concern a channel that is not the reference.
// ShowReference looks the name up again either way, so the channel needn't be compared.
void TfrmAECConfig::ListenerData(const shell::ListenerNotice& notice, ePropertyOrd propId) {
    if ((propId == PRP_NAME || propId == PRP_CHILDNAME) && IsReferenceGroup(notice.group)) {
        ShowReference();
        return;
    }
    TfrmBaseConfig::ListenerData(notice, propId);
}

// The quality passed in is not used: RefreshMeters asks MetersLive for the present state.
void TfrmAECConfig::ListenerQuality(eQuality) {
    RefreshMeters();
}

void TfrmAECConfig::UpdateMeters(shell::TModeType) {
    RefreshMeters();
}

// Reads group and channel anew on each call, so the caption follows both a change of the reference
// and a new name for the same one.
void TfrmAECConfig::ShowReference() {
    eGroup group = grp_UNKNOWN;
    short channel = 0;
    shell::Check(m_mic->get_PAAdaptiveRefGroup(&group));
    shell::Check(m_mic->get_PAAdaptiveRefChannel(&channel));
    // A pair the unit refuses to name leaves the caption empty.
    BSTR name;
    if (FAILED(Unit()->get_ChildLookup(group, channel, &name))) {
        name.clear();
    }
    m_reference->setText(QString::fromStdU16String(name));
}

// Values from 0 to 3 have a button, so 2 checks "Medium"; any other value leaves the selection as
// it was. The focus follows the choice only while the page is visible.
void TfrmAECConfig::SelectNlp(int value) {
    if (value < 0 || value >= static_cast<int>(m_nlp.size())) {
        return;
    }
    QRadioButton* button = m_nlp[static_cast<std::size_t>(value)];
    button->setChecked(true);
    if (isVisible()) {
        button->setFocus();
    }
}

// Fits the pre-gain meter to the coarse gain. If PreGainScale has no scale for the value, the
// present range stays, but the reading is reset all the same.
void TfrmAECConfig::ScalePreGain(int coarseGainDb) {
    views::StripMeter& preGain = *m_meters[kPreGain];
    if (const auto scale = views::PreGainScale(coarseGainDb)) {
        preGain.SetRange(scale->first, scale->second);
    }
    // Read after SetRange, so it belongs to the scale now in use. Bar, peak marker and number all
    // drop to it, as a level from before the change would stand at the wrong height on the new
    // scale.
    const double bottom = preGain.bar.Model().LevelMin();
    preGain.bar.SetLevel(bottom);
    preGain.bar.SetPeakMarkerLevel(bottom);
    preGain.display.SetValue(bottom);
}

// MetersLive is asked once, so all four meters follow the same answer.
void TfrmAECConfig::RefreshMeters() {
    const bool live = MetersLive();
    for (const auto& meter : m_meters) {
        meter->ApplyDisplayRule(live);
    }
}

}  // namespace processing
