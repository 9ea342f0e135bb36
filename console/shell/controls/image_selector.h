#pragma once

#include <QLabel>
#include <QPixmap>
#include <functional>

namespace controls {

// A picture that acts as a toggle button, with pictures for up and down, each plain and while
// the mouse is over it. A left press while enabled toggles Down and shows the mouse-over
// picture of the new state.
class TkwImageSelector : public QLabel {
  public:
    enum class Picture { Up, Down, UpMouseOver, DownMouseOver };

    explicit TkwImageSelector(QWidget* parent = nullptr);

    bool Down() const { return m_down; }

    // Shows ImageDown or ImageUp; fires nothing.
    void SetDown(bool down);

    void SetImageUp(const QPixmap& picture) { SetPicture(Picture::Up, picture); }

    void SetImageDown(const QPixmap& picture) { SetPicture(Picture::Down, picture); }

    void SetImageUpMouseOver(const QPixmap& picture) { SetPicture(Picture::UpMouseOver, picture); }

    void SetImageDownMouseOver(const QPixmap& picture) {
        SetPicture(Picture::DownMouseOver, picture);
    }

    // Which of the four pictures is shown.
    Picture Shown() const { return m_shown; }

    std::function<void()> OnMouseEnter;
    std::function<void()> OnMouseLeave;
    // After a press toggled Down.
    std::function<void()> OnMouseDown;

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void SetPicture(Picture which, const QPixmap& picture);
    void Show(Picture which);

    bool m_down = false;
    Picture m_shown = Picture::Up;
    QPixmap m_pictures[4];
};

}  // namespace controls
