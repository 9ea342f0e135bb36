#include "console/shell/controls/min_max_slider.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPolygon>
#include <QStyleOptionFocusRect>
#include <algorithm>

namespace controls {

namespace {

constexpr int kDefaultWidth = 75;
constexpr int kDefaultHeight = 200;
// The system's colour value 0x80FFFF (blue 0x80, green and red 0xFF): light yellow.
const QColor kHintBackground(0xFF, 0xFF, 0x80);

int EvenAbove(int v) {
    return v + (v % 2);
}

}  // namespace

TvnMinMaxHint::TvnMinMaxHint() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFont(QApplication::font("QToolTip"));
    QPalette colours = palette();
    colours.setColor(QPalette::Window, kHintBackground);
    setPalette(colours);
    setAutoFillBackground(true);
}

void TvnMinMaxHint::SetText(const QString& text) {
    m_text = text;
    const QFontMetrics metrics(font());
    resize(EvenAbove(metrics.horizontalAdvance(text) + 6), EvenAbove(metrics.height() + 4));
    update();
}

void TvnMinMaxHint::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.drawText(QRect(2, 2, width() - 4, height() - 4), Qt::AlignLeft | Qt::AlignTop, m_text);
}

TvnMinMaxSlider::TvnMinMaxSlider(TimerSource& timers, QWidget* parent)
    : QWidget(parent), m_timers(timers), m_labelFont(font()) {
    resize(kDefaultWidth, kDefaultHeight);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    m_hideTimer = timers.CreateTimer([this] { FreeHint(); }, true);
    m_model.OnChanged = [this] { update(); };
    m_model.OnPositionChange = [this] {
        if (OnPositionChange) {
            OnPositionChange();
        }
    };
    m_model.OnMinMaxPositionChange = [this](double minPos, double maxPos) {
        if (OnMinMaxPositionChange) {
            OnMinMaxPositionChange(minPos, maxPos);
        }
    };
}

TvnMinMaxSlider::~TvnMinMaxSlider() {
    m_model.OnChanged = nullptr;
    m_model.OnPositionChange = nullptr;
    m_model.OnMinMaxPositionChange = nullptr;
}

void TvnMinMaxSlider::SetOrientation(TvOrientation orientation) {
    if (orientation == m_model.Look().orientation) {
        return;
    }
    m_model.SetOrientation(orientation);
    resize(height(), width());
}

void TvnMinMaxSlider::SetLabelFont(const QFont& font) {
    m_labelFont = font;
    update();
}

void TvnMinMaxSlider::SetMinMaxLabels(const QString& minLabel, const QString& maxLabel) {
    m_minLabel = minLabel;
    m_maxLabel = maxLabel;
}

void TvnMinMaxSlider::SetKeySteps(double arrowStep, double pageStep, double wheelStep) {
    m_arrowStep = arrowStep;
    m_pageStep = pageStep;
    m_wheelStep = wheelStep;
}

SliderGeometry TvnMinMaxSlider::Geometry() const {
    return ArrangeSlider(m_model.Look(),
                         size(),
                         m_model.PositionMin(),
                         m_model.PositionMax(),
                         m_model.Position(),
                         m_model.MinMaxMinPosition(),
                         m_model.MinMaxMaxPosition());
}

int TvnMinMaxSlider::Along(QPoint point) const {
    return m_model.Look().orientation == vorVertical ? point.y() : point.x();
}

double TvnMinMaxSlider::ValueAt(QPoint point, double step) const {
    return SliderSnap(step, m_model.Clamp(Geometry().travel.valueForPixel(Along(point))));
}

void TvnMinMaxSlider::ShowHint(SliderElement element) {
    if (element == SliderElement::Main) {
        return;
    }
    if (!m_hint) {
        m_hint = std::make_unique<TvnMinMaxHint>();
    }
    const bool isMin = element == SliderElement::Min;
    const double value = isMin ? m_model.MinMaxMinPosition() : m_model.MinMaxMaxPosition();
    m_hint->SetText(SliderHintText(isMin ? m_minLabel : m_maxLabel, value));
    const SliderGeometry g = Geometry();
    const QRect box = isMin ? g.minBox : g.maxBox;
    const int pixel = g.travel.pixelForValue(value);
    const QPoint at = m_model.Look().orientation == vorVertical ? QPoint(box.right() + 5, pixel)
                                                                : QPoint(pixel, box.bottom() + 5);
    m_hint->move(mapToGlobal(at));
    m_hint->show();
}

void TvnMinMaxSlider::FreeHint() {
    m_hideTimer->Stop();
    m_hint.reset();
}

bool TvnMinMaxSlider::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            const bool forward =
                key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
            m_keyHeld = true;
            m_hideTimer->Stop();
            if (!m_model.TabSelect(forward)) {
                focusNextPrevChild(forward);
            }
            m_keyHeld = false;
            return true;
        }
    }
    return QWidget::event(event);
}

void TvnMinMaxSlider::Step(int direction, double step) {
    const SliderElement selected = m_model.Selected();
    if (step == 0) {
        m_model.StepSelected(direction);
    } else if (selected == SliderElement::Main) {
        m_model.SetPosition(m_model.Position() + direction * step);
    } else if (selected == SliderElement::Min) {
        m_model.SetMinMaxMinPosition(m_model.MinMaxMinPosition() + direction * step);
    } else {
        m_model.SetMinMaxMaxPosition(m_model.MinMaxMaxPosition() + direction * step);
    }
    ShowHint(selected);
}

void TvnMinMaxSlider::keyPressEvent(QKeyEvent* event) {
    m_keyHeld = true;
    m_hideTimer->Stop();
    const int up = m_model.Look().reverseScale ? -1 : 1;
    switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Right:
            Step(up, m_arrowStep);
            return;
        case Qt::Key_Down:
        case Qt::Key_Left:
            Step(-up, m_arrowStep);
            return;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            if (m_pageStep != 0) {
                Step(event->key() == Qt::Key_PageUp ? up : -up, m_pageStep);
                return;
            }
            break;
        default:
            break;
    }
    QWidget::keyPressEvent(event);
}

void TvnMinMaxSlider::keyReleaseEvent(QKeyEvent* event) {
    m_keyHeld = false;
    if (m_hint && !m_hideTimer->IsActive()) {
        m_hideTimer->Start(kHintHideMs);
    }
    QWidget::keyReleaseEvent(event);
}

void TvnMinMaxSlider::wheelEvent(QWheelEvent* event) {
    if (m_wheelStep == 0) {
        QWidget::wheelEvent(event);
        return;
    }
    const int notches = event->angleDelta().y() / QWheelEvent::DefaultDeltasPerStep;
    if (notches != 0) {
        const int up = m_model.Look().reverseScale ? -1 : 1;
        Step(notches * up, m_wheelStep);
    }
    event->accept();
}

void TvnMinMaxSlider::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    m_pressed = true;
    m_pressPoint = at;
    setFocus(Qt::MouseFocusReason);
    // The slide-only and page styles move nothing with the mouse; no form uses them.
    if (event->button() == Qt::LeftButton && m_mouseStyle == vmcsGoto) {
        const SliderGeometry g = Geometry();
        if (g.pointer.contains(at) || g.track.contains(at)) {
            m_drag = Drag::Main;
            m_model.Select(SliderElement::Main);
            m_model.SetPosition(ValueAt(at, m_model.Increment()));
        } else if (m_model.Look().showMinMax && g.minBox.contains(at)) {
            m_drag = Drag::Min;
            m_model.Select(SliderElement::Min);
        } else if (m_model.Look().showMinMax && g.maxBox.contains(at)) {
            m_drag = Drag::Max;
            m_model.Select(SliderElement::Max);
        }
    }
    update();
}

void TvnMinMaxSlider::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->buttons() & Qt::LeftButton) {
        switch (m_drag) {
            case Drag::Main:
                m_model.SetPosition(ValueAt(at, m_model.Increment()));
                break;
            case Drag::Min:
                m_model.SetMinMaxMinPosition(ValueAt(at, m_model.MinMaxIncrement()));
                break;
            case Drag::Max:
                m_model.SetMinMaxMaxPosition(ValueAt(at, m_model.MinMaxIncrement()));
                break;
            case Drag::None:
                break;
        }
    } else if (m_pressed) {
        m_pressed = false;
        m_drag = Drag::None;
        update();
    }
    if (m_drag == Drag::Main || !m_model.Look().showMinMax) {
        return;
    }
    const SliderGeometry g = Geometry();
    if ((g.minBox.contains(at) || m_drag == Drag::Min) && m_drag != Drag::Max) {
        ShowHint(SliderElement::Min);
    } else if (g.maxBox.contains(at) || m_drag == Drag::Max) {
        ShowHint(SliderElement::Max);
    } else if (!m_keyHeld) {
        FreeHint();
    }
}

void TvnMinMaxSlider::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const bool rangeDrag = m_drag == Drag::Min || m_drag == Drag::Max;
    const bool wasPressed = m_pressed;
    m_pressed = false;
    m_drag = Drag::None;
    if (rangeDrag) {
        FreeHint();
    }
    if (rect().contains(at) && OnClick) {
        OnClick();
    }
    const SliderGeometry g = Geometry();
    if (m_model.Look().showMinMax && wasPressed && g.strip.contains(at) &&
        g.strip.contains(m_pressPoint) && !g.track.contains(m_pressPoint) && OnMinMaxClick) {
        OnMinMaxClick();
    }
    update();
}

void TvnMinMaxSlider::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const SliderGeometry g = Geometry();
    if (g.minBox.contains(at)) {
        if (OnMinMaxMinDblClick) {
            OnMinMaxMinDblClick();
        }
    } else if (g.maxBox.contains(at)) {
        if (OnMinMaxMaxDblClick) {
            OnMinMaxMaxDblClick();
        }
    }
}

void TvnMinMaxSlider::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void TvnMinMaxSlider::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void TvnMinMaxSlider::PaintMinMax(QPainter& painter, const SliderGeometry& g) const {
    const QPalette& colours = palette();
    if (m_model.Look().minMaxTrackStyle == vmmtsLine) {
        painter.fillRect(g.strip, Qt::red);
    } else if (m_model.Look().minMaxTrackStyle != vmmtsNone) {
        painter.fillRect(g.strip, Qt::red);
        painter.setPen(colours.color(QPalette::Dark));
        painter.drawLine(g.strip.topLeft(), g.strip.topRight());
        painter.drawLine(g.strip.topLeft(), g.strip.bottomLeft());
        painter.setPen(colours.color(QPalette::Light));
        painter.drawLine(g.strip.bottomLeft(), g.strip.bottomRight());
        painter.drawLine(g.strip.topRight(), g.strip.bottomRight());
    }
    painter.fillRect(g.fill, Qt::green);
}

void TvnMinMaxSlider::PaintTicks(QPainter& painter, const SliderGeometry& g) const {
    painter.setPen(Qt::black);
    for (const QLine& line : g.minorTicks) {
        painter.drawLine(line);
    }
    const QFontMetrics metrics(m_labelFont);
    painter.setFont(m_labelFont);
    for (const SliderTick& tick : g.majorTicks) {
        painter.drawLine(tick.line);
        const QString text = QString::number(tick.value, 'f', m_model.Look().labelPrecision);
        const QSize size(metrics.horizontalAdvance(text), metrics.height());
        painter.drawText(
            SliderLabelRect(m_model.Look(), tick.labelAnchor, size), Qt::AlignCenter, text);
    }
}

void TvnMinMaxSlider::PaintTrack(QPainter& painter, const SliderGeometry& g) const {
    const QPalette& colours = palette();
    painter.fillRect(g.track, Qt::black);
    if (m_model.Look().trackStyle == vtsLine) {
        return;
    }
    const bool raised = m_model.Look().trackStyle == vtsBevelRasied;
    painter.setPen(colours.color(raised ? QPalette::Light : QPalette::Dark));
    painter.drawLine(g.track.topLeft(), g.track.topRight());
    painter.drawLine(g.track.topLeft(), g.track.bottomLeft());
    painter.setPen(colours.color(raised ? QPalette::Dark : QPalette::Light));
    painter.drawLine(g.track.bottomLeft(), g.track.bottomRight());
    painter.drawLine(g.track.topRight(), g.track.bottomRight());
}

void TvnMinMaxSlider::PaintPointer(QPainter& painter, const SliderGeometry& g) const {
    const QPalette& colours = palette();
    const bool active = m_drag == Drag::Main;
    painter.fillRect(g.pointer, colours.color(active ? QPalette::Light : QPalette::Button));
    painter.setPen(colours.color(QPalette::Light));
    painter.drawLine(g.pointer.topLeft(), g.pointer.topRight());
    painter.drawLine(g.pointer.topLeft(), g.pointer.bottomLeft());
    painter.setPen(colours.color(QPalette::Shadow));
    painter.drawLine(g.pointer.bottomLeft(), g.pointer.bottomRight());
    painter.drawLine(g.pointer.topRight(), g.pointer.bottomRight());
    // The groove on the centre line, across the travel.
    const QPoint c = g.pointer.center();
    painter.setPen(active ? QColor(Qt::green) : QColor(Qt::black));
    if (m_model.Look().orientation == vorVertical) {
        painter.drawLine(g.pointer.left() + 1, c.y(), g.pointer.right() - 1, c.y());
    } else {
        painter.drawLine(c.x(), g.pointer.top() + 1, c.x(), g.pointer.bottom() - 1);
    }
}

void TvnMinMaxSlider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const SliderGeometry g = Geometry();
    const SliderLook& look = m_model.Look();
    if (look.showMinMax) {
        PaintMinMax(painter, g);
    }
    PaintTicks(painter, g);
    if (look.showMinMax) {
        const bool vertical = look.orientation == vorVertical;
        const bool ticksAfter = look.tickSide == votBottomRight;
        for (const bool isMax : {true, false}) {
            const QRect box = isMax ? g.maxBox : g.minBox;
            const bool dragged = m_drag == (isMax ? Drag::Max : Drag::Min);
            const QColor fill = dragged ? palette().color(QPalette::Light)
                                : isMax ? QColor(Qt::yellow)
                                        : QColor(Qt::cyan);
            // Base on the edge nearer the track, point at the middle of the far edge.
            QPolygon triangle;
            if (vertical) {
                const int nearX = ticksAfter ? box.left() : box.right();
                const int farX = ticksAfter ? box.right() : box.left();
                triangle << QPoint(nearX, box.top()) << QPoint(nearX, box.bottom())
                         << QPoint(farX, box.center().y());
            } else {
                const int nearY = ticksAfter ? box.top() : box.bottom();
                const int farY = ticksAfter ? box.bottom() : box.top();
                triangle << QPoint(box.left(), nearY) << QPoint(box.right(), nearY)
                         << QPoint(box.center().x(), farY);
            }
            painter.setPen(Qt::black);
            painter.setBrush(fill);
            painter.drawPolygon(triangle);
        }
        painter.setBrush(Qt::NoBrush);
    }
    PaintTrack(painter, g);
    PaintPointer(painter, g);
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        if (look.showMinMax) {
            const SliderElement selected = m_model.Selected();
            const QRect box = selected == SliderElement::Main  ? g.pointer
                              : selected == SliderElement::Min ? g.minBox
                                                               : g.maxBox;
            option.rect = box.adjusted(-2, -2, 2, 2);
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
        }
        option.rect = rect();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

}  // namespace controls
