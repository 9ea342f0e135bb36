#include "console/shell/controls/form_foot.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <functional>

namespace controls {

namespace {

constexpr const char* kFootName = "tessarynFoot";

// Keeps the surfaces of a foot as large as the whole form, its scrolled contents and the band
// below them, so that the form goes on placing the foot's children where it always has. The
// form's height is its contents' least and the band: the contents grow with a window made
// larger than the form, while the form's children stay where it placed them. The left one is
// as much wider as its part is than the contents' view, so that the two scroll across alike;
// the right one is as wide as the form, whose right end its part shows.
class SurfaceFollower final : public QObject {
  public:
    SurfaceFollower(QScrollArea& area, QScrollArea& left, QScrollArea* right, int band)
        : QObject(left.widget()), m_area(area), m_left(left), m_right(right), m_band(band) {
        for (QWidget* watched : {area.widget(), area.viewport(), left.viewport()}) {
            watched->installEventFilter(this);
        }
        Follow();
    }

    // A new least size of the contents asks their view for a layout, where their size may stay.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) {
            Follow();
        }
        return false;
    }

  private:
    void Follow() {
        const QWidget& contents = *m_area.widget();
        const int height = contents.minimumHeight() + m_band;
        const int wider = std::max(0, m_left.viewport()->width() - m_area.viewport()->width());
        m_left.widget()->resize(contents.width() + wider, height);
        if (m_right) {
            m_right->widget()->resize(contents.minimumWidth(), height);
        }
    }

    QScrollArea& m_area;
    QScrollArea& m_left;
    QScrollArea* const m_right;
    const int m_band;
};

// Keeps `bar` at its end, whatever would scroll it (the wheel, a child given the focus).
void PinToEnd(QScrollBar& bar) {
    const auto pin = [&bar] { bar.setValue(bar.maximum()); };
    QObject::connect(&bar, &QScrollBar::rangeChanged, &bar, pin);
    QObject::connect(&bar, &QScrollBar::valueChanged, &bar, pin);
}

// A part of a foot: a view of a surface that never scrolls up or down.
QScrollArea* FootPart(QWidget& window) {
    auto* part = new QScrollArea;
    part->setFrameShape(QFrame::NoFrame);
    part->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    part->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    part->setBackgroundRole(window.backgroundRole());
    auto* surface = new QWidget;
    surface->setBackgroundRole(window.backgroundRole());
    part->setWidget(surface);
    PinToEnd(*part->verticalScrollBar());
    return part;
}

}  // namespace

std::optional<int> FootTop(const std::vector<QRect>& places,
                           const std::vector<bool>& buttons,
                           int formHeight,
                           int roomHeight) {
    std::vector<int> tops;
    for (const QRect& place : places) {
        tops.push_back(place.top());
    }
    std::sort(tops.begin(), tops.end(), std::greater<>());
    for (const int top : tops) {
        bool crossed = false;
        bool button = false;
        bool above = false;
        for (std::size_t i = 0; i < places.size(); ++i) {
            const int from = places[i].top();
            const int to = from + places[i].height();
            crossed = crossed || (from < top && to > top);
            button = button || (buttons[i] && from >= top);
            above = above || to <= top;
        }
        if (!crossed && button && above) {
            return (formHeight - top) * 3 <= roomHeight ? std::optional(top) : std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<int> FootRightFrom(const std::vector<QRect>& places,
                                 const std::vector<bool>& buttons,
                                 int formWidth,
                                 int top,
                                 int clear) {
    std::optional<int> from;
    for (std::size_t i = 0; i < places.size(); ++i) {
        const QRect& place = places[i];
        if (buttons[i] && place.top() >= top && place.left() * 2 >= formWidth) {
            from = std::min(from.value_or(place.left()), place.left());
        }
    }
    if (!from) {
        return std::nullopt;
    }
    int reach = std::max(0, *from - clear);
    for (const QRect& place : places) {
        const int right = place.left() + place.width();
        if (place.top() >= top && place.left() < *from) {
            if (right > *from) {
                return std::nullopt;
            }
            reach = std::max(reach, right);
        }
    }
    return reach;
}

Foot MakeFoot(
    QWidget& window, QScrollArea& area, QSize form, int top, std::optional<int> rightFrom) {
    auto* frame = new QWidget(&window);
    frame->setObjectName(QLatin1String(kFootName));
    frame->setFixedHeight(form.height() - top);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    QScrollArea* left = FootPart(window);
    row->addWidget(left, 1);
    QObject::connect(area.horizontalScrollBar(),
                     &QScrollBar::valueChanged,
                     left->horizontalScrollBar(),
                     &QScrollBar::setValue);
    Foot foot{frame, left->widget(), nullptr, {frame, left, left->widget()}};
    QScrollArea* right = nullptr;
    if (rightFrom) {
        right = FootPart(window);
        right->setFixedWidth(form.width() - *rightFrom);
        PinToEnd(*right->horizontalScrollBar());
        row->addWidget(right);
        foot.right = right->widget();
        foot.made.insert(foot.made.end(), {right, right->widget()});
    }
    new SurfaceFollower(area, *left, right, form.height() - top);
    return foot;
}

int FootHeight(const QWidget& window) {
    const auto* foot =
        window.findChild<QWidget*>(QLatin1String(kFootName), Qt::FindDirectChildrenOnly);
    return foot ? foot->minimumHeight() : 0;
}

}  // namespace controls
