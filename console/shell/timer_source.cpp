/*
 * Backs the console's timers with Qt: each one the source hands out wraps a QTimer that stays
 * stopped until Start, while timed waits read the real clock.
 */
#include "console/shell/timer_source.h"

#include <QTimer>

namespace shell {

namespace {

class QtConsoleTimer final : public ConsoleTimer {
  public:
    QtConsoleTimer(std::function<void()> onTimeout, bool singleShot) {
        m_timer.setSingleShot(singleShot);
        // Qt's default coarse timers may fire up to five percent off the interval.
        m_timer.setTimerType(Qt::PreciseTimer);
        // The connection ends with `m_timer`, so destroying the wrapper also ends the calls.
        QObject::connect(&m_timer, &QTimer::timeout, std::move(onTimeout));
    }

    void Start(platform::sync::Tick intervalMs) override {
        m_timer.start(static_cast<int>(intervalMs));
    }

    void Stop() override { m_timer.stop(); }

    bool IsActive() const override { return m_timer.isActive(); }

  private:
    QTimer m_timer;
};

}  // namespace

std::unique_ptr<ConsoleTimer> QtTimerSource::CreateTimer(std::function<void()> onTimeout,
                                                         bool singleShot) {
    return std::make_unique<QtConsoleTimer>(std::move(onTimeout), singleShot);
}

platform::sync::Clock& QtTimerSource::Clock() {
    return platform::sync::RealClock();
}

}  // namespace shell
