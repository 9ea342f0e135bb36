#include "console/shell/controls/form_foot.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <functional>

namespace controls {

namespace {

constexpr const char* kFootName = "tessarynFoot";

// Keeps the surface of a foot as large as the whole form, its scrolled contents and the band
// below them, so that the form goes on placing the foot's children where it always has; as
// much wider as the foot is than the contents' view (by their scroll bar), so that the two
// scroll across alike.
class SurfaceFollower final : public QObject {
  public:
    SurfaceFollower(QScrollArea& area, QScrollArea& foot, int band)
        : QObject(foot.widget()), m_area(area), m_foot(foot), m_band(band) {
        for (QWidget* watched : {area.widget(), area.viewport(), foot.viewport()}) {
            watched->installEventFilter(this);
        }
        Follow();
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            Follow();
        }
        return false;
    }

  private:
    void Follow() {
        const QSize contents = m_area.widget()->size();
        const int wider = std::max(0, m_foot.viewport()->width() - m_area.viewport()->width());
        m_foot.widget()->resize(contents.width() + wider, contents.height() + m_band);
    }

    QScrollArea& m_area;
    QScrollArea& m_foot;
    const int m_band;
};

// Keeps `bar` at its end, whatever would scroll it (the wheel, a child given the focus).
void PinToEnd(QScrollBar& bar) {
    const auto pin = [&bar] { bar.setValue(bar.maximum()); };
    QObject::connect(&bar, &QScrollBar::rangeChanged, &bar, pin);
    QObject::connect(&bar, &QScrollBar::valueChanged, &bar, pin);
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

QScrollArea* MakeFoot(QWidget& window, QScrollArea& area, QSize form, int top) {
    const int band = form.height() - top;
    auto* foot = new QScrollArea(&window);
    foot->setObjectName(QLatin1String(kFootName));
    foot->setFrameShape(QFrame::NoFrame);
    foot->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    foot->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    foot->setFixedHeight(band);
    foot->setBackgroundRole(window.backgroundRole());
    auto* surface = new QWidget;
    surface->setBackgroundRole(window.backgroundRole());
    foot->setWidget(surface);
    PinToEnd(*foot->verticalScrollBar());
    QObject::connect(area.horizontalScrollBar(),
                     &QScrollBar::valueChanged,
                     foot->horizontalScrollBar(),
                     &QScrollBar::setValue);
    new SurfaceFollower(area, *foot, band);
    return foot;
}

int FootHeight(const QWidget& window) {
    const auto* foot =
        window.findChild<QScrollArea*>(QLatin1String(kFootName), Qt::FindDirectChildrenOnly);
    return foot ? foot->minimumHeight() : 0;
}

}  // namespace controls
