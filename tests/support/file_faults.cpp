#include "tests/support/file_faults.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

namespace test {

namespace {

constexpr uid_t kNobody = 65534;

}  // namespace

BlockedFolder::BlockedFolder(std::filesystem::path folder) : m_folder(std::move(folder)) {
    struct stat status {};

    if (::stat(m_folder.c_str(), &status) != 0 || ::chmod(m_folder.c_str(), 0555) != 0) {
        return;
    }
    m_mode = status.st_mode & 07777;
    m_superuser = ::geteuid() == 0;
    m_blocks = !m_superuser || ::seteuid(kNobody) == 0;
    m_superuser = m_superuser && m_blocks;
}

BlockedFolder::~BlockedFolder() {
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
    if (::sigaction(SIGXFSZ, &ignore, &m_oldAction) != 0) {
        return;
    }
    rlimit small{};
    if (::getrlimit(RLIMIT_FSIZE, &m_oldLimit) == 0) {
        small = m_oldLimit;
        small.rlim_cur = bytes;
        m_limits = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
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
    const bool returned = done.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
    while (done.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0) {
            ::close(writer);
        }
    }
    thread.join();
    return returned;
}

NoFileDescriptorsLeft::NoFileDescriptorsLeft() {
    // A new descriptor takes the lowest free number: with the limit there, none is left.
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (lowestFree < 0 || ::close(lowestFree) != 0 || ::getrlimit(RLIMIT_NOFILE, &m_oldLimit) != 0) {
        return;
    }
    rlimit none = m_oldLimit;
    none.rlim_cur = static_cast<rlim_t>(lowestFree);
    m_limits = ::setrlimit(RLIMIT_NOFILE, &none) == 0;
}

NoFileDescriptorsLeft::~NoFileDescriptorsLeft() {
    if (m_limits) {
        ::setrlimit(RLIMIT_NOFILE, &m_oldLimit);
    }
}

}  // namespace test
