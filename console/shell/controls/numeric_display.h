#pragma once

#include <QWidget>
#include <functional>

namespace controls {

// A read-only number with a unit text (the strips' post-gain display). OnChange fires on every
// set, equal values included: a strip feeds its bar meter from it.
class TNumericDisplay : public QWidget {
  public:
    explicit TNumericDisplay(QWidget* parent = nullptr);

    std::function<void()> OnChange;

    double Value() const { return m_value; }

    void SetValue(double value);
    void SetPrecision(int precision);
    void SetUnitText(const QString& unitText);

    // What the display shows: the value with its decimals, then the unit text.
    QString Text() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double m_value = 0;
    int m_precision = 0;
    QString m_unitText;
};

}  // namespace controls
