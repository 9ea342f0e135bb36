#pragma once

#include <QStringList>
#include <QUrl>
#include <memory>
#include <vector>

#include "console/shell/console_context.h"
#include "console/shell/dll_res.h"
#include "console/shell/main_window.h"
#include "platform/log/logger.h"

namespace test {

// The console's main window as a test opens it over a fixture's context: the resource library
// loaded into the context, no USB watch unless asked, help pages recorded instead of shown.
// Closing clears the sites first, as the program's exit does, then runs the deferred deletions
// the window left. Made after the fixture's isolated environment; GUI thread.
class MainWindowHost {
  public:
    explicit MainWindowHost(shell::ConsoleContext& context);
    ~MainWindowHost();

    MainWindowHost(const MainWindowHost&) = delete;
    MainWindowHost& operator=(const MainWindowHost&) = delete;

    // A new window (an open one is closed first); `arguments` is its command line.
    shell::TfrmMain& Open(QStringList arguments = {}, bool usb = false);
    void Close();

    // The options Open gives a window, for a test that makes one over another context.
    shell::MainWindowOptions Options(QStringList arguments = {}, bool usb = false);

    bool IsOpen() const { return m_window != nullptr; }

    shell::TfrmMain& Window() const { return *m_window; }

    shell::TDLLRes& Res() { return m_res; }

    // The help pages asked for, whether or not they could be shown.
    const std::vector<QUrl>& HelpShown() const { return m_help; }

    // Whether a help page can be shown (a web browser found); true by default.
    void SetHelpOpens(bool opens) { m_helpOpens = opens; }

  private:
    shell::ConsoleContext& m_context;
    platform::log::Log m_log{platform::log::Level::Warning};
    platform::log::Logger m_logger{m_log, "dovrance-console"};
    shell::TDLLRes m_res;
    std::vector<QUrl> m_help;
    bool m_helpOpens = true;
    std::unique_ptr<shell::TfrmMain> m_window;
};

}  // namespace test
