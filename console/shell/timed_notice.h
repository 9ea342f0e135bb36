#pragma once

#include <QPoint>
#include <QString>
#include <memory>

#include "console/shell/form_bases.h"
#include "console/shell/timer_source.h"

namespace shell {

// The opacity (0 to 255) of a fading notice with `remainingMs` of `fadeMs` left.
int NoticeOpacity(int remainingMs, int fadeMs);

// A borderless, stay-on-top notice: shown, held for a while, faded out on the timer source and
// then deleted, without blocking its caller. It belongs to `owner`'s window and goes with it, so
// that a notice still held when its window closes leaves nothing behind. GUI thread; `timers`
// outlives it.
class TimedNotice : public TfrmBasePopup {
  public:
    enum class Look { Coloured, Plain };

    TimedNotice(const TUserInterface& ui,
                QWidget* owner,
                TimerSource& timers,
                const QString& text,
                Look look,
                int fadeMs,
                double holdSeconds);

  private:
    void Tick();

    TimerSource& m_timers;
    std::unique_ptr<ConsoleTimer> m_timer;
    int m_fadeMs;
    platform::sync::Tick m_fadeStart = 0;
    bool m_fading = false;
};

// A coloured notice (bold text on 0xEDE1C7) at `position`; returns at once.
void ShowTimedNotice(const TUserInterface& ui,
                     QWidget* owner,
                     TimerSource& timers,
                     const QString& text,
                     QPoint position,
                     int fadeMs,
                     double holdSeconds);

// A coloured notice centred on `window` (the part of the screen it covers inside its frame),
// and going with it; returns at once.
void ShowTimedNoticeOn(const TUserInterface& ui,
                       QWidget& window,
                       TimerSource& timers,
                       const QString& text,
                       int fadeMs,
                       double holdSeconds);

// A plain notice centred on the screen; returns at once.
void ShowFadingNotice(const TUserInterface& ui,
                      QWidget* owner,
                      TimerSource& timers,
                      const QString& text,
                      int fadeMs,
                      double holdSeconds);

}  // namespace shell
