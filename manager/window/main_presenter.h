#pragma once

#include <QSize>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "manager/manager_settings.h"
#include "manager/release_activation.h"
#include "manager/release_versions.h"
#include "manager/window/message_boxes.h"
#include "manager/window/program_launcher.h"

namespace manager {

// Where the main window opens when no complete place is stored: the screen's centre, the halves
// rounded toward zero.
WindowPosition CentredPosition(QSize screen, QSize window);

// The program a command-line token asks for, its ASCII letters compared in upper case.
enum class StartProgram { None, Console, Pannora };

StartProgram ProgramOfToken(std::string_view token);

// What the window says while no release is installed under `root`: the folders looked in and
// the command that installs a build there (the build folder itself when `root` is one).
std::string NoReleaseText(const std::filesystem::path& root);

// The hourglass shown while an activation runs.
class WaitCursor {
  public:
    virtual ~WaitCursor() = default;

    virtual void Begin() = 0;
    virtual void End() = 0;
};

// The state and the decisions of the main window: the rows of installed releases (each with its
// release number), the active release, the selection, the enabled buttons and the busy flag of
// an activation. GUI thread.
class MainPresenter {
  public:
    // Nothing is owned.
    struct Services {
        const ReleaseFolders& folders;
        const ManagerSettings& settings;
        ReleaseActivation& activation;
        ProgramLauncher& launcher;
        MessageBoxes& boxes;
        WaitCursor& cursor;
    };

    explicit MainPresenter(Services services);

    // Called after every change of the state, for the window to show it.
    void SetOnChanged(std::function<void()> onChanged) { m_onChanged = std::move(onChanged); }

    // The start's decision on the command line (`arguments` without the program): false when a
    // token started its program and the window must never show; otherwise the state is built
    // (list, active release, buttons) and the window shows.
    bool StartUp(const std::vector<std::string>& arguments);

    // The installed releases, in the order of their numbers.
    void FillReleaseList();

    // Reads the active release; its row is selected, the caption and the buttons follow.
    void ShowActiveRelease();

    // The user selected a row, or none.
    void SelectRow(std::optional<std::size_t> row);

    // Activates the selected row's release, unless an activation runs or no row is selected.
    void ActivateSelected();

    // A double-click on the list: activates, or tells that the active release already is.
    void DoubleClick();

    // The window's own writes of its settings: a click on its bare surface, the "Close on run"
    // box, the end of a move. A write that fails (DM.ini cannot be read, and is kept as it is)
    // is told in an error box, each reason once a run, as the window moves and is clicked often.
    void ClickSurface();
    void SetCloseOnRun(bool close);
    void SaveWindowPosition(const WindowPosition& position);

    const std::vector<InstalledRelease>& Rows() const { return m_rows; }

    // Shown in place of an empty list: where releases are looked for and how one is installed
    // there; empty while the list has rows.
    const std::string& NoReleaseHint() const { return m_hint; }

    std::optional<std::size_t> SelectedRow() const { return m_selected; }

    // True for the active release's row.
    bool IsBold(std::size_t row) const;

    // "Active Version: " with the active release's software version, or "Not Set".
    const std::string& GroupCaption() const { return m_caption; }

    bool RunButtonsEnabled() const { return m_runEnabled; }

    bool ActivateEnabled() const { return m_activateEnabled; }

    bool Busy() const { return m_busy; }

    ReleaseNumber ActiveRelease() const { return m_active; }

  private:
    class ActivationGuard;

    std::optional<std::size_t> FindReleaseItem(ReleaseNumber release) const;
    void UpdateActivateEnabled();
    void Changed() const;
    void TellSettings(const Outcome& outcome);

    Services m_services;
    std::function<void()> m_onChanged;
    std::vector<InstalledRelease> m_rows;
    std::string m_hint;
    std::optional<std::size_t> m_selected;
    ReleaseNumber m_active = kNoRelease;
    std::string m_caption;
    bool m_busy = false;
    bool m_runEnabled = false;
    bool m_activateEnabled = false;
    std::vector<std::string> m_toldSettings;  // the reasons of settings failures told so far
};

}  // namespace manager
