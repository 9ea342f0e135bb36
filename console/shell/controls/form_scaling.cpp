#include "console/shell/controls/form_scaling.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSizeGrip>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "console/shell/controls/form_foot.h"

namespace controls {

namespace {

constexpr double kDrawnDpi = 96.0;
constexpr const char* kScaledProperty = "tessarynFormScaled";
constexpr const char* kPlacesOwnProperty = "tessarynPlacesOwnChildren";
constexpr const char* kFittedProperty = "tessarynFittedToScreen";
constexpr const char* kPlacedOnScreenProperty = "tessarynPlacedOnScreen";
constexpr const char* kFrameKnownProperty = "tessarynFrameKnown";
constexpr const char* kShownPlacedProperty = "tessarynShownPlaced";
constexpr const char* kFollowsScreenProperty = "tessarynFollowsScreen";
constexpr const char* kMeantPlaceProperty = "tessarynMeantPlace";
constexpr const char* kGivenPlaceProperty = "tessarynGivenPlace";
constexpr const char* kFramingProperty = "tessarynFraming";
constexpr const char* kOwnSizeProperty = "tessarynOwnSize";
constexpr const char* kBoundSizeProperty = "tessarynBoundSize";
constexpr const char* kScrolledContentsName = "tessarynScrolledContents";
constexpr const char* kButtonRowName = "tessarynButtonRow";
// How far, in the forms' pixels, what scrolls across beside the buttons kept at the right of a
// hand-placed form's foot is cut from them: the room forms leave between controls.
constexpr int kFootClear = 8;

// A place scaled by its edges, so that widgets that meet, or end where their parent ends, still
// do.
QRect ScaledPlace(const QRect& place, double ratio) {
    const int left = FormScaling::Scaled(place.x(), ratio);
    const int top = FormScaling::Scaled(place.y(), ratio);
    return QRect(left,
                 top,
                 FormScaling::Scaled(place.x() + place.width(), ratio) - left,
                 FormScaling::Scaled(place.y() + place.height(), ratio) - top);
}

QSize ScaledSize(const QSize& size, double ratio, int unlimited) {
    const auto one = [&](int pixels) {
        return pixels <= 0 || pixels >= unlimited ? pixels : FormScaling::Scaled(pixels, ratio);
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

// A window of a kind the user moves and sizes: a main window, dialog or tool window; not a
// popup, tool tip or splash.
bool IsTopLevelKind(const QWidget& widget) {
    const Qt::WindowType type = widget.windowType();
    return widget.isWindow() && (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool);
}

// A window the user opens and places: not a main window, which its stored placement sizes in
// the screen's own pixels and its layout fills.
bool IsOpenedWindow(const QWidget& widget) {
    return IsTopLevelKind(widget) && !qobject_cast<const QMainWindow*>(&widget);
}

// A window the window manager frames: one the user opens, or a main window; not one that asks
// for no frame (a notice).
bool IsFramedWindow(const QWidget& widget) {
    return IsTopLevelKind(widget) && !widget.windowFlags().testFlag(Qt::FramelessWindowHint);
}

// The frame (title and borders) the window manager gives `window`: its own once the window
// system knows it. Before that (a window manager frames a window only as it maps it) no less
// than that of the window it was opened from, else of another window shown, nor than a title
// bar and borders of the style's sizes. A window that asks for no frame has none.
QMargins FrameMargins(const QWidget& window) {
    if (const QWindow* handle = window.windowHandle(); handle && !handle->frameMargins().isNull()) {
        return handle->frameMargins();
    }
    if (!IsFramedWindow(window)) {
        return {};
    }
    const auto framed = [](const QWidget* shown) {
        const QWindow* handle = shown ? shown->windowHandle() : nullptr;
        return handle && shown->isVisible() ? handle->frameMargins() : QMargins();
    };
    QMargins known;
    if (const QWidget* owner = window.parentWidget() ? window.parentWidget()->window() : nullptr;
        owner && owner->isVisible()) {
        known = framed(owner);
    } else {
        for (const QWidget* other : QApplication::topLevelWidgets()) {
            if (other != &window && other->isVisible() && IsFramedWindow(*other)) {
                known = framed(other);
                break;
            }
        }
    }
    const QStyle& style = *window.style();
    const int border = style.pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
    const int title = style.pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    return QMargins(std::max(known.left(), border),
                    std::max(known.top(), title + border),
                    std::max(known.right(), border),
                    std::max(known.bottom(), border));
}

// The place (its frame's top left corner) `window` was put at before the window system framed
// it, while that holds: while the window is where it was put, and while the window manager
// frames it, when the places the window system reports for it pass (a window manager reports a
// window it reparents into its frame at the desktop's origin for a moment). None once the
// window is elsewhere, or was not put anywhere before it was framed.
std::optional<QPoint> MeantPlace(const QWidget& window) {
    const QVariant meant = window.property(kMeantPlaceProperty);
    if (meant.isValid() &&
        (window.property(kFramingProperty).toBool() ||
         window.geometry().topLeft() == window.property(kGivenPlaceProperty).toPoint())) {
        return meant.toPoint();
    }
    return std::nullopt;
}

// The screen `window` shows on: once the window system shows it, the one its place puts it on,
// as the window system decides it: the one it is on where that holds the window's centre, else
// the one that does (the window system says so only once it has caught up with a place the
// window was given). Before, the one its place lies on where it was placed, else its owner's (a
// dialog opens over the window it was opened from), else the one Qt would open it on. While the
// window manager frames it, the one its meant place lies on.
const QScreen* ScreenOf(const QWidget& window) {
    if (const std::optional<QPoint> meant = MeantPlace(window);
        meant && window.property(kFramingProperty).toBool()) {
        if (const QScreen* placed = ScreenHolding(QRect(*meant, window.size()))) {
            return placed;
        }
    }
    if (const QWindow* handle = window.windowHandle(); handle && handle->isVisible()) {
        const QPoint centre = window.geometry().center();
        const QScreen* on = handle->screen();
        if (on && !on->geometry().contains(centre)) {
            if (const QScreen* holding = QGuiApplication::screenAt(centre)) {
                return holding;
            }
        }
        return on;
    }
    if (window.testAttribute(Qt::WA_Moved)) {
        if (const QScreen* placed = ScreenHolding(window.frameGeometry())) {
            return placed;
        }
    }
    if (const QWidget* owner = window.parentWidget()) {
        return owner->window()->screen();
    }
    return window.screen() ? window.screen() : QGuiApplication::primaryScreen();
}

// The room `window`'s screen has for its client area: the screen's available area less the
// window manager's frame.
QSize ScreenRoom(const QWidget& window) {
    const QScreen* screen = ScreenOf(window);
    if (!screen) {
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    const QMargins frame = FrameMargins(window);
    return screen->availableGeometry().size().shrunkBy(frame);
}

// The place nearest `framed`'s at which it lies wholly in `room`; where it is larger, its top
// left corner stays in it.
QPoint KeptIn(const QRect& room, const QRect& framed) {
    const auto within = [](int at, int extent, int low, int roomExtent) {
        return std::max(low, std::min(at, low + roomExtent - extent));
    };
    return {within(framed.x(), framed.width(), room.x(), room.width()),
            within(framed.y(), framed.height(), room.y(), room.height())};
}

// Moves `window` the least that puts its whole frame on `screen`'s available area; where the
// frame is larger, its top left corner (the title bar and the window's menu) stays on it. A
// window nobody placed yet is left to the window manager, which places it on the screen; a
// maximised, full-screen or minimised one is the window manager's too.
void MoveOntoScreen(QWidget& window, const QScreen& screen) {
    const bool placed = window.testAttribute(Qt::WA_Moved) ||
                        (window.windowHandle() && window.windowHandle()->isVisible());
    if (!placed || (window.windowState() &
                    (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized))) {
        return;
    }
    const QMargins frame = FrameMargins(window);
    const QPoint frameCorner(frame.left(), frame.top());
    // Where it was put before it was framed, while that holds; else, once shown, its client area
    // is where the window system says; before, the place it was given is that of its frame.
    const bool mapped = window.windowHandle() && window.windowHandle()->isVisible();
    const std::optional<QPoint> meant = MeantPlace(window);
    const QPoint corner = meant    ? *meant
                          : mapped ? window.geometry().topLeft() - frameCorner
                                   : window.pos();
    const QPoint at =
        KeptIn(screen.availableGeometry(), QRect(corner, window.size().grownBy(frame)));
    // Its client area where the frame leaves it: a window system that has not framed the window
    // yet places a position given for the frame as the client area's. While the window manager
    // frames it, a place the window system reports that passes is not where the window stays.
    const QPoint given = at + frameCorner;
    const bool elsewhere = window.geometry().topLeft() != given;
    if (meant ? elsewhere && (at != corner || window.property(kFramingProperty).toBool())
              : at != corner) {
        window.setGeometry(QRect(given, window.size()));
    }
    if (!mapped) {
        // Its place from now on is that of its client area, with the frame as guessed: with the
        // frame the window manager gives it, it is kept on the screen again from where it was
        // meant to go.
        window.setProperty(kMeantPlaceProperty, corner);
        window.setProperty(kGivenPlaceProperty, window.geometry().topLeft());
    }
}

// MoveOntoScreen on the screen `window` shows on.
void MoveOntoScreen(QWidget& window) {
    if (const QScreen* screen = ScreenOf(window)) {
        MoveOntoScreen(window, *screen);
    }
}

// A dialog whose children are placed in pixels shows them all, its buttons among them, at its
// size only: the user may make it larger, not smaller (where its screen is smaller, FitRoom lets
// its contents scroll). A view placed in pixels scales its contents to any size instead.
bool IsPlacedDialog(const QWidget& window) {
    return !window.layout() && qobject_cast<const QDialog*>(&window);
}

void KeepPlacedFormWhole(QWidget& window) {
    if (IsPlacedDialog(window)) {
        window.setMinimumSize(window.minimumSize().expandedTo(window.size()));
    }
}

// Makes `window` no larger than `room`, nor smaller than its least size.
void BoundToRoom(QWidget& window, QSize room) {
    if (window.width() > room.width() || window.height() > room.height()) {
        window.resize(window.size().boundedTo(room).expandedTo(window.minimumSize()));
    }
}

void Scale(QWidget& widget, double ratio) {
    // Its place as the form set it: growing its least size below may have resized it.
    const QRect place = widget.geometry();
    widget.setMinimumSize(ScaledSize(widget.minimumSize(), ratio, QWIDGETSIZE_MAX));
    widget.setMaximumSize(ScaledSize(widget.maximumSize(), ratio, QWIDGETSIZE_MAX));
    if (widget.isWindow()) {
        // A window its form did not size takes its layout's size as it is shown.
        if (widget.testAttribute(Qt::WA_Resized)) {
            widget.resize(ScaledSize(place.size(), ratio, QWIDGETSIZE_MAX));
        }
    } else if (!LaidOut(widget)) {
        if (widget.testAttribute(Qt::WA_Resized)) {
            widget.setGeometry(ScaledPlace(place, ratio));
        } else {
            // Only placed: it takes the size of its contents when it is shown.
            widget.move(FormScaling::Scaled(place.x(), ratio),
                        FormScaling::Scaled(place.y(), ratio));
        }
    }
    if (widget.testAttribute(Qt::WA_SetFont) && widget.font().pixelSize() > 0) {
        QFont font = widget.font();
        font.setPixelSize(FormScaling::Scaled(font.pixelSize(), ratio));
        widget.setFont(font);
    }
}

// The scrolling area FitRoom gave `window`, if it gave it one.
QScrollArea* ScrolledArea(const QWidget& window) {
    for (QScrollArea* area : window.findChildren<QScrollArea*>(Qt::FindDirectChildrenOnly)) {
        if (area->widget() &&
            area->widget()->objectName() == QLatin1String(kScrolledContentsName)) {
            return area;
        }
    }
    return nullptr;
}

// The height the button row or foot kept below a window's scrolling contents takes, with the
// room above and below it; 0 where the window has neither.
int RowShare(const QWidget& window) {
    const QLayout* layout = window.layout();
    const auto* row = layout ? layout->findChild<QLayout*>(QLatin1String(kButtonRowName)) : nullptr;
    return row ? row->sizeHint().height() : FootHeight(window);
}

// `size` less `height` at its foot, where it is a bound at all.
QSize LessHeight(QSize size, int height) {
    if (size.height() > 0 && size.height() < QWIDGETSIZE_MAX) {
        size.setHeight(std::max(0, size.height() - height));
    }
    return size;
}

// Keeps `window`'s button row (taken from its form's `layout`) below its scrolling area, as
// the form placed it: the room above it, its sides and the foot below it as they were. The
// form's layout ends at its last item then, the room to the row following it.
void KeepButtonRow(QLayout& layout, QLayoutItem& row, QVBoxLayout& windowLayout) {
    const QMargins margins = layout.contentsMargins();
    auto* kept = new QVBoxLayout;
    kept->setObjectName(QLatin1String(kButtonRowName));
    kept->setContentsMargins(margins.left(), layout.spacing(), margins.right(), margins.bottom());
    kept->addItem(&row);
    windowLayout.addLayout(kept);
    layout.setContentsMargins(margins.left(), margins.top(), margins.right(), 0);
}

// What a window whose contents need `needs` takes beyond that for the scroll bars of its
// scrolling area within `room`: a bar across the way it does not scroll too, where it has the
// room, so that the bar does not make it scroll that way as well.
QSize ScrollBarRoom(const QScrollArea& area, QSize needs, QSize room) {
    const int bar = area.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &area);
    const bool down = needs.height() > room.height();
    const bool across = needs.width() > room.width();
    return {down && needs.width() + bar <= room.width() ? bar : 0,
            across && needs.height() + bar <= room.height() ? bar : 0};
}

// `size` grown by `more` where it is a bound at all.
QSize GrownBound(QSize size, QSize more) {
    for (auto [extent, by] :
         {std::pair{&size.rwidth(), more.width()}, std::pair{&size.rheight(), more.height()}}) {
        if (*extent > 0 && *extent < QWIDGETSIZE_MAX) {
            *extent = std::min(*extent + by, QWIDGETSIZE_MAX);
        }
    }
    return size;
}

// Gives a window whose contents scroll in `area` its least and most size from those its
// contents and button row take, within `room`; the room its scroll bars take beyond them.
QSize BoundScrolledWindow(
    QWidget& window, const QScrollArea& area, QSize least, QSize most, QSize room) {
    const QSize bars = ScrollBarRoom(area, least, room);
    window.setMinimumSize((least + bars).boundedTo(room));
    window.setMaximumSize(GrownBound(most, bars));
    return bars;
}

// A window whose contents scroll already, sized again by its form: its contents take the least
// and most sizes the form gave the window (its size, where they are placed in pixels), less its
// button row, and the window keeps within `room`.
void FitScrolledRoom(QWidget& window, QWidget& contents, QSize room) {
    const int share = RowShare(window);
    const QSize least = contents.layout()
                            ? contents.layout()->totalMinimumSize()
                            : LessHeight(window.minimumSize().expandedTo(window.size()), share);
    const QSize most = window.maximumSize();
    contents.setMinimumSize(least);
    contents.setMaximumSize(LessHeight(most, share));
    contents.resize(least);
    const QSize whole = least + QSize(0, share);
    const QSize bars = BoundScrolledWindow(window, *ScrolledArea(window), whole, most, room);
    window.resize(window.size().expandedTo(whole + bars).boundedTo(room));
}

// The places of a form's children (`moved`; those it hides too, which it may show again), and
// which of them are push buttons.
std::pair<std::vector<QRect>, std::vector<bool>> ChildPlaces(
    const std::vector<std::pair<QWidget*, bool>>& moved) {
    std::pair<std::vector<QRect>, std::vector<bool>> places;
    for (const auto& [widget, shows] : moved) {
        places.first.push_back(widget->geometry());
        places.second.push_back(qobject_cast<const QPushButton*>(widget) != nullptr);
    }
    return places;
}

// The least size `holder` shows its contents at: a window's least, which its layout or its form
// sets (a window placed in pixels shows them whole at its size only); that of the layout of a
// widget within a window (a main window's central widget), or the larger least its form set.
QSize LeastSize(const QWidget& holder) {
    const QLayout* layout = holder.layout();
    if (!layout) {
        return holder.minimumSize().expandedTo(holder.size());
    }
    return holder.isWindow() ? holder.minimumSize()
                             : holder.minimumSize().expandedTo(layout->totalMinimumSize());
}

bool Fits(QSize size, QSize room) {
    return size.width() <= room.width() && size.height() <= room.height();
}

// A main window whose least size is larger than `room`, its client area's most: its central
// widget's contents scroll (FitRoom), in the room its menus, tool bars and status bar leave
// them, which stay in sight. Where they scroll already, they take the room given again.
void FitCentralRoom(QWidget& window, QSize room) {
    const auto* main = qobject_cast<const QMainWindow*>(&window);
    QWidget* central = main ? main->centralWidget() : nullptr;
    QLayout* layout = window.layout();
    if (!central || !central->layout() || !layout) {
        return;
    }
    layout->activate();
    QWidgetItem centralItem(central);
    const int beside = layout->totalMinimumSize().height() - centralItem.minimumSize().height();
    const QSize centralRoom(room.width(), std::max(0, room.height() - beside));
    if (ScrolledArea(*central) || !Fits(LeastSize(*central), centralRoom)) {
        FormScaling::FitRoom(*central, centralRoom);
        // The window's least size is that of its layout, which holds the scrolling area now.
        layout->invalidate();
        layout->activate();
    }
}

// The size `window` had before a smaller screen bounded it, while it keeps the size it was
// bounded to; else its size.
QSize OwnSize(const QWidget& window) {
    const QVariant own = window.property(kOwnSizeProperty);
    return own.isValid() && window.size() == window.property(kBoundSizeProperty).toSize()
               ? own.toSize()
               : window.size();
}

// A window that places itself (PlaceWithinScreen) within its screen's room: its central
// widget's contents scroll where it needs more, and its size is bounded, never below its least
// (a maximised window's is the window manager's). Made smaller so, it keeps its own size (the
// size it was given, or the user gave it) and takes it back on a screen with the room for it,
// as far as that screen has the room, as its least size comes back where its contents scroll.
void BoundPlacedWindow(QWidget& window) {
    const QSize room = ScreenRoom(window);
    const bool sized = !(window.windowState() &
                         (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
    const QSize own = OwnSize(window);
    if (sized && own != window.size()) {
        window.resize(window.size().expandedTo(own.boundedTo(room)));
    }
    FitCentralRoom(window, room);
    if (sized) {
        BoundToRoom(window, room);
        const bool bounded = window.size() != own;
        window.setProperty(kOwnSizeProperty, bounded ? QVariant(own) : QVariant());
        window.setProperty(kBoundSizeProperty, bounded ? QVariant(window.size()) : QVariant());
    }
}

// A fitted window moved to another screen: its least size is that screen's, as its first show
// gave it that of the screen it opened on. Where even its least size is larger, its contents
// scroll from that (not from the size the user may have grown the window to); where they scroll
// already, the window's least is what they and the buttons below them need, bounded to the
// room. Larger than that room, the window is made smaller.
void FitToNewScreen(QWidget& window) {
    const QSize room = ScreenRoom(window);
    const QScrollArea* area = ScrolledArea(window);
    if (!area) {
        if (!Fits(window.minimumSize(), room)) {
            window.resize(window.minimumSize());
            FormScaling::FitRoom(window, room);
        } else {
            BoundToRoom(window, room);
        }
        return;
    }
    const QWidget& contents = *area->widget();
    QSize whole = contents.minimumSize();
    if (contents.layout()) {
        whole = whole.expandedTo(contents.layout()->totalMinimumSize());
    }
    whole.rheight() += RowShare(window);
    window.setMinimumSize((whole + ScrollBarRoom(*area, whole, room)).boundedTo(room));
    BoundToRoom(window, room);
}

// Fits `window` to the screen it shows on now, once it has been moved to it. A new size keeps
// the window's top left corner, which may put its centre, and with it the window, on the screen
// it came from, to be fitted back there and here again for as long as it stays across the edge:
// a window whose size changes goes wholly onto the screen it was fitted to.
void FitToScreenMovedTo(QWidget& window) {
    const QScreen* screen = ScreenOf(window);
    const QSize before = window.size();
    if (window.property(kPlacedOnScreenProperty).toBool()) {
        BoundPlacedWindow(window);
    } else {
        FitToNewScreen(window);
    }
    if (screen && window.size() != before) {
        MoveOntoScreen(window, *screen);
    }
}

// Keeps `window`, once shown, fitted to each screen it is moved to, as it is to the one it is
// shown on; once the window system has said so, not inside its move.
void FollowScreens(QWidget& window) {
    QWindow* handle = window.windowHandle();
    if (!handle || window.property(kFollowsScreenProperty).toBool()) {
        return;
    }
    window.setProperty(kFollowsScreenProperty, true);
    QObject::connect(
        handle,
        &QWindow::screenChanged,
        &window,
        [&window] { FitToScreenMovedTo(window); },
        Qt::QueuedConnection);
}

}  // namespace

void FormScaling::FitRoom(QWidget& window, QSize room) {
    if (QScrollArea* area = ScrolledArea(window)) {
        FitScrolledRoom(window, *area->widget(), room);
        return;
    }
    QLayout* layout = window.layout();
    const QSize least = LeastSize(window);
    const QSize most = window.maximumSize();
    if (Fits(least, room)) {
        BoundToRoom(window, room);
        return;
    }
    // Its contents keep their sizes in a scrolling area as large as the screen allows; a
    // dialog's buttons stay below it, where the user reaches them.
    const QSize size = window.size().expandedTo(least);
    const bool fixedByForm = layout && (least.width() > layout->totalMinimumSize().width() ||
                                        least.height() > layout->totalMinimumSize().height());
    QLayoutItem* row = layout ? ButtonRow(*layout) : nullptr;
    if (row) {
        layout->takeAt(layout->indexOf(row));
    }
    // Whether each child is to show in the scrolling area: what was shown, and what was not
    // hidden of a window shown. A size grip stays in the window's corner, where its dialog
    // keeps it.
    std::vector<std::pair<QWidget*, bool>> moved;
    QSizeGrip* grip = nullptr;
    for (QObject* child : window.children()) {
        auto* widget = child->isWidgetType() ? static_cast<QWidget*>(child) : nullptr;
        if (auto* isGrip = qobject_cast<QSizeGrip*>(widget)) {
            grip = isGrip;
        } else if (widget && !widget->isWindow() && !(row && row->layout()->indexOf(widget) >= 0)) {
            const bool hidden =
                widget->isHidden() && widget->testAttribute(Qt::WA_WState_ExplicitShowHide);
            moved.emplace_back(widget, widget->isVisible() || (!hidden && window.isVisible()));
        }
    }
    auto* contents = new QWidget;
    contents->setObjectName(QLatin1String(kScrolledContentsName));
    if (layout) {
        // Its widgets go with it and it goes on placing them.
        contents->setLayout(layout);
    }
    auto* area = new QScrollArea;
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(contents);
    area->setBackgroundRole(window.backgroundRole());
    contents->setBackgroundRole(window.backgroundRole());
    auto* windowLayout = new QVBoxLayout(&window);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    windowLayout->setSpacing(0);
    windowLayout->addWidget(area);
    std::vector<QWidget*> added{area, contents};
    if (row) {
        KeepButtonRow(*layout, *row, *windowLayout);
    }
    // A form placed in pixels keeps the band at its foot that holds its buttons below the area.
    const auto [places, buttons] = ChildPlaces(moved);
    const std::optional<int> footTop =
        layout ? std::nullopt : FootTop(places, buttons, size.height(), room.height());
    std::optional<Foot> foot;
    std::optional<int> rightFrom;
    if (footTop) {
        rightFrom = FootRightFrom(places,
                                  buttons,
                                  size.width(),
                                  *footTop,
                                  FormScaling::Scaled(kFootClear, FormScaling::Ratio(window)));
        foot = MakeFoot(window, *area, size, *footTop, rightFrom);
        added.insert(added.end(), foot->made.begin(), foot->made.end());
        windowLayout->addWidget(foot->frame);
    }
    for (QWidget* widget : added) {
        widget->setProperty(kScaledProperty, true);
    }
    // Which surface each child goes on.
    const auto surfaceOf = [&](const QWidget& widget) {
        if (!foot || widget.y() < *footTop) {
            return contents;
        }
        return foot->right && widget.x() >= *rightFrom ? foot->right : foot->left;
    };
    for (const auto& [widget, shows] : moved) {
        QWidget* to = surfaceOf(*widget);
        if (widget->parentWidget() != to) {
            widget->setParent(to);
        }
        if (shows) {
            widget->show();
        }
    }
    // A size the form fixed is the contents'; else their layout's least size, as it changes
    // with what they show.
    if (layout && !fixedByForm && layout->sizeConstraint() == QLayout::SetDefaultConstraint) {
        layout->setSizeConstraint(QLayout::SetMinimumSize);
    }
    const int share = RowShare(window);
    contents->setMinimumSize(LessHeight(least, share));
    contents->setMaximumSize(LessHeight(most, share));
    contents->resize(LessHeight(size, share));
    if (window.isVisible()) {
        for (QWidget* widget : added) {
            widget->show();
        }
    }
    if (grip) {
        grip->raise();
    }
    const QSize bars = BoundScrolledWindow(window, *area, least, most, room);
    window.resize((size + bars).boundedTo(room));
}

QWidget* FormScaling::ScrolledContents(const QWidget& window) {
    const QScrollArea* area = ScrolledArea(window);
    return area ? area->widget() : nullptr;
}

int FormScaling::Scaled(int pixels, double ratio) {
    return static_cast<int>(std::lround(pixels * ratio));
}

double FormScaling::Ratio(const QWidget& widget) {
    return widget.logicalDpiY() / kDrawnDpi;
}

double FormScaling::AppliedRatio(const QWidget& widget) {
    const bool scaled = widget.property(kScaledProperty).toBool() && !PlacedByAncestor(widget);
    return scaled ? Ratio(widget) : 1.0;
}

QSize FormScaling::ForWidget(const QWidget& widget, QSize designSize) {
    return ScaledSize(designSize, AppliedRatio(widget), QWIDGETSIZE_MAX);
}

QRect FormScaling::ForWidget(const QWidget& widget, QRect designPlace) {
    return ScaledPlace(designPlace, AppliedRatio(widget));
}

void FormScaling::Resize(QWidget& widget, QSize designSize) {
    const QSize size = ForWidget(widget, designSize);
    if (widget.isWindow() && ScrolledArea(widget)) {
        // Its least size was bounded to its screen as its contents moved into a scrolling
        // area: the size asked is what they need now, also where it is less.
        widget.setMinimumSize(widget.minimumSize().boundedTo(size));
    } else if (widget.isWindow() && IsPlacedDialog(widget) &&
               widget.property(kFittedProperty).toBool()) {
        // Shown already, a window placed in pixels is kept whole at its new size, as it was at
        // its first (KeepPlacedFormWhole).
        widget.setMinimumSize(size);
    }
    widget.resize(size);
}

void FormScaling::KeepWithinScreen(QWidget& window) {
    if (window.property(kFittedProperty).toBool()) {
        FitRoom(window, ScreenRoom(window));
        MoveOntoScreen(window);
    }
}

void FormScaling::PlaceWithinScreen(QWidget& window) {
    window.setProperty(kPlacedOnScreenProperty, true);
    BoundPlacedWindow(window);
    MoveOntoScreen(window);
}

// A window kept on its screen before the window manager framed it was kept there with a frame
// guessed from other windows: once its own is known (the window manager has placed or
// activated it; one left where it asked to be is not moved), it is kept there again, once,
// with that, from where it was meant to go: until then, the places the window system reports
// for it may pass.
void FormScaling::FrameMayBeKnown(QWidget& window) {
    const bool kept = window.property(kFittedProperty).toBool() ||
                      window.property(kPlacedOnScreenProperty).toBool();
    if (!kept || !window.isVisible() || window.property(kFrameKnownProperty).toBool() ||
        !window.windowHandle() || window.windowHandle()->frameMargins().isNull()) {
        return;
    }
    window.setProperty(kFrameKnownProperty, true);
    window.setProperty(kFramingProperty, true);
    // Not inside the window system's move: once it has been delivered.
    QMetaObject::invokeMethod(
        &window,
        [&window] {
            const QSize room = ScreenRoom(window);
            if (ScrolledArea(window)) {
                // Its contents scroll already: the window only gives up the frame's room.
                window.setMinimumSize(window.minimumSize().boundedTo(room));
                window.resize(window.size().boundedTo(room));
                MoveOntoScreen(window);
            } else if (window.property(kFittedProperty).toBool()) {
                FitRoom(window, room);
                MoveOntoScreen(window);
            } else {
                PlaceWithinScreen(window);
            }
            // From now on the window is where the window system says.
            for (const char* name : {kFramingProperty, kMeantPlaceProperty, kGivenPlaceProperty}) {
                window.setProperty(name, QVariant());
            }
        },
        Qt::QueuedConnection);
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
    } else if (event->type() == QEvent::Show && watched->isWidgetType() &&
               IsOpenedWindow(static_cast<QWidget&>(*watched)) &&
               !watched->property(kFittedProperty).toBool()) {
        // As it is first shown: its layout has set its least size, the screen is known, and
        // the window manager has not placed it yet.
        auto& window = static_cast<QWidget&>(*watched);
        window.setProperty(kFittedProperty, true);
        KeepPlacedFormWhole(window);
        KeepWithinScreen(window);
        FollowScreens(window);
        // A dialog is placed over its owner after this event: kept on the screen once it is.
        QMetaObject::invokeMethod(
            &window, [&window] { MoveOntoScreen(window); }, Qt::QueuedConnection);
    } else if (event->type() == QEvent::Show && watched->isWidgetType() &&
               watched->property(kPlacedOnScreenProperty).toBool() &&
               !watched->property(kShownPlacedProperty).toBool()) {
        // Placed before it was polished, with the sizes of the forms' pixels: again as it is
        // first shown, with those its font gives it, before the window manager maps it.
        auto& window = static_cast<QWidget&>(*watched);
        window.setProperty(kShownPlacedProperty, true);
        PlaceWithinScreen(window);
        FollowScreens(window);
        FrameMayBeKnown(window);
    } else if ((event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                event->type() == QEvent::Show || event->type() == QEvent::WindowActivate) &&
               watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
        FrameMayBeKnown(static_cast<QWidget&>(*watched));
    } else if (event->type() == QEvent::PolishRequest && watched->isWidgetType() &&
               !static_cast<QWidget*>(watched)->window()->isVisible()) {
        // A form is polished as its window is shown, not where its constructor lets pending
        // events run (as the start-up log does): the sizes it sets after that are scaled too.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

QScreen* ScreenHolding(const QRect& place) {
    QScreen* holding = nullptr;
    qint64 most = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect shared = screen->geometry().intersected(place);
        const qint64 area = static_cast<qint64>(shared.width()) * shared.height();
        if (area > most) {
            most = area;
            holding = screen;
        }
    }
    return holding;
}

QPoint PlaceKeptOnScreen(const QWidget& window, QPoint place) {
    const QRect framed(place, window.size().grownBy(FrameMargins(window)));
    const QScreen* screen = ScreenHolding(framed);
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen ? KeptIn(screen->availableGeometry(), framed) : place;
}

QLayoutItem* ButtonRow(const QLayout& layout) {
    const auto* column = qobject_cast<const QBoxLayout*>(&layout);
    if (!column || column->direction() != QBoxLayout::TopToBottom || column->count() < 2) {
        return nullptr;
    }
    QLayoutItem* last = column->itemAt(column->count() - 1);
    const QLayout* row = last->layout();
    bool buttons = false;
    for (int i = 0; row && i < row->count(); ++i) {
        QLayoutItem* item = row->itemAt(i);
        if (!item->spacerItem() && !qobject_cast<QAbstractButton*>(item->widget())) {
            return nullptr;
        }
        buttons = buttons || item->widget();
    }
    return buttons ? last : nullptr;
}

bool LaidOut(const QWidget& widget) {
    const QWidget* parent = widget.parentWidget();
    return parent && parent->layout() && Places(*parent->layout(), widget);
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
