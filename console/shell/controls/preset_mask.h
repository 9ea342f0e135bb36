#pragma once

#include <QColor>
#include <QLabel>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "console/shell/controls/painted_texts.h"

namespace controls {

// One cell of the preset mask: the state of one control pin, 0 low ("L"), 1 not set (empty),
// 2 high ("H"). A press cycles not set, high, low.
class TBitMask : public QLabel {
  public:
    static constexpr int kLow = 0;
    static constexpr int kNotSet = 1;
    static constexpr int kHigh = 2;

    TBitMask(int position, QWidget* parent);

    // The cells' font: Arial 8 points, bold.
    static QFont StateFont();

    int Position() const { return m_position; }

    int State() const { return m_state; }

    // Shows `state`; fires nothing.
    void SetState(int state);

    // Called after a press changed the state.
    std::function<void(TBitMask& cell)> onChange;

  protected:
    void mousePressEvent(QMouseEvent* event) override;

  private:
    int m_position;
    int m_state = kNotSet;
};

// A row of cells, one per control pin, each cycling through high, low and not set when clicked,
// with an optional caption under each cell in the mask's font. A cell is `ObjectWidth` wide, or
// as wide as its state letters or its caption need under their fonts, whichever is more; the
// mask places its cells itself (the form scaling leaves them) and lays them out again when
// polished and when its font changes.
class TQVXPresetMask : public QWidget, public controls::PaintsTexts {
  public:
    explicit TQVXPresetMask(QWidget* parent = nullptr);

    int MaskCount() const { return static_cast<int>(m_cells.size()); }

    // Rebuilds the row: `count` cells, all not set.
    void SetMaskCount(int count);

    int ObjectWidth() const { return m_objectWidth; }

    void SetObjectWidth(int width);

    int Spacing() const { return m_spacing; }

    void SetSpacing(int spacing);

    void SetColor(const QColor& color);
    void SetFontColor(const QColor& color);

    // Cell `index` (1 to MaskCount) shows `state` (0 to 2) without an event; others ignored.
    void SetMaskState(int index, int state);

    // The state of cell `index` (1 to MaskCount); 1 for any other index.
    int MaskState(int index) const;

    TBitMask* Cell(int index) const;

    // One caption per cell, from the first; none by default.
    void SetCaptions(const QStringList& captions);

    // The captions under their cells.
    std::vector<PaintedText> PaintedTexts() const override;

    // A cell was clicked: the cell, its position (pin) and its new state.
    std::function<void(TBitMask& cell, int pin, int state)> OnPresetMaskChange;

  protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void LayOut();
    QSize CellSize() const;

    std::vector<TBitMask*> m_cells;  // children of the mask
    QStringList m_captions;
    int m_objectWidth = 13;
    int m_spacing = 0;
    QColor m_color;
    QColor m_fontColor = Qt::black;
};

}  // namespace controls
