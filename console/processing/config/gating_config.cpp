/*
 * Edits the gating settings of one microphone and shows its gate lamp and post-gate level. The
 * constructor builds the controls and connects their handlers; RegisterFilters then fetches m_mic,
 * which the reads and writes depend on. User changes go out through WriteMic, except the gating
 * mode, which SetGatingMode writes because a gating group may also be involved. Values come back
 * through RefreshProperty, which handles one property or, for PRP_ALL, the whole page. The
 * automatic and manual settings boxes are never enabled together, and m_counts translates between
 * reference list items and group and channel pairs.
 */
#include "console/processing/config/gating_config.h"

#include <QButtonGroup>
#include <cmath>

#include "console/processing/config/page_widgets.h"
#include "console/shell/console_context.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"
#include "service/idl/mixer_interfaces.h"

namespace processing {

namespace {

// Passed with each data filter that RegisterFilters adds.
const QString kGatingTag = QStringLiteral("GateCfg:");

QLabel* Caption(QWidget& parent, const char* text, const QRect& rect) {
    auto* label = new QLabel(QString::fromLatin1(text), &parent);
    label->setGeometry(rect);
    return label;
}

// Range and behaviour of one spin edit. The typing flag is inverted into SetIncOnly, so false
// gives a field that is changed by stepping only.
struct EditSpec {
    double minValue;
    double maxValue;
    double step;
    int precision;
    bool typing;
    const char* unitText;
};

controls::TvnSpinEdit* Edit(shell::ConsoleContext& context,
                            QWidget& parent,
                            const EditSpec& spec,
                            const QRect& rect) {
    // The parent passed here owns the edit and deletes it, so the page's pointers are plain ones.
    auto* edit = new controls::TvnSpinEdit(context.prompter, context.timers, &parent);
    edit->Configure(spec.precision, spec.step, spec.minValue, spec.maxValue, spec.minValue);
    edit->Model().SetIncOnly(!spec.typing);
    edit->Model().SetUnitText(QString::fromLatin1(spec.unitText));
    edit->setGeometry(rect);
    return edit;
}

// The item order matters: the handlers and RefreshProperty convert between index and eRate by
// adding or subtracting 1.
QComboBox* DecayList(QWidget& parent, const QRect& rect) {
    auto* list = new QComboBox(&parent);
    list->addItems({QStringLiteral("Slow"), QStringLiteral("Medium"), QStringLiteral("Fast")});
    list->setGeometry(rect);
    return list;
}

constexpr EditSpec kGateRatio{0, 50, 1, 0, false, " dB"};
// Used by both the automatic and the manual box, since the two hold time editors show the same
// microphone property. kOffAttenuation is shared in the same way.
constexpr EditSpec kHoldTime{0.1, 8, 0.1, 1, true, " sec"};
constexpr EditSpec kOffAttenuation{0, 60, 0.5, 1, false, " dB"};
constexpr EditSpec kAmbientLevel{-80, 0, 1, 0, false, " dB"};

// Sets the flag on the children too, nested ones included, which overwrites any state a child had
// of its own. Callers must therefore reapply dependent states afterwards, as EnableAutoSettings
// does.
void SetEnabledWithChildren(QWidget& box, bool enabled) {
    box.setEnabled(enabled);
    for (QWidget* child : box.findChildren<QWidget*>()) {
        child->setEnabled(enabled);
    }
}

}  // namespace

TfrmGatingConfig::TfrmGatingConfig(shell::ConsoleContext& context, QWidget* parent)
    : TfrmBaseConfig(context, QSize(788, 413), parent) {
    BuildControls();
    WireWrites();
}

void TfrmGatingConfig::BuildControls() {
    shell::ConsoleContext& context = m_context;
    auto* modeBox = MakeBox(*this, " Gating Mode ", QRect(8, 4, 380, 44));
    const char* modeCaptions[] = {"Auto Gating", "Manual On", "Manual Off"};
    // The button index doubles as the GatingKind value in WireWrites and ShowGatingKind, so the
    // captions have to follow that enum's order. Sharing modeBox as parent makes the radio buttons
    // exclude each other.
    for (std::size_t i = 0; i < m_modes.size(); ++i) {
        m_modes[i] = new QRadioButton(QString::fromLatin1(modeCaptions[i]), modeBox);
        m_modes[i]->setGeometry(10 + 120 * static_cast<int>(i), 18, 110, 18);
    }
    m_autoSettings = MakeBox(*this, " Settings ", QRect(8, 54, 186, 150));
    Caption(*m_autoSettings, "Gate Ratio", QRect(8, 20, 80, 16));
    m_gateRatio = Edit(context, *m_autoSettings, kGateRatio, QRect(94, 18, 84, 21));
    m_gateRatio->SetValue(15);
    Caption(*m_autoSettings, "Hold Time", QRect(8, 50, 80, 16));
    m_holdTime = Edit(context, *m_autoSettings, kHoldTime, QRect(94, 48, 84, 21));
    Caption(*m_autoSettings, "Off Attenuation", QRect(8, 80, 84, 16));
    m_offAttenuation = Edit(context, *m_autoSettings, kOffAttenuation, QRect(94, 78, 84, 21));
    Caption(*m_autoSettings, "Decay Rate", QRect(8, 110, 80, 16));
    m_decayRate = DecayList(*m_autoSettings, QRect(94, 108, 84, 21));

    m_ambient = MakeBox(*this, " Ambient Tracking ", QRect(202, 54, 186, 150));
    m_adaptiveAmbient = new QRadioButton(QStringLiteral("Adaptive Ambient"), m_ambient);
    m_adaptiveAmbient->setGeometry(8, 20, 170, 18);
    m_manualAmbient = new QRadioButton(QStringLiteral("Manual"), m_ambient);
    m_manualAmbient->setGeometry(8, 44, 170, 18);
    m_ambientLabel = Caption(*m_ambient, "Ambient Level", QRect(8, 74, 80, 16));
    m_ambientLevel = Edit(context, *m_ambient, kAmbientLevel, QRect(94, 72, 84, 21));

    m_processing = MakeBox(*this, " Processing Functions ", QRect(8, 210, 380, 110));
    m_chairman = new QCheckBox(QStringLiteral("Chairman Override"), m_processing);
    m_chairman->setGeometry(8, 20, 170, 18);
    m_adaptiveMode = new QCheckBox(QStringLiteral("PA Adaptive Mode"), m_processing);
    m_adaptiveMode->setGeometry(8, 44, 170, 18);
    m_referenceLabel = Caption(*m_processing, "PA Adapt and AEC Reference", QRect(8, 66, 360, 16));
    m_reference = new QComboBox(m_processing);
    m_reference->setGeometry(8, 82, 360, 21);

    m_manualSettings = MakeBox(*this, " Settings ", QRect(396, 54, 186, 120));
    Caption(*m_manualSettings, "Hold Time", QRect(8, 20, 80, 16));
    m_manHoldTime = Edit(context, *m_manualSettings, kHoldTime, QRect(94, 18, 84, 21));
    Caption(*m_manualSettings, "Off Attenuation", QRect(8, 50, 84, 16));
    m_manOffAttenuation = Edit(context, *m_manualSettings, kOffAttenuation, QRect(94, 48, 84, 21));
    Caption(*m_manualSettings, "Decay Rate", QRect(8, 80, 80, 16));
    m_manDecayRate = DecayList(*m_manualSettings, QRect(94, 78, 84, 21));
    m_manualProcess = MakeBox(*this, " Processing ", QRect(396, 180, 186, 50));
    m_manChairman = new QCheckBox(QStringLiteral("Chairman Override"), m_manualProcess);
    m_manChairman->setGeometry(8, 20, 170, 18);

    auto* groupBox = MakeBox(*this, " Gating Group ", QRect(396, 236, 290, 84));
    m_none = new QCheckBox(QStringLiteral("None"), groupBox);
    m_none->setGeometry(8, 20, 60, 18);
    Caption(*groupBox, "Internal", QRect(76, 16, 60, 14));
    Caption(*groupBox, "Global", QRect(76, 48, 60, 14));
    // An explicit button group is used because RefreshGatingGroup has to suspend exclusivity to
    // show no selection.
    auto* exclusive = new QButtonGroup(this);
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        const int column = static_cast<int>(i % 4);
        const bool global = i >= 4;
        // The first four buttons are numbered and sit in the upper row, the next four are lettered
        // below them. For i = 5 the column is 1, so the caption is "B", the position is 168, 46
        // and the id is 6.
        const QString caption = global ? QString(QChar('A' + column)) : QString::number(column + 1);
        m_groups[i] = new QRadioButton(caption, groupBox);
        m_groups[i]->setGeometry(130 + 38 * column, global ? 46 : 14, 36, 18);
        exclusive->addButton(m_groups[i], static_cast<int>(i) + 1);
    }

    Caption(*this, "Gate Status", QRect(600, 60, 80, 16));
    m_gateLamp = new controls::Lamp(this);
    m_gateLamp->setGeometry(680, 60, 24, 14);
    auto* postGateBox = MakeBox(*this, " Post Gate ", QRect(700, 90, 80, 230));
    m_postGate = std::make_unique<views::StripMeter>(
        context.timers, *postGateBox, QRect(34, 26, 12, 160), -30, 20, QStringLiteral(" dB"));
}

// Connects user actions to writes. The buttons use clicked and the lists use activated, which Qt
// does not emit for setChecked or setCurrentIndex, so refreshing these controls from the unit does
// not write the value back.
void TfrmGatingConfig::WireWrites() {
    for (std::size_t i = 0; i < m_modes.size(); ++i) {
        connect(m_modes[i], &QRadioButton::clicked, this, [this, i] {
            // SetGatingMode calls the service directly instead of going through WriteMic, so the
            // handler wraps it in Guarded itself.
            Guarded([&] { SetGatingMode(static_cast<GatingKind>(i)); });
        });
    }
    const auto ratio = [this] {
        const double value = m_gateRatio->Value();
        // The service takes a whole number here, so the edit's double is rounded to the nearest
        // integer.
        WriteMic(PRP_GATERATIO,
                 [value](IQVXMIC& mic) { shell::Check(mic.put_GateRatio(std::lround(value))); });
    };
    m_gateRatio->OnChange = ratio;
    for (controls::TvnSpinEdit* edit : {m_holdTime, m_manHoldTime}) {
        edit->OnChange = [this, edit] {
            // Steps of 0.1 have no exact binary form; rounding keeps the accumulated error out of
            // the written value.
            const double value = shell::RoundToStep(edit->Value(), 0.1);
            WriteMic(PRP_HOLDTIME,
                     [value](IQVXMIC& mic) { shell::Check(mic.put_HoldTime(value)); });
        };
    }
    for (controls::TvnSpinEdit* edit : {m_offAttenuation, m_manOffAttenuation}) {
        edit->OnChange = [this, edit] {
            const double value = edit->Value();
            WriteMic(PRP_OFFATTENUATION,
                     [value](IQVXMIC& mic) { shell::Check(mic.put_OffAttenuation(value)); });
        };
    }
    for (QComboBox* list : {m_decayRate, m_manDecayRate}) {
        connect(list, qOverload<int>(&QComboBox::activated), this, [this](int item) {
            WriteMic(PRP_DECAYRATE, [item](IQVXMIC& mic) {
                // List item 0, "Slow", is written as 1 and item 2, "Fast", as 3.
                shell::Check(mic.put_DecayRate(static_cast<eRate>(item + 1)));
            });
        });
    }
    connect(m_adaptiveAmbient, &QRadioButton::clicked, this, [this] {
        // The level applies to manual tracking only. It is switched here at once, without waiting
        // for a refresh; RefreshProperty applies the same rule to the value read back.
        m_ambientLevel->setEnabled(false);
        m_ambientLabel->setEnabled(false);
        WriteMic(PRP_ADAPTIVEAMBIENT,
                 [](IQVXMIC& mic) { shell::Check(mic.put_AdaptiveAmbient(ON)); });
    });
    connect(m_manualAmbient, &QRadioButton::clicked, this, [this] {
        m_ambientLevel->setEnabled(true);
        m_ambientLabel->setEnabled(true);
        WriteMic(PRP_ADAPTIVEAMBIENT,
                 [](IQVXMIC& mic) { shell::Check(mic.put_AdaptiveAmbient(OFF)); });
    });
    m_ambientLevel->OnChange = [this] {
        const double value = m_ambientLevel->Value();
        WriteMic(PRP_AMBIENTLEVEL,
                 [value](IQVXMIC& mic) { shell::Check(mic.put_AmbientLevel(value)); });
    };
    // Both boxes stand for one property, and RefreshProperty sets the two together. The automatic
    // and manual layouts each have their own copy.
    for (QCheckBox* box : {m_chairman, m_manChairman}) {
        connect(box, &QCheckBox::clicked, this, [this](bool on) {
            WriteMic(PRP_CHAIRMANMIC,
                     [on](IQVXMIC& mic) { shell::Check(mic.put_ChairmanMic(OnOff(on))); });
        });
    }
    connect(m_adaptiveMode, &QCheckBox::clicked, this, [this](bool on) {
        WriteMic(PRP_PAADAPTIVEMODE,
                 [on](IQVXMIC& mic) { shell::Check(mic.put_PAAdaptiveMode(OnOff(on))); });
        m_referenceLabel->setEnabled(on);
        m_reference->setEnabled(on);
    });
    connect(m_reference, qOverload<int>(&QComboBox::activated), this, [this](int item) {
        // The list item is only a position; m_counts, as of the last fill, tells which group and
        // channel it means. An item without a pair writes nothing.
        const auto pair = views::ReferenceOfItem(m_counts, item);
        if (!pair) {
            return;
        }
        WriteMic(PRP_PAADAPTIVEREF,
                 [&](IQVXMIC& mic) { shell::Check(mic.PAAdaptiveRef(pair->second, pair->first)); });
    });
    connect(m_none, &QCheckBox::clicked, this, [this](bool on) {
        WriteMic(PRP_GATEOVERRIDE,
                 [on](IQVXMIC& mic) { shell::Check(mic.put_GateOverride(OnOff(on))); });
    });
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        connect(m_groups[i], &QRadioButton::clicked, this, [this, i] {
            WriteMic(PRP_MIXERSELECT, [i](IQVXMIC& mic) {
                // Mixer numbers start at 1, so the first button writes 1. RefreshGatingGroup
                // compares with the same i + 1.
                shell::Check(mic.put_MixerSelect(static_cast<short>(i + 1)));
            });
        });
    }
}

void TfrmGatingConfig::RegisterFilters() {
    // Comes first because the reference list's selection, the meter and later refreshes read
    // through m_mic. Releasing the old pointer lets the method run again for another channel.
    shell::Check(Unit()->get_QVXMIC(Channel(), m_mic.ReleaseAndGetAddressOf()));
    for (const ePropertyOrd propId : {PRP_GATERATIO,
                                      PRP_HOLDTIME,
                                      PRP_OFFATTENUATION,
                                      PRP_DECAYRATE,
                                      PRP_ADAPTIVEAMBIENT,
                                      PRP_AMBIENTLEVEL,
                                      PRP_CHAIRMANMIC,
                                      PRP_PAADAPTIVEMODE,
                                      PRP_PAADAPTIVEREF,
                                      PRP_GATINGMODE,
                                      PRP_GATEOVERRIDE,
                                      PRP_MIXERSELECT}) {
        AddDataFilter(Group(), Channel(), propId, kGatingTag);
    }
    AddDataFilter(grp_UNKNOWN, 255, PRP_GATESTATUS, kGatingTag);
    // Names from these three groups make up the reference list; ListenerData rebuilds it when one
    // of them changes.
    for (const ePropertyOrd propId : {PRP_NAME, PRP_CHILDNAME}) {
        for (const eGroup group : {grp_O, grp_V, grp_A}) {
            AddDataFilter(group, 255, propId, kGatingTag);
        }
    }
    // The lamp and the meter follow the link as the other pages' meters do.
    AddQualityFilter(QStringLiteral("GateCfg: Qty"));
    // Fills m_counts, without which a reference cannot be matched to a list item.
    FillReferenceList();
    if (m_mic) {
        m_postGate->Connect(*m_mic, MT_GATED);
        m_postGate->SetRunning(Mode() == shell::mtConfig);
    }
    RefreshMeter();
}

void TfrmGatingConfig::LoadAll() {
    RefreshProperty(PRP_ALL);
}

// Reads one property, or each of them for PRP_ALL, and shows it in every control that stands for
// it. Without a microphone nothing is read and the controls keep their contents.
void TfrmGatingConfig::RefreshProperty(ePropertyOrd propId) {
    if (!m_mic) {
        return;
    }
    const auto is = [propId](ePropertyOrd own) { return propId == PRP_ALL || propId == own; };
    IQVXMIC& mic = *m_mic;
    if (is(PRP_GATERATIO)) {
        int ratio = 0;
        shell::Check(mic.get_GateRatio(&ratio));
        m_gateRatio->SetValue(ratio);
    }
    if (is(PRP_HOLDTIME)) {
        double hold = 0;
        shell::Check(mic.get_HoldTime(&hold));
        m_holdTime->SetValue(hold);
        m_manHoldTime->SetValue(hold);
    }
    if (is(PRP_OFFATTENUATION)) {
        double attenuation = 0;
        shell::Check(mic.get_OffAttenuation(&attenuation));
        m_offAttenuation->SetValue(attenuation);
        m_manOffAttenuation->SetValue(attenuation);
    }
    if (is(PRP_DECAYRATE)) {
        eRate rate = RATE_SLOW;
        shell::Check(mic.get_DecayRate(&rate));
        // The reverse of the write: rate 1 selects item 0.
        m_decayRate->setCurrentIndex(rate - 1);
        m_manDecayRate->setCurrentIndex(rate - 1);
    }
    if (is(PRP_ADAPTIVEAMBIENT)) {
        eOnOffToggle adaptive = OFF;
        shell::Check(mic.get_AdaptiveAmbient(&adaptive));
        QRadioButton* chosen = shell::OleToBool(adaptive) ? m_adaptiveAmbient : m_manualAmbient;
        chosen->setChecked(true);
        // Focus moves only while the page is visible and the button can take it.
        if (isVisible() && chosen->isEnabled()) {
            chosen->setFocus();
        }
        m_ambientLabel->setEnabled(chosen == m_manualAmbient);
        m_ambientLevel->setEnabled(chosen == m_manualAmbient);
    }
    if (is(PRP_AMBIENTLEVEL)) {
        double level = 0;
        shell::Check(mic.get_AmbientLevel(&level));
        m_ambientLevel->SetValue(level);
    }
    if (is(PRP_CHAIRMANMIC)) {
        eOnOffToggle on = OFF;
        shell::Check(mic.get_ChairmanMic(&on));
        m_chairman->setChecked(shell::OleToBool(on));
        m_manChairman->setChecked(shell::OleToBool(on));
    }
    if (is(PRP_PAADAPTIVEMODE)) {
        eOnOffToggle on = OFF;
        shell::Check(mic.get_PAAdaptiveMode(&on));
        m_adaptiveMode->setChecked(shell::OleToBool(on));
        m_referenceLabel->setEnabled(shell::OleToBool(on));
        m_reference->setEnabled(shell::OleToBool(on));
    }
    if (is(PRP_PAADAPTIVEREF)) {
        ShowReference();
    }
    // Stays after the ambient and adaptive mode blocks: on a full load EnableAutoSettings reads
    // their freshly set buttons to decide which dependent controls are enabled.
    if (is(PRP_GATINGMODE)) {
        LONG groupMode = 0;
        if (const com::ComPtr<IQVXGatingGroup> group = GatingGroup()) {
            shell::Check(group->get_Mode(&groupMode));
        }
        eAutoManual mode = AM_AUTO;
        shell::Check(mic.get_GatingMode(&mode));
        // A group in manual mode outranks the microphone's own mode. With no group, groupMode
        // stays 0 and the microphone decides; a mode outside AM_AUTO to AM_OFF leaves the display
        // unchanged.
        if (groupMode == 1) {
            ShowGatingKind(kGroupManual);
        } else if (mode >= AM_AUTO && mode <= AM_OFF) {
            ShowGatingKind(static_cast<GatingKind>(mode - AM_AUTO));
        }
    }
    // RefreshGatingGroup reads both properties, and PRP_ALL already matches the first test, so the
    // second compares directly to avoid suggesting a separate full-load case.
    if (is(PRP_GATEOVERRIDE) || propId == PRP_MIXERSELECT) {
        RefreshGatingGroup();
    }
    if (is(PRP_GATESTATUS)) {
        RefreshGateStatus();
    }
}

void TfrmGatingConfig::ListenerData(const shell::ListenerNotice& notice, ePropertyOrd propId) {
    // A renamed reference source affects the list's texts and not a microphone property, so it is
    // handled here and kept from the base class.
    if ((propId == PRP_NAME || propId == PRP_CHILDNAME) &&
        (notice.group == grp_O || notice.group == grp_A || notice.group == grp_V)) {
        FillReferenceList();
        return;
    }
    TfrmBaseConfig::ListenerData(notice, propId);
}

// The link state bears on both live displays, so the lamp is read again along with the meter's
// display rule.
void TfrmGatingConfig::ListenerQuality(eQuality) {
    RefreshMeter();
    RefreshGateStatus();
}

void TfrmGatingConfig::UpdateMeters(shell::TModeType) {
    RefreshMeter();
    RefreshGateStatus();
}

// Rebuilds the list from the unit's current channel counts and names, then restores the selection,
// which clear() has dropped. m_counts must be renewed before the loop because items are translated
// through it.
void TfrmGatingConfig::FillReferenceList() {
    IQVXUnitObj& unit = *Unit();
    m_referenceLabel->setText(UnitType() == ID_DovranceMorkUnit
                                  ? QStringLiteral("PA Adapt Reference")
                                  : QStringLiteral("PA Adapt and AEC Reference"));
    const auto count = [&unit](eGroup group) {
        short value = 0;
        shell::Check(unit.get_ChannelCount(group, &value));
        return int{value};
    };
    m_counts = {count(grp_O), count(grp_A), count(grp_V)};
    // Keeps index changes during the rebuild from reaching anything connected to the list.
    const QSignalBlocker blocker(m_reference);
    m_reference->clear();
    for (int item = 0; item < m_counts.Items(); ++item) {
        // Dereferenced without a test, which relies on ReferenceOfItem giving a pair for each item
        // below Items().
        const auto [group, channel] = *views::ReferenceOfItem(m_counts, item);
        BSTR name;
        shell::Check(unit.get_ChildLookup(group, channel, &name));
        m_reference->addItem(name.empty() ? views::ReferenceFallbackName(group, channel)
                                          : QString::fromStdU16String(name));
    }
    ShowReference();
}

void TfrmGatingConfig::ShowReference() {
    if (!m_mic) {
        return;
    }
    eGroup group = grp_UNKNOWN;
    short channel = 0;
    shell::Check(m_mic->get_PAAdaptiveRefGroup(&group));
    shell::Check(m_mic->get_PAAdaptiveRefChannel(&channel));
    const QSignalBlocker blocker(m_reference);
    m_reference->setCurrentIndex(views::ItemOfReference(m_counts, group, channel));
}

// Changes the display only and writes nothing to the unit. For kGroupManual both settings areas
// are disabled and the mode buttons stay as they were; for the other kinds, enabling one area
// disables the opposite one.
void TfrmGatingConfig::ShowGatingKind(GatingKind kind) {
    if (kind == kGroupManual) {
        EnableAutoSettings(false);
        EnableManualSettings(false);
        return;
    }
    if (kind == kAuto) {
        EnableAutoSettings(true);
    } else {
        EnableManualSettings(true);
    }
    QRadioButton* button = m_modes.at(static_cast<std::size_t>(kind));
    button->setChecked(true);
    if (isVisible()) {
        button->setFocus();
    }
}

void TfrmGatingConfig::SetGatingMode(GatingKind kind) {
    const com::ComPtr<IQVXGatingGroup> group = GatingGroup();
    if (group) {
        // The group's manual mode overrides the microphone's: leaving it (or entering it) is
        // written first, each write announced on its own object.
        LONG groupMode = 0;
        shell::Check(group->get_Mode(&groupMode));
        // The group mode that has to be left: 0 when entering group manual, otherwise 1. Choosing
        // "Auto Gating" while the group is at 1 writes 1 - 1 = 0; if the group is already at 0, no
        // group write is made.
        const LONG from = kind == kGroupManual ? 0 : 1;
        if (groupMode == from) {
            shell::Check(group->put_Mode(1 - from));
            shell::Check(group->FireDataChanged(PRP_GATINGMODE));
        }
    }
    // Group manual exists only on the group, so the microphone keeps its own mode and returns to
    // it when the group's mode is left.
    if (kind != kGroupManual && m_mic) {
        shell::Check(
            m_mic->put_GatingMode(static_cast<eAutoManual>(AM_AUTO + static_cast<int>(kind))));
        shell::Check(m_mic->FireDataChanged(PRP_GATINGMODE));
    }
    ShowGatingKind(kind);
}

// Enabling calls EnableManualSettings(false), and that call does not come back here, so the mutual
// calls end after one step.
void TfrmGatingConfig::EnableAutoSettings(bool enabled) {
    if (enabled) {
        EnableManualSettings(false);
    }
    for (QGroupBox* box : {m_autoSettings, m_ambient, m_processing}) {
        SetEnabledWithChildren(*box, enabled);
    }
    // The loop above has enabled each child, so the controls that depend on another choice are set
    // again. With "Adaptive Ambient" chosen, the level stays disabled even though its box is
    // enabled.
    const bool manualAmbient = enabled && m_manualAmbient->isChecked();
    m_ambientLabel->setEnabled(manualAmbient);
    m_ambientLevel->setEnabled(manualAmbient);
    const bool adaptive = enabled && m_adaptiveMode->isChecked();
    m_referenceLabel->setEnabled(adaptive);
    m_reference->setEnabled(adaptive);
}

void TfrmGatingConfig::EnableManualSettings(bool enabled) {
    if (enabled) {
        EnableAutoSettings(false);
    }
    for (QGroupBox* box : {m_manualSettings, m_manualProcess}) {
        SetEnabledWithChildren(*box, enabled);
    }
}

// Expects m_mic to be set, which RefreshProperty has checked. With "None" on, the buttons are
// disabled but the stored mixer number still shows as checked.
void TfrmGatingConfig::RefreshGatingGroup() {
    eOnOffToggle none = OFF;
    short mixer = 0;
    shell::Check(m_mic->get_GateOverride(&none));
    shell::Check(m_mic->get_MixerSelect(&mixer));
    m_none->setChecked(shell::OleToBool(none));
    for (std::size_t i = 0; i < m_groups.size(); ++i) {
        QRadioButton* button = m_groups[i];
        button->setEnabled(!shell::OleToBool(none));
        if (static_cast<int>(i) + 1 == mixer) {
            button->setChecked(true);
            if (isVisible() && button->isEnabled()) {
                button->setFocus();
            }
        }
    }
    if (mixer < 1 || mixer > static_cast<short>(m_groups.size())) {
        // No button for the value: none is shown selected.
        auto* exclusive = m_groups[0]->group();
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while
        // they are cleared. A mixer value of 0, for example, ends up here.
        exclusive->setExclusive(false);
        for (QRadioButton* button : m_groups) {
            button->setChecked(false);
        }
        exclusive->setExclusive(true);
    }
}

// Queries the unit only in mtConfig mode and with a unit present; otherwise the lamp goes dark
// without a call.
void TfrmGatingConfig::RefreshGateStatus() {
    bool lit = false;
    if (Mode() == shell::mtConfig && Unit()) {
        VARIANT_BOOL open = VARIANT_FALSE;
        shell::Check(Unit()->get_GateStatus(Channel(), &open));
        lit = open != VARIANT_FALSE;
    }
    m_gateLamp->SetActive(lit);
}

void TfrmGatingConfig::RefreshMeter() {
    m_postGate->ApplyDisplayRule(MetersLive());
}

void TfrmGatingConfig::WriteMic(ePropertyOrd propId, const std::function<void(IQVXMIC&)>& put) {
    // The lambda refers to put by reference, so it is valid only while this call lasts.
    Write(m_mic.Get(), propId, [&] { put(*m_mic); });
}

// Finds the group through the microphone's current mixer number, so the result can differ after a
// new selection. Failures become null instead of going through Check: RefreshProperty then takes
// the group mode as 0, and SetGatingMode skips the group write.
com::ComPtr<IQVXGatingGroup> TfrmGatingConfig::GatingGroup() const {
    short mixer = 0;
    if (!m_mic || FAILED(m_mic->get_MixerSelect(&mixer))) {
        return nullptr;
    }
    com::ComPtr<IQVXGatingGroup> group;
    if (FAILED(Unit()->get_QVXGatingGroup(mixer, group.ReleaseAndGetAddressOf()))) {
        return nullptr;
    }
    return group;
}

}  // namespace processing
