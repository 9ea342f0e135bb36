#pragma once

#include <QRect>
#include <functional>

#include "console/shell/controls/min_max_slider.h"
#include "console/shell/controls/spin_edit.h"

namespace processing {

// A slider and its spin edit over one range and step.
struct PairSpec {
    double minValue = 0;
    double maxValue = 0;
    double step = 1;
    double arrowStep = 1;  // the slider's keys
    double pageStep = 5;
    int precision = 0;
    bool typing = false;  // the edit takes typed input
    const char* unitText = "";
    Qt::Orientation orientation = Qt::Horizontal;
    // The edit's value is rounded to the step (and shown so) before it is written.
    bool roundEdit = false;
};

// A slider without range pointers beside a spin edit. The slider rounds its position to the
// step and moves the edit; the edit's committed value goes to `OnEdit` (where the page writes)
// and moves the slider. Each side's handler is detached while the other moves it. GUI thread.
class SliderEditPair {
  public:
    SliderEditPair(controls::Prompter& prompter,
                   controls::TimerSource& timers,
                   QWidget& parent,
                   const PairSpec& spec);

    // A refresh: moves the slider and the edit with it, also when the slider stays.
    void Show(double value) {
        slider.SetPosition(value);
        SliderMoved();
    }

    void Place(const QRect& sliderRect, const QRect& editRect);
    void SetEnabled(bool enabled);

    double Step() const { return m_step; }

    std::function<void(double value)> OnEdit;

    controls::TvnMinMaxSlider slider;
    controls::TvnSpinEdit edit;

  private:
    void SliderMoved();
    void EditChanged();

    double m_step;
    bool m_roundEdit;
    bool m_inSlider = false;
    bool m_inEdit = false;
};

}  // namespace processing
