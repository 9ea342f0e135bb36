/*
 * Provides descriptors that become readable when network links or IPv4 addresses change, or when
 * files in given folders do. The caller waits on the descriptor and then drains it. What the
 * events say is thrown away, so a source tells only that something changed. Opening gives null and
 * an error text on failure.
 */
#include "locator/change_sources.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace pnp {

namespace {

// Owns one non-blocking descriptor; reading it empty is all its draining needs.
class DescriptorSource final : public ChangeSource {
  public:
    explicit DescriptorSource(int fd) : m_fd(fd) {}

    ~DescriptorSource() override {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }

    // Two copies would close the same descriptor twice.
    DescriptorSource(const DescriptorSource&) = delete;
    DescriptorSource& operator=(const DescriptorSource&) = delete;

    int Descriptor() const override { return m_fd; }

    void Drain() override {
        std::array<char, 8192> buffer;
        // Ends when read fails because nothing is left; on a blocking descriptor this loop would
        // hang.
        while (::read(m_fd, buffer.data(), buffer.size()) > 0) {
        }
    }

  private:
    int m_fd;
};

// Reads errno, so it must run before another call can change it, such as the close after a failed
// bind.
std::string Reason(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

std::unique_ptr<ChangeSource> OpenNetlinkChanges(std::string* error) {
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0) {
        *error = Reason("netlink route socket");
        return nullptr;
    }
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        *error = Reason("netlink route groups");
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<DescriptorSource>(fd);
}

std::unique_ptr<ChangeSource> OpenFolderChanges(const std::vector<std::filesystem::path>& folders,
                                                std::string* error) {
    const int fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0) {
        *error = Reason("inotify");
        return nullptr;
    }
    // Failed watches are ignored, so a source may come back that watches no folder and never
    // becomes readable.
    for (const std::filesystem::path& folder : folders) {
        // A folder that does not exist belongs to a DHCP client that is not installed.
        ::inotify_add_watch(
            fd, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MODIFY);
    }
    return std::make_unique<DescriptorSource>(fd);
}

}  // namespace pnp
