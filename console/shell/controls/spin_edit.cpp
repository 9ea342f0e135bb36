/*
 * A line edit and a pair of painted buttons that both act on one value model. Button clicks and
 * the arrow keys go through StepBy to the model; typed text reaches it through textEdited, and
 * text the model rewrites comes back through setText. Enter, Escape and loss of focus are passed
 * to the model as separate events. The buttons only report clicks through their handlers and know
 * the edit just as the widget to focus.
 */
#include "console/shell/controls/spin_edit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <algorithm>

namespace controls {

namespace {

constexpr int kSpinEditWidth = 80;
constexpr int kSpinEditHeight = 21;
constexpr int kMaxLength = 15;
constexpr int kTextGap = 2;
// The platform's thin border.
constexpr int kBorderHeight = 1;

void PaintTriangle(QPainter& painter, const QRect& button, bool up, const QColor& colour) {
    const int cx = button.center().x();
    const int cy = button.center().y();
    // A triangle 7 pixels wide and 4 high.
    const QPolygon triangle =
        up ? QPolygon({QPoint(cx - 3, cy + 2), QPoint(cx + 3, cy + 2), QPoint(cx, cy - 1)})
           : QPolygon({QPoint(cx - 3, cy - 1), QPoint(cx + 3, cy - 1), QPoint(cx, cy + 2)});
    painter.setPen(colour);
    painter.setBrush(colour);
    painter.drawPolygon(triangle);
}

}  // namespace

int SpinEditMinHeight(int fontLineHeight, int systemLineHeight, int borderHeight) {
    // With both line heights 16 and a border of 1 this is 16 + 4 + 4 + 2 - 1 = 25.
    return fontLineHeight + std::min(fontLineHeight, systemLineHeight) / 4 + 4 * borderHeight + 2 -
           1;
}

TvnSpinButton::TvnSpinButton(TimerSource& timers, QWidget& focusControl)
    : QWidget(&focusControl), m_focusControl(focusControl) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    m_repeat = timers.CreateTimer([this] { Repeat(); }, false);
}

QRect TvnSpinButton::UpButtonRect() const {
    return {0, 0, width(), (height() + 1) / 2};
}

QRect TvnSpinButton::DownButtonRect() const {
    // The two share a border row: the lower one starts a pixel above the middle.
    const int top = UpButtonRect().bottom();
    return {0, top, width(), height() - top};
}

void TvnSpinButton::SetTabStop(bool tabStop) {
    setFocusPolicy(tabStop ? Qt::TabFocus : Qt::NoFocus);
}

void TvnSpinButton::Click(Button button) {
    // A handler may be unset; the click then does nothing.
    const auto& handler = button == Button::Up ? OnUpClick : OnDownClick;
    if (handler) {
        handler();
    }
}

void TvnSpinButton::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Space:
            Click(m_focused);
            return;
        case Qt::Key_Up:
            Click(Button::Up);
            return;
        case Qt::Key_Down:
            Click(Button::Down);
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

void TvnSpinButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The shared row counts as the upper button's, because that one is tested first; everything
    // else is the lower one's.
    m_held = UpButtonRect().contains(event->position().toPoint()) ? Button::Up : Button::Down;
    m_focused = *m_held;
    // The edit gets the focus if it accepts any; the buttons take it themselves only when the edit
    // cannot and they are a tab stop.
    if (m_focusControl.focusPolicy() != Qt::NoFocus) {
        m_focusControl.setFocus(Qt::MouseFocusReason);
    } else if (focusPolicy() != Qt::NoFocus) {
        setFocus(Qt::MouseFocusReason);
    }
    // Only the first wait is the long one; Repeat restarts the timer with the short one.
    m_repeat->Start(TvnSpinEdit::kFirstRepeatMs);
    update();
}

void TvnSpinButton::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_held) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_repeat->Stop();
    const Button held = *m_held;
    // The hold is cleared before the click, so a handler that runs long or opens a box finds no
    // button held and the timer stopped.
    m_held.reset();
    update();
    const QRect button = held == Button::Up ? UpButtonRect() : DownButtonRect();
    // Letting go outside the pressed button ends the hold without this last click.
    if (event->button() == Qt::LeftButton && button.contains(event->position().toPoint())) {
        Click(held);
    }
}

void TvnSpinButton::Repeat() {
    // Restarted before the click, so the handler's own time is not added to the wait. A button
    // held for 650 ms clicks at about 400, 500 and 600 ms, and once more on release.
    m_repeat->Start(TvnSpinEdit::kRepeatMs);
    if (m_held) {
        try {
            Click(*m_held);
        } catch (...) {
            // A handler that throws must not be called again by the timer, so it is stopped before
            // the exception goes on.
            m_repeat->Stop();
            throw;
        }
    }
}

void TvnSpinButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colours = palette();
    // The lower button is painted second, so its border is the one seen in the shared row.
    for (const Button which : {Button::Up, Button::Down}) {
        const QRect button = which == Button::Up ? UpButtonRect() : DownButtonRect();
        const bool pressed = m_held == which;
        painter.setPen(colours.color(QPalette::Dark));
        painter.setBrush(colours.color(pressed ? QPalette::Mid : QPalette::Button));
        painter.drawRect(button.adjusted(0, 0, -1, -1));
        PaintTriangle(painter,
                      button,
                      which == Button::Up,
                      isEnabled() ? QColor(Qt::black) : colours.color(QPalette::Mid));
        if (hasFocus() && m_focused == which) {
            // The focus rectangle moves one pixel down and right while its button is pressed.
            const int shift = pressed ? 1 : 0;
            painter.setPen(QPen(colours.color(QPalette::WindowText), 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(button.adjusted(3 + shift, 3 + shift, -4 + shift, -4 + shift));
        }
    }
}

void TvnSpinButton::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A disabled widget gets no mouse release, so the hold has to end here or the clicks would go
    // on repeating.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        m_repeat->Stop();
        m_held.reset();
    }
}

TvnSpinEdit::TvnSpinEdit(Prompter& prompter, TimerSource& timers, QWidget* parent)
    : QLineEdit(parent), m_prompter(prompter), m_button(new TvnSpinButton(timers, *this)) {
    m_button->OnUpClick = [this] { UpClick(); };
    m_button->OnDownClick = [this] { DownClick(); };
    KeepMinimumHeight();
    resize(kSpinEditWidth, kSpinEditHeight);
    setMaxLength(kMaxLength);
    // Keeps the text clear of the buttons: 15 pixels for them and a gap of 2.
    setTextMargins(0, 0, kButtonWidth + kTextGap, 0);
    // setText does not emit textEdited, so text rewritten by the model is not fed back to it as
    // typing.
    m_model.OnTextRewritten = [this](const QString& text) { setText(text); };
    m_model.OnChange = [this] {
        if (OnChange) {
            OnChange();
        }
    };
    setText(m_model.Text());
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_model.TextTyped(text);
    });
    PlaceButton();
}

TvnSpinEdit::~TvnSpinEdit() {
    // Both callbacks reach into this edit, so they are cut before its members and base class are
    // destroyed.
    m_model.OnTextRewritten = nullptr;
    m_model.OnChange = nullptr;
}

void TvnSpinEdit::KeepMinimumHeight() {
    setMinimumHeight(SpinEditMinHeight(
        QFontMetrics(font()).height(), QFontMetrics(QApplication::font()).height(), kBorderHeight));
}

void TvnSpinEdit::PlaceButton() {
    if (hasFrame()) {
        // At 80 by 21 with a frame, the buttons stand at 63, 2 and measure 15 by 17; without one
        // they stand at 65, 0 and are 18 high.
        m_button->setGeometry(width() - 2 - kButtonWidth, 2, kButtonWidth, height() - 4);
    } else {
        m_button->setGeometry(width() - kButtonWidth, 0, kButtonWidth, height() - 3);
    }
}

void TvnSpinEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    PlaceButton();
}

void TvnSpinEdit::StepBy(int direction) {
    if (isReadOnly()) {
        m_prompter.Beep();
        return;
    }
    m_model.Step(direction);
    // The selection is made last, because a setText from the model would clear it.
    SelectNumberPart();
}

void TvnSpinEdit::SelectNumberPart() {
    const auto [start, length] = m_model.NumberPart();
    setSelection(start, length);
}

void TvnSpinEdit::keyPressEvent(QKeyEvent* event) {
    // The model is told of each key press first, even one that is refused below.
    m_model.MarkTyped();
    switch (event->key()) {
        case Qt::Key_Up:
            // After the step the key still goes to the base class, unlike Enter and Escape, which
            // end here: the base class emits no returnPressed for them and the accepted event does
            // not reach a parent dialog.
            UpClick();
            break;
        case Qt::Key_Down:
            DownClick();
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_model.Enter();
            SelectNumberPart();
            return;
        case Qt::Key_Escape:
            m_model.Escape();
            SelectNumberPart();
            return;
        default: {
            const QString typed = event->text();
            if (typed == QStringLiteral("\n")) {
                return;
            }
            // Keys without text, such as Home, pass unchecked. The editing shortcuts are excepted
            // because they can carry a control character as their text, which would otherwise be
            // tested as a typed one.
            if (typed.size() == 1 && !typed[0].isNull() && !event->matches(QKeySequence::Paste) &&
                !event->matches(QKeySequence::Cut) && !event->matches(QKeySequence::Copy) &&
                !event->matches(QKeySequence::SelectAll) && !event->matches(QKeySequence::Undo) &&
                !SpinValueModel::IsValidChar(
                    typed[0], text(), selectionStart(), static_cast<int>(selectedText().size()))) {
                m_prompter.Beep();
                // Returning before the base class leaves the text as it was, and textEdited is not
                // emitted.
                return;
            }
            break;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TvnSpinEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Done after the base class, which selects the whole text itself when the focus comes by Tab.
    SelectNumberPart();
}

void TvnSpinEdit::focusOutEvent(QFocusEvent* event) {
    // The model goes first, so that listeners to editingFinished, which the base class emits here,
    // find the field already dealt with.
    m_model.LeaveField();
    QLineEdit::focusOutEvent(event);
}

void TvnSpinEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The minimum height is derived from the font, so a new font needs it worked out again.
        KeepMinimumHeight();
    }
}

}  // namespace controls
