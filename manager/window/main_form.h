#pragma once

#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "console/shell/controls/timer_source.h"
#include "manager/manager_settings.h"
#include "manager/window/main_presenter.h"
#include "manager/window/program_launcher.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QScrollArea;
class QToolButton;
class QTreeWidget;

namespace manager {

// How long the window must rest after a move before its place is saved: the end of the user's
// move.
inline constexpr platform::sync::Tick kMoveSettleMs = 300;

// The manager's one window: the releases installed, the active one in bold and in the group's
// caption, the run buttons and Activate. A fixed-size window laid out in pixels; the state and
// the decisions are the presenter's. GUI thread.
class TfrmMain final : public QWidget {
  public:
    // Nothing is owned.
    struct Services {
        MainPresenter& presenter;
        ProgramLauncher& launcher;
        const ManagerSettings& settings;
        controls::TimerSource& timers;
    };

    explicit TfrmMain(Services services, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The start: the place restored, then the presenter's decision on the command line
    // (`arguments` without the program); shows the window and returns true unless a token
    // started its program, in which case the program must end.
    bool FormCreate(const std::vector<std::string>& arguments);

    // Brings the shown window to the front, restored when minimised (a second start asks for it).
    void ComeForward();

    QTreeWidget* lvwAvailableVersions() const { return m_list; }

    QLabel* lblNoRelease() const { return m_noRelease; }

    QToolButton* btnRunConsole() const { return m_runConsole; }

    QToolButton* btnRunController() const { return m_runController; }

    QToolButton* btnActivate() const { return m_activate; }

    QCheckBox* ckbCloseOnRun() const { return m_closeOnRun; }

    QGroupBox* gbxActiveVersion() const { return m_group; }

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void BuildControls();
    void ShowState();
    void RestorePosition();
    void FormClick();
    void btnRunConsoleClick();
    void btnRunControllerClick();
    void ckbCloseOnRunClick();
    void lvwAvailableVersionsSelectItem();
    void CloseWhenAsked(bool started);
    void SavePosition();

    Services m_services;
    QGroupBox* m_group = nullptr;
    QToolButton* m_runConsole = nullptr;
    QToolButton* m_runController = nullptr;
    QCheckBox* m_closeOnRun = nullptr;
    QTreeWidget* m_list = nullptr;
    // Over the empty list: where releases are looked for and how one is installed.
    QScrollArea* m_noReleaseArea = nullptr;
    QLabel* m_noRelease = nullptr;
    QToolButton* m_activate = nullptr;
    std::unique_ptr<controls::ConsoleTimer> m_moveTimer;
    // The place the window was restored to (its frame's top left corner), or last saved.
    QPoint m_restoredPlace;
    bool m_shown = false;
    bool m_showingState = false;
};

// The hourglass as the application's override cursor.
class QtWaitCursor final : public WaitCursor {
  public:
    void Begin() override;
    void End() override;
};

}  // namespace manager
