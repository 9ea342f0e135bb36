/*
 * Shows and writes the telephone settings of one unit's receive object. The constructor builds the
 * widgets and wires each to a write of one property; RegisterFilters then fetches the object and
 * registers its properties, and RefreshProperty reads them back into the widgets, one at a time or
 * all at once. Writes go through WriteTelco, which names the property along with the call that
 * sets it. The \"Test\" button stands apart: it depends on the unit's link and the console mode,
 * which EnableTest checks anew at each change.
 */
#include "console/processing/config/telco_config.h"

#include <cmath>

#include "console/processing/config/page_widgets.h"
#include "console/shell/console_context.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"

namespace processing {

namespace {

const QString kTelcoTag = QStringLiteral("TelcCfg:");

// Filled by position: range -12 to 12, step 1, arrow keys 1, page keys 5, no decimals, no typing.
// roundEdit is left out and so stays false.
constexpr PairSpec kLevel{-12, 12, 1, 1, 5, 0, false, " dB", Qt::Horizontal};

}  // namespace

TfrmTelcoConfig::TfrmTelcoConfig(shell::ConsoleContext& context, QWidget* parent)
    : TfrmBaseConfig(context, QSize(520, 500), parent),
      m_box(MakeBox(*this, "Telco Settings", QRect(0, 0, 520, 500))),
      m_test(nullptr),
      m_ringer(new QCheckBox(QStringLiteral("Audible Ringer Indication"), m_box)),
      m_hook(new QCheckBox(QStringLiteral("Audible Hook Indication"), m_box)),
      m_ringerBox(MakeBox(*m_box, "", QRect(264, 20, 248, 80))),
      m_hookFlashBox(MakeBox(*m_box, " Hook Flash ", QRect(264, 110, 248, 80))),
      m_dtmfBox(MakeBox(*m_box, " DTMF Level ", QRect(264, 200, 248, 80))),
      m_hookBox(MakeBox(*m_box, "", QRect(264, 290, 248, 80))),
      m_ringerLevel(context.prompter,
                    context.timers,
                    *m_ringerBox,
                    {-12, 12, 0.5, 1, 5, 1, false, " dB", Qt::Horizontal}),
      m_hookFlash(context.prompter,
                  context.timers,
                  *m_hookFlashBox,
                  {50, 2000, 10, 0.5, 10, 0, false, " ms", Qt::Horizontal}),
      m_dtmfLevel(context.prompter, context.timers, *m_dtmfBox, kLevel),
      m_hookLevel(context.prompter, context.timers, *m_hookBox, kLevel) {
    // Each group has its own box because radio buttons exclude one another among the children of
    // one parent; in a shared box, choosing a ring type would clear the disconnect choice.
    auto* disconnect = MakeBox(*m_box, " Auto Disconnect ", QRect(8, 20, 248, 120));
    m_autoDisconnect =
        MakeButtons(*disconnect,
                    {"Off", "Loop Drop", "Call Progress", "Loop Drop + Call Progress"},
                    {0, 1, 2, 3});
    auto* ringType = MakeBox(*m_box, " Ring Type ", QRect(8, 150, 248, 100));
    m_ringType = MakeButtons(*ringType, {"Type 1", "Type 2", "Type 3"}, {1, 2, 3});
    m_test = new QPushButton(QStringLiteral("Test"), ringType);
    m_test->setGeometry(160, 20, 70, 24);
    auto* adaption = MakeBox(*m_box, " Telco Adaption ", QRect(8, 260, 248, 70));
    m_adaption = MakeButtons(*adaption, {"Auto", "Burst"}, {0, 1});
    auto* answer = MakeBox(*m_box, " Auto Answer ", QRect(8, 340, 248, 120));
    // There is no choice for one ring: the values go from 0 to 2, so a button's index is not its
    // ring count.
    m_autoAnswer =
        MakeButtons(*answer, {"Disabled", "2-Rings", "3-Rings", "4-Rings"}, {0, 2, 3, 4});
    m_ringer->setGeometry(272, 16, 200, 18);
    m_hook->setGeometry(272, 286, 200, 18);
    // The check boxes stand in for the titles of the two untitled boxes and overlap their top
    // edges. They were created before those boxes and would lie beneath them unless raised.
    m_ringer->raise();
    m_hook->raise();
    for (SliderEditPair* pair : {&m_ringerLevel, &m_hookFlash, &m_dtmfLevel, &m_hookLevel}) {
        pair->Place(QRect(8, 22, 140, 40), QRect(156, 30, 84, 21));
    }
    // Comes before OnEdit is assigned below, so this start value is not written to the unit.
    m_hookFlash.Show(50);
    // `clicked` comes from the user and not from setChecked(), so a refresh that selects a button
    // does not write the value back. The same holds for the other groups and the check boxes.
    for (QRadioButton* button : m_autoDisconnect) {
        const int value = button->property("value").toInt();
        connect(button, &QRadioButton::clicked, this, [this, value] {
            WriteTelco(PRP_AUTODISCONNECT, [value](IQVXTelcoRX& telco) {
                shell::Check(telco.put_AutoDisconnect(static_cast<eAutoDiscType>(value)));
            });
        });
    }
    for (QRadioButton* button : m_ringType) {
        // The lambda takes the value as a copy, read once here; changing the button's property
        // later would not change what a click writes.
        const int value = button->property("value").toInt();
        connect(button, &QRadioButton::clicked, this, [this, value] {
            WriteTelco(PRP_RINGERSEL, [value](IQVXTelcoRX& telco) {
                shell::Check(telco.put_RingerSel(static_cast<short>(value)));
            });
        });
    }
    for (QRadioButton* button : m_adaption) {
        const int value = button->property("value").toInt();
        connect(button, &QRadioButton::clicked, this, [this, value] {
            WriteTelco(PRP_TAMODE, [value](IQVXTelcoRX& telco) {
                shell::Check(telco.put_TAMode(static_cast<eTAMode>(value)));
            });
        });
    }
    for (QRadioButton* button : m_autoAnswer) {
        const int rings = button->property("value").toInt();
        connect(button, &QRadioButton::clicked, this, [this, rings] { AutoAnswerChosen(rings); });
    }
    connect(m_test, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            // The link is asked for again at the click, since the button's enabled state is only
            // as recent as the last EnableTest().
            VARIANT_BOOL hasComm = VARIANT_FALSE;
            shell::Check(Unit()->get_HasComm(&hasComm));
            if (m_telco && hasComm != VARIANT_FALSE) {
                shell::Check(m_telco->RingerTest());
            }
        });
    });
    connect(m_ringer, &QCheckBox::clicked, this, [this](bool on) {
        WriteTelco(PRP_RINGER,
                   [on](IQVXTelcoRX& telco) { shell::Check(telco.put_Ringer(OnOff(on))); });
    });
    connect(m_hook, &QCheckBox::clicked, this, [this](bool on) {
        WriteTelco(PRP_ACONN,
                   [on](IQVXTelcoRX& telco) { shell::Check(telco.put_AudibleConnect(OnOff(on))); });
    });
    m_ringerLevel.OnEdit = [this](double value) {
        WriteTelco(PRP_RINGERLVL,
                   [value](IQVXTelcoRX& telco) { shell::Check(telco.put_RingerLevel(value)); });
    };
    m_hookFlash.OnEdit = [this](double value) {
        WriteTelco(PRP_HOOKLENGTH, [value](IQVXTelcoRX& telco) {
            // Rounded before the cast, which would otherwise cut the fraction: 119.9999 gives 120,
            // not 119. The range of 50 to 2000 fits a short.
            shell::Check(telco.put_HookLength(static_cast<short>(std::lround(value))));
        });
    };
    m_dtmfLevel.OnEdit = [this](double value) {
        WriteTelco(PRP_DTMFLVL,
                   [value](IQVXTelcoRX& telco) { shell::Check(telco.put_DTMFLevel(value)); });
    };
    m_hookLevel.OnEdit = [this](double value) {
        WriteTelco(PRP_ACONNLVL, [value](IQVXTelcoRX& telco) {
            shell::Check(telco.put_AudibleConnectLevel(value));
        });
    };
}

// Captions and values run in parallel and must be of equal length, with at least one entry. The
// value is kept as the button's \"value\" property, which the click handlers and Select() read.
// Rows are 22 apart, so the fourth button starts at 20 + 22 * 3 = 86.
TfrmTelcoConfig::Buttons TfrmTelcoConfig::MakeButtons(QGroupBox& box,
                                                      const std::vector<const char*>& captions,
                                                      const std::vector<int>& values) {
    Buttons buttons;
    for (std::size_t i = 0; i < captions.size(); ++i) {
        auto* button = new QRadioButton(QString::fromLatin1(captions[i]), &box);
        button->setGeometry(10, 20 + 22 * static_cast<int>(i), 150, 18);
        button->setProperty("value", values[i]);
        buttons.push_back(button);
    }
    // One button is checked from the start, so the group shows a choice even before the first
    // refresh.
    buttons.front()->setChecked(true);
    return buttons;
}

void TfrmTelcoConfig::RegisterFilters() {
    // Comes first: until m_telco is set, RefreshProperty returns without reading. An object held
    // from before is released.
    shell::Check(Unit()->get_QVXTelcoRX(m_telco.ReleaseAndGetAddressOf()));
    // Keep this list in step with RefreshProperty: a property needs both an entry here and a
    // branch there to follow changes.
    for (const ePropertyOrd propId : {PRP_AUTODISCONNECT,
                                      PRP_RINGERSEL,
                                      PRP_RINGERLVL,
                                      PRP_TAMODE,
                                      PRP_HOOKLENGTH,
                                      PRP_AUTOANSWER,
                                      PRP_AUTOANSWERRINGS,
                                      PRP_DTMFLVL,
                                      PRP_ACONN,
                                      PRP_RINGER,
                                      PRP_ACONNLVL}) {
        AddDataFilter(Group(), Channel(), propId, kTelcoTag);
    }
    // "Test" follows the link.
    AddQualityFilter(QStringLiteral("TelcCfg: Qty"));
    m_testMode = Mode();
    EnableTest();
}

void TfrmTelcoConfig::LoadAll() {
    RefreshProperty(PRP_ALL);
}

// Each branch reads one property and shows it. PRP_ALL passes every branch, which is how LoadAll
// fills the page; an ordinal without a branch does nothing. A failed read ends the refresh, and
// the widgets of later branches keep what they showed.
void TfrmTelcoConfig::RefreshProperty(ePropertyOrd propId) {
    if (!m_telco) {
        return;
    }
    IQVXTelcoRX& telco = *m_telco;
    const auto is = [propId](ePropertyOrd own) { return propId == PRP_ALL || propId == own; };
    if (is(PRP_AUTODISCONNECT)) {
        eAutoDiscType value = AT_OFF;
        shell::Check(telco.get_AutoDisconnect(&value));
        Select(m_autoDisconnect, value);
    }
    if (is(PRP_RINGERSEL)) {
        short value = 0;
        shell::Check(telco.get_RingerSel(&value));
        Select(m_ringType, value);
    }
    if (is(PRP_RINGERLVL)) {
        double value = 0;
        shell::Check(telco.get_RingerLevel(&value));
        m_ringerLevel.Show(value);
    }
    if (is(PRP_TAMODE)) {
        eTAMode value = TA_AUTO;
        shell::Check(telco.get_TAMode(&value));
        Select(m_adaption, value);
    }
    if (is(PRP_HOOKLENGTH)) {
        short value = 0;
        shell::Check(telco.get_HookLength(&value));
        // Show() moves the edit even if the slider already stands at this value, so the two cannot
        // drift apart.
        m_hookFlash.Show(value);
    }
    // One group shows two properties, so a change of either reads both.
    if (is(PRP_AUTOANSWER) || propId == PRP_AUTOANSWERRINGS) {
        std::int32_t answer = 0;
        short rings = 0;
        shell::Check(telco.get_AutoAnswerRings(&rings));
        shell::Check(telco.get_AutoAnswer(&answer));
        // The ring count counts only while auto answer is on: answer 1 with 3 rings selects
        // \"3-Rings\", answer 0 with 3 rings selects \"Disabled\". A count of 1 has no button and
        // leaves the group unchanged.
        Select(m_autoAnswer, answer == 1 ? rings : 0);
    }
    if (is(PRP_DTMFLVL)) {
        double value = 0;
        shell::Check(telco.get_DTMFLevel(&value));
        m_dtmfLevel.Show(value);
    }
    if (is(PRP_ACONN)) {
        eOnOffToggle value = OFF;
        shell::Check(telco.get_AudibleConnect(&value));
        m_hook->setChecked(shell::OleToBool(value));
    }
    if (is(PRP_RINGER)) {
        eOnOffToggle value = OFF;
        shell::Check(telco.get_Ringer(&value));
        m_ringer->setChecked(shell::OleToBool(value));
    }
    if (is(PRP_ACONNLVL)) {
        double value = 0;
        shell::Check(telco.get_AudibleConnectLevel(&value));
        m_hookLevel.Show(value);
    }
}

// The mode is stored because a later quality change calls EnableTest() without one.
void TfrmTelcoConfig::UpdateMeters(shell::TModeType mode) {
    m_testMode = mode;
    EnableTest();
}

void TfrmTelcoConfig::ListenerQuality(eQuality) {
    EnableTest();
}

void TfrmTelcoConfig::Select(const Buttons& buttons, int value) {
    // A value outside the group's choices leaves its buttons as they were.
    for (QRadioButton* button : buttons) {
        if (button->property("value").toInt() == value) {
            button->setChecked(true);
            // Focus follows the selection only while the page is visible. When a visible page
            // refreshes everything, several groups do this in turn and the last one that finds its
            // value keeps the focus.
            if (isVisible()) {
                button->setFocus();
            }
            return;
        }
    }
}

// `put` is captured by reference, so the callback has to run before this call returns. It also
// dereferences m_telco, which RegisterFilters must have set.
void TfrmTelcoConfig::WriteTelco(ePropertyOrd propId,
                                 const std::function<void(IQVXTelcoRX&)>& put) {
    WriteSuspended(m_telco.Get(), propId, [&] { put(*m_telco); });
}

// One click covers two properties, the switch and the ring count, unlike the other groups, which
// write one.
void TfrmTelcoConfig::AutoAnswerChosen(int rings) {
    if (IsUpdating() || !m_telco) {
        return;
    }
    // "Disabled" keeps the stored ring count, shown again when auto answer comes back.
    WriteTelco(PRP_AUTOANSWER, [rings](IQVXTelcoRX& telco) {
        if (rings == 0) {
            shell::Check(telco.put_AutoAnswer(0));
            return;
        }
        // The count goes in before the switch, so auto answer does not come on with the former
        // count.
        shell::Check(telco.put_AutoAnswerRings(static_cast<short>(rings)));
        shell::Check(telco.put_AutoAnswer(1));
    });
    // The ring count was already put above; this pass has nothing to write and only takes its
    // ordinal through WriteSuspended as well.
    WriteSuspended(m_telco.Get(), PRP_AUTOANSWERRINGS, [] {});
}

// Needs both the link and the configuration mode. Without a unit hasComm stays false, so the
// button is disabled.
void TfrmTelcoConfig::EnableTest() {
    VARIANT_BOOL hasComm = VARIANT_FALSE;
    if (Unit()) {
        shell::Check(Unit()->get_HasComm(&hasComm));
    }
    m_test->setEnabled(hasComm != VARIANT_FALSE && m_testMode == shell::mtConfig);
}

}  // namespace processing
