/*
 * Runs a unit's system checks from a page and shows each test's outcome as a lamp and a text.
 * Choosing a unit builds its microphone rows and binds the listener, whose quality changes decide
 * whether Start is enabled. Start locks the unit list, starts m_run, subscribes to the unit's
 * events and asks for the checks; results come back through AsyncSysResult until m_run has its
 * full mask or the timer finds it silent. Each of these ends leads to EndRun, which needs m_run to
 * be idle already so that the controls are unlocked.
 */
#include "console/diagnostics/system_checks.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QPushButton>

#include "console/diagnostics/site_units.h"
#include "console/shell/console_context.h"
#include "console/shell/controls/form_scaling.h"
#include "console/shell/controls/lamp.h"
#include "console/shell/prompter.h"
#include "console/shell/service_error.h"
#include "console/shell/user_interface.h"

namespace diagnostics {

namespace {

// How often the silence is tested, not how long it may last: that limit is
// SystemCheckRun::kTimeOutMs, so a time-out can be noticed about a second late.
constexpr platform::sync::Tick kTimeOutInterval = 1000;

// The report columns inside the group box: the test's name, its lamp and its report.
constexpr int kNameLeft = 10;
constexpr int kNameWidth = 90;
constexpr int kLampLeft = 110;
constexpr int kReportLeft = 140;

// The sizes that differ between the compact and the full page; MeasuresFor fills them by position,
// so the order of these fields matters.
struct LayoutMeasures {
    QSize client;
    int spacing;
    int lampSize;
    int groupBoxLeft;
    // The unit list's top and the report box's.
    int listTop;
    int boxTop;
};

// The compact page lies inside the compact console's sheet: its report box does not reach past
// the page's left, and the unit list and the box stand closer to the top, so that the rows of
// a unit with every test fit.
LayoutMeasures MeasuresFor(bool minimized) {
    if (minimized) {
        return {{390, 250}, 1, 10, 0, 2, 27};
    }
    return {{513, 478}, 10, 14, 10, 8, 38};
}

QFrame* Bevel(QWidget* parent, QFrame::Shape shape) {
    auto* bevel = new QFrame(parent);
    bevel->setFrameShape(shape);
    bevel->setFrameShadow(QFrame::Sunken);
    return bevel;
}

}  // namespace

// The bevels and the two fixed rows are created inside m_gbxReport, so that member must be
// declared, and thereby initialised, before them.
TfrmSystemChecks::TfrmSystemChecks(shell::ConsoleContext& context, QWidget* parent)
    : TfrmBaseDebugConsole(context, parent),
      m_tmrTimeOut(context.timers.CreateTimer([this] { TimeOutTick(); }, false)),
      m_cmbUnit(new QComboBox(this)),
      m_btnStart(new QPushButton(QStringLiteral("Start"), this)),
      m_gbxReport(new QGroupBox(QStringLiteral(" System Check Report "), this)),
      m_bvlTop(Bevel(m_gbxReport, QFrame::HLine)),
      m_bvlDiv1(Bevel(m_gbxReport, QFrame::VLine)),
      m_bvlDiv2(Bevel(m_gbxReport, QFrame::VLine)),
      m_bvlBottom(Bevel(m_gbxReport, QFrame::HLine)),
      m_network(MakeRow(QStringLiteral("Network"))),
      m_telephone(MakeRow(QStringLiteral("Telephone"))) {
    for (const char* heading : {"Unit", "Test", "Result", "Report"}) {
        m_headings.push_back(new QLabel(QString::fromLatin1(heading), this));
    }
    // The "Unit" heading stays on the page; these three move into the report box and are placed in
    // its coordinates.
    m_headings[1]->setParent(m_gbxReport);
    m_headings[2]->setParent(m_gbxReport);
    m_headings[3]->setParent(m_gbxReport);
    connect(m_cmbUnit, &QComboBox::currentIndexChanged, this, [this] {
        Guarded([this] { cmbUnitChange(); });
    });
    connect(m_btnStart, &QPushButton::clicked, this, [this] { btnStartClick(); });
    connect(&m_listener,
            &shell::TkwQVXListener::QualityChanged,
            this,
            [this](const shell::ListenerNotice&, eQuality) { Guarded([this] { RenewStart(); }); });
    ApplyLayout();
}

TfrmSystemChecks::~TfrmSystemChecks() {
    // The timer, the unit's events and the listener all call into this page, so they are stopped
    // before its members go.
    m_tmrTimeOut->Stop();
    m_unitEvents.reset();
    m_listener.Disconnect();
}

TfrmSystemChecks::ReportRow TfrmSystemChecks::MakeRow(const QString& caption) {
    ReportRow row;
    row.label = new QLabel(caption, m_gbxReport);
    row.lamp = new controls::Lamp(m_gbxReport);
    row.report = new QLabel(m_gbxReport);
    // Microphone rows are made while the page may already be visible, and Qt keeps such new
    // children hidden until they are shown.
    row.label->show();
    row.lamp->show();
    row.report->show();
    return row;
}

void TfrmSystemChecks::UnitAssigned(IQVXUnitObj* unit, bool minimized) {
    m_givenUnit = unit;
    // The layout mode is set before the units are filled, since filling them lays the page out for
    // the selected unit.
    SetMinimized(minimized);
    FillUnits();
}

void TfrmSystemChecks::SetMinimized(bool minimized) {
    m_minimized = minimized;
    if (m_run.Running()) {
        // Rebinding would drop the run's subscription and its results: only re-arrange.
        ApplyLayout();
        return;
    }
    if (SelectedUnit()) {
        // BindUnit applies the layout itself, so ApplyLayout is called directly just when no unit
        // is selected.
        Guarded([this] { BindUnit(); });
    } else {
        ApplyLayout();
    }
}

void TfrmSystemChecks::FillUnits() {
    m_units = UnitsOf(*Site(), kConsoleUnitTypes);
    // FillUnitList blocks the list's signals, so the change handler is called by hand, and not at
    // all for an empty site.
    if (FillUnitList(*m_cmbUnit, m_units, m_givenUnit.Get()) >= 0) {
        cmbUnitChange();
    }
}

IQVXUnitObj* TfrmSystemChecks::SelectedUnit() const {
    const int index = m_cmbUnit->currentIndex();
    if (index < 0 || static_cast<std::size_t>(index) >= m_units.size()) {
        return nullptr;
    }
    return m_units[static_cast<std::size_t>(index)].Get();
}

void TfrmSystemChecks::cmbUnitChange() {
    IQVXUnitObj* unit = SelectedUnit();
    if (!unit) {
        return;
    }
    // The rows belong to the previous unit and are replaced to match the new unit's microphones.
    // This comes before BindUnit, whose layout places whatever m_micRows holds.
    for (const ReportRow& row : m_micRows) {
        delete row.label;
        delete row.lamp;
        delete row.report;
    }
    m_micRows.clear();
    const int microphones = ChannelCountOf(*unit, grp_M);
    for (int m = 1; m <= microphones; ++m) {
        m_micRows.push_back(MakeRow(QStringLiteral("Mic %1").arg(m)));
    }
    ClearResults();
    BindUnit();
}

void TfrmSystemChecks::BindUnit() {
    IQVXUnitObj* unit = SelectedUnit();
    // Stored before the layout, which asks m_unit whether it has a telephone channel.
    m_unit = unit;
    ApplyLayout();
    m_listener.ConnectTo(*unit);
    m_listener.AddQualityFilterS(static_cast<eObjectType>(TypeOf(*unit)),
                                 DeviceIdOf(*unit),
                                 grp_UNKNOWN,
                                 0,
                                 0,
                                 QStringLiteral("SysCheck: 255"));
    m_unitEvents.reset();
    // The listener reports later changes of quality, so the present state is read once here.
    RenewStart();
    if (const std::uint16_t mask = FullCheckMask(TypeOf(*unit))) {
        m_mask = mask;
    }
}

// Places every control from top to bottom in unscaled form pixels: unit list and Start, the report
// box, its headings, then the rows and the dividing lines. It can be repeated at any time, as it
// derives everything from m_minimized, m_unit and m_micRows.
void TfrmSystemChecks::ApplyLayout() {
    LayoutMeasures m = MeasuresFor(m_minimized);
    if (m_minimized && parentWidget()) {
        // The compact page was drawn larger than the compact console's sheet, which cut off its
        // top and its sides: it takes the sheet's size at most.
        const QWidget& sheet = *parentWidget();
        m.client = m.client.boundedTo(
            QSize(FormPixels(*this, sheet.width()), FormPixels(*this, sheet.height())));
    }
    // Every place in the forms' pixels, scaled as each widget stands: the layout is applied
    // again as the console switches layouts, when a larger font has scaled the first one.
    controls::FormScaling::Resize(*this, m.client);
    MoveScaled(*m_headings[0], QPoint(m.groupBoxLeft + kNameLeft, m.listTop + 4));
    PlaceScaled(*m_cmbUnit, QRect(m.groupBoxLeft + 50, m.listTop, 200, 22));
    PlaceScaled(*m_btnStart, QRect(m.groupBoxLeft + 260, m.listTop, 75, 23));
    // The full page gives a box of 513 - 2 * 10 = 493 by 478 - 38 = 440.
    const QRect box(m.groupBoxLeft,
                    m.boxTop,
                    m.client.width() - 2 * m.groupBoxLeft,
                    m.client.height() - m.boxTop);
    PlaceScaled(*m_gbxReport, box);
    const int headingTop = 18;
    MoveScaled(*m_headings[1], QPoint(kNameLeft, headingTop));
    MoveScaled(*m_headings[2], QPoint(kLampLeft - 10, headingTop));
    MoveScaled(*m_headings[3], QPoint(kReportLeft, headingTop));
    // The size hint is in real pixels, so it is converted back to form pixels before it joins the
    // other measures, which are scaled on placing.
    const int labelHeight = FormPixels(*this, m_network.label->sizeHint().height());
    const QRect top(4, headingTop + labelHeight + 2, box.width() - 8, 2);
    PlaceScaled(*m_bvlTop, top);

    // What remains to the right of the lamp column, less a margin of 6: 493 - 140 - 6 = 347 on the
    // full page.
    const int reportWidth = box.width() - kReportLeft - 6;
    const auto place = [&](const ReportRow& row, int rowTop) {
        PlaceScaled(*row.label, QRect(kNameLeft, rowTop, kNameWidth, labelHeight));
        row.lamp->setFixedSize(
            controls::FormScaling::ForWidget(*row.lamp, QSize(m.lampSize, m.lampSize)));
        // Centres the lamp on its label: with a label 16 high, a lamp of 14 sits 1 lower than the
        // row's top and one of 10 sits 3 lower.
        MoveScaled(*row.lamp, QPoint(kLampLeft, rowTop + (labelHeight - m.lampSize) / 2));
        PlaceScaled(*row.report, QRect(kReportLeft, rowTop, reportWidth, labelHeight));
    };
    const int pitch = labelHeight + m.spacing;
    // QRect::bottom is the last row of pixels inside the rectangle, hence the + 1 to get below the
    // line.
    int rowTop = top.bottom() + 1 + m.spacing;
    place(m_network, rowTop);
    int rows = 1;
    // A unit without a telephone channel has this row hidden, and the microphones move up into its
    // place.
    const bool telephone = m_unit && ChannelCountOf(*m_unit, grp_TELCOTX) >= 1;
    for (QWidget* part : {static_cast<QWidget*>(m_telephone.label),
                          static_cast<QWidget*>(m_telephone.lamp),
                          static_cast<QWidget*>(m_telephone.report)}) {
        part->setVisible(telephone);
    }
    if (telephone) {
        rowTop += pitch;
        place(m_telephone, rowTop);
        ++rows;
    }
    // rowTop is still the last fixed row placed, telephone or network, so the microphones follow
    // directly below it.
    const int micTop = rowTop + pitch;
    for (std::size_t k = 0; k < m_micRows.size(); ++k) {
        place(m_micRows[k], micTop + static_cast<int>(k) * pitch);
    }
    rows += static_cast<int>(m_micRows.size());
    // The dividers span the rows in use: six rows of label height 16 with spacing 10 give 26 * 6 +
    // 10 = 166.
    const int divHeight = pitch * rows + m.spacing;
    const int divTop = top.bottom() + 1;
    PlaceScaled(*m_bvlDiv1, QRect(kLampLeft - 12, divTop, 2, divHeight));
    PlaceScaled(*m_bvlDiv2, QRect(kReportLeft - 8, divTop, 2, divHeight));
    PlaceScaled(*m_bvlBottom, QRect(4, divTop + divHeight, box.width() - 8, 2));
}

void TfrmSystemChecks::RenewStart() {
    // While a run is on, Start stays disabled whatever the quality does; EndRun calls this again
    // once the run is over.
    if (m_run.Running()) {
        return;
    }
    bool enabled = false;
    if (m_unit) {
        eQuality quality = QUALITY_UNKNOWN;
        shell::Check(m_unit->get_Quality(&quality));
        const int type = TypeOf(*m_unit);
        std::vector<int> states;
        // Entries are numbered from 1 and pushed in order, the arrangement StartEnabled expects.
        for (short entry = 1; entry <= InspectedEntries(type); ++entry) {
            short state = 0;
            shell::Check(m_unit->get_SysConfigTestState(entry, &state));
            states.push_back(state);
        }
        enabled = StartEnabled(type, quality, states);
    }
    m_btnStart->setEnabled(enabled);
}

void TfrmSystemChecks::ClearResults() {
    const auto clear = [](const ReportRow& row) {
        row.lamp->SetActive(false);
        row.report->clear();
    };
    clear(m_network);
    clear(m_telephone);
    for (const ReportRow& row : m_micRows) {
        clear(row);
    }
}

void TfrmSystemChecks::btnStartClick() {
    VARIANT_BOOL safetyMute = VARIANT_FALSE;
    // The mute state is asked first; if it cannot be read, no run is started and the old results
    // stay.
    if (!Guarded([&] { shell::Check(Site()->get_SafetyMute(&safetyMute)); })) {
        return;
    }
    if (safetyMute != VARIANT_FALSE) {
        m_context.prompter.MessageForm(
            QStringLiteral("System checks cannot be ran while saftey mute is active."),
            QStringLiteral("Warning"),
            shell::kMbIconWarning | shell::kMbOk,
            true);
        return;
    }
    ClearResults();
    IQVXUnitObj* unit = m_unit.Get();
    VARIANT_BOOL hasComm = VARIANT_FALSE;
    // The order of the tests matters: a null unit stops the expression before it is dereferenced,
    // and a failed query counts like no communication.
    if (!unit || !Guarded([&] { shell::Check(unit->get_HasComm(&hasComm)); }) ||
        hasComm == VARIANT_FALSE) {
        return;
    }
    // Both controls are locked for the run, so its results cannot land in the rows of another
    // unit.
    m_btnStart->setEnabled(false);
    m_cmbUnit->setEnabled(false);
    // The run begins before the request goes out, because Result turns away whatever arrives while
    // no run is on.
    m_run.Start(m_mask, m_context.timers.Clock().Now());
    const bool sent = Guarded([&] {
        shell::UnitEventHandler& handler = *this;
        // Subscribed before the checks are requested, so that early results are not missed.
        m_unitEvents = std::make_unique<shell::UnitEvents>(*unit, handler);
        shell::Check(unit->AsyncSysChecks(static_cast<short>(m_mask)));
    });
    if (!sent) {
        // A refused start must not leave the console locked in a run nothing will end.
        m_run.Refused();
        // Refused has already made the run idle, which lets EndRun enable the list and Start
        // again.
        EndRun();
        return;
    }
    m_tmrTimeOut->Start(kTimeOutInterval);
}

void TfrmSystemChecks::AsyncSysResult(int checkNo, int passFail, const QString& message) {
    // A result outside a run, for instance one arriving after the time-out, is dropped without
    // touching the report.
    if (!m_run.Result(checkNo, m_context.timers.Clock().Now())) {
        return;
    }
    if (const auto row = ResultRow(checkNo)) {
        const ReportRow* shown = nullptr;
        if (*row == 0) {
            shown = &m_network;
        } else if (*row == 1) {
            shown = &m_telephone;
        } else if (static_cast<std::size_t>(*row - 2) < m_micRows.size()) {
            shown = &m_micRows[static_cast<std::size_t>(*row - 2)];
        }
        if (shown) {
            const std::uint32_t rgb = ResultColor(passFail);
            // fromRgb ignores the alpha byte, so the 0x00RRGGBB values come out opaque.
            shown->lamp->SetActiveColor(QColor::fromRgb(rgb));
            shown->lamp->SetActive(true);
            shown->report->setText(message);
        }
    }
    // The result just taken may have completed the mask, in which case m_run has stopped itself
    // and the page is unlocked.
    if (!m_run.Running()) {
        EndRun();
    }
}

// The common end of a finished, refused or timed-out run. With m_run still running, RenewStart
// would return early and leave Start disabled.
void TfrmSystemChecks::EndRun() {
    m_unitEvents.reset();
    m_tmrTimeOut->Stop();
    m_cmbUnit->setEnabled(true);
    Guarded([this] { RenewStart(); });
}

void TfrmSystemChecks::TimeOutTick() {
    if (!m_run.TimedOut(m_context.timers.Clock().Now())) {
        return;
    }
    // The page is unlocked before the message goes up, so it does not stay locked behind it.
    EndRun();
    m_context.prompter.MessageForm(QStringLiteral("System checks timed-out."),
                                   QStringLiteral("Error"),
                                   shell::kMbIconError | shell::kMbOk,
                                   true);
}

void TfrmSystemChecks::showEvent(QShowEvent* event) {
    // The page can be shown again in the middle of a run, when the unit list must remain locked.
    m_cmbUnit->setEnabled(!m_run.Running());
    Guarded([this] { RenewStart(); });
    TfrmBaseDebugConsole::showEvent(event);
}

}  // namespace diagnostics
