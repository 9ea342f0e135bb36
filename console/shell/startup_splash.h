#pragma once

#include <QString>
#include <QWidget>
#include <filesystem>
#include <memory>

namespace shell {

class TDLLRes;

// The splash window: a 400 by 300 client area with the product picture (bitmap 194, when the
// resource file has it), and the hourglass cursor while it exists.
class TfrmSplash final : public QWidget {
  public:
    // `resources` may be null.
    explicit TfrmSplash(const TDLLRes* resources);
    ~TfrmSplash() override;
};

// Appends "hh:nn:ss", two blanks and `text` as one line to the start-up trace `file`; throws
// StartupError when it cannot.
void AppendBootLogLine(const std::filesystem::path& file, const QString& text);

// The trace of the run before the one that writes `file`, kept beside it: "bootlog.previous.txt"
// for "bootlog.txt".
std::filesystem::path PreviousBootLogFile(const std::filesystem::path& file);

// The splash and the start-up trace "bootlog.txt", written only while the splash exists. Any
// form may call BootLog while it is created. GUI thread.
class StartupSplash {
  public:
    StartupSplash(std::filesystem::path bootLogFile, const TDLLRes* resources);
    ~StartupSplash();

    // Creates the splash (a new trace file with "Started", the last run's trace kept as
    // PreviousBootLogFile over the one before it; where it cannot be moved there, the new trace
    // goes on after it), shows it and writes "Starting".
    void ShowSplash();

    // Lets pending events run (so that the splash paints), then writes `text` while the splash
    // exists.
    void BootLog(const QString& text);

    // The main window calls it when it is first shown; later BootLog calls write nothing.
    void HideSplash();

    // Null before ShowSplash and after HideSplash.
    QWidget* Splash() const { return m_splash.get(); }

  private:
    std::filesystem::path m_bootLogFile;
    const TDLLRes* m_resources;
    std::unique_ptr<TfrmSplash> m_splash;
};

}  // namespace shell
