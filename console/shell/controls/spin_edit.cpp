#include "console/shell/controls/spin_edit.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPolygon>

namespace controls {

namespace {

constexpr int kDefaultWidth = 80;
constexpr int kDefaultHeight = 21;
constexpr int kMaxLength = 15;
constexpr int kTextGap = 2;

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

TvnSpinEdit::TvnSpinEdit(Prompter& prompter, TimerSource& timers, QWidget* parent)
    : QLineEdit(parent), m_prompter(prompter) {
    resize(kDefaultWidth, kDefaultHeight);
    setMaxLength(kMaxLength);
    setTextMargins(0, 0, kButtonWidth + kTextGap, 0);
    m_repeat = timers.CreateTimer([this] { Repeat(); }, false);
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
}

TvnSpinEdit::~TvnSpinEdit() {
    m_model.OnTextRewritten = nullptr;
    m_model.OnChange = nullptr;
}

QRect TvnSpinEdit::UpButtonRect() const {
    const int top = 2;
    const int height = this->height() - 4;
    return {width() - 2 - kButtonWidth, top, kButtonWidth, (height + 1) / 2};
}

QRect TvnSpinEdit::DownButtonRect() const {
    const QRect up = UpButtonRect();
    // The two share a border row: the lower one starts a pixel above the middle.
    const int top = up.bottom();
    return {up.left(), top, kButtonWidth, height() - 2 - top};
}

void TvnSpinEdit::StepBy(int direction) {
    if (isReadOnly()) {
        m_prompter.Beep();
        return;
    }
    m_model.Step(direction);
    SelectNumberPart();
}

void TvnSpinEdit::SelectNumberPart() {
    const auto [start, length] = m_model.NumberPart();
    setSelection(start, length);
}

void TvnSpinEdit::keyPressEvent(QKeyEvent* event) {
    m_model.MarkTyped();
    switch (event->key()) {
        case Qt::Key_Up:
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
            if (typed.size() == 1 && !typed[0].isNull() && !event->matches(QKeySequence::Paste) &&
                !event->matches(QKeySequence::Cut) && !event->matches(QKeySequence::Copy) &&
                !event->matches(QKeySequence::SelectAll) && !event->matches(QKeySequence::Undo) &&
                !SpinValueModel::IsValidChar(
                    typed[0], text(), selectionStart(), static_cast<int>(selectedText().size()))) {
                m_prompter.Beep();
                return;
            }
            break;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TvnSpinEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    SelectNumberPart();
}

void TvnSpinEdit::focusOutEvent(QFocusEvent* event) {
    m_model.LeaveField();
    QLineEdit::focusOutEvent(event);
}

void TvnSpinEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && isEnabled()) {
        const QPoint at = event->position().toPoint();
        const Held held = UpButtonRect().contains(at)     ? Held::Up
                          : DownButtonRect().contains(at) ? Held::Down
                                                          : Held::None;
        if (held != Held::None) {
            m_held = held;
            setFocus(Qt::MouseFocusReason);
            m_repeat->Start(kFirstRepeatMs);
            update();
            return;
        }
    }
    QLineEdit::mousePressEvent(event);
}

void TvnSpinEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (m_held == Held::None) {
        QLineEdit::mouseReleaseEvent(event);
        return;
    }
    m_repeat->Stop();
    const Held held = m_held;
    m_held = Held::None;
    update();
    const QRect button = held == Held::Up ? UpButtonRect() : DownButtonRect();
    if (event->button() == Qt::LeftButton && button.contains(event->position().toPoint())) {
        StepBy(held == Held::Up ? +1 : -1);
    }
}

void TvnSpinEdit::Repeat() {
    m_repeat->Start(kRepeatMs);
    if (m_held != Held::None) {
        ClickHeld();
    }
}

void TvnSpinEdit::ClickHeld() {
    StepBy(m_held == Held::Up ? +1 : -1);
}

void TvnSpinEdit::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    const QPalette& colours = palette();
    for (const bool up : {true, false}) {
        const QRect button = up ? UpButtonRect() : DownButtonRect();
        const bool pressed = m_held == (up ? Held::Up : Held::Down);
        painter.setPen(colours.color(QPalette::Dark));
        painter.setBrush(colours.color(pressed ? QPalette::Mid : QPalette::Button));
        painter.drawRect(button.adjusted(0, 0, -1, -1));
        PaintTriangle(
            painter, button, up, isEnabled() ? QColor(Qt::black) : colours.color(QPalette::Mid));
    }
}

void TvnSpinEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        m_repeat->Stop();
        m_held = Held::None;
    }
}

}  // namespace controls
