#pragma once

#include <QColor>
#include <QWidget>

namespace keypad {

// The status bar's connection lamp: a round lamp, always lit, in the colour of the connection's
// state, as high as a line of the status bar's text.
class TConnectionLamp final : public QWidget {
  public:
    explicit TConnectionLamp(QWidget* parent = nullptr);

    QColor Color() const { return m_color; }

    void SetColor(const QColor& color);

    QSize sizeHint() const override;

    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor m_color = Qt::red;
};

}  // namespace keypad
