/*
 * Shows a short text in a frameless window that holds for a while, fades out and closes itself.
 * One timer drives both phases: the constructor starts it with the hold time, and its first tick
 * switches it to the short fade step. The Show functions differ in look and placement; they move
 * the notice before showing it, so it does not jump.
 */
#include "console/shell/timed_notice.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>

#include "console/shell/controls/form_scaling.h"
#include "console/shell/qt_prompter.h"

namespace shell {

namespace {

// The notice is repainted this often while it fades.
constexpr platform::sync::Tick kFadeStepMs = 20;
constexpr std::uint32_t kNoticeColour = 0xEDE1C7;

}  // namespace

// Full opacity is 255, and the cap on the remaining time keeps it there until the fade begins.
// With a fade of 400 ms, 100 ms left gives 255 * 100 / 400 = 63.75, rounded to 64.
int NoticeOpacity(int remainingMs, int fadeMs) {
    if (fadeMs <= 0 || remainingMs <= 0) {
        return 0;
    }
    return static_cast<int>(std::lround(255.0 * std::min(remainingMs, fadeMs) / fadeMs));
}

TimedNotice::TimedNotice(const TUserInterface& ui,
                         QWidget* owner,
                         TimerSource& timers,
                         const QString& text,
                         Look look,
                         int fadeMs,
                         double holdSeconds)
    : TfrmBasePopup(ui, owner),
      m_timers(timers),
      m_timer(timers.CreateTimer([this] { Tick(); }, false)),
      m_fadeMs(fadeMs) {
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // The label and the measuring below must use the same broken lines, or the window would not
    // fit its text.
    const QString lines = WithLineBreaks(text);
    auto* panel = new QLabel(lines, this);
    panel->setTextFormat(Qt::PlainText);
    panel->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    if (look == Look::Coloured) {
        QFont bold = font();
        bold.setBold(true);
        bold.setPointSize(10);
        panel->setFont(bold);
        SetFormColor(*panel, kNoticeColour);
        layout->setContentsMargins(0, 0, 0, 0);
    } else {
        SetFormColor(*panel, ui.FormColor);
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        layout->setContentsMargins(2, 2, 2, 2);
    }
    layout->addWidget(panel);
    // Sized below for its text as drawn, its margins scaled there: the form scaling, done as a
    // widget is polished, would grow the text's room once more.
    ensurePolished();
    const double ratio = controls::FormScaling::Ratio(*this);
    const auto px = [ratio](int pixels) { return controls::FormScaling::Scaled(pixels, ratio); };
    // Taken only after the look has set the panel's font, since bold text needs more room.
    const QFontMetrics metrics(panel->font());
    const QSize room = metrics.size(0, lines);
    resize(room.width() + px(40), room.height() + px(20));
    m_timer->Start(static_cast<platform::sync::Tick>(std::lround(holdSeconds * 1000)));
}

void TimedNotice::Tick() {
    const platform::sync::Tick now = m_timers.Clock().Now();
    // The first tick marks the end of the hold. It sets the start of the fade to now, so the
    // notice is still fully opaque on this tick; a fade time of 0 closes it at once.
    if (!m_fading) {
        m_fading = true;
        m_fadeStart = now;
        m_timer->Start(kFadeStepMs);
    }
    // Measured by the clock, not by counting ticks, so late ticks make the fade coarser but not
    // longer.
    const int remaining = m_fadeMs - static_cast<int>(now - m_fadeStart);
    const int opacity = NoticeOpacity(remaining, m_fadeMs);
    setWindowOpacity(opacity / 255.0);
    // The timer stops before the window closes, so no further tick reaches a closed notice.
    if (opacity == 0) {
        m_timer->Stop();
        close();
    }
}

void ShowTimedNotice(const TUserInterface& ui,
                     QWidget* owner,
                     TimerSource& timers,
                     const QString& text,
                     QPoint position,
                     int fadeMs,
                     double holdSeconds) {
    auto* notice =
        new TimedNotice(ui, owner, timers, text, TimedNotice::Look::Coloured, fadeMs, holdSeconds);
    notice->move(position);
    notice->show();
}

void ShowTimedNoticeOn(const TUserInterface& ui,
                       QWidget& window,
                       TimerSource& timers,
                       const QString& text,
                       int fadeMs,
                       double holdSeconds) {
    auto* notice = new TimedNotice(
        ui, &window, timers, text, TimedNotice::Look::Coloured, fadeMs, holdSeconds);
    // The notice is a top-level window and is placed in screen coordinates, so the window's area
    // is mapped to them first. A 400 by 300 window at (100, 100) has its centre at (299, 249); a
    // 200 by 100 notice has its own at (99, 49) and so lands at (200, 200).
    const QRect covered(window.mapToGlobal(QPoint(0, 0)), window.size());
    notice->move(covered.center() - notice->rect().center());
    notice->show();
}

void ShowFadingNotice(const TUserInterface& ui,
                      QWidget* owner,
                      TimerSource& timers,
                      const QString& text,
                      int fadeMs,
                      double holdSeconds) {
    auto* notice =
        new TimedNotice(ui, owner, timers, text, TimedNotice::Look::Plain, fadeMs, holdSeconds);
    // Without a primary screen the notice is still shown, just not centred.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        notice->move(screen->geometry().center() - notice->rect().center());
    }
    notice->show();
}

}  // namespace shell
