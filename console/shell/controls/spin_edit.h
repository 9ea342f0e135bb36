#pragma once

#include <QLineEdit>
#include <functional>
#include <memory>
#include <optional>

#include "console/shell/controls/prompter.h"
#include "console/shell/controls/spin_value_model.h"
#include "console/shell/controls/timer_source.h"

namespace controls {

// The least height of a spin edit: its font's line height, a quarter of the smaller of that and
// the system font's, four borders, and one more pixel.
int SpinEditMinHeight(int fontLineHeight, int systemLineHeight, int borderHeight);

// The up and down buttons at a spin edit's right end. Holding one repeats its click (after
// 0.4 s, then every 0.1 s, on the timer source), plus the click on release. It takes the focus
// only when made a tab stop and its edit cannot: then space clicks the focused button and the
// arrows the upper and lower one.
class TvnSpinButton : public QWidget {
  public:
    enum class Button { Up, Down };

    TvnSpinButton(TimerSource& timers, QWidget& focusControl);

    std::function<void()> OnUpClick;
    std::function<void()> OnDownClick;

    QRect UpButtonRect() const;
    QRect DownButtonRect() const;

    // The upper one at first; a press makes the pressed one focused.
    Button Focused() const { return m_focused; }

    void SetTabStop(bool tabStop);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void Click(Button button);
    void Repeat();

    QWidget& m_focusControl;
    std::unique_ptr<ConsoleTimer> m_repeat;
    std::optional<Button> m_held;
    Button m_focused = Button::Up;
};

// The console's numeric entry field: a one-line edit with its `TvnSpinButton` inside the right
// end. The value rules live in `SpinValueModel`. A refused key and a step of a read-only field
// beep through the prompter. GUI thread only; the prompter and the timer source outlive the
// edit.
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

    TvnSpinButton& SpinButton() { return *m_button; }

    static constexpr int kButtonWidth = 15;
    static constexpr platform::sync::Tick kFirstRepeatMs = 400;
    static constexpr platform::sync::Tick kRepeatMs = 100;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void StepBy(int direction);
    void SelectNumberPart();
    void KeepMinimumHeight();
    void PlaceButton();

    Prompter& m_prompter;
    SpinValueModel m_model;
    TvnSpinButton* m_button;
};

}  // namespace controls
