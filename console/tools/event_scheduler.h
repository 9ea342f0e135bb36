#pragma once

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTreeWidget>
#include <memory>

#include "console/cmdedit/command_editor_policy.h"
#include "console/cmdedit/single_command_editor.h"
#include "console/shell/controls/spin_edit.h"
#include "console/shell/qvx_view.h"
#include "console/tools/event_scheduler_presenter.h"
#include "console/tools/event_time.h"

namespace shell {
class ConsoleContext;
struct TUserInterface;
}  // namespace shell

namespace tools {

// View 8, "Event Scheduler": the bound unit's ten timed events in a list, one of them edited
// at a time (a command for the unit itself, a start, once or repeated until a count or an
// end). Apply writes the event and moves on to the next free one; Clear and Clear All Events
// empty them. Every write ends with an announcement of the timed events, on which the view
// reloads its rows. The PC's time comes from `now`; Clear All's pauses run on the context's
// timer source, and a run stops when the view is bound to another unit or left. GUI thread.
class TfrmEventScheduler : public shell::TfrmQVXView {
  public:
    static constexpr int kViewIndex = 8;
    static constexpr int kHelpContext = 25;
    static constexpr platform::sync::Tick kClearAllPauseMs = 50;

    TfrmEventScheduler(shell::ConsoleContext& context,
                       const shell::TUserInterface& ui,
                       WallClock now = SystemWallClock(),
                       QWidget* parent = nullptr);
    ~TfrmEventScheduler() override;

    void UnitChanged() override;
    void ViewActivated() override;
    void ViewDeactivated() override;

    // The record a row was last shown with.
    sTimedEv ReadEventRow(int row) const;
    void SelectEvent(int index);

    void actApplyEventExecute();
    void actClearEventExecute();
    void actClearAllEventsExecute();

    const EventSchedulerPresenter& Presenter() const { return m_presenter; }

    QTreeWidget* lvwEvents;
    QLineEdit* txtEventID;
    QDateEdit* txtStartDate;
    QTimeEdit* txtStartTime;
    QRadioButton* rdoSingleTime;
    QRadioButton* rdoRecur;
    controls::TvnSpinEdit* vnRecurEvery;
    QComboBox* cboRecurEvery;
    QRadioButton* rdoRecurMax;
    controls::TvnSpinEdit* vnRecurMax;
    QLabel* lblTimes;
    QRadioButton* rdoEndTime;
    QDateEdit* txtEndDate;
    QTimeEdit* txtEndTime;
    cmdedit::TvnSingleCommandEditor* ESEditor;
    QPlainTextEdit* memArgDescription;
    QPlainTextEdit* memCmdDescription;
    QPushButton* btnApply;
    QPushButton* btnClear;
    QPushButton* btnClearAll;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void BuildForm(const shell::TUserInterface& ui);
    void SetHints();
    void ConnectHandlers();
    void SetupCommandEditor();
    void InitializeListeners();
    void CreateEventRows();
    void LoadEvents();
    TimedEvents ReadEvents();
    com::ComPtr<IQVXTimedEvents> TimedEventsObject();
    void ShowEventRow(int row, const sTimedEv& event);
    void ShowEvent();
    sTimedEv BuildEventFromForm();
    std::uint32_t ReadEndTime() const;
    // Why the pickers' start, or their end when the event ends by time, cannot be written.
    std::optional<QString> FormTimesError() const;
    short ReadMaxOccurrences() const;
    std::optional<Interval> ReadInterval();
    void SelectNextFreeEvent();
    void UpdateApplyButton();
    void UpdateClearButton();
    void UpdateClearAllButton();
    void UpdateRecurrenceControls();
    EventDateTime DefaultEventTime();
    void ShowStart(const EventDateTime& at);
    void ShowEnd(const EventDateTime& at);
    void ResetForm();
    void Announce();
    void EventSelected();
    void StartChanged();
    void EndChanged();
    void IntervalChanged();
    void MaxChanged();
    void EndTimeClicked();
    void EditorArgumentSet(LONG argType, const QString& newArg);
    void EditorPopulated(LONG argType);
    void ShowMacroPresetName();
    void ClearAllStep(int index);
    // Ends a Clear All run (the unit changed, the view was left, or the run is done).
    void StopClearAll();
    bool Run(const std::function<void()>& body);

    shell::ConsoleContext& m_context;
    WallClock m_now;
    cmdedit::ConsoleCommandEditorPolicy m_policy;
    com::ComPtr<ICmdDictionary> m_dictionary;
    EventSchedulerPresenter m_presenter;
    QButtonGroup* m_recurrence;
    std::unique_ptr<controls::ConsoleTimer> m_clearAllTimer;
    // The timed events a Clear All run empties; none between runs.
    com::ComPtr<IQVXTimedEvents> m_clearAllEvents;
    int m_clearAllNext = 0;
    bool m_loading = false;
    bool m_refreshing = false;
    bool m_inTimeChange = false;
};

}  // namespace tools
