/*
 * Builds the gain control page of a microphone or a line input: the mode, four settings and a
 * meter for the active gain. The constructor lays out the microphone's form, and RegisterFilters
 * rearranges it for a line input, which has one switch instead of three modes. Settings are read
 * and written through SettingsObject, which is asked again for each use and may give nothing. The
 * three modes are really two on/off flags, AGC and SLVL: ModeClicked writes the pair and
 * RefreshProperty turns it back into a button.
 */
#include "console/processing/config/agc_config.h"

#include <cmath>
#include <utility>

#include "console/processing/config/page_widgets.h"
#include "console/shell/console_context.h"
#include "console/shell/controls/form_scaling.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"

namespace processing {

namespace {

const QString kAgcTag = QStringLiteral("AGCCfg:");

// Sizes and places before scaling. The constructor lays the page out with them, and
// RegisterFilters starts from them again, passing them through FormScaling itself.
constexpr QSize kPageSize{353, 435};
constexpr QRect kMaxGainPlace{8, 40, 100, 200};
constexpr QRect kTargetPlace{116, 40, 110, 200};
constexpr QRect kResponsePlace{8, 248, 337, 80};
constexpr QRect kThresholdPlace{8, 334, 337, 80};
constexpr QRect kActiveGainPlace{234, 40, 111, 200};
// How far a line input's settings rise into the modes' row, to just below "Enable AGC".
constexpr int kLineInputRise = 15;

}  // namespace

TfrmAGCConfig::TfrmAGCConfig(shell::ConsoleContext& context, QWidget* parent)
    : TfrmBaseConfig(context, kPageSize, parent),
      m_agc(new QRadioButton(QStringLiteral("AGC"))),
      m_alc(new QRadioButton(QStringLiteral("ALC"))),
      m_off(new QRadioButton(QStringLiteral("Off"))),
      m_enable(new QCheckBox(QStringLiteral("Enable AGC"), this)),
      m_modeBox(MakeBox(*this, "", QRect(8, 4, 337, 30))),
      m_maxGainBox(MakeBox(*this, "Maximum Gain", kMaxGainPlace)),
      m_targetBox(MakeBox(*this, "Target Level (RMS)", kTargetPlace)),
      m_responseBox(MakeBox(*this, "Response Time", kResponsePlace)),
      m_thresholdBox(MakeBox(*this, "Threshold (RMS)", kThresholdPlace)),
      m_activeGainBox(MakeBox(*this, "Active Gain", kActiveGainPlace)),
      m_maxGain(context.prompter,
                context.timers,
                *m_maxGainBox,
                {0, 18, 1, 1, 5, 0, false, " dB", Qt::Vertical}),
      m_targetLevel(context.prompter,
                    context.timers,
                    *m_targetBox,
                    {-30, 20, 1, 1, 5, 0, false, " dB", Qt::Vertical}),
      m_responseTime(context.prompter,
                     context.timers,
                     *m_responseBox,
                     {100, 10000, 10, 0.5, 10, 0, false, " ms", Qt::Horizontal}),
      m_threshold(context.prompter,
                  context.timers,
                  *m_thresholdBox,
                  {-50, 0, 1, 1, 10, 0, false, " dB", Qt::Horizontal}),
      m_activeGain(std::make_unique<views::StripMeter>(
          context.timers, *m_activeGainBox, QRect(40, 24, 12, 130), -18, 18, " dBu")) {
    // The buttons were made without a parent. Sharing this box makes them exclude one another, and
    // the box then owns them.
    m_agc->setParent(m_modeBox);
    m_alc->setParent(m_modeBox);
    m_off->setParent(m_modeBox);
    m_agc->setGeometry(10, 6, 60, 18);
    m_alc->setGeometry(120, 6, 60, 18);
    m_off->setGeometry(230, 6, 60, 18);
    m_agc->setChecked(true);
    // Belongs to line inputs alone, so it stays hidden until RegisterFilters finds the group to be
    // grp_L.
    m_enable->setGeometry(18, 10, 120, 18);
    m_enable->hide();
    // Wide enough for their scales' numbers beside the ticks.
    m_maxGain.Place(QRect(14, 20, 50, 140), QRect(10, 166, 80, 21));
    m_targetLevel.Place(QRect(14, 20, 50, 140), QRect(10, 166, 90, 21));
    m_responseTime.Place(QRect(10, 20, 230, 40), QRect(246, 30, 80, 21));
    m_threshold.Place(QRect(10, 20, 230, 40), QRect(246, 30, 80, 21));
    for (QRadioButton* button : {m_agc, m_alc, m_off}) {
        connect(button, &QRadioButton::clicked, this, [this, button] { ModeClicked(*button); });
    }
    connect(m_enable, &QCheckBox::clicked, this, [this](bool on) {
        WriteSetting(PRP_AGC, [on](IQVXInput& input) { shell::Check(input.put_AGC(OnOff(on))); });
    });
    m_maxGain.OnEdit = [this](double value) {
        WriteSetting(PRP_AGCGAIN,
                     [value](IQVXInput& input) { shell::Check(input.put_AGCGain(value)); });
    };
    m_targetLevel.OnEdit = [this](double value) {
        WriteSetting(PRP_AGCTARGET, [value](IQVXInput& input) {
            // The setter takes a whole number. lround goes to the nearest and takes halves away
            // from zero, so -12.5 is written as -13; a plain cast would cut it to -12.
            shell::Check(input.put_AGCTarget(static_cast<short>(std::lround(value))));
        });
    };
    m_responseTime.OnEdit = [this](double value) {
        // Brought to a step of 10 first, so 1234 goes out as 1230; lround then makes it the
        // integer the setter takes.
        const double rounded = shell::RoundToStep(value, 10);
        WriteSetting(PRP_AGCATTACK, [rounded](IQVXInput& input) {
            shell::Check(input.put_AGCAttack(std::lround(rounded)));
        });
    };
    m_threshold.OnEdit = [this](double value) {
        WriteSetting(PRP_AGCTHRESHOLD, [value](IQVXInput& input) {
            shell::Check(input.put_AGCThreshold(static_cast<short>(std::lround(value))));
        });
    };
}

void TfrmAGCConfig::RegisterFilters() {
    for (const ePropertyOrd propId :
         {PRP_AGC, PRP_SLVL, PRP_AGCGAIN, PRP_AGCTARGET, PRP_AGCATTACK, PRP_AGCTHRESHOLD}) {
        AddDataFilter(Group(), Channel(), propId, kAgcTag);
    }
    AddQualityFilter(QStringLiteral("AGCCfg: Qty"));
    if (Group() == grp_L) {
        // A line input has one switch instead of the three modes; its settings take the modes'
        // row, and the page ends 11 below them, so that it fits the line input's lower sheet.
        using controls::FormScaling;
        m_modeBox->hide();
        // Only the corner of the scaled rectangle is used, hence the zero size: the switch moves
        // and keeps its width and height.
        m_enable->move(FormScaling::ForWidget(*m_enable, QRect(18, 6, 0, 0)).topLeft());
        m_enable->show();
        m_enable->raise();
        const std::pair<QGroupBox*, QRect> settings[] = {{m_maxGainBox, kMaxGainPlace},
                                                         {m_targetBox, kTargetPlace},
                                                         {m_responseBox, kResponsePlace},
                                                         {m_thresholdBox, kThresholdPlace},
                                                         {m_activeGainBox, kActiveGainPlace}};
        for (const auto& [box, place] : settings) {
            // Worked out from the constants and not from the box's present geometry, so a second
            // call would not shift it further. Unscaled, the upper boxes go from 40 to 25, just
            // under the switch, which ends at 6 + 18 = 24.
            box->setGeometry(FormScaling::ForWidget(*box, place.translated(0, -kLineInputRise)));
        }
        // QRect's bottom() is the last row inside, 334 + 80 - 1 = 413, hence the + 1. The height
        // becomes 414 - 15 + 11 = 410 instead of 435, before scaling.
        setFixedSize(FormScaling::ForWidget(
            *this, QSize(kPageSize.width(), kThresholdPlace.bottom() + 1 - kLineInputRise + 11)));
    }
    // With no settings object the meter stays unconnected, while the filters and the layout above
    // still apply.
    if (const com::ComPtr<IQVXInput> input = SettingsObject()) {
        m_activeGain->Connect(*input, MT_AGC);
        m_activeGain->SetRunning(Mode() == shell::mtConfig);
    }
    RefreshMeter();
}

void TfrmAGCConfig::LoadAll() {
    RefreshProperty(PRP_ALL);
}

void TfrmAGCConfig::RefreshProperty(ePropertyOrd propId) {
    const com::ComPtr<IQVXInput> input = SettingsObject();
    // The group is tested as well because SettingsObject gives the line input of an ID_QVXPluxUnit
    // whatever the page's group is.
    if (!input || (Group() != grp_M && Group() != grp_L)) {
        return;
    }
    const auto is = [propId](ePropertyOrd own) { return propId == PRP_ALL || propId == own; };
    // The mode depends on both flags, so a change of either one reads both again. PRP_ALL is
    // already covered by the first test.
    if (is(PRP_AGC) || propId == PRP_SLVL) {
        eOnOffToggle agc = OFF;
        shell::Check(input->get_AGC(&agc));
        if (Group() == grp_L) {
            m_enable->setChecked(shell::OleToBool(agc));
        } else {
            eOnOffToggle slvl = OFF;
            if (const com::ComPtr<IQVXMIC> mic = Microphone()) {
                shell::Check(mic->get_SLVL(&slvl));
            }
            // AGC wins if both flags are on. AGC off with SLVL on gives ALC, and both off gives
            // Off; without a microphone object SLVL counts as off.
            QRadioButton* chosen = shell::OleToBool(agc)    ? m_agc
                                   : shell::OleToBool(slvl) ? m_alc
                                                            : m_off;
            chosen->setChecked(true);
            if (isVisible()) {
                chosen->setFocus();
            }
            // Only ALC disables the settings; in Off they can still be edited.
            EnableSettings(chosen != m_alc);
        }
    }
    if (is(PRP_AGCGAIN)) {
        double gain = 0;
        shell::Check(input->get_AGCGain(&gain));
        m_maxGain.Show(gain);
    }
    if (is(PRP_AGCTARGET)) {
        short target = 0;
        shell::Check(input->get_AGCTarget(&target));
        m_targetLevel.Show(target);
    }
    if (is(PRP_AGCATTACK)) {
        LONG attack = 0;
        shell::Check(input->get_AGCAttack(&attack));
        m_responseTime.Show(attack);
    }
    if (is(PRP_AGCTHRESHOLD)) {
        short threshold = 0;
        shell::Check(input->get_AGCThreshold(&threshold));
        m_threshold.Show(threshold);
    }
}

// Unlike the quality notice, a change to mtConfig does not apply the display rule again.
void TfrmAGCConfig::UpdateMeters(shell::TModeType mode) {
    if (mode != shell::mtConfig) {
        RefreshMeter();
    }
}

void TfrmAGCConfig::ListenerQuality(eQuality) {
    RefreshMeter();
}

// The active gain's box is left enabled; of the meter only the number display follows the mode.
void TfrmAGCConfig::EnableSettings(bool enabled) {
    for (QGroupBox* box : {m_maxGainBox, m_targetBox, m_responseBox, m_thresholdBox}) {
        box->setEnabled(enabled);
    }
    m_activeGain->display.setEnabled(enabled);
}

// Each mode writes both flags, whatever they were before, so the result doesn't depend on the mode
// left behind. A click during an update, or without a microphone object, writes nothing.
void TfrmAGCConfig::ModeClicked(QRadioButton& button) {
    if (IsUpdating()) {
        return;
    }
    const com::ComPtr<IQVXMIC> mic = Microphone();
    if (!mic) {
        return;
    }
    // The flag switched off is written before the one switched on.
    Guarded([&] {
        EnableSettings(&button != m_alc);
        if (&button == m_alc) {
            // In this order the pair passes through off/off and never through on/on, which
            // RefreshProperty would show as AGC. From AGC to ALC, the AGC and SLVL flags go
            // on/off, off/off, off/on.
            shell::Check(mic->put_AGC(OFF));
            shell::Check(mic->put_SLVL(ON));
            // Sent only after both writes, so a page that reads the pair on the first notice finds
            // the final mode. Both are sent because both flags were written.
            shell::Check(mic->FireDataChanged(PRP_SLVL));
            shell::Check(mic->FireDataChanged(PRP_AGC));
        } else if (&button == m_agc) {
            shell::Check(mic->put_SLVL(OFF));
            shell::Check(mic->put_AGC(ON));
            shell::Check(mic->FireDataChanged(PRP_AGC));
            shell::Check(mic->FireDataChanged(PRP_SLVL));
        } else {
            shell::Check(mic->put_AGC(OFF));
            shell::Check(mic->put_SLVL(OFF));
            shell::Check(mic->FireDataChanged(PRP_AGC));
            shell::Check(mic->FireDataChanged(PRP_SLVL));
        }
    });
}

void TfrmAGCConfig::RefreshMeter() {
    m_activeGain->ApplyDisplayRule(MetersLive());
}

// Chooses by unit type first: an ID_QVXPluxUnit answers with the line input of the channel number
// for any group, the other types listed with the page's own channel if it is a microphone or line
// input. Callers must expect null for everything else.
com::ComPtr<IQVXInput> TfrmAGCConfig::SettingsObject() const {
    switch (UnitType()) {
        case ID_QVXPluxUnit:
            return ChannelAs<IQVXInput>(grp_L, Channel());
        case ID_QVXTykUnit:
        case ID_QVXQarUnit:
        case ID_DovranceQZUnit:
        case ID_DovranceSarnUnit:
        case ID_DovranceMorkUnit:
            if (Group() == grp_M || Group() == grp_L) {
                return ChannelAs<IQVXInput>(Group(), Channel());
            }
            return nullptr;
        default:
            return nullptr;
    }
}

// Asks for grp_M whatever the page's group is, so it suits the microphone's modes only;
// RefreshProperty calls it just on the branch that is not a line input.
com::ComPtr<IQVXMIC> TfrmAGCConfig::Microphone() const {
    return ChannelAs<IQVXMIC>(grp_M, Channel());
}

// Shared way out for the switch and the four settings. The input is looked up at the time of the
// edit and held until Write returns; if there is none, the edit is dropped. `propId` must name the
// property that `put` sets.
void TfrmAGCConfig::WriteSetting(ePropertyOrd propId, const std::function<void(IQVXInput&)>& put) {
    const com::ComPtr<IQVXInput> input = SettingsObject();
    if (!input) {
        return;
    }
    Write(input.Get(), propId, [&] { put(*input); });
}

}  // namespace processing
