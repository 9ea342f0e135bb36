/*
 * Ties a slider and a spin edit to one value, range and step. A slider move is rounded and copied
 * to the edit; an edit change is rounded if the pair asks for it, handed to OnEdit and then copied
 * to the slider. Two flags, one for each handler, make a handler return at once when its own work
 * sets it off again.
 */
#include "console/processing/config/slider_edit_pair.h"

#include "console/shell/qvx_utilities.h"

namespace processing {

SliderEditPair::SliderEditPair(controls::Prompter& prompter,
                               controls::TimerSource& timers,
                               QWidget& parent,
                               const PairSpec& spec)
    : slider(timers, &parent),
      edit(prompter, timers, &parent),
      m_step(spec.step),
      m_roundEdit(spec.roundEdit) {
    slider.SetOrientation(spec.orientation == Qt::Vertical ? controls::vorVertical
                                                           : controls::vorHorizontal);
    // Either bound may lie beyond the other's default: the maximum goes first, then again.
    slider.SetPositionMax(spec.maxValue);
    slider.SetPositionMin(spec.minValue);
    slider.SetPositionMax(spec.maxValue);
    slider.SetPosition(spec.minValue);
    controls::MinMaxSliderModel& model = slider.Model();
    model.SetIncrement(spec.step);
    model.SetShowMinMax(false);
    model.SetMinMax(spec.minValue, spec.maxValue);
    slider.SetKeySteps(spec.arrowStep, spec.pageStep, spec.arrowStep);
    slider.SetBackGroundColor(parent.palette().color(QPalette::Window));
    edit.Configure(spec.precision, spec.step, spec.minValue, spec.maxValue, spec.minValue);
    edit.Model().SetIncOnly(!spec.typing);
    edit.Model().SetUnitText(QString::fromLatin1(spec.unitText));
    edit.setAlignment(Qt::AlignCenter);
    // Hooked up last, so the range and start values set above run neither handler. The lambdas
    // hold `this`, so a pair must stay at its address.
    slider.OnPositionChange = [this] { SliderMoved(); };
    edit.OnChange = [this] { EditChanged(); };
}

void SliderEditPair::Place(const QRect& sliderRect, const QRect& editRect) {
    slider.setGeometry(sliderRect);
    edit.setGeometry(editRect);
}

void SliderEditPair::SetEnabled(bool enabled) {
    slider.setEnabled(enabled);
    edit.setEnabled(enabled);
}

void SliderEditPair::SliderMoved() {
    if (m_inSlider) {
        return;
    }
    m_inSlider = true;
    const double rounded = shell::RoundToStep(slider.Position(), m_step);
    // Puts the slider itself on the step; m_inSlider stops this move from entering the handler
    // again.
    slider.SetPosition(rounded);
    edit.SetValue(rounded);
    m_inSlider = false;
}

void SliderEditPair::EditChanged() {
    if (m_inEdit) {
        return;
    }
    m_inEdit = true;
    if (m_roundEdit) {
        edit.SetValue(shell::RoundToStep(edit.Value(), m_step));
    }
    if (OnEdit) {
        OnEdit(edit.Value());
    }
    // The slider takes the edit's value as it stands: with m_inSlider set, SliderMoved returns
    // before it could round that value back into the edit.
    m_inSlider = true;
    slider.SetPosition(edit.Value());
    m_inSlider = false;
    m_inEdit = false;
}

}  // namespace processing
