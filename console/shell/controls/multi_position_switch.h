#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

namespace controls {

// A switch of n labelled positions (the strips' coarse gain), moved by a click on a position or
// by the arrow keys. OnPositionChange fires for every change, from code or a person alike;
// hosts that set it from code guard with their own updating mark.
class TMultiPositionSwitch : public QWidget {
  public:
    explicit TMultiPositionSwitch(QWidget* parent = nullptr);

    std::function<void()> OnPositionChange;

    // One position per label; the position is kept within them.
    void SetLabels(const QStringList& labels);

    const QStringList& Labels() const { return m_labels; }

    int Position() const { return m_position; }

    void SetPosition(int position);

    // The rectangle of position i, in the widget.
    QRect PositionRect(int i) const;
    // Where the label of position i is drawn: above the handle, whatever the position.
    QRect LabelRect(int i) const;
    // The handle, on the track at the current position.
    QRect ThumbRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    static constexpr int kThumbHalf = 6;

    // The line the handle runs on.
    int Track() const;

    QStringList m_labels;
    int m_position = 0;
};

}  // namespace controls
