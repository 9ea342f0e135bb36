#include "console/shell/controls/exclusive_arrows.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QList>
#include <QVariant>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <optional>
#include <tuple>

namespace controls {

namespace {

constexpr char kScopeProperty[] = "keepArrowKeysFromChecking";

bool InScope(const QWidget& widget) {
    for (const QWidget* up = &widget; up; up = up->parentWidget()) {
        if (up->property(kScopeProperty).toBool()) {
            return true;
        }
        if (up->isWindow()) {
            break;
        }
    }
    return false;
}

bool IsArrow(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

// The buttons among which the arrow keys move from `button`: its group's, or its auto-exclusive
// siblings; empty when it belongs to neither.
QList<QAbstractButton*> GroupOf(const QAbstractButton& button) {
    if (button.group()) {
        return button.group()->buttons();
    }
    QList<QAbstractButton*> members;
    if (button.autoExclusive() && button.parentWidget()) {
        for (QAbstractButton* sibling :
             button.parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly)) {
            if (sibling->autoExclusive() && !sibling->group()) {
                members.push_back(sibling);
            }
        }
    }
    return members;
}

QRect OnScreen(const QWidget& widget) {
    return {widget.mapToGlobal(QPoint(0, 0)), widget.size()};
}

// How far `to` lies from `from` in the direction of `key`, nearest first: those on the row (or
// column) the key moves along before the others, then by the distance along it, then across.
// Nothing when `to` lies the other way.
std::optional<std::tuple<bool, int, int>> Distance(const QRect& from, const QRect& to, int key) {
    const bool horizontal = key == Qt::Key_Left || key == Qt::Key_Right;
    const bool forward = key == Qt::Key_Right || key == Qt::Key_Down;
    const QPoint step = to.center() - from.center();
    const int along = horizontal ? step.x() : step.y();
    const int across = horizontal ? step.y() : step.x();
    if (forward ? along <= 0 : along >= 0) {
        return std::nullopt;
    }
    const bool sameLine = horizontal ? to.top() <= from.bottom() && from.top() <= to.bottom()
                                     : to.left() <= from.right() && from.left() <= to.right();
    return std::tuple(!sameLine, std::abs(along), std::abs(across));
}

QAbstractButton* Nearest(const QAbstractButton& from, int key) {
    const QRect start = OnScreen(from);
    QAbstractButton* nearest = nullptr;
    std::optional<std::tuple<bool, int, int>> best;
    for (QAbstractButton* button : GroupOf(from)) {
        // Not by focus policy: the platform takes the tab stop from all of a group but the
        // focused button.
        if (button == &from || button->window() != from.window() || !button->isEnabled() ||
            !button->isVisible()) {
            continue;
        }
        const auto distance = Distance(start, OnScreen(*button), key);
        if (distance && (!best || *distance < *best)) {
            best = distance;
            nearest = button;
        }
    }
    return nearest;
}

}  // namespace

void KeepArrowKeysFromChecking(QWidget& scope) {
    scope.setProperty(kScopeProperty, true);
}

bool MoveFocusWithoutChecking(QWidget& receiver,
                              QKeyEvent& key,
                              const std::function<void(QWidget& parent, QKeyEvent& key)>& deliver) {
    auto* button = dynamic_cast<QAbstractButton*>(&receiver);
    if (!button || !IsArrow(key.key()) || (!button->group() && !button->autoExclusive()) ||
        !InScope(*button)) {
        return false;
    }
    if (QAbstractButton* next = Nearest(*button, key.key())) {
        const bool forward = key.key() == Qt::Key_Right || key.key() == Qt::Key_Down;
        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        key.accept();
    } else if (QWidget* parent = button->isWindow() ? nullptr : button->parentWidget()) {
        // Not through the button: the platform's own search of the group, wider than this one,
        // might still check a button.
        deliver(*parent, key);
    } else {
        key.ignore();
    }
    return true;
}

}  // namespace controls
