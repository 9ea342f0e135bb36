/*
 * Builds a row of clickable three-state cells and sizes it from its contents. Setters that affect
 * size or colour end in LayOut, which takes one cell size from CellSize, fixes the mask's own
 * size, and places and colours the cells. Captions are not child widgets: PaintedTexts works out
 * their rooms from the same cell size and the paint draws them. A press runs from the cell's
 * onChange to the mask's OnPresetMaskChange, while states set from code notify nobody.
 */
#include "console/shell/controls/preset_mask.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "console/shell/controls/form_scaling.h"

namespace controls {

namespace {

constexpr int kCellHeight = 16;
constexpr int kDefaultCells = 10;

}  // namespace

TBitMask::TBitMask(int position, QWidget* parent) : QLabel(parent), m_position(position) {
    setAlignment(Qt::AlignCenter);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setFont(StateFont());
    // Makes the cell fill itself with the Window colour that LayOut gives it.
    setAutoFillBackground(true);
}

QFont TBitMask::StateFont() {
    QFont bold(QStringLiteral("Arial"));
    bold.setPointSize(8);
    bold.setBold(true);
    return bold;
}

void TBitMask::SetState(int state) {
    m_state = state;
    setText(state == kHigh ? QStringLiteral("H") : state == kLow ? QStringLiteral("L") : QString());
}

void TBitMask::mousePressEvent(QMouseEvent* event) {
    SetState(m_state == kNotSet ? kHigh : m_state == kHigh ? kLow : kNotSet);
    event->accept();
    if (onChange) {
        onChange(*this);
    }
}

TQVXPresetMask::TQVXPresetMask(QWidget* parent)
    : QWidget(parent), m_color(palette().color(QPalette::Base)) {
    FormScaling::PlacesOwnChildren(*this);
    SetMaskCount(kDefaultCells);
}

// Deletes the old cells, so pointers got earlier from Cell no longer hold. Their states go with
// them, while captions, colours and spacing stay and are applied to the new row.
void TQVXPresetMask::SetMaskCount(int count) {
    for (TBitMask* cell : m_cells) {
        delete cell;
    }
    m_cells.clear();
    for (int k = 1; k <= count; ++k) {
        auto* cell = new TBitMask(k, this);
        cell->onChange = [this](TBitMask& changed) {
            if (OnPresetMaskChange) {
                OnPresetMaskChange(changed, changed.Position(), changed.State());
            }
        };
        // A child added to a parent already on screen stays hidden until it is shown.
        cell->show();
        m_cells.push_back(cell);
    }
    LayOut();
}

void TQVXPresetMask::SetObjectWidth(int width) {
    m_objectWidth = width;
    LayOut();
}

void TQVXPresetMask::SetSpacing(int spacing) {
    m_spacing = spacing;
    LayOut();
}

void TQVXPresetMask::SetColor(const QColor& color) {
    m_color = color;
    LayOut();
}

void TQVXPresetMask::SetFontColor(const QColor& color) {
    m_fontColor = color;
    LayOut();
}

void TQVXPresetMask::SetMaskState(int index, int state) {
    // The three states are consecutive numbers, so a range check is enough to refuse others.
    if (TBitMask* cell = Cell(index); cell && state >= TBitMask::kLow && state <= TBitMask::kHigh) {
        cell->SetState(state);
    }
}

int TQVXPresetMask::MaskState(int index) const {
    const TBitMask* cell = Cell(index);
    return cell ? cell->State() : TBitMask::kNotSet;
}

TBitMask* TQVXPresetMask::Cell(int index) const {
    if (index < 1 || index > MaskCount()) {
        return nullptr;
    }
    return m_cells[static_cast<std::size_t>(index - 1)];
}

void TQVXPresetMask::SetCaptions(const QStringList& captions) {
    m_captions = captions;
    LayOut();
    // New captions that need the same room leave the geometry as it was, so the repaint is asked
    // for here.
    update();
}

std::vector<PaintedText> TQVXPresetMask::PaintedTexts() const {
    std::vector<PaintedText> texts;
    const QSize cell = CellSize();
    // Captions beyond the last cell are dropped, and cells beyond the last caption get none.
    const int count = std::min(MaskCount(), static_cast<int>(m_captions.size()));
    for (int k = 0; k < count; ++k) {
        texts.push_back({m_captions[k],
                         QRect(k * (cell.width() + m_spacing),
                               cell.height(),
                               cell.width(),
                               fontMetrics().height()),
                         font(),
                         Qt::AlignHCenter | Qt::AlignTop,
                         false});
    }
    return texts;
}

bool TQVXPresetMask::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The form scaling has scaled the mask's size as it was polished: the cells' fonts set it.
    if (event->type() == QEvent::Polish) {
        LayOut();
    }
    return handled;
}

void TQVXPresetMask::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The caption font sets both the cells' width and the height of the caption row.
        LayOut();
    }
}

void TQVXPresetMask::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    for (const PaintedText& text : PaintedTexts()) {
        PaintText(painter, text);
    }
}

// One size serves every cell and the widest need wins: with ObjectWidth 13, a caption 20 pixels
// wide makes all cells at least 22.
QSize TQVXPresetMask::CellSize() const {
    const QFontMetrics state(TBitMask::StateFont());
    const QFontMetrics caption(font());
    const int frame = m_cells.empty() ? 1 : m_cells.front()->frameWidth();
    int width = m_objectWidth;
    for (const QString& letter : {QStringLiteral("H"), QStringLiteral("L")}) {
        width = std::max(width, state.size(Qt::TextSingleLine, letter).width() + 2 * (frame + 1));
    }
    for (const QString& text : m_captions) {
        width = std::max(width, caption.size(Qt::TextSingleLine, text).width() + 2);
    }
    return {width, std::max(kCellHeight, state.height() + 2 * frame)};
}

void TQVXPresetMask::LayOut() {
    const int count = MaskCount();
    const QSize cell = CellSize();
    const int captions = m_captions.isEmpty() ? 0 : fontMetrics().height();
    // Ten cells of 22 with spacing 2 take 10 × 22 + 9 × 2 = 238 pixels; the max keeps an empty row
    // from counting a negative gap.
    setFixedSize(count * cell.width() + std::max(count - 1, 0) * m_spacing,
                 cell.height() + captions);
    for (TBitMask* each : m_cells) {
        // Positions count from 1, so the third cell of such a row starts at 2 × 24 = 48, the same
        // left edge PaintedTexts gives its caption.
        each->setGeometry(
            (each->Position() - 1) * (cell.width() + m_spacing), 0, cell.width(), cell.height());
        QPalette colours = each->palette();
        colours.setColor(QPalette::Window, m_color);
        colours.setColor(QPalette::WindowText, m_fontColor);
        each->setPalette(colours);
    }
}

}  // namespace controls
