#include "tests/support/file_faults.h"

#include <unistd.h>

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

}  // namespace test
