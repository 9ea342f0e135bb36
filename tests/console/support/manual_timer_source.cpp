#include "tests/console/support/manual_timer_source.h"

#include <algorithm>
#include <limits>

namespace test {

class ManualTimerSource::Timer final : public shell::ConsoleTimer {
  public:
    Timer(ManualTimerSource& source, std::function<void()> onTimeout, bool singleShot)
        : m_source(source), m_onTimeout(std::move(onTimeout)), m_singleShot(singleShot) {
        m_source.m_timers.push_back(this);
    }

    ~Timer() override { std::erase(m_source.m_timers, this); }

    void Start(platform::sync::Tick intervalMs) override {
        m_interval = std::max<platform::sync::Tick>(intervalMs, 0);
        m_due = m_source.m_clock.Now() + m_interval;
        m_active = true;
    }

    void Stop() override { m_active = false; }

    bool IsActive() const override { return m_active; }

    platform::sync::Tick Due() const { return m_due; }

    // Called when the clock has reached Due().
    void Fire() {
        if (m_singleShot) {
            m_active = false;
        } else {
            // An interval of 0 counts as 1 ms, so a repeating timer cannot stall Advance.
            m_due += std::max<platform::sync::Tick>(m_interval, 1);
        }
        m_onTimeout();
    }

  private:
    ManualTimerSource& m_source;
    std::function<void()> m_onTimeout;
    bool m_singleShot;
    bool m_active = false;
    platform::sync::Tick m_interval = 0;
    platform::sync::Tick m_due = 0;
};

ManualTimerSource::ManualTimerSource() = default;

ManualTimerSource::~ManualTimerSource() = default;

std::unique_ptr<shell::ConsoleTimer> ManualTimerSource::CreateTimer(std::function<void()> onTimeout,
                                                                    bool singleShot) {
    return std::make_unique<Timer>(*this, std::move(onTimeout), singleShot);
}

void ManualTimerSource::Advance(platform::sync::Tick ms) {
    const platform::sync::Tick end = m_clock.Now() + std::max<platform::sync::Tick>(ms, 0);
    for (;;) {
        // The earliest active timer due by the end; a handler may create, stop or destroy
        // timers, so the list is looked at afresh each time.
        Timer* next = nullptr;
        for (Timer* timer : m_timers) {
            if (timer->IsActive() && timer->Due() <= end && (!next || timer->Due() < next->Due())) {
                next = timer;
            }
        }
        if (!next) {
            break;
        }
        m_clock.Advance(std::max<platform::sync::Tick>(next->Due() - m_clock.Now(), 0));
        next->Fire();
    }
    m_clock.Advance(std::max<platform::sync::Tick>(end - m_clock.Now(), 0));
}

}  // namespace test
