/*
 * Shows a unit's timed events in a table with an edit form below it, and writes single, cleared or
 * wiped events back. Each row carries its event record; selecting a row copies that record to the
 * presenter, handlers keep the copy in step with the form, and Apply builds the final event from
 * the form. Writes are announced, and the listener's reports reload the table. The flags
 * m_loading, m_refreshing and m_inTimeChange keep changes made by code from being taken for the
 * user's edits. Clearing all events runs in timer steps that end when the unit changes or the view
 * is deactivated.
 */
#include "console/tools/event_scheduler.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "console/shell/console_context.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"
#include "console/shell/startup_splash.h"
#include "console/shell/user_interface.h"
#include "console/tools/cantorel_ids.h"
#include "console/tools/flag_guard.h"
#include "console/views/unit_notice.h"

namespace tools {

namespace {

// The command editor's text for no command. Apply refuses to write while it stands, and an
// argument set to it does not mark the event as changed.
const QString kNone = QStringLiteral("<NONE>");
// Column 0 of a row holds the whole sTimedEv under this role, next to the visible ID.
constexpr int kRecordRole = Qt::UserRole;
// Compared with the argument type that the command editor passes to its callbacks.
constexpr LONG kArg0 = 5;
constexpr LONG kArg1 = 6;
// Given to get_ChildLookup to choose between macro names and preset names.
constexpr short kMacroGroup = 14;
constexpr short kPresetGroup = 13;

// The order is tied to ShowEventRow, which puts text k of EventRowTexts in column k + 1 after the
// ID.
const QStringList& ColumnCaptions() {
    static const QStringList captions{QStringLiteral("ID"),
                                      QStringLiteral("Command"),
                                      QStringLiteral("StartTime"),
                                      QStringLiteral("End Occurance"),
                                      QStringLiteral("End Time"),
                                      QStringLiteral("Minutes"),
                                      QStringLiteral("Hours"),
                                      QStringLiteral("Days"),
                                      QStringLiteral("Weeks")};
    return captions;
}

// The order must match the values of IntervalUnit, because ShowEvent and ReadInterval cast between
// the combo's index and the unit.
const QStringList& IntervalCaptions() {
    static const QStringList captions{QStringLiteral("Minutes"),
                                      QStringLiteral("Hours"),
                                      QStringLiteral("Days"),
                                      QStringLiteral("Weeks")};
    return captions;
}

// The record put to the unit to clear an event. Its empty InEvent makes ShowEvent display no
// command.
sTimedEv EmptyEvent() {
    return sTimedEv{};
}

// Gives the name lookup a usable number: "12" is 12, while an empty or non-numeric text is 1.
int ParsedOrOne(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 1;
}

// Keeps a date picker and its time picker to what an event time holds: the days of the unit's
// field and, on its first and last day, the seconds it has of them.
void LimitToEventTimes(QDateEdit& datePicker, QTimeEdit& timePicker) {
    const EventDateTime first = FirstEventTime();
    const EventDateTime last = LastEventTime();
    datePicker.setDateRange(first.date, last.date);
    // A day strictly between the first and the last gets the full range; on the first day times
    // before first.time cannot be entered, on the last day none after last.time.
    const auto limitTime = [&timePicker, first, last](QDate day) {
        timePicker.setTimeRange(day == first.date ? first.time : QTime(0, 0),
                                day == last.date ? last.time : QTime(23, 59, 59, 999));
    };
    // The time picker is the connection's context, so the connection ends with the picker that the
    // lambda refers to.
    QObject::connect(&datePicker, &QDateEdit::dateChanged, &timePicker, limitTime);
    // The signal comes only with a change of date, so the date already showing is handled by hand.
    limitTime(datePicker.date());
}

}  // namespace

// Widgets come first, then hints and handlers that use them. Connecting last means the values set
// while building trigger none of the edit handlers. The splash screen can be absent. The wipe's
// timer callback reads m_clearAllNext when it fires, so one timer serves all steps.
TfrmEventScheduler::TfrmEventScheduler(shell::ConsoleContext& context,
                                       const shell::TUserInterface& ui,
                                       WallClock now,
                                       QWidget* parent)
    : shell::TfrmQVXView(parent), m_context(context), m_now(std::move(now)) {
    if (context.splash) {
        context.splash->BootLog(QStringLiteral("Creating Event Scheduler form"));
    }
    BuildForm(ui);
    SetHints();
    ConnectHandlers();
    m_clearAllTimer = context.timers.CreateTimer([this] { ClearAllStep(m_clearAllNext); }, true);
    m_presenter.SetDirty(false);
}

TfrmEventScheduler::~TfrmEventScheduler() = default;

void TfrmEventScheduler::BuildForm(const shell::TUserInterface& ui) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(ui.Spacing);

    auto* eventsBox = new QGroupBox(QStringLiteral("Scheduled Events"), this);
    auto* eventsLayout = new QVBoxLayout(eventsBox);
    lvwEvents = new QTreeWidget(eventsBox);
    lvwEvents->setObjectName(QStringLiteral("lvwEvents"));
    lvwEvents->setRootIsDecorated(false);
    lvwEvents->setSelectionMode(QAbstractItemView::SingleSelection);
    lvwEvents->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwEvents->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvwEvents->setHeaderLabels(ColumnCaptions());
    lvwEvents->setColumnWidth(1, 200);
    lvwEvents->setColumnWidth(2, 170);
    lvwEvents->setColumnWidth(4, 170);
    eventsLayout->addWidget(lvwEvents);
    layout->addWidget(eventsBox, 1);

    auto* idRow = new QHBoxLayout;
    idRow->addWidget(new QLabel(QStringLiteral("Event ID:"), this));
    txtEventID = new QLineEdit(this);
    txtEventID->setReadOnly(true);
    txtEventID->setMaximumWidth(40);
    idRow->addWidget(txtEventID);
    idRow->addStretch();
    layout->addLayout(idRow);

    auto* schedulerBox = new QGroupBox(QStringLiteral("Time Scheduler"), this);
    auto* scheduler = new QGridLayout(schedulerBox);
    auto* startBox = new QGroupBox(QStringLiteral("Start Date / Time:"), schedulerBox);
    startBox->setObjectName(QStringLiteral("grpStart"));
    auto* startLayout = new QHBoxLayout(startBox);
    txtStartDate = new QDateEdit(startBox);
    txtStartDate->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    txtStartTime = new QTimeEdit(startBox);
    txtStartTime->setDisplayFormat(QStringLiteral("hh:mm:ss AP"));
    startLayout->addWidget(txtStartDate);
    startLayout->addWidget(txtStartTime);
    scheduler->addWidget(startBox, 0, 0, 1, 3);

    rdoSingleTime = new QRadioButton(QStringLiteral("Single Event"), schedulerBox);
    rdoRecur = new QRadioButton(QStringLiteral("Event Recurrence"), schedulerBox);
    // The group makes these two exclude each other independently of the other radio buttons in the
    // same box.
    m_recurrence = new QButtonGroup(this);
    m_recurrence->addButton(rdoSingleTime);
    m_recurrence->addButton(rdoRecur);
    rdoSingleTime->setChecked(true);
    scheduler->addWidget(rdoSingleTime, 1, 0);
    scheduler->addWidget(rdoRecur, 2, 0);

    scheduler->addWidget(new QLabel(QStringLiteral("Recur Every"), schedulerBox), 3, 0);
    vnRecurEvery = new controls::TvnSpinEdit(m_context.prompter, m_context.timers, schedulerBox);
    vnRecurEvery->Configure(0, 1, 1, 100, 1);
    cboRecurEvery = new QComboBox(schedulerBox);
    cboRecurEvery->addItems(IntervalCaptions());
    scheduler->addWidget(vnRecurEvery, 3, 1);
    scheduler->addWidget(cboRecurEvery, 3, 2);

    // The two ends are chosen apart from each other's group: a single event has neither.
    rdoRecurMax = new QRadioButton(QStringLiteral("Maximum of"), schedulerBox);
    // With this off, code must keep the two end choices apart: the click handlers and
    // UpdateRecurrenceControls do so.
    rdoRecurMax->setAutoExclusive(false);
    vnRecurMax = new controls::TvnSpinEdit(m_context.prompter, m_context.timers, schedulerBox);
    vnRecurMax->Configure(0, 1, 2, 100, 2);
    lblTimes = new QLabel(QStringLiteral("Times"), schedulerBox);
    scheduler->addWidget(rdoRecurMax, 4, 0);
    scheduler->addWidget(vnRecurMax, 4, 1);
    scheduler->addWidget(lblTimes, 4, 2);
    rdoEndTime = new QRadioButton(QStringLiteral("End Date / Time:"), schedulerBox);
    rdoEndTime->setAutoExclusive(false);
    txtEndDate = new QDateEdit(schedulerBox);
    txtEndDate->setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
    txtEndTime = new QTimeEdit(schedulerBox);
    txtEndTime->setDisplayFormat(QStringLiteral("hh:mm:ss AP"));
    scheduler->addWidget(rdoEndTime, 5, 0);
    scheduler->addWidget(txtEndDate, 5, 1);
    scheduler->addWidget(txtEndTime, 5, 2);
    // Limiting may move the dates the pickers start with, so it is done before ConnectHandlers
    // makes such a move count as an edit.
    LimitToEventTimes(*txtStartDate, *txtStartTime);
    LimitToEventTimes(*txtEndDate, *txtEndTime);

    auto* editorBox = new QGroupBox(QStringLiteral("Command Editor"), this);
    auto* editorLayout = new QGridLayout(editorBox);
    ESEditor = new cmdedit::TvnSingleCommandEditor(
        m_policy,
        m_context.prompter,
        m_context.timers,
        [this](const std::function<void()>& body) { shell::Guarded(m_context.prompter, body); },
        editorBox);
    ESEditor->setMinimumHeight(48);
    editorLayout->addWidget(ESEditor, 0, 0, 1, 2);
    editorLayout->addWidget(new QLabel(QStringLiteral("Argument Description"), editorBox), 1, 0);
    editorLayout->addWidget(new QLabel(QStringLiteral("Command Description"), editorBox), 1, 1);
    memArgDescription = new QPlainTextEdit(editorBox);
    memCmdDescription = new QPlainTextEdit(editorBox);
    for (QPlainTextEdit* memo : {memArgDescription, memCmdDescription}) {
        memo->setReadOnly(true);
        memo->setMaximumHeight(60);
    }
    editorLayout->addWidget(memArgDescription, 2, 0);
    editorLayout->addWidget(memCmdDescription, 2, 1);

    auto* middle = new QHBoxLayout;
    middle->addWidget(schedulerBox);
    middle->addWidget(editorBox, 1);
    layout->addLayout(middle);

    auto* buttons = new QHBoxLayout;
    btnApply = new QPushButton(QStringLiteral("Apply"), this);
    btnClear = new QPushButton(QStringLiteral("Clear"), this);
    btnClearAll = new QPushButton(QStringLiteral("Clear All Events"), this);
    buttons->addStretch();
    for (QPushButton* button : {btnApply, btnClear, btnClearAll}) {
        // They stay disabled until a selected or loaded event shows that there is something to
        // apply or clear.
        button->setEnabled(false);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    // Single Event is checked at this point, so this greys out the recurrence controls from the
    // start.
    UpdateRecurrenceControls();
}

void TfrmEventScheduler::SetHints() {
    const QString selectId = QStringLiteral("Select the ID for an event to edit.");
    memArgDescription->setToolTip(selectId);
    memCmdDescription->setToolTip(selectId);
    const QString start = QStringLiteral("Select the starting date and time for an event.");
    // The group box is included so the hint also shows over its caption and margins.
    for (QWidget* widget : {static_cast<QWidget*>(txtStartDate->parentWidget()),
                            static_cast<QWidget*>(txtStartDate),
                            static_cast<QWidget*>(txtStartTime)}) {
        widget->setToolTip(start);
    }
    rdoRecur->setToolTip(QStringLiteral("Select the Recurrence options."));
    rdoSingleTime->setToolTip(QStringLiteral("Select the Recurrence options."));
    vnRecurEvery->setToolTip(QStringLiteral("Select the frequency of the event."));
    cboRecurEvery->setToolTip(QStringLiteral("Select the interval for the event to recur."));
    const QString maximum =
        QStringLiteral("Select the maximium number of times to repeat the event.");
    rdoRecurMax->setToolTip(maximum);
    vnRecurMax->setToolTip(maximum);
    const QString end = QStringLiteral("Select the ending date and time for an event.");
    for (QWidget* widget : {static_cast<QWidget*>(rdoEndTime),
                            static_cast<QWidget*>(txtEndDate),
                            static_cast<QWidget*>(txtEndTime)}) {
        widget->setToolTip(end);
    }
    lvwEvents->setToolTip(QStringLiteral("Select the event to configure"));
    ESEditor->SetUnitTypeName(false);
}

// The radio buttons are connected through `clicked`, which Qt sends for a user's click but not for
// setChecked. ShowEvent and ResetForm can therefore set them freely, while pickers and spins
// signal every change and need the flags.
void TfrmEventScheduler::ConnectHandlers() {
    connect(lvwEvents, &QTreeWidget::itemSelectionChanged, this, [this] {
        // During a load the selection is moved by code, and SelectEvent then calls EventSelected
        // itself.
        if (!m_loading) {
            Run([this] { EventSelected(); });
        }
    });
    connect(txtStartDate, &QDateEdit::dateChanged, this, [this] { StartChanged(); });
    connect(txtStartTime, &QTimeEdit::timeChanged, this, [this] { StartChanged(); });
    connect(txtEndDate, &QDateEdit::dateChanged, this, [this] { EndChanged(); });
    connect(txtEndTime, &QTimeEdit::timeChanged, this, [this] { EndChanged(); });
    connect(cboRecurEvery, &QComboBox::currentIndexChanged, this, [this] { IntervalChanged(); });
    vnRecurEvery->OnChange = [this] {
        if (!m_loading) {
            UpdateApplyButton();
        }
    };
    vnRecurMax->OnChange = [this] { MaxChanged(); };
    connect(rdoEndTime, &QRadioButton::clicked, this, [this] { EndTimeClicked(); });
    connect(rdoRecurMax, &QRadioButton::clicked, this, [this] {
        // Without auto-exclusion a second click would uncheck the button, so the check is put
        // back. The other end choice is cleared before EndTimeClicked reads both.
        rdoRecurMax->setChecked(true);
        rdoEndTime->setChecked(false);
        EndTimeClicked();
    });
    for (QRadioButton* button : {rdoSingleTime, rdoRecur}) {
        connect(button, &QRadioButton::clicked, this, [this] {
            // Runs before the reads below because they depend on which end choice is checked.
            // Changing to Single Event makes them yield 0, 0 and no interval.
            UpdateRecurrenceControls();
            if (!m_loading) {
                Run([this] {
                    m_presenter.Edited().EndOccur = ReadMaxOccurrences();
                    m_presenter.Edited().EndTime = static_cast<LONG>(ReadEndTime());
                    SetInterval(m_presenter.Edited(), ReadInterval());
                    UpdateApplyButton();
                });
            }
        });
    }
    connect(btnApply, &QPushButton::clicked, this, [this] { actApplyEventExecute(); });
    connect(btnClear, &QPushButton::clicked, this, [this] { actClearEventExecute(); });
    connect(btnClearAll, &QPushButton::clicked, this, [this] { actClearAllEventsExecute(); });
    ESEditor->OnCeSetArgCmdEditor = [this](LONG argType, const QString& newArg, LONG) {
        EditorArgumentSet(argType, newArg);
    };
    ESEditor->OnCeEndPopulateCmdEditor = [this](LONG argType, const QString&, LONG) {
        EditorPopulated(argType);
    };
    ESEditor->OnCommandDescription = [this](const QString& text) {
        memCmdDescription->setPlainText(text);
    };
    ESEditor->OnArgumentDescription = [this](const QString& text) {
        memArgDescription->setPlainText(text);
    };
    connect(&QVXListener,
            &shell::TkwQVXListener::DataChanged,
            this,
            [this](const shell::ListenerNotice&, ePropertyOrd propId) {
                // Other properties say nothing about the table. A report that passes ends by
                // selecting a row, so the form then shows a stored event again.
                if (propId != PRP_ALL && propId != PRP_TIMEDEVENT) {
                    return;
                }
                Run([this] {
                    LoadEvents();
                    SelectNextFreeEvent();
                    m_presenter.SetDirty(false);
                    UpdateClearAllButton();
                });
            });
}

// The result matters to the wipe: it tells ClearAllStep whether the write went through and the run
// may go on.
bool TfrmEventScheduler::Run(const std::function<void()>& body) {
    return shell::Guarded(m_context.prompter, body);
}

void TfrmEventScheduler::showEvent(QShowEvent* event) {
    shell::TfrmQVXView::showEvent(event);
    if (ViewMode() == shell::mtConfig) {
        m_context.CurrentHelpContext = kHelpContext;
    }
}

// A wipe still running belongs to the previous unit and is stopped first. Failures are handled
// inside Run, so the table's updates are switched back on below even when loading breaks off.
void TfrmEventScheduler::UnitChanged() {
    StopClearAll();
    lvwEvents->setUpdatesEnabled(false);
    {
        FlagGuard loading(m_loading);
        Run([this] {
            SetupCommandEditor();
            InitializeListeners();
            // Rows have to exist before LoadEvents, because ShowEventRow skips a row it cannot
            // find. Selecting the first, still empty row gives the presenter a valid index before
            // the stored events arrive.
            CreateEventRows();
            m_presenter.SetIndex(0);
            SelectEvent(0);
            LoadEvents();
            SelectNextFreeEvent();
            m_presenter.SetDirty(false);
            UpdateClearAllButton();
        });
    }
    lvwEvents->setUpdatesEnabled(true);
}

// Deactivation removed the listener's filters, so they are set again here; the flags start from a
// clean state.
void TfrmEventScheduler::ViewActivated() {
    shell::TfrmQVXView::ViewActivated();
    m_presenter.SetDirty(false);
    m_loading = false;
    Run([this] { InitializeListeners(); });
}

// The wipe is stopped before the view goes inactive, which also enables the view again. Dropping
// the filters keeps reports from reloading a table nobody sees.
void TfrmEventScheduler::ViewDeactivated() {
    StopClearAll();
    shell::TfrmQVXView::ViewDeactivated();
    QVXListener.Clear();
}

void TfrmEventScheduler::InitializeListeners() {
    // Both UnitChanged and ViewActivated come here, so old filters go first; otherwise they would
    // pile up and one report would reload the table several times.
    QVXListener.Clear();
    if (!Unit() || !QVXListener.Connected()) {
        return;
    }
    const views::UnitAddress address = views::AddressOf(*Unit());
    QVXListener.AddDataFilterS(address.typeId,
                               address.deviceId,
                               grp_Q,
                               255,
                               255,
                               PRP_TIMEDEVENT,
                               QStringLiteral("Evnt: TEVENT"));
}

// Without a dictionary the editor is left as it is. Input is enabled last, when the unit type and
// the command set are in place.
void TfrmEventScheduler::SetupCommandEditor() {
    if (!cmdedit::AttachOwnDictionary(*ESEditor, m_dictionary)) {
        return;
    }
    LONG typeId = 0;
    shell::Check(Unit()->get_TypeID(&typeId));
    ESEditor->SetLocalOnly(true);
    ESEditor->SetCurrentProductLine(kProdLineDovrance);
    ESEditor->SetUseLocal(true);
    ESEditor->SetLocalUnitType(shell::UnitTypeToEditorDevice(static_cast<int>(typeId)));
    ESEditor->LoadCmdSet(cmdSetEvtSched_ID);
    ESEditor->SetEditorEnabled(true);
}

// Rows count from 0 and the unit's events from 1, so row 0 shows ID 1 and is written as event 1.
// The empty record gives ReadEventRow something to return before the first load.
void TfrmEventScheduler::CreateEventRows() {
    lvwEvents->clear();
    for (int row = 0; row < kTimedEventCount; ++row) {
        auto* item = new QTreeWidgetItem(lvwEvents);
        item->setText(0, QString::number(row + 1));
        item->setData(0, kRecordRole, QVariant::fromValue(EmptyEvent()));
    }
}

// Null without a unit, which callers treat as nothing to read or write; a failing getter raises an
// error.
com::ComPtr<IQVXTimedEvents> TfrmEventScheduler::TimedEventsObject() {
    com::ComPtr<IQVXTimedEvents> events;
    if (Unit()) {
        shell::Check(Unit()->get_QVXTimedEvents(events.ReleaseAndGetAddressOf()));
    }
    return events;
}

// Asks the unit for one event at a time. Without a unit the result is a full set of empty events,
// and one failed read abandons the whole set.
TimedEvents TfrmEventScheduler::ReadEvents() {
    TimedEvents events{};
    const com::ComPtr<IQVXTimedEvents> object = TimedEventsObject();
    if (!object) {
        return events;
    }
    for (int k = 0; k < kTimedEventCount; ++k) {
        shell::Check(object->get_TimedEvent(static_cast<short>(k + 1),
                                            &events[static_cast<std::size_t>(k)]));
    }
    return events;
}

// All events are read before the first row changes, so a failed read leaves the table as it was.
void TfrmEventScheduler::LoadEvents() {
    FlagGuard refreshing(m_refreshing);
    const TimedEvents events = ReadEvents();
    for (int k = 0; k < kTimedEventCount; ++k) {
        ShowEventRow(k, events[static_cast<std::size_t>(k)]);
    }
}

void TfrmEventScheduler::ShowEventRow(int row, const sTimedEv& event) {
    QTreeWidgetItem* item = lvwEvents->topLevelItem(row);
    if (!item) {
        return;
    }
    const std::array<QString, kEventRowTexts> texts = EventRowTexts(event);
    for (int k = 0; k < kEventRowTexts - 1; ++k) {
        item->setText(k + 1, texts[static_cast<std::size_t>(k)]);
    }
    // Keeping the record beside the texts lets EventSelected take it back exactly, with no parsing
    // of formatted dates.
    item->setData(0, kRecordRole, QVariant::fromValue(event));
}

sTimedEv TfrmEventScheduler::ReadEventRow(int row) const {
    const QTreeWidgetItem* item = lvwEvents->topLevelItem(row);
    return item ? item->data(0, kRecordRole).value<sTimedEv>() : EmptyEvent();
}

// The signal is blocked and EventSelected called directly, so it runs once in each case: when the
// row was already selected and Qt would signal nothing, and while m_loading makes the handler
// ignore the signal.
void TfrmEventScheduler::SelectEvent(int index) {
    QTreeWidgetItem* item = lvwEvents->topLevelItem(index);
    if (!item) {
        return;
    }
    {
        const QSignalBlocker block(lvwEvents);
        lvwEvents->setCurrentItem(item);
        item->setSelected(true);
    }
    EventSelected();
}

// The presenter gets its index and its copy of the record before ShowEvent, which draws from that
// copy. m_loading covers the whole fill, otherwise the first picker to change would write
// half-filled form values back into the record.
void TfrmEventScheduler::EventSelected() {
    const QList<QTreeWidgetItem*> selected = lvwEvents->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    FlagGuard loading(m_loading);
    const int index = lvwEvents->indexOfTopLevelItem(selected.front());
    m_presenter.SetIndex(index);
    txtEventID->setText(QString::number(index + 1));
    m_presenter.SetEdited(ReadEventRow(index));
    ShowEvent();
    m_presenter.SetDirty(false);
    UpdateApplyButton();
    UpdateClearButton();
}

// Bases new events on the unit's own clock, with the console's time passed along; without a unit
// the console's time is used as it is.
EventDateTime TfrmEventScheduler::DefaultEventTime() {
    if (!Unit()) {
        const QDateTime now = m_now();
        return {now.date(), now.time()};
    }
    BSTR clock;
    shell::Check(Unit()->get_Clock(&clock));
    // The `tools::` is needed because this member has the same name and hides the free function.
    return tools::DefaultEventTime(QString::fromStdU16String(clock), m_now());
}

// The date goes first because it decides the time picker's range. Setting the time first could
// clamp it to the limits of the day shown before. ShowEnd keeps the same order.
void TfrmEventScheduler::ShowStart(const EventDateTime& at) {
    txtStartDate->setDate(at.date);
    txtStartTime->setTime(at.time);
}

void TfrmEventScheduler::ShowEnd(const EventDateTime& at) {
    txtEndDate->setDate(at.date);
    txtEndTime->setTime(at.time);
}

// Fills the form from the presenter's copy. The caller holds m_loading, since nearly every line
// here changes a control whose handler would take it for an edit.
void TfrmEventScheduler::ShowEvent() {
    const sTimedEv& event = m_presenter.Edited();
    if (event.InEvent.empty()) {
        ESEditor->SetCurrentCmd(kNone);
        m_presenter.SetDirty(false);
    } else {
        ESEditor->SetCmdString(QString::fromStdU16String(event.InEvent));
    }
    const auto start = static_cast<std::uint32_t>(event.StartTime);
    // A stored start of 0 means no time was set, and the form then proposes the default time; the
    // end below works the same way.
    ShowStart(start != 0 ? DecodeEventTime(start) : DefaultEventTime());
    // A non-zero EndOccur selects the maximum: 5 shows as "Maximum of 5 Times". With 0 the end
    // time is selected, even if EndTime is 0 too and the pickers show the default.
    rdoRecurMax->setChecked(event.EndOccur != 0);
    rdoEndTime->setChecked(event.EndOccur == 0);
    if (event.EndOccur != 0) {
        vnRecurMax->SetValue(event.EndOccur);
    }
    const auto end = static_cast<std::uint32_t>(event.EndTime);
    ShowEnd(end != 0 ? DecodeEventTime(end) : DefaultEventTime());
    if (const std::optional<Interval> interval = IntervalOf(event)) {
        cboRecurEvery->setCurrentIndex(static_cast<int>(interval->unit));
        // The maximum is raised or lowered before the value is set. Setting 40 minutes while the
        // limit of 23 hours still applied would show 23.
        vnRecurEvery->Model().SetMaxValue(IntervalMaximum(interval->unit));
        vnRecurEvery->SetValue(interval->value);
        rdoRecur->setChecked(true);
    } else {
        // An event without an interval happens once, so the end choice made above is taken back.
        rdoRecurMax->setChecked(false);
        rdoEndTime->setChecked(false);
        vnRecurEvery->SetValue(0);
        rdoSingleTime->setChecked(true);
    }
    UpdateRecurrenceControls();
}

// Derives the rest from two buttons. While recurring, exactly one end choice is checked: the end
// time if chosen, otherwise the maximum. For a single event the maximum is unchecked and
// everything is disabled, but a checked end time may stay checked, which is why the read methods
// also test rdoRecur.
void TfrmEventScheduler::UpdateRecurrenceControls() {
    const bool recur = rdoRecur->isChecked();
    rdoRecurMax->setChecked(recur && !rdoEndTime->isChecked());
    for (QWidget* widget : {static_cast<QWidget*>(vnRecurEvery),
                            static_cast<QWidget*>(cboRecurEvery),
                            static_cast<QWidget*>(rdoRecurMax),
                            static_cast<QWidget*>(rdoEndTime)}) {
        widget->setEnabled(recur);
    }
    vnRecurMax->setEnabled(recur && rdoRecurMax->isChecked());
    lblTimes->setEnabled(recur && rdoRecurMax->isChecked());
    txtEndDate->setEnabled(recur && rdoEndTime->isChecked());
    txtEndTime->setEnabled(recur && rdoEndTime->isChecked());
}

// 0 stands for no end time. A time that cannot be encoded gives 0 as well, so Apply calls
// FormTimesError to tell the two apart.
std::uint32_t TfrmEventScheduler::ReadEndTime() const {
    if (!rdoEndTime->isChecked() || !rdoRecur->isChecked()) {
        return 0;
    }
    return EncodeEventTime(txtEndDate->date(), txtEndTime->time()).value_or(0);
}

std::optional<QString> TfrmEventScheduler::FormTimesError() const {
    if (std::optional<QString> error = EventTimeRangeError(
            QStringLiteral("Start Date / Time"), txtStartDate->date(), txtStartTime->time())) {
        return error;
    }
    // The same condition as in ReadEndTime: an end that will not be stored is not checked, so
    // leftover picker values cannot block Apply.
    if (!rdoEndTime->isChecked() || !rdoRecur->isChecked()) {
        return std::nullopt;
    }
    return EventTimeRangeError(
        QStringLiteral("End Date / Time"), txtEndDate->date(), txtEndTime->time());
}

// 0 stands for no maximum and is returned for a single event or one that stops at an end time.
short TfrmEventScheduler::ReadMaxOccurrences() const {
    if (!rdoRecurMax->isChecked() || !rdoRecur->isChecked()) {
        return 0;
    }
    return static_cast<short>(std::lround(vnRecurMax->Value()));
}

std::optional<Interval> TfrmEventScheduler::ReadInterval() {
    if (!rdoRecur->isChecked()) {
        return std::nullopt;
    }
    // Qt gives -1 when nothing is selected in the combo; that is taken as the first unit.
    const auto unit = static_cast<IntervalUnit>(std::max(0, cboRecurEvery->currentIndex()));
    // A new maximum clamps what the spin shows: 40 becomes 23 hours.
    vnRecurEvery->Model().SetMaxValue(IntervalMaximum(unit));
    return Interval{unit, static_cast<int>(std::lround(vnRecurEvery->Value()))};
}

// Starts from the edited record so that fields the form does not set keep their values, then
// overwrites the command, times, maximum and interval. A start that cannot be encoded becomes 0
// here, which is one more reason Apply checks the pickers themselves.
sTimedEv TfrmEventScheduler::BuildEventFromForm() {
    sTimedEv event = m_presenter.Edited();
    event.InEvent = ESEditor->CmdString().toStdU16String();
    event.StartTime =
        static_cast<LONG>(EncodeEventTime(txtStartDate->date(), txtStartTime->time()).value_or(0));
    event.EndOccur = ReadMaxOccurrences();
    event.EndTime = static_cast<LONG>(ReadEndTime());
    SetInterval(event, ReadInterval());
    return event;
}

// Serves both pickers and reads them together, whichever changed. A start that cannot be encoded
// leaves the last good one in the record. m_inTimeChange stops a change made during the handling
// from entering again.
void TfrmEventScheduler::StartChanged() {
    if (m_refreshing || m_inTimeChange || m_loading) {
        return;
    }
    FlagGuard guard(m_inTimeChange);
    if (const std::optional<std::uint32_t> start =
            EncodeEventTime(txtStartDate->date(), txtStartTime->time())) {
        m_presenter.Edited().StartTime = static_cast<LONG>(*start);
    }
    Run([this] { UpdateApplyButton(); });
}

void TfrmEventScheduler::EndChanged() {
    if (m_refreshing || m_inTimeChange || m_loading) {
        return;
    }
    FlagGuard guard(m_inTimeChange);
    m_presenter.Edited().EndTime = static_cast<LONG>(ReadEndTime());
    Run([this] { UpdateApplyButton(); });
}

// ReadInterval applies the new unit's maximum before reading, so picking Hours with 40 in the spin
// stores 23 hours.
void TfrmEventScheduler::IntervalChanged() {
    if (m_refreshing || m_inTimeChange || m_loading) {
        return;
    }
    FlagGuard guard(m_inTimeChange);
    SetInterval(m_presenter.Edited(), ReadInterval());
    Run([this] { UpdateApplyButton(); });
}

// Takes the spin's value without asking the radio buttons: the spin is enabled only while a
// recurring event uses the maximum.
void TfrmEventScheduler::MaxChanged() {
    if (m_loading) {
        return;
    }
    m_presenter.Edited().EndOccur = static_cast<short>(std::lround(vnRecurMax->Value()));
    Run([this] { UpdateApplyButton(); });
}

// Runs for a click on either end choice. The maximum's own handler has already unchecked the end
// time, so the state of rdoEndTime alone tells which case this is.
void TfrmEventScheduler::EndTimeClicked() {
    if (m_refreshing) {
        return;
    }
    if (rdoEndTime->isChecked()) {
        rdoRecurMax->setChecked(false);
    }
    txtEndDate->setEnabled(rdoEndTime->isChecked());
    txtEndTime->setEnabled(rdoEndTime->isChecked());
    Run([this] {
        if (!rdoEndTime->isChecked()) {
            m_presenter.Edited().EndTime = 0;
            // Putting the default time back in the unused pickers is no edit, so EndChanged is
            // held off meanwhile. The guard's block ends before the test of m_loading below.
            FlagGuard loading(m_loading);
            ShowEnd(DefaultEventTime());
        } else {
            m_presenter.Edited().EndTime = static_cast<LONG>(ReadEndTime());
        }
        m_presenter.Edited().EndOccur = ReadMaxOccurrences();
        UpdateRecurrenceControls();
        if (!m_loading) {
            UpdateApplyButton();
        }
    });
}

// The first argument can decide the ramp and the macro or preset name, so both are brought up to
// date even during a load. Just a change made outside a load marks the event, and setting an
// argument to "<NONE>" removes the mark.
void TfrmEventScheduler::EditorArgumentSet(LONG argType, const QString& newArg) {
    if (argType == kArg0) {
        ESEditor->CheckRamp();
        ShowMacroPresetName();
    }
    if (!m_loading) {
        m_presenter.SetDirty(newArg != kNone);
        UpdateApplyButton();
    }
}

void TfrmEventScheduler::EditorPopulated(LONG argType) {
    // The name is written as the text of argument 1, so it is shown again once that argument has
    // been populated.
    if (argType == kArg1) {
        ShowMacroPresetName();
    } else if (argType == kArg0) {
        ESEditor->CheckRamp();
    }
}

// Shows the unit's name for the chosen number beside MACRO and PRESET; other commands are left
// alone. A macro's number is argument 0, a preset's is the current channel. MACRO with argument 0
// at "7" looks up child 7 of the macro group and shows its name as argument 1.
void TfrmEventScheduler::ShowMacroPresetName() {
    const QString command = ESEditor->CurrentCmd();
    const bool isMacro = command == QStringLiteral("MACRO");
    if ((!isMacro && command != QStringLiteral("PRESET")) || !Unit()) {
        return;
    }
    // Every event addresses the bound unit itself.
    const int index = ParsedOrOne(isMacro ? ESEditor->Arg0() : ESEditor->CurrentChannel());
    BSTR name;
    shell::Check(Unit()->get_ChildLookup(
        isMacro ? kMacroGroup : kPresetGroup, static_cast<short>(index), &name));
    ESEditor->ShowArgText(1, QString::fromStdU16String(name));
}

// Reads the selected event from the unit each time, so the presenter compares the edit with what
// the unit holds now and not with the row.
void TfrmEventScheduler::UpdateApplyButton() {
    const com::ComPtr<IQVXTimedEvents> object = TimedEventsObject();
    sTimedEv stored;
    if (object) {
        shell::Check(object->get_TimedEvent(static_cast<short>(m_presenter.Index() + 1), &stored));
    }
    btnApply->setEnabled(m_presenter.ApplyEnabled(stored));
}

void TfrmEventScheduler::UpdateClearButton() {
    btnClear->setEnabled(m_presenter.ClearEnabled());
}

// Decided from a fresh read of the unit's events, so the button does not depend on the rows being
// up to date.
void TfrmEventScheduler::UpdateClearAllButton() {
    btnClearAll->setEnabled(EventSchedulerPresenter::ClearAllEnabled(ReadEvents()));
}

// The presenter's index is the starting point for the choice. Apply raises it first, so the form
// moves on from the event just written; after the last row the index passed equals
// kTimedEventCount.
void TfrmEventScheduler::SelectNextFreeEvent() {
    SelectEvent(tools::SelectNextFreeEvent(ReadEvents(), m_presenter.Index()));
}

// This view listens for the same property, so its own announcement also comes back to it and
// reloads the table.
void TfrmEventScheduler::Announce() {
    if (const com::ComPtr<IQVXTimedEvents> object = TimedEventsObject()) {
        shell::Check(object->FireDataChanged(PRP_TIMEDEVENT));
    }
}

// Every early exit comes before the write, so a missing command, a bad time or a missing object
// leaves the unit and the table unchanged.
void TfrmEventScheduler::actApplyEventExecute() {
    Run([this] {
        const sTimedEv event = BuildEventFromForm();
        if (ESEditor->CurrentCmd() == kNone) {
            return;
        }
        // Checked before the event's own rule: a time the unit cannot hold reads as 0 there.
        std::optional<QString> error = FormTimesError();
        if (!error) {
            error = EventTimesError(event);
        }
        if (error) {
            // Thrown inside Run, so the text takes the same path as a failure of the service.
            throw std::invalid_argument(error->toStdString());
        }
        const com::ComPtr<IQVXTimedEvents> object = TimedEventsObject();
        if (!object) {
            return;
        }
        const int index = m_presenter.Index();
        // Written first: a refused event leaves its row as the unit holds it.
        shell::Check(object->put_TimedEvent(static_cast<short>(index + 1), event));
        ShowEventRow(index, event);
        // Moves the presenter past the written event before the next one is chosen; `index` keeps
        // the old value for the write and the row above.
        m_presenter.SetIndex(index + 1);
        SelectNextFreeEvent();
        m_presenter.SetDirty(false);
        UpdateClearAllButton();
        // Comes last, when the row, the selection and the buttons already reflect the write.
        Announce();
    });
}

// One default time is used for both, so start and end agree. The command is not touched; callers
// reset it separately. m_loading keeps the pickers' signals from changing the edited record.
void TfrmEventScheduler::ResetForm() {
    FlagGuard loading(m_loading);
    const EventDateTime at = DefaultEventTime();
    ShowStart(at);
    ShowEnd(at);
    rdoSingleTime->setChecked(true);
    UpdateRecurrenceControls();
}

void TfrmEventScheduler::actClearEventExecute() {
    const com::ComPtr<IQVXTimedEvents> object = TimedEventsObject();
    if (!object) {
        return;
    }
    Run([&] {
        const int index = m_presenter.Index();
        m_presenter.SetEdited(EmptyEvent());
        // The row is emptied after the unit accepts the write, so a refused clear leaves the table
        // showing the stored event.
        shell::Check(object->put_TimedEvent(static_cast<short>(index + 1), m_presenter.Edited()));
        ShowEventRow(index, m_presenter.Edited());
        {
            // Setting the command makes the editor call back, and without the flag
            // EditorArgumentSet would update the changed mark in the middle of the clear.
            FlagGuard loading(m_loading);
            ESEditor->SetCurrentCmd(kNone);
        }
        ResetForm();
        // Stays on the cleared row, in contrast to Apply, and loads the form from its now empty
        // record.
        SelectEvent(index);
        m_presenter.SetDirty(false);
        UpdateApplyButton();
        UpdateClearButton();
        UpdateClearAllButton();
        Announce();
    });
}

void TfrmEventScheduler::actClearAllEventsExecute() {
    if (!Unit()) {
        return;
    }
    // Only Yes wipes the events: closing the box is no answer.
    if (m_context.prompter.MessageForm(QStringLiteral("Clear all scheduled events?"),
                                       QStringLiteral("Warning"),
                                       shell::kMbIconWarning | shell::kMbYesNo,
                                       true) != shell::kIdYes) {
        return;
    }
    // Both a failed getter and a null object end here, before the view is disabled. A non-null
    // m_clearAllEvents is what marks a run in progress.
    if (!Run([this] { m_clearAllEvents = TimedEventsObject(); }) || !m_clearAllEvents) {
        return;
    }
    // Keeps the user from editing or applying events between two steps; StopClearAll enables the
    // view again on every way out.
    setEnabled(false);
    m_clearAllNext = 0;
    ClearAllStep(0);
}

// Safe to call at any time: without a run it returns at once and leaves the enabled state alone.
// Dropping the object also turns a step that still fires into a no-op.
void TfrmEventScheduler::StopClearAll() {
    if (!m_clearAllEvents) {
        return;
    }
    m_clearAllTimer->Stop();
    m_clearAllEvents = nullptr;
    setEnabled(true);
}

// Clears one event per call and lets the timer call it for the next, so the window stays
// responsive during the pauses. The local pointer keeps the object alive for the closing reads
// after StopClearAll has dropped the member.
void TfrmEventScheduler::ClearAllStep(int index) {
    // The run keeps the timed events it began on: the view may be bound to another unit by
    // the time a pause ends, and then the run has been stopped.
    const com::ComPtr<IQVXTimedEvents> object = m_clearAllEvents;
    if (!object) {
        return;
    }
    const bool written = Run([&] {
        shell::Check(object->put_TimedEvent(static_cast<short>(index + 1), EmptyEvent()));
        ShowEventRow(index, EmptyEvent());
    });
    // Stored before the timer starts, since the timer's callback takes its index from here.
    m_clearAllNext = index + 1;
    // A failed write ends the run early: if index 3 is refused, events 1 to 3 are empty, nothing
    // after them is written, and the closing steps below still run.
    if (written && m_clearAllNext < kTimedEventCount) {
        m_clearAllTimer->Start(kClearAllPauseMs);
        return;
    }
    // Comes before the closing reads, so the view is enabled again even if one of them fails.
    StopClearAll();
    Run([&] {
        sTimedEv first;
        shell::Check(object->get_TimedEvent(1, &first));
        m_presenter.SetEdited(first);
        ResetForm();
        m_presenter.SetDirty(false);
        m_presenter.SetIndex(0);
        SelectEvent(0);
        {
            FlagGuard loading(m_loading);
            ESEditor->SetCurrentCmd(kNone);
        }
        // Reads the unit once more, so the button stays enabled when an aborted run has left
        // events behind.
        UpdateClearAllButton();
        Announce();
    });
}

}  // namespace tools
