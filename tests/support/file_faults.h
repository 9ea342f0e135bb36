#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace test {

// Makes `folder` refuse new files for the life of the object: its mode drops to `mode` (0555;
// 0 refuses even a look inside), and a superuser, whom permissions do not bind, acts as the
// user nobody meanwhile (in every thread). Blocks() is false where neither can be arranged; a
// test then skips.
class BlockedFolder {
  public:
    explicit BlockedFolder(std::filesystem::path folder, mode_t mode = 0555);
    ~BlockedFolder();
    BlockedFolder(const BlockedFolder&) = delete;
    BlockedFolder& operator=(const BlockedFolder&) = delete;

    bool Blocks() const { return m_blocks; }

  private:
    std::filesystem::path m_folder;
    mode_t m_mode = 0;
    bool m_superuser = false;
    bool m_blocks = false;
};

// A full disk: every file the process writes stops at `bytes` for the life of the object, and
// a write past it fails (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool Limits() const { return m_limits; }

  private:
    struct sigaction m_oldAction {};

    rlimit m_oldLimit{};
    bool m_limits = false;
};

// A name that leads to no regular file.
struct SpecialFile {
    std::string kind;
    std::filesystem::path path;
};

// A FIFO without a writer (made in `folder`; an open for reading that may block waits for a
// writer for ever), a folder and /dev/zero (a read of it never ends).
std::vector<SpecialFile> SpecialFiles(const std::filesystem::path& folder);

// Runs `call` on a thread of its own and answers whether it returned within `ms` of steady
// time. A call still waiting then on the FIFO `fifo` is released by a writer that opens and
// closes it, so the thread always ends.
bool ReturnsWithin(const std::function<void()>& call, const std::filesystem::path& fifo, int ms);

// A crash at a chosen moment: `work` runs in a child process, traced, which is killed (SIGKILL)
// as it enters the first system call whose number is among `calls` (the rename of an atomic
// write, say), before that call does anything. Killed when it got there; NotReached when the
// child ended first; CannotTrace where tracing is not allowed (a test then skips).
enum class KillOutcome { Killed, NotReached, CannotTrace };
KillOutcome KillAtSystemCall(const std::function<void()>& work, const std::vector<long>& calls);

// A process out of file descriptors: for the life of the object no new one can be opened
// (EMFILE), so also no inotify instance or socket. Limits() is false where it cannot be
// arranged; a test then skips. The undefined-behaviour sanitizer checks a polymorphic type the
// first time it meets it through a pipe, and reports a false error where none can be opened:
// whatever runs meanwhile runs once before (a virtual call, a caught exception's what()).
class NoFileDescriptorsLeft {
  public:
    NoFileDescriptorsLeft();
    ~NoFileDescriptorsLeft();
    NoFileDescriptorsLeft(const NoFileDescriptorsLeft&) = delete;
    NoFileDescriptorsLeft& operator=(const NoFileDescriptorsLeft&) = delete;

    bool Limits() const { return m_limits; }

  private:
    rlimit m_oldLimit{};
    bool m_limits = false;
};

}  // namespace test
