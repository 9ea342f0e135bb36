/*
 * A slider widget with a main pointer and an optional pair of range pointers for a minimum and a
 * maximum. Mouse, wheel and key events become requests to the model, whose callbacks trigger
 * repaints and pass changes on to the owner. Hit tests, hints and painting all take their
 * positions from Geometry(), which is worked out anew from the model and the widget size on each
 * call. A small hint window shows the value of a range pointer while it is hovered, dragged or
 * stepped; m_drag, m_keyHeld and the hide timer together decide how long it stays.
 */
#include "console/shell/controls/min_max_slider.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPolygon>
#include <QStyleOptionFocusRect>
#include <algorithm>

#include "console/shell/controls/value_wheel.h"

namespace controls {

namespace {

constexpr int kSliderWidth = 75;
constexpr int kSliderHeight = 200;
// The system's colour value 0x80FFFF (blue 0x80, green and red 0xFF): light yellow.
const QColor kHintBackground(0xFF, 0xFF, 0x80);

// Rounds an odd size up: 51 becomes 52, while 52 stays.
int EvenAbove(int v) {
    return v + (v % 2);
}

// An edge of one pixel: `lead` on the top and left sides, `trail` on the bottom and right.
void PaintEdge(QPainter& painter, const QRect& box, const QColor& lead, const QColor& trail) {
    painter.setPen(lead);
    painter.drawLine(box.topLeft(), box.topRight());
    painter.drawLine(box.topLeft(), box.bottomLeft());
    painter.setPen(trail);
    painter.drawLine(box.bottomLeft(), box.bottomRight());
    painter.drawLine(box.topRight(), box.bottomRight());
}

// A raised double edge: highlight and light outside, shadow and dark inside.
void PaintRaised(QPainter& painter, const QRect& box, const QPalette& colours) {
    PaintEdge(painter, box, colours.color(QPalette::Light), colours.color(QPalette::Shadow));
    PaintEdge(painter,
              box.adjusted(1, 1, -1, -1),
              colours.color(QPalette::Midlight),
              colours.color(QPalette::Dark));
}

}  // namespace

// A top-level window, so it can reach beyond the slider. It lets mouse events through and does not
// activate, so appearing under the cursor takes neither the hover nor the keyboard focus away from
// the slider.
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
    // Leaves room for the frame and the 2-pixel text offset used in paintEvent. A text 45 wide
    // gives 51, rounded up to 52.
    resize(EvenAbove(metrics.horizontalAdvance(text) + 6), EvenAbove(metrics.height() + 4));
    update();
}

void TvnMinMaxHint::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(Qt::black);
    // A one-pixel outline covers one pixel more than the rectangle's size, so it is shrunk to keep
    // the right and bottom lines inside the window.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.drawText(QRect(2, 2, width() - 4, height() - 4), Qt::AlignLeft | Qt::AlignTop, m_text);
}

TvnMinMaxSlider::TvnMinMaxSlider(TimerSource& timers, QWidget* parent)
    : QWidget(parent), m_timers(timers) {
    resize(kSliderWidth, kSliderHeight);
    setFocusPolicy(Qt::StrongFocus);
    TakeWheelOnlyWithFocus(*this);
    // Delivers moves without a pressed button, which the hover hints in mouseMoveEvent depend on.
    setMouseTracking(true);
    // When the time after a key release runs out, the hint is destroyed; FreeHint also serves the
    // mouse handlers.
    m_hideTimer = timers.CreateTimer([this] { FreeHint(); }, true);
    m_model.OnChanged = [this] { update(); };
    // The owner's callback is looked up at each call, so it may be set or replaced after
    // construction. The test matters because calling an empty std::function throws.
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

// The model's callbacks capture this widget, so they are cleared before the members are torn down.
TvnMinMaxSlider::~TvnMinMaxSlider() {
    m_model.OnChanged = nullptr;
    m_model.OnPositionChange = nullptr;
    m_model.OnMinMaxPositionChange = nullptr;
}

void TvnMinMaxSlider::SetOrientation(TvOrientation orientation) {
    // Setting the same orientation again must stop here, or the resize below would exchange width
    // and height once more.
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

// An index outside the current major ticks gives an empty text, and MajorTickLabelRect gives an
// empty rectangle.
QString TvnMinMaxSlider::MajorTickLabel(int i) const {
    const SliderGeometry g = Geometry();
    if (i < 0 || i >= static_cast<int>(g.majorTicks.size())) {
        return {};
    }
    return TickLabel(g.majorTicks[static_cast<std::size_t>(i)]);
}

QRect TvnMinMaxSlider::MajorTickLabelRect(int i) const {
    const SliderGeometry g = Geometry();
    if (i < 0 || i >= static_cast<int>(g.majorTicks.size())) {
        return {};
    }
    return TickLabelRect(g.majorTicks[static_cast<std::size_t>(i)], QFontMetrics(LabelFont()));
}

QString TvnMinMaxSlider::TickLabel(const SliderTick& tick) const {
    return QString::number(tick.value, 'f', m_model.Look().labelPrecision);
}

// Measures with the metrics passed in, so PaintTicks can build them once for all labels. They must
// belong to the font used for drawing, or the text will not fit its box.
QRect TvnMinMaxSlider::TickLabelRect(const SliderTick& tick, const QFontMetrics& metrics) const {
    const QSize size(metrics.horizontalAdvance(TickLabel(tick)), metrics.height());
    return SliderLabelRect(m_model.Look(), tick.labelAnchor, size, this->size());
}

void TvnMinMaxSlider::SetPaint(const SliderPaint& paint) {
    m_paint = paint;
    update();
}

void TvnMinMaxSlider::SetBackGroundColor(const QColor& colour) {
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colour);
    setPalette(colours);
    update();
}

// No repaint is needed, as the slider itself does not draw these texts. ShowHint reads them the
// next time it runs.
void TvnMinMaxSlider::SetMinMaxLabels(const QString& minLabel, const QString& maxLabel) {
    m_minLabel = minLabel;
    m_maxLabel = maxLabel;
}

// Zero has its own meaning for each step: the arrows fall back to the model's own step, while the
// page keys and the wheel are left to the base class.
void TvnMinMaxSlider::SetKeySteps(double arrowStep, double pageStep, double wheelStep) {
    m_arrowStep = arrowStep;
    m_pageStep = pageStep;
    m_wheelStep = wheelStep;
}

// Nothing is cached, so a result describes the model only at the moment of the call. Take a new
// one after changing a position, as ShowHint does, and pass a single one through a whole paint.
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

// Turns a mouse point into a value by its coordinate along the slider only, so a drag goes on
// working when the cursor strays sideways. The value is limited to the range first and then
// snapped to the step.
double TvnMinMaxSlider::ValueAt(QPoint point, double step) const {
    return SliderSnap(step, m_model.Clamp(Geometry().travel.valueForPixel(Along(point))));
}

// Creates the hint on first need and afterwards refills and moves it. Called after the model has
// been changed, it shows the value the model holds, which need not be the one requested. It does
// not start the hide timer; that is left to the key release.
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
    // Five pixels clear of the pointer box, to the right of an upright slider or below a
    // horizontal one, level with the value.
    const QPoint at = m_model.Look().orientation == vorVertical ? QPoint(box.right() + 5, pixel)
                                                                : QPoint(pixel, box.bottom() + 5);
    // The hint is a window of its own and is placed in screen coordinates.
    m_hint->move(mapToGlobal(at));
    m_hint->show();
}

// Stops the timer as well, so that a countdown begun for this hint cannot remove a later one.
void TvnMinMaxSlider::FreeHint() {
    m_hideTimer->Stop();
    m_hint.reset();
}

// QWidget::event uses Tab for focus changes before keyPressEvent would see it, so the key is
// caught here. Tab first walks through the slider's own elements, and focus leaves the widget only
// when TabSelect reports false.
bool TvnMinMaxSlider::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Shift+Tab commonly arrives as Backtab, but Tab with the Shift modifier is treated as
            // backward too.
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

// Moves the selected element by `direction` steps. The wheel may pass several notches at once:
// from 40, a direction of -3 with a step of 2 asks for 34. With a step of zero the model chooses
// the distance, which happens only for the arrow keys, where the direction is 1 or -1.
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
    // Does nothing for the main pointer, which has no hint.
    ShowHint(selected);
}

void TvnMinMaxSlider::keyPressEvent(QKeyEvent* event) {
    // While a key is down the hint has to stay: the flag stops mouse moves from freeing it, and
    // the halted timer cannot expire.
    m_keyHeld = true;
    m_hideTimer->Stop();
    // On a reversed scale the keys change sign, so that Up still moves the same way on screen.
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
            // An unused page key goes on to the base class, which ignores it and so offers it to
            // the parent.
            break;
        default:
            break;
    }
    QWidget::keyPressEvent(event);
}

void TvnMinMaxSlider::keyReleaseEvent(QKeyEvent* event) {
    m_keyHeld = false;
    // A countdown already running is not restarted by the release of a second key.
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
    // One notch is 120 units and the division drops the rest: 240 gives 2, -120 gives -1 and 60
    // gives 0.
    const int notches = event->angleDelta().y() / QWheelEvent::DefaultDeltasPerStep;
    if (notches != 0) {
        const int up = m_model.Look().reverseScale ? -1 : 1;
        Step(notches * up, m_wheelStep);
    }
    // Accepted even when nothing moved, so that a parent does not scroll while the wheel is turned
    // over the slider.
    event->accept();
}

void TvnMinMaxSlider::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    m_pressed = true;
    // Kept for mouseReleaseEvent, which compares where a click began with where it ended.
    m_pressPoint = at;
    setFocus(Qt::MouseFocusReason);
    // The slide-only and page styles move nothing with the mouse; no form uses them.
    if (event->button() == Qt::LeftButton && m_mouseStyle == vmcsGoto) {
        const SliderGeometry g = Geometry();
        // The order settles overlaps: the main pointer and the track come before the range boxes,
        // and the minimum box before the maximum.
        if (g.pointer.contains(at) || g.track.contains(at)) {
            m_drag = Drag::Main;
            m_model.Select(SliderElement::Main);
            // The main pointer jumps to the cursor at once, whereas pressing a range box only
            // selects it and its value changes with the first move.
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
        // The press is recorded but the left button is not down: the release went elsewhere, or
        // another button was pressed. Either way the drag ends here.
        m_pressed = false;
        m_drag = Drag::None;
        update();
    }
    if (m_drag == Drag::Main || !m_model.Look().showMinMax) {
        return;
    }
    const SliderGeometry g = Geometry();
    // A drag keeps its own hint even when the cursor leaves the box or crosses the other one.
    // Without a drag, the minimum wins where the boxes overlap.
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
    // The press state is copied and cleared before the callbacks run, so an owner that repaints or
    // changes the slider from them finds it idle.
    const bool rangeDrag = m_drag == Drag::Min || m_drag == Drag::Max;
    const bool wasPressed = m_pressed;
    m_pressed = false;
    m_drag = Drag::None;
    if (rangeDrag) {
        FreeHint();
    }
    // Fires for any button released inside the widget, including at the end of a drag.
    if (rect().contains(at) && OnClick) {
        OnClick();
    }
    // Taken after OnClick, which may have changed the slider.
    const SliderGeometry g = Geometry();
    // A range click must both begin and end in the strip and must not have begun on the track.
    // Pressing in the strip and releasing outside it reports nothing.
    if (m_model.Look().showMinMax && wasPressed && g.strip.contains(at) &&
        g.strip.contains(m_pressPoint) && !g.track.contains(m_pressPoint) && OnMinMaxClick) {
        OnMinMaxClick();
    }
    update();
}

// The base class would treat the second press as an ordinary one. Leaving it out means a double
// click starts no drag, and as m_pressed stays false, the release that follows raises OnClick but
// not OnMinMaxClick.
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
    // The focus rectangle is drawn only while the widget has focus, so gaining or losing it needs
    // a repaint.
    update();
}

void TvnMinMaxSlider::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void TvnMinMaxSlider::PaintMinMax(QPainter& painter, const SliderGeometry& g) const {
    const QPalette& colours = palette();
    const TvMinMaxTrackStyle style = m_model.Look().minMaxTrackStyle;
    // The line style is a plain fill, the none style leaves the strip out, and other styles add a
    // sunken edge.
    if (style == vmmtsLine) {
        painter.fillRect(g.strip, m_paint.minMaxTrack);
    } else if (style != vmmtsNone) {
        painter.fillRect(g.strip, m_paint.minMaxTrack);
        PaintEdge(painter, g.strip, colours.color(QPalette::Dark), colours.color(QPalette::Light));
    }
    // Independent of the track style: the filled range is drawn even where the strip itself is
    // not.
    if (m_paint.minMaxSolidFill) {
        painter.fillRect(g.fill, m_paint.minMaxSolidFillColour);
    }
}

void TvnMinMaxSlider::PaintTicks(QPainter& painter, const SliderGeometry& g) const {
    // Minor ticks and labels depend on the major ticks; switching those off hides all three.
    if (!m_paint.showMajorTicks) {
        return;
    }
    painter.setPen(m_paint.majorTick);
    for (const SliderTick& tick : g.majorTicks) {
        painter.drawLine(tick.line);
    }
    if (m_paint.showMinorTicks) {
        painter.setPen(m_paint.minorTick);
        for (const QLine& line : g.minorTicks) {
            painter.drawLine(line);
        }
    }
    if (!m_paint.showLabels) {
        return;
    }
    const QFont font = LabelFont();
    const QFontMetrics metrics(font);
    painter.setFont(font);
    painter.setPen(m_paint.majorTick);
    for (const SliderTick& tick : g.majorTicks) {
        painter.drawText(TickLabelRect(tick, metrics), Qt::AlignCenter, TickLabel(tick));
    }
}

void TvnMinMaxSlider::PaintRangePointer(QPainter& painter,
                                        const SliderGeometry& g,
                                        bool isMax) const {
    const QRect box = isMax ? g.maxBox : g.minBox;
    // The pointer being dragged is filled with the highlight colour instead of its own.
    const bool dragged = m_drag == (isMax ? Drag::Max : Drag::Min);
    const QColor fill = dragged ? palette().color(QPalette::Light)
                        : isMax ? m_paint.minMaxMax
                                : m_paint.minMaxMin;
    if (m_paint.minMaxPointerStyle == vmmpsBar) {
        painter.fillRect(box, fill);
        PaintEdge(painter, box, Qt::white, Qt::black);
        return;
    }
    // Base on the edge nearer the track, point at the middle of the far edge.
    const bool vertical = m_model.Look().orientation == vorVertical;
    const bool ticksAfter = m_model.Look().tickSide == votBottomRight;
    QLine base;
    QPoint point;
    if (vertical) {
        // For an upright slider with ticks on the right, a box covering x 30 to 39 and y 50 to 59
        // has its base at x 30 and its point at (39, 54).
        const int nearX = ticksAfter ? box.left() : box.right();
        base = QLine(nearX, box.top(), nearX, box.bottom());
        point = QPoint(ticksAfter ? box.right() : box.left(), box.center().y());
    } else {
        const int nearY = ticksAfter ? box.top() : box.bottom();
        base = QLine(box.left(), nearY, box.right(), nearY);
        point = QPoint(box.center().x(), ticksAfter ? box.bottom() : box.top());
    }
    painter.setPen(Qt::black);
    painter.setBrush(fill);
    painter.drawPolygon(QPolygon({base.p1(), base.p2(), point}));
    // The painter is shared with the later steps, so the brush is put back before going on.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(Qt::white);
    // Lightens one slanted side over the black outline for a raised look.
    painter.drawLine(base.p1(), point);
}

void TvnMinMaxSlider::PaintTrack(QPainter& painter, const SliderGeometry& g) const {
    const QPalette& colours = palette();
    painter.fillRect(g.track, m_paint.track);
    const QColor shadow = colours.color(QPalette::Dark);
    const QColor highlight = colours.color(QPalette::Light);
    switch (m_model.Look().trackStyle) {
        // The line style is the bare fill without an edge.
        case vtsLine:
            break;
        case vtsBox:
            // A sunken double edge: the outer ring in shadow and highlight, silver inside it.
            PaintEdge(painter, g.track, shadow, highlight);
            PaintEdge(painter,
                      g.track.adjusted(1, 1, -1, -1),
                      colours.color(QPalette::Shadow),
                      QColor(0xC0, 0xC0, 0xC0));
            break;
        case vtsBevelRasied:
            PaintEdge(painter, g.track, highlight, shadow);
            break;
        // Remaining styles get a single sunken edge, the reverse of the raised one above.
        default:
            PaintEdge(painter, g.track, shadow, highlight);
            break;
    }
}

void TvnMinMaxSlider::PaintPointer(QPainter& painter, const SliderGeometry& g) const {
    const QPalette& colours = palette();
    const bool active = m_drag == Drag::Main;
    const QColor lit = active ? m_paint.pointerActive : m_paint.pointerInactive;
    const QColor face = colours.color(active ? QPalette::Light : QPalette::Button);
    const QRect& box = g.pointer;
    const QPoint c = box.center();
    const bool vertical = m_model.Look().orientation == vorVertical;
    // The centre line across the track, from `inset` inside one edge to `inset` inside the other.
    const auto across = [&](int offset, int inset) {
        return vertical
                   ? QLine(box.left() + inset, c.y() + offset, box.right() - inset, c.y() + offset)
                   : QLine(c.x() + offset, box.top() + inset, c.x() + offset, box.bottom() - inset);
    };
    switch (m_model.Look().pointerStyle) {
        case vpsLed: {
            painter.fillRect(box, lit);
            PaintRaised(painter, box, colours);
            painter.setPen(Qt::white);
            painter.drawLine(box.left() + 3, box.top() + 3, box.left() + 4, box.top() + 3);
            if (m_paint.showIndicator) {
                // Uses the colour opposite to the fill, since the lit colour would vanish against
                // it.
                painter.setPen(active ? m_paint.pointerInactive : m_paint.pointerActive);
                const QLine line = across(0, 2);
                const QPoint step = vertical ? QPoint(2, 0) : QPoint(0, 2);
                // Draws only the two ends of the line, three pixels each: 12 to 14 and 25 to 27
                // for a line from 12 to 27.
                painter.drawLine(line.p1(), line.p1() + step);
                painter.drawLine(line.p2() - step, line.p2());
            }
            break;
        }
        case vpsPointer: {
            // Five sides: the point faces the tick side.
            const bool ticksAfter = m_model.Look().tickSide == votBottomRight;
            QPolygon arrow;
            if (vertical) {
                // Half the thickness gives the point slopes of about 45 degrees. A box 12 high
                // whose tip is at x 30 has its shoulders at x 24.
                const int depth = box.height() / 2;
                const int tip = ticksAfter ? box.right() : box.left();
                const int back = ticksAfter ? box.left() : box.right();
                const int shoulder = ticksAfter ? tip - depth : tip + depth;
                arrow << QPoint(back, box.top()) << QPoint(shoulder, box.top())
                      << QPoint(tip, c.y()) << QPoint(shoulder, box.bottom())
                      << QPoint(back, box.bottom());
            } else {
                const int depth = box.width() / 2;
                const int tip = ticksAfter ? box.bottom() : box.top();
                const int back = ticksAfter ? box.top() : box.bottom();
                const int shoulder = ticksAfter ? tip - depth : tip + depth;
                arrow << QPoint(box.left(), back) << QPoint(box.left(), shoulder)
                      << QPoint(c.x(), tip) << QPoint(box.right(), shoulder)
                      << QPoint(box.right(), back);
            }
            painter.setPen(Qt::black);
            painter.setBrush(face);
            painter.drawPolygon(arrow);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(Qt::white);
            // Both orientations list their corners so that 0 to 1 and 0 to 4 are the sides to
            // highlight; keep that order when changing the shape.
            painter.drawLine(arrow.point(0), arrow.point(1));
            painter.drawLine(arrow.point(0), arrow.point(4));
            break;
        }
        case vpsBar:
            painter.fillRect(box, face);
            PaintEdge(
                painter, box, colours.color(QPalette::Light), colours.color(QPalette::Shadow));
            if (m_paint.showIndicator) {
                painter.setPen(lit);
                painter.drawLine(across(0, 1));
            }
            break;
        default:
            painter.fillRect(box, colours.color(QPalette::Button));
            PaintEdge(
                painter, box, colours.color(QPalette::Light), colours.color(QPalette::Shadow));
            // The groove: black before the lit line, highlight after it.
            painter.setPen(Qt::black);
            // Three neighbouring lines at offsets -1, 0 and 1 form the groove.
            painter.drawLine(across(-1, 1));
            painter.setPen(lit);
            painter.drawLine(across(0, 1));
            painter.setPen(colours.color(QPalette::Light));
            painter.drawLine(across(1, 1));
            break;
    }
}

// Paints from back to front: range strip, ticks, range pointers, track, main pointer, focus. The
// minimum pointer comes after the maximum and covers it where they overlap, which matches
// mousePressEvent testing the minimum first.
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
        PaintRangePointer(painter, g, true);
        PaintRangePointer(painter, g, false);
    }
    PaintTrack(painter, g);
    PaintPointer(painter, g);
    if (hasFocus() && m_paint.showFocusRect) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        // With range pointers shown, a second rectangle two pixels outside the selected element
        // tells which one the keys will move. The rectangle round the whole widget is drawn in
        // both cases.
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
