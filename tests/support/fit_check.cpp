#include "tests/support/fit_check.h"

#include <cxxabi.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <typeinfo>

#include "console/shell/controls/form_scaling.h"
#include "console/shell/controls/numeric_display.h"
#include "console/shell/controls/painted_texts.h"
#include "tests/support/screenshot.h"

namespace test {

namespace {

// Where one text is drawn: the room its widget gives it (in the widget's coordinates) and the
// size it needs there under its font (along the text, also for one that reads upwards).
struct TextItem {
    QWidget* widget = nullptr;
    QString text;
    QFont font;
    QRect room;
    QSize need;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool multiLine = false;
    bool shown = true;     // false for a combo box item that is not the current one
    bool clipped = true;   // false where the widget scrolls its texts (tab bars with arrows)
    bool isTitle = false;  // a group box's title or a painted text: its own children must not
                           // cover it
    bool painted = false;  // painted by its control, which may paint several: they must not
                           // cover each other
    bool upwards = false;  // painted turned to read upwards
};

constexpr int kOverlapPixels = 2;
constexpr int kClearPixels = 0;
// What a scrolling area cuts at its edge keeps this far from a control beyond that edge.
constexpr int kBesideCutPixels = 3;

TextItem Item(QWidget& widget, const QString& text) {
    TextItem item;
    item.widget = &widget;
    item.text = text;
    item.font = widget.font();
    return item;
}

// The room as the text reads: turned back for a text that reads upwards.
QRect ReadingRoom(const TextItem& item) {
    return item.upwards ? QRect(0, 0, item.room.height(), item.room.width()) : item.room;
}

// A rectangle of the reading room in the widget's coordinates.
QRect FromReading(const TextItem& item, const QRect& rect) {
    if (!item.upwards) {
        return rect;
    }
    return QRect(item.room.left() + rect.top(),
                 item.room.bottom() + 1 - rect.left() - rect.width(),
                 rect.height(),
                 rect.width());
}

// The rows of the text where it is drawn, without the leading above and below, so that rows
// placed one under the other do not count as overlapping.
QRect InkRect(const TextItem& item) {
    const QFontMetrics metrics(item.font);
    const QRect drawn =
        QStyle::alignedRect(Qt::LeftToRight, item.alignment, item.need, ReadingRoom(item));
    const int trim = std::min(drawn.height() / 4, std::max(0, metrics.height() - metrics.ascent()));
    return FromReading(item, drawn.adjusted(0, trim, 0, -trim));
}

// The pixels the letters of a one-line text cover where it is drawn, in the widget's
// coordinates; empty for a text on several lines or one that reads upwards.
QRect GlyphRect(const TextItem& item) {
    if (item.multiLine || item.upwards || item.text.contains(QLatin1Char('\n'))) {
        return {};
    }
    const QFontMetrics metrics(item.font);
    const QRect drawn =
        QStyle::alignedRect(Qt::LeftToRight, item.alignment, item.need, ReadingRoom(item));
    // The line is centred by its height in what it is given; its baseline lies its ascent down.
    const int baseline = drawn.top() + (drawn.height() - metrics.height()) / 2 + metrics.ascent();
    QString shown = item.text;
    shown.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return metrics.tightBoundingRect(shown).translated(drawn.left(), baseline);
}

QSize PlainTextSize(const QFontMetrics& metrics, const QString& text, int flags, int width) {
    if (flags & Qt::TextWordWrap) {
        return metrics.boundingRect(QRect(0, 0, std::max(width, 1), 100000), flags, text).size();
    }
    return metrics.size(flags, text);
}

void LabelItems(QLabel& label, std::vector<TextItem>& items) {
    const QString text = label.text();
    if (text.isEmpty()) {
        return;
    }
    TextItem item = Item(label, text);
    const int margin = label.margin();
    QRect room = label.contentsRect().adjusted(margin, margin, -margin, -margin);
    const QFontMetrics metrics(label.font());
    int indent = label.indent();
    if (indent < 0 && label.frameWidth() > 0) {
        indent = metrics.horizontalAdvance(QLatin1Char('x')) / 2 - margin;
    }
    const Qt::Alignment alignment = label.alignment();
    if (indent > 0) {
        if (alignment & Qt::AlignLeft) {
            room.setLeft(room.left() + indent);
        }
        if (alignment & Qt::AlignRight) {
            room.setRight(room.right() - indent);
        }
        if (alignment & Qt::AlignTop) {
            room.setTop(room.top() + indent);
        }
        if (alignment & Qt::AlignBottom) {
            room.setBottom(room.bottom() - indent);
        }
    }
    const bool rich = label.textFormat() == Qt::RichText ||
                      (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
        QTextDocument document;
        document.setDocumentMargin(0);
        document.setDefaultFont(label.font());
        document.setHtml(text);
        if (label.wordWrap()) {
            document.setTextWidth(room.width());
        }
        item.need = QSize(static_cast<int>(std::ceil(document.idealWidth())),
                          static_cast<int>(std::ceil(document.size().height())));
        item.text = document.toPlainText();
    } else {
        int flags = static_cast<int>(alignment);
        if (label.wordWrap()) {
            flags |= Qt::TextWordWrap;
        }
        if (label.buddy()) {
            flags |= Qt::TextShowMnemonic;
        }
        item.need = PlainTextSize(metrics, text, flags, room.width());
    }
    item.room = room;
    item.alignment = alignment;
    item.multiLine = item.need.height() > metrics.height() + metrics.leading() + 1;
    items.push_back(item);
}

QStyleOptionButton ButtonOption(QAbstractButton& button) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    return option;
}

int IconRoom(const QAbstractButton& button) {
    return button.icon().isNull() ? 0 : button.iconSize().width() + 4;
}

void ButtonItems(QAbstractButton& button, std::vector<TextItem>& items) {
    if (button.text().isEmpty()) {
        return;
    }
    const QFontMetrics metrics(button.font());
    TextItem item = Item(button, button.text());
    item.need = metrics.size(Qt::TextShowMnemonic, button.text());
    const QStyleOptionButton option = ButtonOption(button);
    QStyle& style = *button.style();
    if (qobject_cast<QCheckBox*>(&button)) {
        item.room = style.subElementRect(QStyle::SE_CheckBoxContents, &option, &button);
        item.room.setLeft(item.room.left() + IconRoom(button));
    } else if (qobject_cast<QRadioButton*>(&button)) {
        item.room = style.subElementRect(QStyle::SE_RadioButtonContents, &option, &button);
        item.room.setLeft(item.room.left() + IconRoom(button));
    } else if (auto* tool = qobject_cast<QToolButton*>(&button)) {
        const Qt::ToolButtonStyle look = tool->toolButtonStyle();
        if (look == Qt::ToolButtonIconOnly && !tool->icon().isNull()) {
            return;
        }
        // The label lies inside the button's frame.
        QStyleOptionToolButton toolOption;
        toolOption.initFrom(tool);
        const int frame = style.pixelMetric(QStyle::PM_DefaultFrameWidth, &toolOption, tool);
        item.room = button.rect().adjusted(frame, frame, -frame, -frame);
        item.alignment = Qt::AlignCenter;
        if (look == Qt::ToolButtonTextBesideIcon) {
            item.room.setLeft(item.room.left() + IconRoom(button));
        } else if (look == Qt::ToolButtonTextUnderIcon && !tool->icon().isNull()) {
            item.room.setTop(item.room.top() + tool->iconSize().height());
        }
    } else if (qobject_cast<QPushButton*>(&button)) {
        item.room = style.subElementRect(QStyle::SE_PushButtonContents, &option, &button);
        item.room.setLeft(item.room.left() + IconRoom(button));
        item.alignment = Qt::AlignCenter;
    } else {
        item.room = button.rect().adjusted(2, 2, -2, -2);
        item.alignment = Qt::AlignCenter;
    }
    items.push_back(item);
}

void GroupBoxItems(QGroupBox& box, std::vector<TextItem>& items) {
    if (box.title().isEmpty()) {
        return;
    }
    QStyleOptionGroupBox option;
    option.initFrom(&box);
    option.text = box.title();
    option.lineWidth = 1;
    option.textAlignment = box.alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box.isCheckable()) {
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    }
    if (box.isFlat()) {
        option.features |= QStyleOptionFrame::Flat;
    }
    const QRect label =
        box.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &box);
    const QFontMetrics metrics(box.font());
    TextItem item = Item(box, box.title());
    item.need = metrics.size(Qt::TextShowMnemonic, box.title());
    item.room = QRect(label.left(), label.top(), box.width() - label.left(), label.height());
    item.isTitle = true;
    items.push_back(item);
}

void TabBarItems(QTabBar& bar, std::vector<TextItem>& items) {
    const QFontMetrics metrics(bar.font());
    const bool vertical =
        bar.shape() == QTabBar::RoundedWest || bar.shape() == QTabBar::RoundedEast ||
        bar.shape() == QTabBar::TriangularWest || bar.shape() == QTabBar::TriangularEast;
    for (int tab = 0; tab < bar.count(); ++tab) {
        if (!bar.isTabVisible(tab) || bar.tabText(tab).isEmpty()) {
            continue;
        }
        QStyleOptionTab option;
        option.initFrom(&bar);
        option.rect = bar.tabRect(tab);
        option.text = bar.tabText(tab);
        option.icon = bar.tabIcon(tab);
        option.iconSize = bar.iconSize();
        option.shape = bar.shape();
        option.documentMode = bar.documentMode();
        TextItem item = Item(bar, bar.tabText(tab));
        item.room = bar.style()->subElementRect(QStyle::SE_TabBarTabText, &option, &bar);
        item.need = metrics.size(Qt::TextShowMnemonic, option.text);
        if (vertical) {
            item.need.transpose();
        }
        item.alignment = Qt::AlignCenter;
        item.clipped = !bar.usesScrollButtons();
        items.push_back(item);
    }
}

void ComboBoxItems(QComboBox& combo, std::vector<TextItem>& items) {
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = combo.isEditable();
    option.frame = combo.hasFrame();
    option.iconSize = combo.iconSize();
    option.subControls = QStyle::SC_All;
    QRect room =
        combo.style()
            ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo)
            .adjusted(1, 0, -1, 0);
    if (combo.isEditable()) {
        room.adjust(1, 0, -1, 0);
    }
    const QFontMetrics metrics(combo.font());
    for (int row = 0; row < combo.count(); ++row) {
        const QString text = combo.itemText(row);
        if (text.isEmpty()) {
            continue;
        }
        TextItem item = Item(combo, text);
        item.room = room;
        if (!combo.itemIcon(row).isNull()) {
            item.room.setLeft(item.room.left() + combo.iconSize().width() + 4);
        }
        item.need = QSize(metrics.horizontalAdvance(text), metrics.height());
        item.shown = row == combo.currentIndex();
        items.push_back(item);
    }
}

// The program's number display: its value and unit, right-aligned inside a 2-pixel margin.
void NumericDisplayItems(controls::TNumericDisplay& display, std::vector<TextItem>& items) {
    TextItem item = Item(display, display.Text());
    item.room = display.rect().adjusted(2, 0, -2, 0);
    item.need = QFontMetrics(display.font()).size(0, item.text);
    item.alignment = Qt::AlignRight | Qt::AlignVCenter;
    items.push_back(item);
}

// The texts one of the program's controls paints itself, as its layout places them.
void PaintedItems(QWidget& widget,
                  const controls::PaintsTexts& control,
                  std::vector<TextItem>& items) {
    for (const controls::PaintedText& painted : control.PaintedTexts()) {
        TextItem item = Item(widget, painted.text);
        item.font = painted.font;
        item.room = painted.room;
        item.need = QFontMetrics(painted.font).size(Qt::TextSingleLine, painted.text);
        item.alignment = painted.alignment;
        item.upwards = painted.upwards;
        item.isTitle = true;
        item.painted = true;
        items.push_back(item);
    }
}

// The texts of a table's cells in sight, in the room its delegate gives them inside the cell's
// margins (a cell with a picture or a check box is left out): a line that wraps or is elided is
// cut.
void TableCellItems(QTableView& table, std::vector<TextItem>& items) {
    const QAbstractItemModel* model = table.model();
    QWidget& viewport = *table.viewport();
    if (!model) {
        return;
    }
    const int margin =
        table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1;
    const int firstRow = std::max(0, table.rowAt(0));
    int lastRow = table.rowAt(viewport.height() - 1);
    lastRow = lastRow < 0 ? model->rowCount() - 1 : lastRow;
    for (int row = firstRow; row <= lastRow; ++row) {
        if (table.isRowHidden(row)) {
            continue;
        }
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            const QString text = index.data(Qt::DisplayRole).toString();
            if (table.isColumnHidden(column) || text.isEmpty() ||
                !index.data(Qt::DecorationRole).isNull() ||
                !index.data(Qt::CheckStateRole).isNull()) {
                continue;
            }
            TextItem item = Item(viewport, text);
            const QVariant font = index.data(Qt::FontRole);
            if (font.isValid()) {
                item.font = font.value<QFont>();
            }
            item.room = table.visualRect(index).adjusted(margin, 0, -margin, 0);
            const QVariant alignment = index.data(Qt::TextAlignmentRole);
            item.alignment = alignment.isValid() ? Qt::Alignment(alignment.toInt())
                                                 : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
            // A line the table wraps reads as two cells' texts: each line is to fit whole.
            const QFontMetrics metrics(item.font);
            item.need = metrics.size(0, text);
            item.multiLine = item.need.height() > metrics.height() + metrics.leading() + 1;
            items.push_back(item);
        }
    }
}

void TextItems(QWidget& widget, std::vector<TextItem>& items) {
    if (const auto* control = dynamic_cast<const controls::PaintsTexts*>(&widget)) {
        PaintedItems(widget, *control, items);
        // A button that paints its caption itself names it there, where it is drawn.
        if (qobject_cast<QAbstractButton*>(&widget)) {
            return;
        }
    }
    if (auto* label = qobject_cast<QLabel*>(&widget)) {
        LabelItems(*label, items);
    } else if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
        ButtonItems(*button, items);
    } else if (auto* box = qobject_cast<QGroupBox*>(&widget)) {
        GroupBoxItems(*box, items);
    } else if (auto* bar = qobject_cast<QTabBar*>(&widget)) {
        TabBarItems(*bar, items);
    } else if (auto* combo = qobject_cast<QComboBox*>(&widget)) {
        ComboBoxItems(*combo, items);
    } else if (auto* display = dynamic_cast<controls::TNumericDisplay*>(&widget)) {
        NumericDisplayItems(*display, items);
    } else if (auto* table = qobject_cast<QTableView*>(&widget)) {
        TableCellItems(*table, items);
    }
}

bool IsControl(const QWidget& widget) {
    return qobject_cast<const QLineEdit*>(&widget) ||
           qobject_cast<const QAbstractSpinBox*>(&widget) ||
           qobject_cast<const QComboBox*>(&widget) ||
           qobject_cast<const QAbstractSlider*>(&widget) ||
           qobject_cast<const QAbstractButton*>(&widget) ||
           qobject_cast<const QTextEdit*>(&widget) ||
           qobject_cast<const QPlainTextEdit*>(&widget) ||
           qobject_cast<const QAbstractItemView*>(&widget) ||
           qobject_cast<const QProgressBar*>(&widget);
}

// A control that texts must not be drawn over: a standard input control, or one of the
// program's own drawn controls; not its inner parts, and not a panel that holds others.
bool IsOverlapTarget(const QWidget& widget, const QWidget& scope) {
    for (const QWidget* up = widget.parentWidget(); up && up != &scope; up = up->parentWidget()) {
        if (IsControl(*up) || qobject_cast<const QAbstractScrollArea*>(up)) {
            return false;
        }
    }
    if (IsControl(widget)) {
        return true;
    }
    if (qobject_cast<const QLabel*>(&widget) || qobject_cast<const QAbstractScrollArea*>(&widget)) {
        return false;
    }
    const char* name = widget.metaObject()->className();
    if (name[0] == 'Q') {
        return false;
    }
    for (const QObject* child : widget.children()) {
        if (child->isWidgetType()) {
            return false;
        }
    }
    return true;
}

// A control a text or another control may seem to run under where a scrolling area cuts them
// beside it: one of scrolling contents too, not an inner part of another control, and not a
// scroll bar or an arrow that scrolls them (those stand at a scrolled row's end by custom).
bool ShowsBeside(const QWidget& widget, const QWidget& scope) {
    for (const QWidget* up = widget.parentWidget(); up && up != &scope; up = up->parentWidget()) {
        if (IsControl(*up)) {
            return false;
        }
    }
    const auto* tool = qobject_cast<const QToolButton*>(&widget);
    return IsControl(widget) && !qobject_cast<const QScrollBar*>(&widget) &&
           !(tool && tool->arrowType() != Qt::NoArrow);
}

bool ScrollsItsContents(const QWidget& widget) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget.parentWidget());
    return area && area->viewport() == &widget;
}

// The part of `drawn` (in `window`'s coordinates, painted by `widget`) that the scrolling areas
// around `widget` show as they stand: their viewports clip the rest, which lies over nothing.
QRect ShownPart(const QWidget& widget, const QWidget& window, QRect drawn) {
    for (const QWidget* at = &widget; at && at != &window; at = at->parentWidget()) {
        if (ScrollsItsContents(*at)) {
            drawn = drawn.intersected(QRect(at->mapTo(&window, QPoint()), at->size()));
        }
    }
    return drawn;
}

// The strips just beyond each edge of `shown` (the part of `whole` the scrolling areas around
// it show) where they cut it: what lies there seems to cover the rest.
std::vector<QRect> BeyondCut(const QRect& whole, const QRect& shown) {
    std::vector<QRect> beyond;
    if (shown.isEmpty() || shown == whole) {
        return beyond;
    }
    const int k = kBesideCutPixels;
    if (shown.right() < whole.right()) {
        beyond.emplace_back(shown.right() + 1, shown.top(), k, shown.height());
    }
    if (shown.left() > whole.left()) {
        beyond.emplace_back(shown.left() - k, shown.top(), k, shown.height());
    }
    if (shown.bottom() < whole.bottom()) {
        beyond.emplace_back(shown.left(), shown.bottom() + 1, shown.width(), k);
    }
    if (shown.top() > whole.top()) {
        beyond.emplace_back(shown.left(), shown.top() - k, shown.width(), k);
    }
    return beyond;
}

// The widget's class: ours where it has no meta-object of its own.
QString TypeName(const QWidget& widget) {
    const char* meta = widget.metaObject()->className();
    QString type = QString::fromLatin1(meta);
    if (meta[0] == 'Q') {
        int status = 0;
        char* name = abi::__cxa_demangle(typeid(widget).name(), nullptr, nullptr, &status);
        if (status == 0 && name) {
            type = QString::fromLatin1(name);
        }
        std::free(name);
    }
    return type.mid(type.lastIndexOf(QLatin1Char(':')) + 1);
}

bool HasOwnName(const QWidget& widget) {
    return !widget.objectName().isEmpty() && !widget.objectName().startsWith(QLatin1String("qt_"));
}

// The widget by its class and name or title, and the nearest titled box, named widget or
// widget of ours it lies in.
QString Describe(const QWidget& widget) {
    QString text = TypeName(widget);
    const auto* ownBox = qobject_cast<const QGroupBox*>(&widget);
    if (HasOwnName(widget)) {
        text += QLatin1Char('#') + widget.objectName();
    } else if (ownBox && !ownBox->title().trimmed().isEmpty()) {
        text += QStringLiteral(" \"%1\"").arg(ownBox->title().trimmed());
    }
    for (const QWidget* up = widget.parentWidget(); up && !up->isWindow();
         up = up->parentWidget()) {
        if (const auto* box = qobject_cast<const QGroupBox*>(up); box && !box->title().isEmpty()) {
            return text + QStringLiteral(" in box \"%1\"").arg(box->title().trimmed());
        }
        if (HasOwnName(*up)) {
            return text + QStringLiteral(" in %1").arg(up->objectName());
        }
        if (up->metaObject()->className()[0] != 'Q' || TypeName(*up)[0] != QLatin1Char('Q')) {
            return text + QStringLiteral(" in ") + TypeName(*up);
        }
    }
    return text;
}

// The first widget between `widget` and the window whose edge cuts `drawn` (in `widget`'s
// coordinates), or none; a scrolling area's contents are not cut, they scroll.
const QWidget* CuttingEdge(const QWidget& widget, const QWidget& window, QRect drawn) {
    const QWidget* at = &widget;
    while (true) {
        if (ScrollsItsContents(*at)) {
            return nullptr;
        }
        if (!at->rect().contains(drawn)) {
            return at;
        }
        if (at == &window || !at->parentWidget()) {
            return nullptr;
        }
        drawn.translate(at->pos());
        at = at->parentWidget();
    }
}

// The part of a scrolling area's viewport its contents can be seen in: every place the area can
// scroll to.
QRect ScrolledRoom(const QWidget& viewport) {
    const auto& area = static_cast<const QAbstractScrollArea&>(*viewport.parentWidget());
    const QScrollBar& across = *area.horizontalScrollBar();
    const QScrollBar& down = *area.verticalScrollBar();
    return QRect(across.minimum() - across.value(),
                 down.minimum() - down.value(),
                 viewport.width() + across.maximum() - across.minimum(),
                 viewport.height() + down.maximum() - down.minimum());
}

// A widget that shows nothing of its own (a plain panel), or only holds others: what the user
// would miss of it is its children, which are looked at themselves.
bool OnlyHolds(const QWidget& widget) {
    const QByteArray kind = widget.metaObject()->className();
    if (kind == "QWidget" || kind == "QStackedWidget" ||
        (kind == "QFrame" && static_cast<const QFrame&>(widget).frameShape() == QFrame::NoFrame)) {
        return true;
    }
    bool holds = false;
    for (const QObject* child : widget.children()) {
        if (child->isWidgetType()) {
            const auto& inner = static_cast<const QWidget&>(*child);
            holds = holds || (inner.isVisible() && !inner.isWindow());
        }
    }
    if (!holds || IsControl(widget) || qobject_cast<const QGroupBox*>(&widget) ||
        qobject_cast<const QAbstractScrollArea*>(&widget) ||
        qobject_cast<const QTabWidget*>(&widget) || qobject_cast<const QTabBar*>(&widget)) {
        return false;
    }
    const auto* frame = qobject_cast<const QFrame*>(&widget);
    return !frame || frame->frameShape() == QFrame::NoFrame;
}

// Where a widget lies beyond what the user can see of it: the first widget up to the window
// whose edge hides part of it, and the part that stays in sight (in the widget's coordinates).
struct Placement {
    const QWidget* edge = nullptr;
    QRect seen;
};

// What the widget shows as its own caption, if anything.
QString Caption(const QWidget& widget) {
    if (const auto* box = qobject_cast<const QGroupBox*>(&widget)) {
        return box->title().trimmed();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        return button->text();
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(&widget)) {
        return combo->currentText();
    }
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        return label->text();
    }
    return {};
}

Placement Place(const QWidget& widget, const QWidget& window) {
    Placement placement;
    QRect seen = widget.rect();
    QPoint offset;  // the widget's origin in the coordinates of `at`
    for (const QWidget* at = &widget; at != &window && at->parentWidget();
         at = at->parentWidget()) {
        offset += at->pos();
        const QWidget& parent = *at->parentWidget();
        // What lies where a scrolling area reaches is as much in sight as the area itself,
        // which is looked at on its own.
        const bool scrolls = ScrollsItsContents(parent);
        const QRect room = (scrolls ? ScrolledRoom(parent) : parent.rect()).translated(-offset);
        const QRect kept = seen.intersected(room);
        if (kept != seen && !placement.edge) {
            placement.edge = &parent;
        }
        seen = kept;
        if (scrolls) {
            break;
        }
    }
    placement.seen = seen;
    return placement;
}

QString OutsideText(const QRect& whole, const QRect& seen) {
    QStringList sides;
    const auto side = [&](int pixels, const char* where) {
        if (pixels > 0) {
            sides << QStringLiteral("%1 px %2").arg(pixels).arg(QLatin1String(where));
        }
    };
    side(seen.left() - whole.left(), "past the left");
    side(whole.right() - seen.right(), "past the right");
    side(seen.top() - whole.top(), "above the top");
    side(whole.bottom() - seen.bottom(), "below the bottom");
    return sides.join(QStringLiteral(", "));
}

// What `widget` paints itself (neither its background nor its children): the rectangle its
// drawing covers, in its coordinates; empty where it paints nothing.
QRect PaintedPart(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    QRect painted;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int left = -1;
        int right = -1;
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 0) {
                left = left < 0 ? x : left;
                right = x;
            }
        }
        if (left >= 0) {
            painted |= QRect(left, y, right - left + 1, 1);
        }
    }
    return painted;
}

// A widget that shows a picture others may be placed over: a label showing one, or one of the
// program's own widgets that paints what it shows itself (not texts it names, which are looked
// at as texts).
bool ShowsPicture(const QWidget& widget) {
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        return !label->pixmap().isNull();
    }
    // Qt's class it is made from: a plain widget or frame, not a tab bar or other control.
    const QMetaObject* base = widget.metaObject();
    while (base->className()[0] != 'Q' && base->superClass()) {
        base = base->superClass();
    }
    const QByteArray kind = base->className();
    return (kind == "QWidget" || kind == "QFrame") && TypeName(widget)[0] != QLatin1Char('Q') &&
           !dynamic_cast<const controls::PaintsTexts*>(&widget);
}

// A widget its form placed by hand: no layout places it.
bool HandPlaced(const QWidget& widget) {
    return widget.parentWidget() && !widget.isWindow() && !controls::LaidOut(widget);
}

// The push buttons a form placed by hand at the foot of `surface`: shown, with nothing of it
// below them.
std::vector<QPushButton*> LowestButtons(const QWidget& surface) {
    const QList<QWidget*> shown = surface.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    std::vector<QPushButton*> lowest;
    for (QWidget* child : shown) {
        auto* button = qobject_cast<QPushButton*>(child);
        if (!button || !button->isVisible() || !HandPlaced(*button)) {
            continue;
        }
        const bool below = std::any_of(shown.begin(), shown.end(), [&](const QWidget* other) {
            return other != button && other->isVisible() &&
                   other->y() >= button->geometry().bottom();
        });
        if (!below) {
            lowest.push_back(button);
        }
    }
    return lowest;
}

// A field a caption on its left names, which must stand in line with the caption's text.
bool IsRowInput(const QWidget& widget) {
    return qobject_cast<const QComboBox*>(&widget) || qobject_cast<const QLineEdit*>(&widget) ||
           qobject_cast<const QAbstractSpinBox*>(&widget);
}

// A caption of a row: a label's line or a check or radio button's text, placed by hand.
bool IsRowCaption(const TextItem& item) {
    const QWidget& widget = *item.widget;
    return !item.multiLine && !item.painted && item.shown && HandPlaced(widget) &&
           (qobject_cast<const QLabel*>(&widget) || qobject_cast<const QCheckBox*>(&widget) ||
            qobject_cast<const QRadioButton*>(&widget));
}

// A control or a caption a form placed by hand (no layout places it) over `picture`: one of its
// children, or, over a label's picture, a sibling stacked above it that it reaches into.
bool PlacedOver(const QWidget& widget, const QWidget& picture) {
    const QWidget* parent = widget.parentWidget();
    if (!widget.isVisible() || !HandPlaced(widget)) {
        return false;
    }
    const auto* label = qobject_cast<const QLabel*>(&widget);
    if (!IsControl(widget) && !(label && !label->text().isEmpty())) {
        return false;
    }
    if (parent == &picture) {
        return true;
    }
    const QObjectList& siblings = parent->children();
    return qobject_cast<const QLabel*>(&picture) && parent == picture.parentWidget() &&
           siblings.indexOf(&widget) > siblings.indexOf(&picture) &&
           widget.geometry().intersects(picture.geometry());
}

}  // namespace

void FitCheck::Check(QWidget& window, const QString& name) {
    ++m_windows;
    QApplication::processEvents();
    if (window.isWindow()) {
        CheckScreen(window, name);
        CheckReach(window, name);
    }
    CheckPages(window, window, name);
    QString file = QStringLiteral("fit-") + name.toLower();
    file.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    SaveScreenshot(window, file);
}

void FitCheck::CheckSteps(QWidget& window,
                          const QString& name,
                          const std::vector<std::pair<QString, std::function<void()>>>& steps) {
    Check(window, name);
    for (const auto& [step, run] : steps) {
        run();
        Check(window, name + QStringLiteral(": ") + step);
    }
}

void FitCheck::CheckScreen(QWidget& window, const QString& name) {
    const QScreen* screen = window.screen();
    if (!screen) {
        return;
    }
    const QRect room = screen->availableGeometry();
    const QMargins frame =
        window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
    const auto add = [&](const QString& problem) {
        m_findings.push_back({name, Describe(window), window.windowTitle(), problem});
    };
    // The least it can be made, and the least its contents need: below that they are squeezed
    // or pushed out.
    QSize least = window.minimumSize();
    if (const QLayout* layout = window.layout()) {
        least = least.expandedTo(layout->totalMinimumSize());
    }
    const QSize framedLeast = least.grownBy(frame);
    if (framedLeast.width() > room.width() || framedLeast.height() > room.height()) {
        add(QStringLiteral("least size %1x%2 px with its frame, its screen has %3x%4")
                .arg(framedLeast.width())
                .arg(framedLeast.height())
                .arg(room.width())
                .arg(room.height()));
    }
    const QRect framed = window.geometry().marginsAdded(frame);
    if (!(window.windowState() & Qt::WindowMinimized) && !room.contains(framed)) {
        add(QStringLiteral("frame %1x%2 px at %3,%4 leaves its screen's %5x%6 at %7,%8")
                .arg(framed.width())
                .arg(framed.height())
                .arg(framed.x())
                .arg(framed.y())
                .arg(room.width())
                .arg(room.height())
                .arg(room.x())
                .arg(room.y()));
    }
}

void FitCheck::CheckReach(QWidget& window, const QString& name) {
    const auto squeezed = [&](const QWidget& laidOut) {
        const QLayout* layout = laidOut.layout();
        const QSize needs = layout ? layout->totalMinimumSize() : QSize();
        if (laidOut.isVisible() &&
            (laidOut.width() < needs.width() || laidOut.height() < needs.height())) {
            m_findings.push_back({name,
                                  Describe(laidOut),
                                  {},
                                  QStringLiteral("squeezed: its layout needs %1x%2 px, has %3x%4")
                                      .arg(needs.width())
                                      .arg(needs.height())
                                      .arg(laidOut.width())
                                      .arg(laidOut.height())});
        }
    };
    // Where its contents scroll, the window's own layout only holds the scrolling area.
    if (!controls::FormScaling::ScrolledContents(window)) {
        squeezed(window);
    }
    for (const QScrollArea* area : window.findChildren<QScrollArea*>()) {
        QWidget* contents = area->widget();
        if (!contents || !area->isVisible()) {
            continue;
        }
        squeezed(*contents);
        std::vector<QWidget*> scrolled;
        QLayoutItem* row = contents->layout() ? controls::ButtonRow(*contents->layout()) : nullptr;
        for (int i = 0; row && i < row->layout()->count(); ++i) {
            if (QWidget* button = row->layout()->itemAt(i)->widget()) {
                scrolled.push_back(button);
            }
        }
        if (!contents->layout() && contents == controls::FormScaling::ScrolledContents(window)) {
            for (QPushButton* button : LowestButtons(*contents)) {
                scrolled.push_back(button);
            }
        }
        for (const QWidget* button : scrolled) {
            m_findings.push_back(
                {name,
                 Describe(*button),
                 Caption(*button),
                 QStringLiteral("scrolls with the contents: a dialog's buttons stay in sight")});
        }
    }
    // The buttons kept below scrolling contents show whole from top to bottom as the window
    // stands (across, those of a hand-placed form's foot may scroll with the contents).
    QWidget* contents = controls::FormScaling::ScrolledContents(window);
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (!contents || contents->isAncestorOf(button) || !button->isVisible()) {
            continue;
        }
        const int top = button->mapTo(&window, QPoint()).y();
        int from = top;
        int to = top + button->height();
        for (const QWidget* up = button->parentWidget(); up; up = up->parentWidget()) {
            const int upTop = up == &window ? 0 : up->mapTo(&window, QPoint()).y();
            from = std::max(from, upTop);
            to = std::min(to, upTop + up->height());
            if (up == &window) {
                break;
            }
        }
        if (from != top || to != top + button->height()) {
            m_findings.push_back({name,
                                  Describe(*button),
                                  Caption(*button),
                                  QStringLiteral("below the contents, %1 of its %2 px out of sight")
                                      .arg(button->height() - std::max(0, to - from))
                                      .arg(button->height())});
        }
    }
}

void FitCheck::CheckPages(QWidget& window, QWidget& scope, const QString& name) {
    // The stacks of this scope that no other stack of it holds.
    std::vector<QStackedWidget*> stacks;
    for (QStackedWidget* stack : scope.findChildren<QStackedWidget*>()) {
        bool nested = false;
        for (QWidget* up = stack->parentWidget(); up && up != &scope; up = up->parentWidget()) {
            nested = nested || qobject_cast<QStackedWidget*>(up);
        }
        if (!nested && stack->isVisible()) {
            stacks.push_back(stack);
        }
    }
    for (QStackedWidget* stack : stacks) {
        auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
        const int kept = stack->currentIndex();
        for (int page = 0; page < stack->count(); ++page) {
            if (tabs && (!tabs->isTabVisible(page) || !tabs->isTabEnabled(page))) {
                continue;
            }
            const QString pageName =
                tabs ? tabs->tabText(page) : QStringLiteral("page %1").arg(page + 1);
            if (page != kept) {
                tabs ? tabs->setCurrentIndex(page) : stack->setCurrentIndex(page);
                QApplication::processEvents();
                CheckShown(window, *stack->widget(page), name + QStringLiteral(" / ") + pageName);
            }
            CheckPages(window, *stack->widget(page), name + QStringLiteral(" / ") + pageName);
        }
        if (stack->currentIndex() != kept) {
            tabs ? tabs->setCurrentIndex(kept) : stack->setCurrentIndex(kept);
            QApplication::processEvents();
        }
    }
    if (&scope == &window) {
        CheckShown(window, scope, name);
    }
}

void FitCheck::CheckShown(QWidget& window, QWidget& scope, const QString& name) {
    std::vector<TextItem> items;
    std::vector<QWidget*> targets;
    QList<QWidget*> widgets = scope.findChildren<QWidget*>();
    widgets.prepend(&scope);
    for (QWidget* widget : widgets) {
        if (!widget->isVisible() || widget->isWindow() != (widget == &window)) {
            continue;
        }
        TextItems(*widget, items);
        if (IsOverlapTarget(*widget, scope)) {
            targets.push_back(widget);
        }
    }
    const auto add = [&](const TextItem& item, const QString& problem) {
        m_findings.push_back({name, Describe(*item.widget), item.text, problem});
    };
    CheckPlacement(window, widgets, name);
    CheckPictures(widgets, name);
    std::vector<std::pair<const TextItem*, QRect>> inks;
    std::vector<QRect> wholeInks;
    std::vector<QRect> glyphs;
    for (const TextItem& item : items) {
        const QFontMetrics metrics(item.font);
        const int height =
            item.multiLine ? item.need.height() - metrics.descent() : metrics.ascent();
        const QSize room = ReadingRoom(item).size();
        if (item.need.width() > room.width() || height > room.height()) {
            add(item,
                QStringLiteral("cut: needs %1x%2 px, has %3x%4")
                    .arg(item.need.width())
                    .arg(height)
                    .arg(room.width())
                    .arg(room.height()));
            continue;
        }
        if (!item.shown) {
            continue;
        }
        if (item.clipped) {
            if (const QWidget* edge = CuttingEdge(*item.widget, window, InkRect(item))) {
                add(item, QStringLiteral("cut by the edge of ") + Describe(*edge));
                continue;
            }
        }
        const QPoint origin = item.widget->mapTo(&window, QPoint());
        wholeInks.push_back(InkRect(item).translated(origin));
        inks.emplace_back(&item, ShownPart(*item.widget, window, wholeInks.back()));
        const QRect glyph = GlyphRect(item);
        glyphs.push_back(
            glyph.isEmpty() ? glyph : ShownPart(*item.widget, window, glyph.translated(origin)));
    }
    std::vector<std::pair<const QWidget*, QRect>> captions;
    for (const auto& [item, ink] : inks) {
        if (IsRowCaption(*item)) {
            captions.emplace_back(item->widget, InkRect(*item).translated(item->widget->pos()));
        }
    }
    CheckRows(captions, name);
    const auto overlaps = [](const QRect& a, const QRect& b) {
        const QRect both = a.intersected(b);
        return both.width() >= kOverlapPixels && both.height() >= kOverlapPixels;
    };
    // Letters that meet another text's, or a control, beside or above them (less than the
    // overlap above): they read as one.
    const auto touches = [](const QRect& glyph, const QRect& other) {
        return !glyph.isEmpty() && !other.isEmpty() &&
               glyph.adjusted(-kClearPixels, -kClearPixels, kClearPixels, kClearPixels)
                   .intersects(other);
    };
    // The controls, in scrolling areas too, as those show them, and whole.
    std::vector<std::pair<const QWidget*, std::pair<QRect, QRect>>> controls;
    for (const QWidget* widget : widgets) {
        if (widget->isVisible() && !widget->isWindow() && ShowsBeside(*widget, scope)) {
            const QRect whole(widget->mapTo(&window, QPoint()), widget->size());
            controls.push_back({widget, {ShownPart(*widget, window, whole), whole}});
        }
    }
    // A text or control cut by the edge of a scrolling area inside the window, where another
    // control stands right beyond that edge, reads as drawn under that control.
    const auto beside = [&](const QWidget& cut, const QRect& whole, const QRect& shown) {
        for (const QRect& strip : BeyondCut(whole, shown)) {
            for (const auto& [other, parts] : controls) {
                if (other != &cut && !other->isAncestorOf(&cut) && !cut.isAncestorOf(other) &&
                    strip.intersects(parts.first)) {
                    return other;
                }
            }
        }
        return static_cast<const QWidget*>(nullptr);
    };
    const auto besideText = [](const QWidget& other) {
        return QStringLiteral("cut by the edge of its scrolling area beside ") + Describe(other);
    };
    for (const auto& [control, parts] : controls) {
        if (const QWidget* other = beside(*control, parts.second, parts.first)) {
            m_findings.push_back({name, Describe(*control), Caption(*control), besideText(*other)});
        }
    }
    for (std::size_t i = 0; i < inks.size(); ++i) {
        if (const QWidget* other = beside(*inks[i].first->widget, wholeInks[i], inks[i].second)) {
            add(*inks[i].first, besideText(*other));
        }
    }
    for (std::size_t i = 0; i < inks.size(); ++i) {
        const auto& [item, ink] = inks[i];
        for (std::size_t j = i + 1; j < inks.size(); ++j) {
            const auto& [other, otherInk] = inks[j];
            const bool related =
                (item->widget == other->widget && !(item->painted && other->painted)) ||
                (item->widget->isAncestorOf(other->widget) && !item->isTitle) ||
                (other->widget->isAncestorOf(item->widget) && !other->isTitle);
            if (!related && overlaps(ink, otherInk)) {
                add(*other,
                    QStringLiteral("overlaps %1 \"%2\"").arg(Describe(*item->widget), item->text));
            } else if (!related && item->widget != other->widget && touches(glyphs[i], glyphs[j])) {
                add(*other,
                    QStringLiteral("touches %1 \"%2\"").arg(Describe(*item->widget), item->text));
            }
        }
        for (QWidget* target : targets) {
            if (target == item->widget || target->isAncestorOf(item->widget) ||
                (item->widget->isAncestorOf(target) && !item->isTitle)) {
                continue;
            }
            const QRect area =
                ShownPart(*target, window, QRect(target->mapTo(&window, QPoint()), target->size()));
            if (overlaps(ink, area)) {
                add(*item, QStringLiteral("overlaps ") + Describe(*target));
            } else if (touches(glyphs[i], area)) {
                add(*item, QStringLiteral("touches ") + Describe(*target));
            }
        }
    }
}

void FitCheck::CheckPlacement(QWidget& window,
                              const QList<QWidget*>& widgets,
                              const QString& name) {
    // A widget pushed out takes its children with it: only the outermost is reported.
    QSet<const QWidget*> pushedOut;
    for (QWidget* widget : widgets) {
        if (!widget->isVisible() || widget->isWindow() || widget->rect().isEmpty()) {
            continue;
        }
        bool inside = false;
        for (const QWidget* up = widget->parentWidget(); up && up != &window;
             up = up->parentWidget()) {
            inside = inside || pushedOut.contains(up);
        }
        // A label's text is looked at by the text rules, as far as the user can see it.
        const auto* label = qobject_cast<const QLabel*>(widget);
        if (inside || (label && !label->text().isEmpty()) || OnlyHolds(*widget)) {
            continue;
        }
        const Placement placement = Place(*widget, window);
        if (!placement.edge) {
            continue;
        }
        pushedOut.insert(widget);
        const QString size =
            QStringLiteral(" (%1x%2 px)").arg(widget->width()).arg(widget->height());
        const QString problem =
            placement.seen.isEmpty()
                ? QStringLiteral("wholly outside ") + Describe(*placement.edge) + size
                : QStringLiteral("pushed out of %1: %2")
                      .arg(Describe(*placement.edge),
                           OutsideText(widget->rect(), placement.seen) + QStringLiteral(" of") +
                               size);
        m_findings.push_back({name, Describe(*widget), Caption(*widget), problem});
    }
}

void FitCheck::CheckRows(const std::vector<std::pair<const QWidget*, QRect>>& captions,
                         const QString& name) {
    for (const auto& [caption, text] : captions) {
        // The field the caption names: the nearest on its right that its text meets.
        const QWidget* named = nullptr;
        for (const QObject* object : caption->parentWidget()->children()) {
            const auto* input =
                object->isWidgetType() ? static_cast<const QWidget*>(object) : nullptr;
            if (!input || !input->isVisible() || !IsRowInput(*input) || !HandPlaced(*input)) {
                continue;
            }
            const QRect field = input->geometry();
            const int shared =
                std::min(text.bottom(), field.bottom()) - std::max(text.top(), field.top()) + 1;
            if (text.right() < field.left() && shared > 0 &&
                (!named || field.left() < named->x())) {
                named = input;
            }
        }
        if (!named) {
            continue;
        }
        const QRect field = named->geometry();
        const int off = text.center().y() - field.center().y();
        if (std::abs(off) > std::max(2, field.height() / 4)) {
            m_findings.push_back({name,
                                  Describe(*named),
                                  Caption(*named),
                                  QStringLiteral("not in line with %1 \"%2\": %3 px %4")
                                      .arg(Describe(*caption), Caption(*caption))
                                      .arg(std::abs(off))
                                      .arg(off < 0 ? QStringLiteral("below its text")
                                                   : QStringLiteral("above its text"))});
        }
    }
}

void FitCheck::CheckPictures(const QList<QWidget*>& widgets, const QString& name) {
    for (QWidget* picture : widgets) {
        if (!picture->isVisible() || picture->isWindow() || !ShowsPicture(*picture)) {
            continue;
        }
        std::vector<std::pair<QWidget*, QRect>> placed;
        const QWidget* parent = picture->parentWidget();
        const QObjectList& near =
            qobject_cast<QLabel*>(picture) && parent ? parent->children() : picture->children();
        for (QObject* object : near) {
            auto* widget = object->isWidgetType() ? static_cast<QWidget*>(object) : nullptr;
            if (widget && widget != picture && PlacedOver(*widget, *picture)) {
                const QRect place = widget->parentWidget() == picture
                                        ? widget->geometry()
                                        : widget->geometry().translated(-picture->pos());
                placed.emplace_back(widget, place);
            }
        }
        if (qobject_cast<QLabel*>(picture)) {
            for (QObject* object : picture->children()) {
                auto* widget = object->isWidgetType() ? static_cast<QWidget*>(object) : nullptr;
                if (widget && PlacedOver(*widget, *picture)) {
                    placed.emplace_back(widget, widget->geometry());
                }
            }
        }
        if (placed.empty()) {
            continue;
        }
        const QRect painted = PaintedPart(*picture);
        if (painted.isEmpty()) {
            continue;
        }
        for (const auto& [widget, place] : placed) {
            if (!painted.contains(place)) {
                m_findings.push_back(
                    {name,
                     Describe(*widget),
                     Caption(*widget),
                     QStringLiteral("off the picture of %1: %2")
                         .arg(Describe(*picture), OutsideText(place, place.intersected(painted)))});
            }
        }
    }
}

std::string FitCheck::Report() const {
    std::ostringstream out;
    for (const FitFinding& finding : m_findings) {
        out << finding.window.toStdString() << " | " << finding.widget.toStdString() << " | \""
            << finding.text.toStdString() << "\" | " << finding.problem.toStdString() << "\n";
    }
    return out.str();
}

}  // namespace test
