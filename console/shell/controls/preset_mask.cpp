#include "console/shell/controls/preset_mask.h"

#include <QMouseEvent>

namespace controls {

namespace {

constexpr int kCellHeight = 16;
constexpr int kDefaultCells = 10;

}  // namespace

TBitMask::TBitMask(int position, QWidget* parent) : QLabel(parent), m_position(position) {
    setAlignment(Qt::AlignCenter);
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    QFont bold(QStringLiteral("Arial"));
    bold.setPointSize(8);
    bold.setBold(true);
    setFont(bold);
    setAutoFillBackground(true);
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
    SetMaskCount(kDefaultCells);
}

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

void TQVXPresetMask::LayOut() {
    const int count = MaskCount();
    setFixedSize(count * m_objectWidth + std::max(count - 1, 0) * m_spacing, kCellHeight);
    for (TBitMask* cell : m_cells) {
        cell->setGeometry(
            (cell->Position() - 1) * (m_objectWidth + m_spacing), 0, m_objectWidth, kCellHeight);
        QPalette colours = cell->palette();
        colours.setColor(QPalette::Window, m_color);
        colours.setColor(QPalette::WindowText, m_fontColor);
        cell->setPalette(colours);
    }
}

}  // namespace controls
