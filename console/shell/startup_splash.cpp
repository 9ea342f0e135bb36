/*
 * Shows a splash window during start-up and writes a time-stamped trace beside it. ShowSplash must
 * come first: it moves the old trace away, starts a new one and creates the window, whose
 * existence is the switch that lets BootLog write. HideSplash destroys the window and so ends the
 * trace.
 */
#include "console/shell/startup_splash.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QTime>
#include <QVBoxLayout>

#include "console/shell/dll_res.h"
#include "console/shell/startup_error.h"

namespace shell {

namespace {

constexpr int kSplashWidth = 400;
constexpr int kSplashHeight = 300;
constexpr int kSplashPicture = 194;

// `mode` decides whether the old content goes (Truncate) or stays (Append). The file is opened and
// closed for each line, so no handle stays open between steps.
void WriteTrace(const std::filesystem::path& file, const QString& text, QIODevice::OpenMode mode) {
    QFile trace(QString::fromStdString(file.string()));
    const QByteArray line = (QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) +
                             QStringLiteral("  ") + text + QLatin1Char('\n'))
                                .toUtf8();
    if (!trace.open(QIODevice::WriteOnly | mode) || trace.write(line) != line.size()) {
        throw StartupError("Cannot write " + file.string());
    }
}

}  // namespace

TfrmSplash::TfrmSplash(const TDLLRes* resources)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setFixedSize(kSplashWidth, kSplashHeight);
    auto* picture = new QLabel(this);
    picture->setAlignment(Qt::AlignCenter);
    if (resources) {
        picture->setPixmap(resources->LoadBitmap(kSplashPicture));
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(picture);
    // Qt keeps override cursors on a stack, so this call is paired with exactly one restore in the
    // destructor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

TfrmSplash::~TfrmSplash() {
    QApplication::restoreOverrideCursor();
}

void AppendBootLogLine(const std::filesystem::path& file, const QString& text) {
    WriteTrace(file, text, QIODevice::Append);
}

StartupSplash::StartupSplash(std::filesystem::path bootLogFile, const TDLLRes* resources)
    : m_bootLogFile(std::move(bootLogFile)), m_resources(resources) {}

StartupSplash::~StartupSplash() = default;

std::filesystem::path PreviousBootLogFile(const std::filesystem::path& file) {
    std::filesystem::path previous = file;
    previous.replace_filename(file.stem().string() + ".previous" + file.extension().string());
    return previous;
}

void StartupSplash::ShowSplash() {
    // The text log holds what the event log could not take (a full disk): the last run's trace
    // is kept, never emptied by the next start.
    std::error_code error;
    std::filesystem::rename(m_bootLogFile, PreviousBootLogFile(m_bootLogFile), error);
    // A missing old trace is the normal first run, so the file may start empty. After any other
    // failure the last trace is still under this name, and appending saves it.
    WriteTrace(m_bootLogFile,
               QStringLiteral("Started"),
               !error || error == std::errc::no_such_file_or_directory ? QIODevice::Truncate
                                                                       : QIODevice::Append);
    m_splash = std::make_unique<TfrmSplash>(m_resources);
    m_splash->show();
    BootLog(QStringLiteral("Starting"));
}

void StartupSplash::BootLog(const QString& text) {
    // Events run first, with or without a splash. One of them may hide the splash, so m_splash is
    // tested only afterwards.
    QCoreApplication::processEvents();
    if (m_splash) {
        AppendBootLogLine(m_bootLogFile, text);
    }
}

void StartupSplash::HideSplash() {
    m_splash.reset();
}

}  // namespace shell
