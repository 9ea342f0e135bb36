#pragma once

#include <QGroupBox>
#include <functional>
#include <memory>

#include "console/shell/controls/led_switch.h"
#include "console/shell/controls/meter.h"
#include "console/shell/controls/meter_attachments.h"
#include "console/shell/controls/min_max_slider.h"
#include "console/shell/controls/numeric_display.h"
#include "console/shell/controls/spin_edit.h"
#include "console/shell/object_events.h"
#include "platform/com/com_ptr.h"
#include "service/idl/channel_interfaces.h"
#include "service/idl/filter_interfaces.h"
#include "service/idl/meter_interfaces.h"

namespace views {

class TfrmBaseChannel;

// Where an upright gain block lies in a " Gain " group 120 pixels wide: the slider wide enough
// for its scale's numbers beside the range pointers and ticks, the edit right of it.
inline constexpr QRect kUprightGainSlider{4, 16, 52, 108};
inline constexpr QRect kUprightGainEdit{58, 60, 58, 21};

// The gain block every strip with a gain shares: a slider with the allowed range's pointers and
// a spin edit, -65 to 20 dB in steps of 0.5. The slider puts its position, rounded to the half,
// into the edit; the edit writes `Gain` through the strip's write path and moves the slider;
// the range pointers write `SetMinMax`.
class GainBlock {
  public:
    GainBlock(TfrmBaseChannel& strip,
              controls::Prompter& prompter,
              controls::TimerSource& timers,
              QWidget& parent,
              Qt::Orientation orientation);

    // Refreshes what `propId` (PRP_ALL: everything) covers from `channel`.
    void Refresh(IQVXChannel& channel, ePropertyOrd propId);
    // Places the slider and the edit.
    void Place(const QRect& slider, const QRect& edit);

    controls::TvnMinMaxSlider slider;
    controls::TvnSpinEdit edit;

  private:
    void EditChanged();
    void RangeChanged(double minValue, double maxValue);

    TfrmBaseChannel& m_strip;
};

// The meter block: the channel's meter object, switched on while the strip runs, feeding a
// numeric display that feeds the bar with its tick marks and position label. GUI thread.
class StripMeter : private shell::BaseObjEventHandler {
  public:
    // `colorPos1`: where the bar turns yellow, in percent of the scale.
    StripMeter(controls::TimerSource& timers,
               QWidget& parent,
               const QRect& bar,
               double levelMin,
               double levelMax,
               const QString& unitText,
               int colorPos1 = 95);
    ~StripMeter() override;
    StripMeter(const StripMeter&) = delete;
    StripMeter& operator=(const StripMeter&) = delete;

    // Takes `channel`'s meter of `type` (switched off first when running). Throws ServiceError.
    void Connect(IQVXChannel& channel, eMeterType type);
    // Switches the meter object on or off; every on is paired with one off.
    void SetRunning(bool running);
    // The display rule: live shows the meter object's level; otherwise the bar rests at the
    // bottom of its scale and levels are not shown.
    void ApplyDisplayRule(bool live);
    void SetRange(double levelMin, double levelMax);

    bool Running() const { return m_running; }

    IQVXMeter* Object() const { return m_meter.Get(); }

    controls::TvnMeter bar;
    controls::TvnTickMarks ticks;
    controls::TvnPositionLabel label;
    controls::TNumericDisplay display;

  private:
    // The scale's numbers and the peak's number in a small font, laid out beside `barRect`
    // inside `parent` so that they show whole.
    static constexpr int kScaleFontPixels = 9;
    static constexpr int kMajorTick = 6;
    static constexpr int kMinorTick = 3;
    void PlaceScale(const QWidget& parent, const QRect& barRect);
    void DataChanged(ePropertyOrd propertyOrd) override;

    com::ComPtr<IQVXMeter> m_meter;
    std::unique_ptr<shell::BaseObjEvents> m_events;
    bool m_running = false;
    bool m_live = false;
};

// The Filter lamp of a channel whose filters 1 to `lastNode` `getFilter` answers.
bool FiltersLit(const std::function<HRESULT(int, IQVXFilter**)>& getFilter, int lastNode);

// A switch LED of a strip at `rect`, captioned, in the strip's colour; red when `red`.
controls::TLedSwitch* MakeLed(QWidget& parent,
                              const QString& caption,
                              const QRect& rect,
                              bool red = false);

// A group box of a strip with `title` at `rect`.
QGroupBox* MakeGroup(QWidget& parent, const QString& title, const QRect& rect);

// A switch button: the user's toggle writes the two-state property through `put` (1 lit,
// 0 dark) and announces `propId`, by the strip's write path.
void WireSwitch(TfrmBaseChannel& strip,
                controls::TLedSwitch& led,
                ePropertyOrd propId,
                std::function<HRESULT(eOnOffToggle)> put);

// A two-state property read through `get`: on exactly when it reads 1. Throws ServiceError.
bool ReadSwitch(const std::function<HRESULT(eOnOffToggle*)>& get);

}  // namespace views
