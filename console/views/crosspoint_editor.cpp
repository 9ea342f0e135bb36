/*
 * Lets the user set one crosspoint's level through a vertical slider and a numeric field that
 * follow each other. Showing the window reads the level from the grid into both; after that a move
 * of either control is snapped to a half dB, copied to the other and written to the grid at once,
 * so closing has nothing to save. `m_moving` is the shared flag that keeps the controls' own
 * notifications from looping back into the handlers.
 */
#include "console/views/crosspoint_editor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <cmath>

#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"
#include "console/views/core_grid.h"

namespace views {

namespace {

constexpr int kWidth = 75;
constexpr int kHeight = 285;
constexpr int kFieldHeight = 22;
constexpr double kMinLevel = -60;
constexpr double kMaxLevel = 12;

}  // namespace

// The window belongs to the grid's top-level window and not to the grid, yet it keeps a plain
// reference to the grid: the grid has to outlive it.
TfrmCrosspointEditor::TfrmCrosspointEditor(TCoreGrid& grid,
                                           controls::Prompter& prompter,
                                           controls::TimerSource& timers)
    : QWidget(grid.window(),
              Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                  Qt::WindowCloseButtonHint),
      m_grid(grid),
      m_prompter(prompter),
      m_slider(timers, this),
      m_field(prompter, timers, this) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Level"));
    setFixedSize(kWidth, kHeight);

    m_slider.SetOrientation(controls::vorVertical);
    m_slider.SetPositionMin(kMinLevel);
    m_slider.SetPositionMax(kMaxLevel);
    controls::MinMaxSliderModel& model = m_slider.Model();
    // The editor snaps the user's moves itself; a step far below a level's precision leaves
    // the slider's own positions as they are given.
    model.SetIncrement(std::ldexp(1.0, -60));
    model.SetShowMinMax(false);
    model.SetMajorTickCount(13);
    model.SetMinorTickCount(2);
    m_slider.SetKeySteps(1, 10, 1);
    controls::SliderPaint paint = m_slider.Paint();
    paint.showFocusRect = false;
    m_slider.SetPaint(paint);
    m_slider.SetLabelFont(QFont(QStringLiteral("Tahoma")));
    m_slider.setGeometry(0, 0, kWidth, kHeight - kFieldHeight);

    m_field.Model().Configure(1, 0.5, kMinLevel, kMaxLevel, 0);
    m_field.setMaxLength(15);
    m_field.setAlignment(Qt::AlignCenter);
    m_field.setGeometry(0, kHeight - kFieldHeight, kWidth, kFieldHeight);
    QPalette fieldPalette = m_field.palette();
    fieldPalette.setColor(QPalette::Base, Qt::white);
    fieldPalette.setColor(QPalette::Text, Qt::black);
    m_field.setPalette(fieldPalette);
    m_field.installEventFilter(this);
    m_slider.installEventFilter(this);
    setFocusProxy(&m_field);

    // Connected last, so that the ranges and settings given above cannot write a level to the
    // grid.
    m_slider.OnPositionChange = [this] { SliderMoved(); };
    m_field.OnChange = [this] { FieldChanged(); };
}

void TfrmCrosspointEditor::SetColor(const QColor& color) {
    QPalette own = palette();
    own.setColor(QPalette::Window, color);
    setPalette(own);
    setAutoFillBackground(true);
}

// Both controls are filled under the guard, or showing the exact level would round it and write it
// back. A level that cannot be read leaves both at 0 after the error is shown.
void TfrmCrosspointEditor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    const MovingGuard moving(m_moving);
    KeepOnScreen();
    double level = 0;
    shell::Guarded(m_prompter, [&] { level = m_grid.GetSelectedLevel(); });
    // The exact level shows; the 0.5 steps apply from the first change.
    m_slider.SetPosition(level);
    m_field.SetValue(level);
    m_field.setFocus();
    activateWindow();
}

void TfrmCrosspointEditor::KeepOnScreen() {
    const QScreen* screen = this->screen();
    if (!screen) {
        return;
    }
    const QSize size = screen->geometry().size();
    QPoint place = pos();
    // A window past an edge moves back by its whole size: at y 900 on a screen 1080 high, 900 +
    // 285 is over the edge and y becomes 615.
    if (place.y() + height() > size.height()) {
        place.ry() -= height();
    }
    if (place.x() + width() > size.width()) {
        place.rx() -= width();
    }
    move(place);
}

void TfrmCrosspointEditor::SliderMoved() {
    if (m_moving) {
        return;
    }
    const MovingGuard moving(m_moving);
    m_slider.SetPosition(shell::RoundToHalf(m_slider.Position()));
    // Read back from the slider, so that the field and the grid get the position it really holds.
    m_field.SetValue(m_slider.Position());
    WriteLevel(m_slider.Position());
}

void TfrmCrosspointEditor::FieldChanged() {
    if (m_moving) {
        return;
    }
    const MovingGuard moving(m_moving);
    m_field.SetValue(shell::RoundToHalf(m_field.Value()));
    m_slider.SetPosition(m_field.Value());
    WriteLevel(m_field.Value());
}

void TfrmCrosspointEditor::WriteLevel(double level) {
    // A refused level is shown; the editor stays open with what was written last.
    shell::Guarded(m_prompter, [&] { m_grid.SetSelectedLevel(level); });
}

void TfrmCrosspointEditor::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange) {
        return;
    }
    // A tool window counts as active while its owner is: ask which window really is.
    if (QApplication::activeWindow() == this) {
        // Activation changes can arrive before the window is first active; only once it has been
        // does losing activation close it.
        m_wasActive = true;
    } else if (m_wasActive) {
        close();
    }
}

bool TfrmCrosspointEditor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Consumed here, so these keys reach neither control. The levels are already written, so
        // Escape closes like Enter and restores nothing.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace views
