#include "tests/console/support/console_fixture.h"

#include <QCoreApplication>

#include "platform/paths/paths.h"

namespace test {

ConsoleFixture::ConsoleFixture() : m_service(platform::paths::ExecutablePath().parent_path()) {}

bool ConsoleFixture::ProcessEventsUntil(const std::function<bool()>& done,
                                        platform::sync::Tick limitMs) {
    platform::sync::SteadyClock real;
    const platform::sync::Tick end = real.Now() + limitMs;
    while (!done()) {
        if (real.Now() >= end) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace test
