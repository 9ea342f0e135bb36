#pragma once

#include <QAbstractButton>
#include <QColor>
#include <functional>

namespace controls {

// A checkable switch with a lamp and a caption (the strips' mute and NOM buttons). OnChangeUser
// fires only when a person switches it; a change from code fires OnChange alone.
class TLedSwitch : public QAbstractButton {
  public:
    explicit TLedSwitch(QWidget* parent = nullptr);

    std::function<void()> OnChange;
    std::function<void()> OnChangeUser;

    QColor ActiveColor() const { return m_activeColour; }

    void SetActiveColor(const QColor& colour);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor m_activeColour = Qt::green;
};

}  // namespace controls
