/*
 * Checks that scale numbers can be read on screen and works out the window sizes tests expect.
 * HiddenScaleNumbers walks the widgets under a root, picks out meter and slider scales and passes
 * each to CheckNumbers, which compares label rectangles and looks for ink in a grabbed image. The
 * size helpers build on each other: ScrolledWindowSize takes its room from ClientRoom and its bar
 * from ScrollBarExtent.
 */
#include "tests/console/support/scale_check.h"

#include <QGroupBox>
#include <QImage>
#include <QScreen>
#include <QStyle>
#include <functional>

#include "console/shell/controls/meter_attachments.h"
#include "console/shell/controls/min_max_slider.h"

namespace test {

namespace {

// Whether `image` holds a dark pixel, as text is drawn, inside `area`.
bool Inked(const QImage& image, const QRect& area) {
    // Clipped to the image so that pixel() is not asked for points outside it. An area wholly
    // outside leaves an empty rectangle, the loops do not run and the answer is false.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                return true;
            }
        }
    }
    return false;
}

// Names the box for the report: a group box's title if it has one, else the object name, else the
// class name.
std::string BoxName(const QWidget& box) {
    if (const auto* group = qobject_cast<const QGroupBox*>(&box);
        group && !group->title().isEmpty()) {
        return group->title().trimmed().toStdString();
    }
    return box.objectName().isEmpty() ? box.metaObject()->className()
                                      : box.objectName().toStdString();
}

// The `count` numbers of one scale, a meter's or a slider's, drawn by `scale` in `box`.
void CheckNumbers(QWidget& scale,
                  QWidget& box,
                  int count,
                  const std::function<QRect(int)>& labelRect,
                  const std::function<QString(int)>& label,
                  std::vector<std::string>& hidden) {
    // Grabbed once for all the numbers, since rendering the control for each would repeat the same
    // work.
    const QImage drawn = scale.grab().toImage();
    for (int i = 0; i < count; ++i) {
        const QRect rect = labelRect(i);
        // The label's rectangle is in the scale's coordinates; moving it by the scale's position
        // puts it in those of the box, its parent. A label may fit its scale and still be cut off
        // by the box.
        const bool whole =
            scale.rect().contains(rect) && box.rect().contains(rect.translated(scale.pos()));
        // Each number is compared with the one before it, so of two that overlap the later is
        // reported; the first has none to compare with.
        const bool apart = i == 0 || !rect.intersects(labelRect(i - 1));
        if (!whole || !apart || !Inked(drawn, rect)) {
            hidden.push_back(BoxName(box) + ": " + label(i).toStdString());
        }
    }
}

}  // namespace

std::vector<std::string> HiddenScaleNumbers(QWidget& root) {
    std::vector<std::string> hidden;
    // The controls carry no meta-object of their own, so they are told apart by their type.
    for (QWidget* child : root.findChildren<QWidget*>()) {
        QWidget* box = child->parentWidget();
        // isVisibleTo asks whether the child would show if the root were shown, so a root not yet
        // on screen can be checked too.
        if (!box || !child->isVisibleTo(&root)) {
            continue;
        }
        if (auto* scale = dynamic_cast<controls::TvnTickMarks*>(child)) {
            CheckNumbers(
                *scale,
                *box,
                scale->MajorTickCount(),
                [scale](int i) { return scale->MajorTickLabelRect(i); },
                [scale](int i) { return scale->MajorTickLabel(i); },
                hidden);
        } else if (auto* slider = dynamic_cast<controls::TvnMinMaxSlider*>(child);
                   slider && slider->Paint().showLabels && slider->Paint().showMajorTicks) {
            CheckNumbers(
                *slider,
                *box,
                slider->MajorTickCount(),
                [slider](int i) { return slider->MajorTickLabelRect(i); },
                [slider](int i) { return slider->MajorTickLabel(i); },
                hidden);
        }
    }
    return hidden;
}

QSize ClientRoom(const QWidget& window) {
    // The frame is what frameGeometry has beyond size: with 1920 x 1040 available and a frame
    // adding 2 x 30, the room is 1918 x 1010.
    return window.screen()->availableGeometry().size() -
           (window.frameGeometry().size() - window.size());
}

int ScrollBarExtent(const QWidget& widget) {
    return widget.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &widget);
}

QSize ScrolledWindowSize(const QWidget& window, QSize design) {
    const QSize room = ClientRoom(window);
    const int bar = ScrollBarExtent(window);
    QSize size = design;
    // A vertical bar takes width, so it is added when the height overflows and the width has
    // space. With a room of 1000 x 700 and a bar of 16, a design of 900 x 800 gives 916 x 700; at
    // 990 wide, 1006 would not fit and the result is 990 x 700.
    if (design.height() > room.height() && design.width() + bar <= room.width()) {
        size.rwidth() += bar;
    }
    // At most one of the two additions applies, as each needs its own direction to fit with the
    // bar and the other to overflow.
    if (design.width() > room.width() && design.height() + bar <= room.height()) {
        size.rheight() += bar;
    }
    return size.boundedTo(room);
}

}  // namespace test
