#pragma once

#include <QWidget>

class QHBoxLayout;
class QScrollArea;
class QToolButton;

namespace controls {

// A row of controls (the main window's view tabs) that keeps each at its width: where its room
// is narrower than the row, the row scrolls sideways, by two arrow buttons at its end and by
// the wheel, and to a control asked to be seen. GUI thread.
class ScrollingRow final : public QWidget {
  public:
    explicit ScrollingRow(QWidget* parent = nullptr);

    // The widget the row's controls are made in, and the layout they are added to.
    QWidget& Contents() const { return *m_contents; }

    QHBoxLayout& Row() const { return *m_row; }

    // Scrolls the row the least that shows `control` whole, where the room allows.
    void EnsureVisible(QWidget& control);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    void Place();
    void Scroll(int pixels);
    void UpdateArrows();

    QScrollArea* m_area;
    QWidget* m_contents;
    QHBoxLayout* m_row;
    QToolButton* m_left;
    QToolButton* m_right;
};

}  // namespace controls
