#pragma once

#include <QWidget>

#include "console/shell/controls/min_max_slider.h"
#include "console/shell/controls/spin_edit.h"

namespace views {

class TCoreGrid;

// The small level editor a grid opens beside its selected cell: a tool window titled "Level"
// with a close button only, a vertical slider over a numeric field, both in dB. Every change
// goes at once to the grid's selected crosspoint; the window closes and frees itself when it
// loses activation or Enter or Escape reaches it.
class TfrmCrosspointEditor : public QWidget {
  public:
    TfrmCrosspointEditor(TCoreGrid& grid,
                         controls::Prompter& prompter,
                         controls::TimerSource& timers);

    void SetColor(const QColor& color);

    controls::TvnMinMaxSlider& Slider() { return m_slider; }

    controls::TvnSpinEdit& Field() { return m_field; }

  protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Set while the editor moves its own two controls.
    class MovingGuard {
      public:
        explicit MovingGuard(bool& moving) : m_moving(moving) { m_moving = true; }

        ~MovingGuard() { m_moving = false; }

        MovingGuard(const MovingGuard&) = delete;
        MovingGuard& operator=(const MovingGuard&) = delete;

      private:
        bool& m_moving;
    };

    void SliderMoved();
    void FieldChanged();
    void WriteLevel(double level);
    void KeepOnScreen();

    TCoreGrid& m_grid;
    controls::Prompter& m_prompter;
    controls::TvnMinMaxSlider m_slider;
    controls::TvnSpinEdit m_field;
    bool m_moving = false;
    bool m_wasActive = false;
};

}  // namespace views
