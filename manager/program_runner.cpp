/*
 * Starts a program, waits for it in short steps while the caller's messages are pumped, and turns
 * the way it ended into an Outcome. The register and unregister calls differ only in the argument
 * they hand to the shared run. Steps pass in real time, but the limit is counted on the given
 * clock, so that clock has to move on for the limit to take effect.
 */
#include "manager/program_runner.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>

namespace manager {

using platform::sync::Tick;

namespace {

// One step of the wait on the program, in real time: short, so the window stays responsive.
constexpr int kStepMs = 20;

// What the program printed, for the log: its last line, at most this long.
constexpr std::size_t kOutputShown = 300;

std::string LastLine(QProcess& process) {
    // Trimming first drops the closing line break, so "start\nfailed\n" yields "failed" and not an
    // empty line.
    const std::string output = process.readAll().trimmed().toStdString();
    const std::size_t lineStart = output.rfind('\n');
    std::string line = lineStart == std::string::npos ? output : output.substr(lineStart + 1);
    if (line.size() > kOutputShown) {
        line.resize(kOutputShown);
    }
    // The blank and the brackets are part of the result, so callers can append it directly to the
    // reason; no output adds nothing.
    return line.empty() ? line : " (" + line + ")";
}

}  // namespace

ProgramRunner::ProgramRunner(platform::sync::Clock& clock, MessagePump pump)
    : m_clock(clock), m_pump(std::move(pump)) {}

Outcome ProgramRunner::RunRegServer(const std::filesystem::path& program) {
    return RunToEnd(program, {"/RegServer"});
}

Outcome ProgramRunner::RunUnRegServer(const std::filesystem::path& program) {
    return RunToEnd(program, {"/UnRegServer"});
}

Outcome ProgramRunner::RunToEnd(const std::filesystem::path& program,
                                const std::vector<std::string>& arguments) {
    // This joined text serves the messages only; the process gets its arguments one by one, so
    // blanks in the path need no quoting.
    std::string run = program.string();
    QStringList qtArguments;
    for (const std::string& argument : arguments) {
        run += " " + argument;
        qtArguments.push_back(QString::fromStdString(argument));
    }
    QProcess process;
    process.setProgram(QString::fromStdString(program.string()));
    process.setArguments(qtArguments);
    // With both channels merged, readAll in LastLine also returns what the program wrote to its
    // error output.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Taken before the start, so the time spent starting counts towards the limit.
    const Tick start = m_clock.Now();
    process.start();
    for (;;) {
        // Pumped before every step, so the caller's window is served however soon the program
        // ends.
        if (m_pump) {
            m_pump();
        }
        if (process.waitForFinished(kStepMs)) {
            break;
        }
        if (process.state() == QProcess::NotRunning) {
            return Outcome::Failure(
                run + " could not be started: " + process.errorString().toStdString());
        }
        if (m_clock.Now() - start >= kLongestWaitMs) {
            process.kill();
            // kill() only asks for the end, so this waits for it, for at most Qt's default time.
            process.waitForFinished();
            return Outcome::Failure(run + " did not end within " + std::to_string(kLongestWaitMs) +
                                    " ms");
        }
    }
    // This test comes first because the exit code has a meaning only after a normal exit.
    if (process.exitStatus() != QProcess::NormalExit) {
        return Outcome::Failure(run + " ended abnormally" + LastLine(process));
    }
    if (process.exitCode() != 0) {
        return Outcome::Failure(run + " ended with status " + std::to_string(process.exitCode()) +
                                LastLine(process));
    }
    return Outcome::Success();
}

}  // namespace manager
