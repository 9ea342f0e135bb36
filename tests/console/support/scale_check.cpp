#include "tests/console/support/scale_check.h"

#include <QGroupBox>
#include <QImage>

#include "console/shell/controls/meter_attachments.h"

namespace test {

namespace {

// Whether `image` holds a dark pixel, as text is drawn, inside `area`.
bool Inked(const QImage& image, const QRect& area) {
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

std::string BoxName(const QWidget& box) {
    if (const auto* group = qobject_cast<const QGroupBox*>(&box);
        group && !group->title().isEmpty()) {
        return group->title().trimmed().toStdString();
    }
    return box.objectName().isEmpty() ? box.metaObject()->className()
                                      : box.objectName().toStdString();
}

}  // namespace

std::vector<std::string> HiddenScaleNumbers(QWidget& root) {
    std::vector<std::string> hidden;
    // The controls carry no meta-object of their own, so they are told apart by their type.
    for (QWidget* child : root.findChildren<QWidget*>()) {
        auto* scale = dynamic_cast<controls::TvnTickMarks*>(child);
        QWidget* box = scale ? scale->parentWidget() : nullptr;
        if (!box || !scale->isVisibleTo(&root)) {
            continue;
        }
        const QImage drawn = scale->grab().toImage();
        for (int i = 0; i < scale->MajorTickCount(); ++i) {
            const QRect label = scale->MajorTickLabelRect(i);
            const bool whole = scale->rect().contains(label) &&
                               box->rect().contains(label.translated(scale->pos()));
            const bool apart = i == 0 || !label.intersects(scale->MajorTickLabelRect(i - 1));
            if (!whole || !apart || !Inked(drawn, label)) {
                hidden.push_back(BoxName(*box) + ": " + scale->MajorTickLabel(i).toStdString());
            }
        }
    }
    return hidden;
}

}  // namespace test
