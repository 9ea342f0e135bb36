/*
 * Makes a loopback port on which further connection attempts hang. The constructor listens with a
 * backlog of 0 and then connects to its own port once, so the one waiting place is taken. Nothing
 * here accepts that connection, and both sockets stay open until the destructor, because closing
 * them would end the hang.
 */
#include "tests/support/full_listener.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace test {

namespace {

constexpr int kFillWaitMs = 5000;

}  // namespace

FullListener::FullListener() {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // A backlog of 0 keeps one finished connection waiting; the system drops later attempts.
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(m_listener, 0) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ADD_FAILURE() << "cannot listen on loopback";
        return;
    }
    // The bind asked for port 0, so the system picked a free one; getsockname has written it into
    // address, which the connect below reuses.
    m_port = ntohs(address.sin_port);
    m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (::connect(m_filler, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 &&
        errno != EINPROGRESS) {
        ADD_FAILURE() << "cannot fill the accept queue";
        return;
    }
    pollfd ready{m_filler, POLLOUT, 0};
    if (::poll(&ready, 1, kFillWaitMs) != 1) {
        ADD_FAILURE() << "the accept queue was not filled";
    }
}

FullListener::~FullListener() {
    for (int fd : {m_filler, m_listener}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

}  // namespace test
