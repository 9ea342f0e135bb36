#include "console/shell/controls/form_scaling.h"

#include <QComboBox>
#include <QEvent>
#include <QLayout>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWidget>
#include <cmath>

namespace controls {

namespace {

constexpr double kDrawnDpi = 96.0;
constexpr const char* kScaledProperty = "tessarynFormScaled";
constexpr const char* kPlacesOwnProperty = "tessarynPlacesOwnChildren";

int Scaled(int pixels, double ratio) {
    return static_cast<int>(std::lround(pixels * ratio));
}

QSize Scaled(const QSize& size, double ratio, int unlimited) {
    const auto one = [&](int pixels) {
        return pixels <= 0 || pixels >= unlimited ? pixels : Scaled(pixels, ratio);
    };
    return QSize(one(size.width()), one(size.height()));
}

bool Places(const QLayout& layout, const QWidget& widget) {
    for (int i = 0; i < layout.count(); ++i) {
        QLayoutItem* item = layout.itemAt(i);
        if (item->widget() == &widget || (item->layout() && Places(*item->layout(), widget))) {
            return true;
        }
    }
    return false;
}

bool PlacedByAncestor(const QWidget& widget) {
    for (const QWidget* up = widget.parentWidget(); up; up = up->parentWidget()) {
        if (up->property(kPlacesOwnProperty).toBool()) {
            return true;
        }
    }
    return false;
}

bool LaidOut(const QWidget& widget) {
    const QWidget* parent = widget.parentWidget();
    return parent && parent->layout() && Places(*parent->layout(), widget);
}

void Scale(QWidget& widget, double ratio) {
    widget.setMinimumSize(Scaled(widget.minimumSize(), ratio, QWIDGETSIZE_MAX));
    widget.setMaximumSize(Scaled(widget.maximumSize(), ratio, QWIDGETSIZE_MAX));
    if (widget.isWindow()) {
        widget.resize(Scaled(widget.size(), ratio, QWIDGETSIZE_MAX));
    } else if (!LaidOut(widget)) {
        const QRect place = widget.geometry();
        if (widget.testAttribute(Qt::WA_Resized)) {
            widget.setGeometry(Scaled(place.x(), ratio),
                               Scaled(place.y(), ratio),
                               Scaled(place.width(), ratio),
                               Scaled(place.height(), ratio));
        } else {
            // Only placed: it takes the size of its contents when it is shown.
            widget.move(Scaled(place.x(), ratio), Scaled(place.y(), ratio));
        }
    }
    if (widget.testAttribute(Qt::WA_SetFont) && widget.font().pixelSize() > 0) {
        QFont font = widget.font();
        font.setPixelSize(Scaled(font.pixelSize(), ratio));
        widget.setFont(font);
    }
}

}  // namespace

double FormScaling::Ratio(const QWidget& widget) {
    return widget.logicalDpiY() / kDrawnDpi;
}

double FormScaling::AppliedRatio(const QWidget& widget) {
    const bool scaled = widget.property(kScaledProperty).toBool() && !PlacedByAncestor(widget);
    return scaled ? Ratio(widget) : 1.0;
}

QSize FormScaling::ForWidget(const QWidget& widget, QSize designSize) {
    return Scaled(designSize, AppliedRatio(widget), QWIDGETSIZE_MAX);
}

void FormScaling::Resize(QWidget& widget, QSize designSize) {
    widget.resize(ForWidget(widget, designSize));
}

void FormScaling::PlacesOwnChildren(QWidget& widget) {
    widget.setProperty(kPlacesOwnProperty, true);
}

bool FormScaling::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Polish && watched->isWidgetType() &&
        !watched->property(kScaledProperty).toBool()) {
        auto& widget = static_cast<QWidget&>(*watched);
        widget.setProperty(kScaledProperty, true);
        const double ratio = Ratio(widget);
        if (std::abs(ratio - 1.0) > 0.01 && !PlacedByAncestor(widget)) {
            Scale(widget, ratio);
        }
    }
    return QObject::eventFilter(watched, event);
}

int ComboWidthFor(const QComboBox& combo, int textWidth) {
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    return combo.style()
        ->sizeFromContents(
            QStyle::CT_ComboBox, &option, QSize(textWidth, combo.fontMetrics().height()), &combo)
        .width();
}

}  // namespace controls
