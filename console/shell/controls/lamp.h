#pragma once

#include <QColor>
#include <QWidget>

namespace controls {

// A rectangular lamp: filled with its lit colour while active, else with a dark shade of it,
// inside a thin sunken frame.
class Lamp : public QWidget {
  public:
    explicit Lamp(QWidget* parent = nullptr);

    bool Active() const { return m_active; }

    void SetActive(bool active);

    QColor ActiveColor() const { return m_activeColor; }

    void SetActiveColor(const QColor& color);

    // The colour the lamp shows now.
    QColor ShownColor() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool m_active = false;
    QColor m_activeColor = Qt::green;
};

}  // namespace controls
