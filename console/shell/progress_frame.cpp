/*
 * Draws a connection state as a text and a light that runs along a row of lamps. SetState chooses
 * text, colour and timer interval; each timer tick then calls Step, which moves the light one lamp
 * on. The position survives state changes, so the light resumes after the lamp where it stopped.
 */
#include "console/shell/progress_frame.h"

namespace shell {

namespace {

constexpr int kFirstLampX = 94;
// The eighth lamp starts at 94 + 7 * 12 = 178, inside the frame's width of 190.
constexpr int kLampPitch = 12;
constexpr int kSyncingIntervalMs = 500;
constexpr int kConnectedIntervalMs = 1000;

}  // namespace

TfmeProgress::TfmeProgress(TimerSource& timers, QWidget* parent)
    : QWidget(parent),
      m_label(new QLabel(QStringLiteral("Zarudivederazi"), this)),
      m_timer(timers.CreateTimer([this] { tmrUpdateTimer(); }, false)) {
    setFixedSize(190, 16);
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(8);
    m_label->setFont(font);
    m_label->setGeometry(0, 0, kFirstLampX - 4, 16);
    for (int i = 0; i < kLamps; ++i) {
        m_leds[static_cast<std::size_t>(i)] = new controls::Lamp(this);
        m_leds[static_cast<std::size_t>(i)]->move(kFirstLampX + i * kLampPitch, 2);
    }
}

TfmeProgress::~TfmeProgress() = default;

void TfmeProgress::SetState(int state) {
    // Repeating a state must not restart the timer, or frequent calls would keep putting off the
    // next tick.
    if (state == m_state) {
        return;
    }
    m_state = state;
    switch (state) {
        case 1:
            m_label->setText(QStringLiteral("Not Connected"));
            m_timer->Stop();
            for (controls::Lamp* led : m_leds) {
                led->SetActive(false);
                led->SetActiveColor(Qt::green);
            }
            break;
        case 2:
        case 3: {
            const bool syncing = state == 2;
            m_label->setText(syncing ? QStringLiteral("Syncing") : QStringLiteral("Connected"));
            for (controls::Lamp* led : m_leds) {
                led->SetActiveColor(syncing ? QColor(Qt::yellow) : QColor(Qt::green));
            }
            // The light moves at once, so the change shows without waiting out the first interval,
            // which is counted from here.
            m_timer->Stop();
            Step();
            m_timer->Start(syncing ? kSyncingIntervalMs : kConnectedIntervalMs);
            break;
        }
        default:
            // Another state is remembered, but text, lamps and timer stay as they were.
            break;
    }
}

void TfmeProgress::tmrUpdateTimer() {
    if (m_state != 1) {
        Step();
    }
}

void TfmeProgress::Step() {
    // A step that starts inside another (from a lamp's repaint) does nothing.
    if (m_stepping) {
        return;
    }
    m_stepping = true;
    m_leds[static_cast<std::size_t>(m_position)]->SetActive(false);
    // The position starts at 7, so the first step wraps and lights lamp 0.
    m_position = m_position == kLamps - 1 ? 0 : m_position + 1;
    m_leds[static_cast<std::size_t>(m_position)]->SetActive(true);
    m_stepping = false;
}

}  // namespace shell
