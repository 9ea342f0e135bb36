/*
 * Brings about operating-system failures on demand. The guard objects change process-wide state in
 * their constructors, note whether that worked, and put it back in their destructors, so other
 * threads feel the fault too. ReturnsWithin uses a second thread and KillAtSystemCall a forked
 * child, so that a blocked call or a sudden death does not take the test down.
 */
#include "tests/support/file_faults.h"

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <future>
#include <thread>

namespace test {

namespace {

constexpr uid_t kNobody = 65534;
// The exit status of a child that could not be traced.
constexpr int kUntraceable = 97;
// Stops of a traced child looked at before giving up: far more than the system calls of the
// work the tests trace.
constexpr int kMostStops = 1'000'000;

}  // namespace

BlockedFolder::BlockedFolder(std::filesystem::path folder, mode_t mode)
    : m_folder(std::move(folder)) {
    struct stat status {};

    if (::stat(m_folder.c_str(), &status) != 0 || ::chmod(m_folder.c_str(), mode) != 0) {
        return;
    }
    // Set only once the mode has changed, so a nonzero value tells the destructor to restore it.
    // The mask drops the file type: 040755 becomes 0755.
    m_mode = status.st_mode & 07777;
    m_superuser = ::geteuid() == 0;
    m_blocks = !m_superuser || ::seteuid(kNobody) == 0;
    // From here on the flag means that the effective user was switched and must be switched back.
    m_superuser = m_superuser && m_blocks;
}

BlockedFolder::~BlockedFolder() {
    // The superuser comes back first, since nobody may not change the mode of a folder it does not
    // own.
    if (m_superuser) {
        ::seteuid(0);
    }
    if (m_mode != 0) {
        ::chmod(m_folder.c_str(), m_mode);
    }
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    struct sigaction ignore {};

    ignore.sa_handler = SIG_IGN;
    // The signal is ignored before the limit drops, so no write in between can end the process.
    if (::sigaction(SIGXFSZ, &ignore, &m_oldAction) != 0) {
        return;
    }
    rlimit small{};
    if (::getrlimit(RLIMIT_FSIZE, &m_oldLimit) == 0) {
        small = m_oldLimit;
        // Only the soft limit moves; an unprivileged process could not raise a lowered hard limit
        // again.
        small.rlim_cur = bytes;
        m_limits = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    // The destructor does nothing when the limit failed, so the signal action is put back here.
    if (!m_limits) {
        ::sigaction(SIGXFSZ, &m_oldAction, nullptr);
    }
}

FileSizeLimit::~FileSizeLimit() {
    if (m_limits) {
        ::setrlimit(RLIMIT_FSIZE, &m_oldLimit);
        ::sigaction(SIGXFSZ, &m_oldAction, nullptr);
    }
}

std::vector<SpecialFile> SpecialFiles(const std::filesystem::path& folder) {
    const std::filesystem::path fifo = folder / "fifo";
    ::mkfifo(fifo.c_str(), 0600);
    return {{"fifo", fifo}, {"folder", folder}, {"device", "/dev/zero"}};
}

bool ReturnsWithin(const std::function<void()>& call, const std::filesystem::path& fifo, int ms) {
    std::packaged_task<void()> task(call);
    std::future<void> done = task.get_future();
    std::thread thread(std::move(task));
    // Taken before the release below, so a call freed by the writer still counts as late.
    const bool returned = done.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
    // Opening for writing without blocking fails while the FIFO has no reader, so it is retried
    // every 10 ms. A call blocked anywhere else would keep this loop going.
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) {
            ::close(writer);
        }
    }
    thread.join();
    return returned;
}

KillOutcome KillAtSystemCall(const std::function<void()>& work, const std::vector<long>& calls) {
    const pid_t child = ::fork();
    if (child < 0) {
        return KillOutcome::CannotTrace;
    }
    if (child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            ::_exit(kUntraceable);
        }
        ::raise(SIGSTOP);
        work();
        ::_exit(0);
    }
    int status = 0;
    // Waits for the child's own SIGSTOP, so the trace options are set before the work starts.
    if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
        return KillOutcome::CannotTrace;  // it could not be traced and has ended
    }
    // The first option marks system-call stops with bit 0x80; the second kills the child if the
    // tracer ends.
    if (::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) !=
        0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return KillOutcome::CannotTrace;
    }
    int pass = 0;  // a signal the child got, handed on to it
    for (int stop = 0; stop < kMostStops; ++stop) {
        if (::ptrace(PTRACE_SYSCALL, child, nullptr, pass) != 0 ||
            ::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
            break;
        }
        pass = 0;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            pass = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0) {
            break;
        }
        // A call stops the child on entry and again on exit; only at entry has it done nothing
        // yet.
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY &&
            std::find(calls.begin(), calls.end(), static_cast<long>(info.entry.nr)) !=
                calls.end()) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return KillOutcome::Killed;
        }
    }
    // After an early break the child may still be stopped, so it is killed and reaped here.
    if (!WIFEXITED(status) && !WIFSIGNALED(status)) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == kUntraceable ? KillOutcome::CannotTrace
                                                                    : KillOutcome::NotReached;
}

NoFileDescriptorsLeft::NoFileDescriptorsLeft() {
    // A new descriptor takes the lowest free number: with the limit there, none is left.
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (lowestFree < 0 || ::close(lowestFree) != 0 ||
        ::getrlimit(RLIMIT_NOFILE, &m_oldLimit) != 0) {
        return;
    }
    rlimit none = m_oldLimit;
    // The limit is one above the highest number allowed: if 5 is the lowest free, 0 to 4 remain
    // and are taken. Closing one of those meanwhile would make room again.
    none.rlim_cur = static_cast<rlim_t>(lowestFree);
    m_limits = ::setrlimit(RLIMIT_NOFILE, &none) == 0;
}

NoFileDescriptorsLeft::~NoFileDescriptorsLeft() {
    if (m_limits) {
        ::setrlimit(RLIMIT_NOFILE, &m_oldLimit);
    }
}

}  // namespace test
