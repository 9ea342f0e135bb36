/*
 * Lays its controls out in a frameless scroll area with hidden scroll bars, and keeps the scroll
 * position only in the hidden horizontal bar. Arrow clicks, the wheel and EnsureVisible move that
 * bar, whose signals refresh the arrows' enabled state. A resize or a layout change in the
 * contents leads to Place, which decides whether the arrows are needed and divides the width.
 */
#include "console/shell/controls/scrolling_row.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>
#include <algorithm>

#include "console/shell/controls/form_scaling.h"

namespace controls {

namespace {

QToolButton* ArrowButton(Qt::ArrowType arrow, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    button->setAutoRaise(true);
    // Holding an arrow repeats its clicked signal, so the row keeps scrolling; without a focus
    // policy the click leaves the keyboard focus where it was.
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->hide();
    return button;
}

}  // namespace

ScrollingRow::ScrollingRow(QWidget* parent)
    : QWidget(parent),
      m_area(new QScrollArea(this)),
      m_contents(new QWidget),
      m_row(new QHBoxLayout(m_contents)),
      m_left(ArrowButton(Qt::LeftArrow, this)),
      m_right(ArrowButton(Qt::RightArrow, this)) {
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(0);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The contents grow with the area but not below their layout's minimum width; that remainder
    // is the bar's range.
    m_area->setWidgetResizable(true);
    // The scroll area takes ownership of the contents, which were made without a parent.
    m_area->setWidget(m_contents);
    m_area->setBackgroundRole(QPalette::Window);
    m_contents->setBackgroundRole(QPalette::Window);
    m_contents->installEventFilter(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Its controls take the widths of their fonts; its own parts are placed by its size.
    FormScaling::PlacesOwnChildren(*this);
    connect(m_left, &QToolButton::clicked, this, [this] { Scroll(-height() * 2); });
    connect(m_right, &QToolButton::clicked, this, [this] { Scroll(height() * 2); });
    connect(
        m_area->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { UpdateArrows(); });
    connect(
        m_area->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { UpdateArrows(); });
}

void ScrollingRow::EnsureVisible(QWidget& control) {
    m_area->ensureWidgetVisible(&control, 0, 0);
}

QSize ScrollingRow::sizeHint() const {
    return QSize(m_row->sizeHint().width(), m_row->sizeHint().height());
}

// As narrow as its arrows and one control's worth; as high as its controls.
QSize ScrollingRow::minimumSizeHint() const {
    const int height = m_row->sizeHint().height();
    return QSize(std::min(m_row->minimumSize().width(), height * 6), height);
}

bool ScrollingRow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_contents && event->type() == QEvent::LayoutRequest) {
        // A control shown, hidden or given another width.
        updateGeometry();
        // The need may have changed although this widget's own size has not, so no resize event
        // can be counted on.
        Place();
    }
    return QWidget::eventFilter(watched, event);
}

void ScrollingRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Place();
}

void ScrollingRow::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    const int steps = delta.x() != 0 ? delta.x() : delta.y();
    // With nothing to scroll, the event goes to the base class, so that a parent may use it.
    if (steps == 0 || m_area->horizontalScrollBar()->maximum() == 0) {
        QWidget::wheelEvent(event);
        return;
    }
    // One wheel notch is 120 units: at a height of 24, a notch of -120 scrolls 24 pixels to the
    // right.
    Scroll(-steps * height() / 120);
    event->accept();
}

void ScrollingRow::Place() {
    const int need = m_row->minimumSize().width();
    const bool fits = width() >= need;
    // With a width of 200, a height of 20 and a need of 300, the area gets 160 pixels and the
    // arrows stand at 160 and 180.
    const int arrow = fits ? 0 : height();
    m_area->setGeometry(0, 0, width() - 2 * arrow, height());
    m_left->setGeometry(width() - 2 * arrow, 0, arrow, height());
    m_right->setGeometry(width() - arrow, 0, arrow, height());
    m_left->setVisible(!fits);
    m_right->setVisible(!fits);
    UpdateArrows();
}

void ScrollingRow::Scroll(int pixels) {
    QScrollBar& bar = *m_area->horizontalScrollBar();
    // The bar clamps the value to its range, so a step past either end stops there.
    bar.setValue(bar.value() + pixels);
}

void ScrollingRow::UpdateArrows() {
    const QScrollBar& bar = *m_area->horizontalScrollBar();
    m_left->setEnabled(bar.value() > bar.minimum());
    m_right->setEnabled(bar.value() < bar.maximum());
}

}  // namespace controls
