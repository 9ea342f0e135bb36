#pragma once

#include <QColor>
#include <QPushButton>
#include <QToolButton>
#include <functional>

namespace controls {

// The face colour of a coloured button: the parent's background while ParentColor is set (the
// default), else Color.
class FaceColor {
  public:
    bool ParentColor() const { return m_parentColor; }

    QColor Color() const { return m_color; }

    QColor Face(const QWidget& button) const;

  protected:
    bool m_parentColor = true;
    QColor m_color;
};

// A push button (with or without a picture beside its caption) whose face takes a chosen
// colour inside the style's frame. A disabled button shows its caption without the
// accelerator mark.
class TColorButton : public QPushButton, public FaceColor {
  public:
    explicit TColorButton(const QString& caption = {}, QWidget* parent = nullptr);

    void SetColor(const QColor& color);
    void SetParentColor(bool parentColor);

    // The caption as drawn now.
    QString DisplayedCaption() const;

    // Called after the button is drawn, with the face rectangle, for extra drawing.
    std::function<void(QPainter& painter, const QRect& face)> OnDrawButton;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// The same with a picture (glyph) beside the caption.
using TColorBitBtn = TColorButton;

// A speed button whose face takes a chosen colour. In a group (GroupIndex above 0) of the same
// parent one button at a time is down; AllowAllUp lets the down one be raised again. Its click
// fires for the user only, not for Down set by code.
class TColorSpeedButton : public QToolButton, public FaceColor {
  public:
    explicit TColorSpeedButton(QWidget* parent = nullptr);

    void SetColor(const QColor& color);
    void SetParentColor(bool parentColor);

    int GroupIndex() const { return m_groupIndex; }

    void SetGroupIndex(int groupIndex) { m_groupIndex = groupIndex; }

    bool AllowAllUp() const { return m_allowAllUp; }

    void SetAllowAllUp(bool allowAllUp) { m_allowAllUp = allowAllUp; }

    bool Down() const { return m_down; }

    // Raises the others of the group when set; fires nothing.
    void SetDown(bool down);

    std::function<void()> OnClick;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    int m_groupIndex = 0;
    bool m_allowAllUp = false;
    bool m_down = false;
};

}  // namespace controls
