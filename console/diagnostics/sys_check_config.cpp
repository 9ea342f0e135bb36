/*
 * Shows and edits the system-check settings stored in a unit, addressed by entry number: network,
 * telephone, then one entry for each microphone. Assigning a unit fills the unit list; choosing
 * one there connects the listener, rebuilds the microphone rows and loads their values. User
 * actions go through Write, which puts the value into the unit while the listener's data handler
 * is suspended, and changes reported by the listener run Load again. The rows' lists and
 * m_rowUnits must stay in step, since list positions are translated to units by index.
 */
#include "console/diagnostics/sys_check_config.h"

#include <QGroupBox>
#include <QLabel>

#include "console/diagnostics/site_units.h"
#include "console/shell/console_context.h"
#include "console/shell/controls/form_scaling.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"

namespace diagnostics {

namespace {

// The units whose outputs a microphone test may use: every listed model but the Qz.
constexpr std::initializer_list<int> kSignalUnitTypes{50, 51, 52, 54, 55};

// The tags are the entry numbers passed to the unit's SysConfig calls; microphone m follows these
// two as entry m + 2.
constexpr int kNetworkTag = 1;
constexpr int kTelcoTag = 2;
// The telephone box stands at 97, so on a telephone unit the microphone rows start 27 lower, at
// 124; otherwise they take its place.
constexpr int kRowsTopWithTelco = 124;
constexpr int kRowsTop = 97;
constexpr int kRowPitchExtra = 10;
constexpr int kPageWidth = 440;
constexpr int kHelpContext = 65;
const QString kNone = QStringLiteral("<NONE>");
constexpr int kRowHeight = 22;
constexpr int kCheckHeight = 20;
constexpr int kCaptionHeight = 16;

// The top of microphone `m`'s row (from 1), the rows starting at `top`.
int RowTop(int top, int m) {
    // Rows are 32 apart: microphone 3 with the rows starting at 124 lies at 124 + 2 * 32 = 188.
    return top + (m - 1) * (kRowHeight + kRowPitchExtra);
}

}  // namespace

TfrmSysCheckConfig::TfrmSysCheckConfig(shell::ConsoleContext& context, QWidget* parent)
    : TfrmBaseDebugConsole(context, parent),
      m_gbxConfig(new QGroupBox(QStringLiteral(" System Check Configuration "), this)),
      m_cmbConfigUnit(new QComboBox(m_gbxConfig)),
      m_lblUseInTest(new QLabel(QStringLiteral("Use in test"), m_gbxConfig)),
      m_lblMicUnit(new QLabel(QStringLiteral("Unit"), m_gbxConfig)),
      m_lblChannel(new QLabel(QStringLiteral("Output Channel"), m_gbxConfig)),
      m_ckbNetwork(new QCheckBox(QStringLiteral("Network"), m_gbxConfig)),
      m_ckbTelco(new QCheckBox(QStringLiteral("Telephone"), m_gbxConfig)) {
    auto* unitLabel = new QLabel(QStringLiteral("Unit"), m_gbxConfig);
    // Every part placed in the forms' pixels, none measured from its font first: each is
    // scaled alike for a larger font as it is polished, so the rows stay in line.
    m_cmbConfigUnit->setGeometry(60, 20, 200, kRowHeight);
    unitLabel->setGeometry(16, 24, 40, kCaptionHeight);
    m_lblUseInTest->setGeometry(16, 52, 100, kCaptionHeight);
    m_lblMicUnit->setGeometry(172, 52, 170, kCaptionHeight);
    m_lblChannel->setGeometry(346, 52, 90, kCaptionHeight);
    m_ckbNetwork->setGeometry(16, 70, 100, kCheckHeight);
    m_ckbTelco->setGeometry(16, 97, 100, kCheckHeight);
    resize(kPageWidth, kRowsTop);
    // Runs when the user picks another unit; FillUnitList blocks this signal, so FillConfigUnits
    // calls the handler itself.
    connect(m_cmbConfigUnit, &QComboBox::currentIndexChanged, this, [this] {
        Guarded([this] { cmbConfigUnitChange(); });
    });
    // The clicked signal comes from the user and not from setChecked, so Load can set the boxes
    // without writing the values back to the unit.
    connect(m_ckbNetwork, &QCheckBox::clicked, this, [this](bool checked) {
        ckbUseTestClick(kNetworkTag, checked);
    });
    connect(m_ckbTelco, &QCheckBox::clicked, this, [this](bool checked) {
        ckbUseTestClick(kTelcoTag, checked);
    });
    connect(&m_listener,
            &shell::TkwQVXListener::DataChanged,
            this,
            [this](const shell::ListenerNotice&, ePropertyOrd) { Guarded([this] { Load(); }); });
}

TfrmSysCheckConfig::~TfrmSysCheckConfig() {
    // The listener is disconnected while the page's members still exist, since its notices run
    // Load on them.
    m_listener.Disconnect();
}

void TfrmSysCheckConfig::showEvent(QShowEvent* event) {
    m_context.CurrentHelpContext = kHelpContext;
    TfrmBaseDebugConsole::showEvent(event);
}

void TfrmSysCheckConfig::UnitAssigned(IQVXUnitObj* unit, bool) {
    // Stored before the fill, because FillConfigUnits looks for this unit to preselect it.
    m_givenUnit = unit;
    FillConfigUnits();
}

void TfrmSysCheckConfig::FillConfigUnits() {
    m_units = UnitsOf(*Site(), kConsoleUnitTypes);
    m_rowUnits = UnitsOf(*Site(), kSignalUnitTypes);
    // A negative answer means the site has no listed units, and there is nothing to show settings
    // for.
    if (FillUnitList(*m_cmbConfigUnit, m_units, m_givenUnit.Get()) < 0) {
        return;
    }
    cmbConfigUnitChange();
}

void TfrmSysCheckConfig::cmbConfigUnitChange() {
    const int index = m_cmbConfigUnit->currentIndex();
    // A combo box without a selection reports -1, which must not reach the vector.
    if (index < 0 || static_cast<std::size_t>(index) >= m_units.size()) {
        return;
    }
    // Set before anything below, as BuildRows and Load both read m_configUnit.
    m_configUnit = m_units[static_cast<std::size_t>(index)];
    IQVXUnitObj& unit = *m_configUnit;
    m_listener.ConnectTo(unit);
    m_listener.AddDataFilterS(static_cast<eObjectType>(TypeOf(unit)),
                              DeviceIdOf(unit),
                              grp_ALL,
                              255,
                              255,
                              PRP_SYSCONFIG,
                              QStringLiteral("SSYSCONFIG"));
    const bool telco = shell::IsTelcoUnit(&unit);
    m_ckbTelco->setVisible(telco);
    // The rows must exist before Load runs at the end, because Load fills whatever rows it finds.
    BuildRows(telco ? kRowsTopWithTelco : kRowsTop);
    // The Plux has no microphone entries in its check mask (see FullCheckMask), so the headings
    // over the microphone columns are hidden for it.
    const bool microphones = TypeOf(unit) != ID_QVXPluxUnit;
    m_lblMicUnit->setVisible(microphones);
    m_lblChannel->setVisible(microphones);
    Load();
}

// Replaces the microphone rows with one for each grp_M channel of the chosen unit and fits the
// page height to them. Deleting the old controls also ends their signal connections. The new rows
// hold no settings until Load fills them.
void TfrmSysCheckConfig::BuildRows(int top) {
    for (const MicRow& row : m_micRows) {
        delete row.check;
        delete row.unitList;
        delete row.channelList;
    }
    m_micRows.clear();
    const int microphones = ChannelCountOf(*m_configUnit, grp_M);
    for (int m = 1; m <= microphones; ++m) {
        MicRow row;
        // Entries 1 and 2 belong to network and telephone, so microphone 1 is entry 3.
        row.tag = m + 2;
        row.check = new QCheckBox(QStringLiteral("Mic %1").arg(m), m_gbxConfig);
        const int rowTop = RowTop(top, m);
        row.check->setGeometry(16, rowTop, 76, kRowHeight);
        row.unitList = new QComboBox(m_gbxConfig);
        // As wide as the room up to the channel list: a unit's caption reads whole.
        row.unitList->setGeometry(172, rowTop, 170, kRowHeight);
        row.channelList = new QComboBox(m_gbxConfig);
        row.channelList->setGeometry(346, rowTop, 76, kRowHeight);
        FillRowUnits(*row.unitList);
        // With no unit yet, the channel list offers just "<NONE>".
        FillRowChannels(*row.channelList, nullptr);
        for (QWidget* part : {static_cast<QWidget*>(row.check),
                              static_cast<QWidget*>(row.unitList),
                              static_cast<QWidget*>(row.channelList)}) {
            // Qt leaves a child hidden when it is created under a parent that is already visible,
            // so each part is shown explicitly.
            part->show();
        }
        m_micRows.push_back(row);
        // The handlers capture the row's index and not a reference, because a later push_back may
        // move the rows in memory.
        const std::size_t at = m_micRows.size() - 1;
        connect(row.check, &QCheckBox::clicked, this, [this, tag = row.tag](bool checked) {
            ckbUseTestClick(tag, checked);
        });
        connect(row.unitList, &QComboBox::activated, this, [this, at] {
            Guarded([&] { RowUnitChosen(m_micRows[at]); });
        });
        connect(row.channelList, &QComboBox::activated, this, [this, at] {
            Guarded([&] { RowChannelChosen(m_micRows[at]); });
        });
    }
    // Two microphones from 97 put the last row at 129 and its bottom at 129 + 22 - 1 = 150, which
    // makes the page 170 high; with none it is 117.
    const int bottom = microphones > 0 ? RowTop(top, microphones) + kRowHeight - 1 : top;
    controls::FormScaling::Resize(*this, QSize(kPageWidth, bottom + 20));
    m_gbxConfig->setGeometry(rect());
}

void TfrmSysCheckConfig::FillRowUnits(QComboBox& list) {
    const QSignalBlocker blocker(&list);
    list.clear();
    // "<NONE>" takes index 0, so m_rowUnits[i] stands at list index i + 1; RowUnit and Load rely
    // on this shift.
    list.addItem(kNone);
    for (const auto& unit : m_rowUnits) {
        list.addItem(shell::UnitCaption(unit.Get()));
    }
    list.setCurrentIndex(0);
}

void TfrmSysCheckConfig::FillRowChannels(QComboBox& list, IQVXUnitObj* unit) {
    const QSignalBlocker blocker(&list);
    // Read before the list is cleared, which would lose it. The position is restored if the new
    // list still has it: position 6 does not survive a change to a unit with 4 outputs, whose list
    // has 5 items, and becomes "<NONE>".
    const int kept = list.currentIndex();
    list.clear();
    list.addItem(kNone);
    const int outputs = unit ? ChannelCountOf(*unit, grp_O) : 0;
    for (int n = 1; n <= outputs; ++n) {
        list.addItem(QString::number(n));
    }
    list.setCurrentIndex(kept >= 0 && kept < list.count() ? kept : 0);
}

IQVXUnitObj* TfrmSysCheckConfig::RowUnit(int index) const {
    // Index 0 is "<NONE>" and -1 is no selection; both answer null, which callers take as no unit.
    if (index < 1 || static_cast<std::size_t>(index) > m_rowUnits.size()) {
        return nullptr;
    }
    return m_rowUnits[static_cast<std::size_t>(index - 1)].Get();
}

void TfrmSysCheckConfig::Load() {
    if (!m_configUnit) {
        return;
    }
    IQVXUnitObj& unit = *m_configUnit;
    const auto testState = [&](int entry) {
        short state = 0;
        shell::Check(unit.get_SysConfigTestState(static_cast<short>(entry), &state));
        // Just the value 1 counts as taking part; another state shows as unchecked.
        return state == 1;
    };
    m_ckbNetwork->setChecked(testState(kNetworkTag));
    // The telephone entry is read for telephone units alone; on others the box is hidden and keeps
    // its old state.
    if (shell::IsTelcoUnit(&unit)) {
        m_ckbTelco->setChecked(testState(kTelcoTag));
    }
    for (const MicRow& row : m_micRows) {
        const auto entry = static_cast<short>(row.tag);
        row.check->setChecked(testState(entry));
        short deviceType = 0;
        short deviceId = 0;
        short channel = 0;
        shell::Check(unit.get_SysConfigDevType(entry, &deviceType));
        shell::Check(unit.get_SysConfigDevID(entry, &deviceId));
        shell::Check(unit.get_SysConfigChannel(entry, &channel));
        IQVXUnitObj* chosen = nullptr;
        int listIndex = 0;
        // The unit stores a device type, while the list is searched by TypeID, so it is converted
        // first. A result of 0 or less skips the search and leaves the row at "<NONE>".
        const int unitType = shell::UnitTypeFromDeviceType(deviceType);
        for (std::size_t i = 0; unitType > 0 && i < m_rowUnits.size(); ++i) {
            // Type and device id must both match, since two units of different models may share an
            // id.
            if (TypeOf(*m_rowUnits[i]) == unitType && DeviceIdOf(*m_rowUnits[i]) == deviceId) {
                chosen = m_rowUnits[i].Get();
                listIndex = static_cast<int>(i) + 1;
            }
        }
        {
            const QSignalBlocker blocker(row.unitList);
            row.unitList->setCurrentIndex(listIndex);
        }
        // The channel list must be filled for the chosen unit before a channel is selected in it,
        // because its length depends on that unit's outputs.
        FillRowChannels(*row.channelList, chosen);
        const QSignalBlocker blocker(row.channelList);
        // The list index equals the channel number. A stored channel beyond the unit's outputs
        // falls back to "<NONE>": channel 5 with 4 outputs fails 5 < 5 and gives 0.
        row.channelList->setCurrentIndex(channel < row.channelList->count() ? channel : 0);
    }
}

void TfrmSysCheckConfig::Write(const std::function<void()>& put) {
    // The unit's change arrives inside the put; the page shows it already.
    const bool suspended = m_listener.DataHandlerSuspended();
    m_listener.SuspendDataHandler(true);
    Guarded(put);
    // The former state is put back, not simply false, so a suspension that was already in force
    // outlasts this write.
    m_listener.SuspendDataHandler(suspended);
}

void TfrmSysCheckConfig::ckbUseTestClick(int tag, bool checked) {
    if (!m_configUnit) {
        return;
    }
    Write([&] {
        shell::Check(
            m_configUnit->put_SysConfigTestState(static_cast<short>(tag), checked ? 1 : 0));
    });
}

void TfrmSysCheckConfig::RowUnitChosen(const MicRow& row) {
    IQVXUnitObj* unit = RowUnit(row.unitList->currentIndex());
    const auto entry = static_cast<short>(row.tag);
    Write([&] {
        const short deviceType =
            unit ? static_cast<short>(shell::DeviceTypeFromUnitType(TypeOf(*unit))) : 0;
        const short deviceId = unit ? DeviceIdOf(*unit) : 0;
        shell::Check(m_configUnit->put_SysConfigDevType(entry, deviceType));
        shell::Check(m_configUnit->put_SysConfigDevID(entry, deviceId));
    });
    // The channels offered follow the new unit's outputs, or shrink to "<NONE>" without a unit.
    FillRowChannels(*row.channelList, unit);
}

void TfrmSysCheckConfig::RowChannelChosen(const MicRow& row) {
    const auto entry = static_cast<short>(row.tag);
    // Index 0, "<NONE>", is written as channel 0; the other positions are the output numbers
    // themselves.
    const auto channel = static_cast<short>(row.channelList->currentIndex());
    Write([&] { shell::Check(m_configUnit->put_SysConfigChannel(entry, channel)); });
}

}  // namespace diagnostics
