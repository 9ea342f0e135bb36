#pragma once

#include <QLineEdit>
#include <functional>
#include <memory>

#include "console/shell/controls/prompter.h"
#include "console/shell/controls/spin_value_model.h"
#include "console/shell/controls/timer_source.h"

namespace controls {

// The console's numeric entry field: a one-line edit with two painted step buttons at its right
// end that repeat while held (after 0.4 s, then every 0.1 s, on the timer source). The value
// rules live in `SpinValueModel`. A refused key and a step of a read-only field beep through
// the prompter. GUI thread only; the prompter and the timer source outlive the edit.
class TvnSpinEdit : public QLineEdit {
  public:
    TvnSpinEdit(Prompter& prompter, TimerSource& timers, QWidget* parent = nullptr);
    ~TvnSpinEdit() override;

    // After a committed change of the value (Enter, a step, leaving the field, code).
    std::function<void()> OnChange;

    SpinValueModel& Model() { return m_model; }

    const SpinValueModel& Model() const { return m_model; }

    double Value() const { return m_model.Value(); }

    void SetValue(double value) { m_model.SetValue(value); }

    void Configure(
        int precision, double increment, double minValue, double maxValue, double value) {
        m_model.Configure(precision, increment, minValue, maxValue, value);
    }

    void SetText(const QString& text) { m_model.SetText(text); }

    QString GetText() const { return text(); }

    void UpClick() { StepBy(+1); }

    void DownClick() { StepBy(-1); }

    // The two step buttons, in the edit's coordinates.
    QRect UpButtonRect() const;
    QRect DownButtonRect() const;

    static constexpr int kButtonWidth = 15;
    static constexpr platform::sync::Tick kFirstRepeatMs = 400;
    static constexpr platform::sync::Tick kRepeatMs = 100;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    enum class Held { None, Up, Down };

    void StepBy(int direction);
    void SelectNumberPart();
    void Repeat();
    void ClickHeld();

    Prompter& m_prompter;
    SpinValueModel m_model;
    std::unique_ptr<ConsoleTimer> m_repeat;
    Held m_held = Held::None;
};

}  // namespace controls
