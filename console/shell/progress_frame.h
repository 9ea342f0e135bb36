#pragma once

#include <QLabel>
#include <QWidget>
#include <array>
#include <memory>

#include "console/shell/controls/lamp.h"
#include "console/shell/timer_source.h"

namespace shell {

// The connection-state frame of the status bar: a text and a running light of eight lamps.
// State 1 "Not Connected" (all lamps off, stopped), 2 "Syncing" (yellow, two steps a second),
// 3 "Connected" (lime, one step a second). GUI thread; `timers` outlives it.
class TfmeProgress : public QWidget {
  public:
    static constexpr int kLamps = 8;

    TfmeProgress(TimerSource& timers, QWidget* parent = nullptr);
    ~TfmeProgress() override;

    // Shows state `state`; the state already shown changes nothing, not even the timer.
    void SetState(int state);

    int State() const { return m_state; }

    // Index (0 to 7) of the lit lamp while the light runs.
    int Position() const { return m_position; }

    QString Text() const { return m_label->text(); }

    const controls::Lamp& Led(int index) const { return *m_leds.at(index); }

    bool TimerActive() const { return m_timer->IsActive(); }

    // The timer's handler: one step unless the state is 1.
    void tmrUpdateTimer();

  private:
    void Step();

    QLabel* m_label;
    std::array<controls::Lamp*, kLamps> m_leds{};
    std::unique_ptr<ConsoleTimer> m_timer;
    int m_state = 0;
    int m_position = kLamps - 1;
    bool m_stepping = false;
};

}  // namespace shell
