#pragma once

#include <QAbstractButton>
#include <QColor>
#include <functional>

#include "console/shell/controls/painted_texts.h"

namespace controls {

// A checkable switch with a lamp and a caption (the strips' mute and NOM buttons). OnChangeUser
// fires only when a person switches it; a change from code fires OnChange alone.
class TLedSwitch : public QAbstractButton, public PaintsTexts {
  public:
    explicit TLedSwitch(QWidget* parent = nullptr);

    std::function<void()> OnChange;
    std::function<void()> OnChangeUser;

    QColor ActiveColor() const { return m_activeColour; }

    void SetActiveColor(const QColor& colour);

    QSize sizeHint() const override;

    // The caption under the lamp, inside the frame.
    std::vector<PaintedText> PaintedTexts() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // The lamp's top: its margin where the caption's font leaves the room, less where not.
    int LampTop() const;

    QColor m_activeColour = Qt::green;
};

}  // namespace controls
