/*
 * Holds what the manager's window shows and decides what its clicks do, without touching a widget.
 * StartUp either launches the program a token asks for or builds the state: the rows first, then
 * the active release, whose row is looked up among them. A change of rows, selection or active
 * release ends in Changed, whose callback lets the window read the getters again. An activation
 * runs under a guard that reads the active release back from the settings at the end, so the
 * display follows what is stored, not what was asked for.
 */
#include "manager/window/main_presenter.h"

#include <algorithm>
#include <exception>

#include "platform/text/ascii.h"

namespace manager {

// Gives the window's top left corner: a 400 x 300 window on a 1920 x 1080 screen goes to 760, 390.
// A window larger than the screen gets a negative corner, 901 on a width of 800 giving -50.
WindowPosition CentredPosition(QSize screen, QSize window) {
    return {(screen.width() - window.width()) / 2, (screen.height() - window.height()) / 2};
}

std::string NoReleaseText(const std::filesystem::path& root) {
    if (root.empty()) {
        return "No release is installed, and the folder of the releases cannot be found.";
    }
    // The error code keeps `exists` from throwing; a root that cannot be examined counts as no
    // build folder, and the placeholder is printed.
    std::error_code ec;
    const std::filesystem::path build = std::filesystem::exists(root / "CMakeCache.txt", ec)
                                            ? root
                                            : std::filesystem::path("<build folder>");
    const std::string first = (root / std::string(ReleaseData(1).ID)).string();
    return "No release is installed. Releases are looked for in " + first + ", " +
           std::string(ReleaseData(2).ID) + " and " + std::string(ReleaseData(3).ID) +
           " (\"RootDir\" in the registry names another root).\n\nBuild and install one with\n"
           "cmake --build " +
           build.string() + " && cmake --install " + build.string() + " --prefix " + first;
}

StartProgram ProgramOfToken(std::string_view token) {
    if (platform::text::EqualsIgnoringAsciiCase(token, "DC")) {
        return StartProgram::Console;
    }
    if (platform::text::EqualsIgnoringAsciiCase(token, "PN")) {
        return StartProgram::Pannora;
    }
    // An unknown token is no error: StartUp goes on to open the window.
    return StartProgram::None;
}

// Holds the busy flag and the hourglass for one activation; every way out, an exception
// included, clears both and shows the active release afresh.
class MainPresenter::ActivationGuard {
  public:
    explicit ActivationGuard(MainPresenter& presenter) : m_presenter(presenter) {
        m_presenter.m_busy = true;
        m_presenter.m_services.cursor.Begin();
    }

    ~ActivationGuard() {
        // m_busy is still set here, so a listener called by ShowActiveRelease sees the activation
        // as running. The last Changed must follow the clearing, or the window would not learn
        // that it has ended.
        m_presenter.ShowActiveRelease();
        m_presenter.m_services.cursor.End();
        m_presenter.m_busy = false;
        m_presenter.Changed();
    }

    ActivationGuard(const ActivationGuard&) = delete;
    ActivationGuard& operator=(const ActivationGuard&) = delete;

  private:
    MainPresenter& m_presenter;
};

MainPresenter::MainPresenter(Services services) : m_services(services) {}

bool MainPresenter::StartUp(const std::vector<std::string>& arguments) {
    // Comes before the token is looked at, so unreadable settings are told even when a program
    // starts and no window opens.
    TellSettings(m_services.settings.Readable());
    if (!arguments.empty()) {
        if (m_services.settings.ReadActiveReleaseID() == kNoRelease) {
            m_services.boxes.Show(BoxKind::Warning, "Active version not found.");
        } else {
            switch (ProgramOfToken(arguments.front())) {
                case StartProgram::Console:
                    // Success ends the start with no state built; after a failed launch the window
                    // opens instead.
                    if (m_services.launcher.RunConsole()) {
                        return false;
                    }
                    break;
                case StartProgram::Pannora:
                    if (m_services.launcher.RunPannora()) {
                        return false;
                    }
                    break;
                case StartProgram::None:
                    break;
            }
        }
    }
    m_busy = false;
    m_activateEnabled = false;
    FillReleaseList();
    ShowActiveRelease();
    return true;
}

void MainPresenter::FillReleaseList() {
    m_rows = InstalledReleases(m_services.folders);
    m_hint = m_rows.empty() ? NoReleaseText(m_services.folders.GetRootDir()) : std::string();
    // The old index belongs to the replaced rows and could lie past the end of the new ones.
    m_selected.reset();
    Changed();
}

void MainPresenter::ShowActiveRelease() {
    m_active = m_services.settings.ReadActiveReleaseID();
    if (m_active != kNoRelease) {
        m_caption = "Active Version: " + ReleaseSoftwareVersion(m_services.folders, m_active);
        // Stays empty when the active release is not among the rows; the run buttons are enabled
        // all the same, as they follow the active number alone.
        m_selected = FindReleaseItem(m_active);
        m_runEnabled = true;
    } else {
        m_caption = "Active Version: Not Set";
        m_selected.reset();
        m_runEnabled = false;
    }
    // Must follow the updates of m_active and m_selected, which it compares. Activate ends up off
    // here, the selection being the active row or none.
    UpdateActivateEnabled();
    Changed();
}

void MainPresenter::ClickSurface() {
    TellSettings(m_services.settings.WriteAvailableIDs());
}

void MainPresenter::SetCloseOnRun(bool close) {
    TellSettings(m_services.settings.WriteCloseOnRun(close));
}

void MainPresenter::SaveWindowPosition(const WindowPosition& position) {
    TellSettings(m_services.settings.SaveWindowPosition(position));
}

void MainPresenter::TellSettings(const Outcome& outcome) {
    if (outcome || std::find(m_toldSettings.begin(), m_toldSettings.end(), outcome.Reason()) !=
                       m_toldSettings.end()) {
        return;
    }
    // Recorded before the box opens, so a call with the same reason while the box waits does not
    // open a second one.
    m_toldSettings.push_back(outcome.Reason());
    m_services.boxes.Show(BoxKind::Error, outcome.Reason());
}

void MainPresenter::SelectRow(std::optional<std::size_t> row) {
    // Keeps the rule that a set m_selected is a valid index into m_rows, on which ActivateSelected
    // and UpdateActivateEnabled rely unchecked. With three rows, 2 is kept and 3 becomes no
    // selection.
    m_selected = row && *row < m_rows.size() ? row : std::nullopt;
    UpdateActivateEnabled();
    Changed();
}

void MainPresenter::ActivateSelected() {
    if (m_busy || !m_selected) {
        return;
    }
    // A copy, so a list or selection changed while the activation runs cannot alter the release
    // named in the result box.
    const InstalledRelease row = m_rows[*m_selected];
    // Declared outside the try block, so it lasts until the result or error box is answered;
    // m_busy turns away further activations until then.
    const ActivationGuard guard(*this);
    m_activateEnabled = false;
    Changed();
    try {
        const bool activated = m_services.activation.ActivateRelease(row.number);
        m_services.boxes.Show(BoxKind::Confirmation,
                              "Software Version: " + row.softwareVersion +
                                  (activated ? " activated successfully"
                                             : " failed to register. Make sure Dormane is not "
                                               "running."));
    } catch (const std::exception& error) {
        m_services.boxes.Show(BoxKind::Error, error.what());
    }
}

void MainPresenter::DoubleClick() {
    if (m_busy || m_rows.empty()) {
        return;
    }
    if (m_activateEnabled) {
        ActivateSelected();
    } else if (m_active != kNoRelease) {
        // Activate is also off when no row is selected, so the text names the active release, not
        // the selection.
        m_services.boxes.Show(BoxKind::Information,
                              "Version: " + ReleaseSoftwareVersion(m_services.folders, m_active) +
                                  " already active.");
    }
}

bool MainPresenter::IsBold(std::size_t row) const {
    return m_active != kNoRelease && row < m_rows.size() && m_rows[row].number == m_active;
}

std::optional<std::size_t> MainPresenter::FindReleaseItem(ReleaseNumber release) const {
    const auto found = std::find_if(
        m_rows.begin(), m_rows.end(), [release](const auto& row) { return row.number == release; });
    if (found == m_rows.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - m_rows.begin());
}

void MainPresenter::UpdateActivateEnabled() {
    // With release 2 active, selecting release 1 enables the button and selecting release 2 does
    // not.
    m_activateEnabled = m_selected && m_rows[*m_selected].number != m_active;
}

void MainPresenter::Changed() const {
    if (m_onChanged) {
        m_onChanged();
    }
}

}  // namespace manager
