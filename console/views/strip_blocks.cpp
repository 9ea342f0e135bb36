/*
 * Builds the blocks a channel strip is assembled from and binds them to the service's channel,
 * meter and filter objects. In the gain block a slider move goes into the spin edit, whose change
 * handler writes the gain and then moves the slider to the edit's value. In the meter block a
 * level read from the meter object goes to the numeric display, whose change handler moves the
 * bar. A meter has to be connected before it can be switched on or shown live.
 */
#include "console/views/strip_blocks.h"

#include <QFontMetrics>
#include <algorithm>
#include <cmath>

#include "console/shell/controls/form_scaling.h"
#include "console/shell/qvx_utilities.h"
#include "console/shell/service_error.h"
#include "console/views/base_channel.h"
#include "console/views/strip_rules.h"

namespace views {

GainBlock::GainBlock(TfrmBaseChannel& strip,
                     controls::Prompter& prompter,
                     controls::TimerSource& timers,
                     QWidget& parent,
                     Qt::Orientation orientation)
    : slider(timers, &parent), edit(prompter, timers, &parent), m_strip(strip) {
    slider.SetOrientation(orientation == Qt::Vertical ? controls::vorVertical
                                                      : controls::vorHorizontal);
    slider.SetPositionMin(-65);
    slider.SetPositionMax(20);
    controls::MinMaxSliderModel& model = slider.Model();
    model.SetIncrement(0.5);
    model.SetMinMaxIncrement(0.5);
    model.SetShowMinMax(true);
    model.SetMajorTickCount(2);
    model.SetMinorTickCount(16);
    model.SetMinMax(-65, 20);
    edit.Model().Configure(1, 0.5, -65, 20, 0);
    edit.Model().SetUnitText(QStringLiteral(" dB"));
    edit.setMaxLength(15);
    edit.setAlignment(Qt::AlignCenter);
    // The handlers are set after the configuration above, so configuring cannot reach the channel
    // through them. They capture this, so the block must stay at its address.
    slider.OnPositionChange = [this] { edit.SetValue(shell::RoundToHalf(slider.Position())); };
    slider.OnMinMaxPositionChange = [this](double minValue, double maxValue) {
        RangeChanged(minValue, maxValue);
    };
    edit.OnChange = [this] { EditChanged(); };
}

void GainBlock::Place(const QRect& sliderRect, const QRect& editRect) {
    slider.setGeometry(sliderRect);
    edit.setGeometry(editRect);
}

// Sets the slider alone; the edit follows through OnPositionChange. A change of either limit reads
// both, because the slider takes them as a pair.
void GainBlock::Refresh(IQVXChannel& channel, ePropertyOrd propId) {
    if (propId == PRP_ALL || propId == PRP_GAIN) {
        double gain = 0;
        shell::Check(channel.get_Gain(&gain));
        slider.SetPosition(gain);
    }
    if (propId == PRP_ALL || propId == PRP_MIN || propId == PRP_MAX || propId == PRP_MINMAX) {
        double minValue = 0;
        double maxValue = 0;
        shell::Check(channel.get_Min(&minValue));
        shell::Check(channel.get_Max(&maxValue));
        slider.SetMinMax(minValue, maxValue);
    }
}

void GainBlock::EditChanged() {
    m_strip.WriteGuarded(PRP_GAIN,
                         [this] { shell::Check(m_strip.ChannelObject()->put_Gain(edit.Value())); });
    // The edit is read again after the write, so the slider takes the value the edit holds by
    // then.
    slider.SetPosition(edit.Value());
}

void GainBlock::RangeChanged(double minValue, double maxValue) {
    m_strip.WriteGuarded(PRP_MINMAX, [this, minValue, maxValue] {
        shell::Check(m_strip.ChannelObject()->SetMinMax(minValue, maxValue));
    });
}

StripMeter::StripMeter(controls::TimerSource& timers,
                       QWidget& parent,
                       const QRect& barRect,
                       double levelMin,
                       double levelMax,
                       const QString& unitText,
                       int colorPos1)
    : bar(timers, &parent), ticks(&parent), label(&parent), display(&parent) {
    // A square bar counts as lying.
    const bool vertical = barRect.height() > barRect.width();
    // Turning a bar between upright and lying exchanges its width and height, so the direction
    // comes before the place.
    bar.SetOrientation(vertical ? controls::morUp : controls::morRight);
    bar.setGeometry(barRect);
    bar.SetRange(levelMin, levelMax);
    bar.SetColorPos1(colorPos1);
    bar.SetColorPos2(99);
    bar.SetColorPos3(100);
    bar.SetPeakMarkerEnabled(true);
    bar.SetPeakClipEnabled(true);
    ticks.SetOrientation(vertical ? controls::toVerticalRight : controls::toHorizontalTop);
    ticks.SetLevelMin(levelMin);
    ticks.SetLevelMax(levelMax);
    ticks.SetMajorTickCount(3);
    ticks.SetMinorTickCount(3);
    ticks.SetUnitsText(QStringLiteral("dBu"));
    label.SetOrientation(vertical ? controls::ploVertical : controls::ploHorizontal);
    label.SetLevelMin(levelMin);
    label.SetLevelMax(levelMax);
    PlaceScale(parent, barRect);
    ticks.SetMeter(&bar);
    label.SetMeter(&bar);
    display.SetPrecision(0);
    display.SetUnitText(unitText);
    // bottom() is the last row inside the bar: an upright bar at top 20 with height 100 has
    // bottom() 119, so the display starts at 135.
    display.setGeometry(
        barRect.left() - 8, vertical ? barRect.bottom() + 16 : barRect.bottom() + 14, 44, 14);
    // Set before OnChange is assigned, so this first value does not touch the bar; later changes
    // of the display move it.
    display.SetValue(levelMin);
    display.OnChange = [this] { bar.SetLevel(display.Value()); };
}

void StripMeter::PlaceScale(const QWidget& parent, const QRect& barRect) {
    QFont small = parent.font();
    small.setPixelSize(kScaleFontPixels);
    const int textHeight = QFontMetrics(small).height();
    for (controls::TvnBaseMeterAttachment* attachment :
         {static_cast<controls::TvnBaseMeterAttachment*>(&ticks),
          static_cast<controls::TvnBaseMeterAttachment*>(&label)}) {
        attachment->setFont(small);
    }
    // The end labels stand centred on the end ticks, so half a line (upright) or half the widest
    // number (lying) lies beyond the bar's ends: measured in the font as it is drawn, which the
    // form scaling enlarges with larger fonts while the margin stays.
    QFont drawn = small;
    // A ratio of 1.5 gives 13.5, which lround takes to 14 pixels.
    drawn.setPixelSize(
        static_cast<int>(std::lround(kScaleFontPixels * controls::FormScaling::Ratio(parent))));
    const QFontMetrics drawnMetrics(drawn);
    const bool upright = barRect.height() > barRect.width();
    // With a drawn line height of 11 and "-00" 15 wide, an upright bar gets 11 / 2 + 1 = 6 and a
    // lying one max(5, 8) + 1 = 9.
    const int margin =
        upright ? drawnMetrics.height() / 2 + 1
                : std::max(drawnMetrics.height() / 2,
                           (drawnMetrics.horizontalAdvance(QStringLiteral("-00")) + 1) / 2) +
                      1;
    ticks.SetBorderMargin(margin);
    label.SetBorderMargin(margin);
    ticks.SetLabelMargin(1);
    ticks.SetMajorTickLength(kMajorTick);
    ticks.SetMinorTickLength(kMinorTick);
    if (barRect.height() > barRect.width()) {
        // The scale right of the bar up to the group's edge, the peak's number left of it; in a
        // narrow group the ticks shorten so that the widest number still fits.
        const int left = barRect.right() + 2;
        const int width = std::max(0, parent.width() - left - 2);
        const int widest = QFontMetrics(small).horizontalAdvance(QStringLiteral("-00"));
        // With 20 pixels of width and a widest number of 15, the major tick is 20 - 1 - 15 = 4 and
        // the minor min(3, 4 / 2 + 1) = 3. The major tick never falls below 2, even when the
        // number then no longer fits.
        const int tick = std::clamp(width - 1 - widest, 2, kMajorTick);
        ticks.SetMajorTickLength(tick);
        ticks.SetMinorTickLength(std::min(kMinorTick, tick / 2 + 1));
        // The size along the bar is a placeholder of 1 here; only the extent across it is decided.
        // The constructor hands both attachments the bar afterwards.
        ticks.setGeometry(left, barRect.top(), width, 1);
        label.setGeometry(0, barRect.top(), std::max(0, barRect.left() - 1), 1);
    } else {
        // The scale above the bar, the peak's number under it.
        const int height = kMajorTick + 1 + textHeight;
        ticks.setGeometry(barRect.left(), barRect.top() - height, 1, height);
        label.setGeometry(barRect.left(), barRect.bottom() + 1, 1, textHeight);
    }
}

StripMeter::~StripMeter() {
    // Pairs a pending on with its off. Switching off ignores the result, so a failing meter cannot
    // throw out of the destructor.
    SetRunning(false);
}

// Leaves the new meter switched off, so the caller has to call SetRunning(true) again. The old
// event connection is dropped before the meter it was made for. When the channel answers no meter,
// the block stays without one and the other methods treat it as not live.
void StripMeter::Connect(IQVXChannel& channel, eMeterType type) {
    SetRunning(false);
    m_events.reset();
    m_meter = nullptr;
    shell::Check(channel.get_GetMeter(type, m_meter.ReleaseAndGetAddressOf()));
    if (m_meter) {
        // The handler base is private, so the conversion has to happen here, inside the class;
        // make_unique could not do it from a StripMeter reference.
        shell::BaseObjEventHandler& handler = *this;
        m_events = std::make_unique<shell::BaseObjEvents>(*m_meter, handler);
    }
}

void StripMeter::SetRunning(bool running) {
    if (running == m_running || !m_meter) {
        return;
    }
    // Recorded before the result is known: if switching on fails, Check throws, but a later
    // SetRunning(false) still sends the off.
    m_running = running;
    // Switching off never fails the strip: a meter whose channel went answers and is ignored.
    const HRESULT result = m_meter->put_Status(running ? ON : OFF);
    if (running) {
        shell::Check(result);
    }
}

void StripMeter::ApplyDisplayRule(bool live) {
    m_live = live && m_meter;
    if (m_live) {
        double level = 0;
        shell::Check(m_meter->get_Level(&level));
        display.SetValue(level);
        return;
    }
    // The display takes the level the bar has after its reset, so number and bar agree at rest.
    bar.Reset();
    display.SetValue(bar.Model().Level());
}

// The tick marks and the label hold their own copies of the range, so they must change together
// with the bar's. The display's number is left as it is until the next ApplyDisplayRule or level
// event.
void StripMeter::SetRange(double levelMin, double levelMax) {
    bar.SetRange(levelMin, levelMax);
    ticks.SetLevelMin(levelMin);
    ticks.SetLevelMax(levelMax);
    label.SetLevelMin(levelMin);
    label.SetLevelMax(levelMax);
}

void StripMeter::DataChanged(ePropertyOrd propertyOrd) {
    if (propertyOrd != PRP_LEVEL || !m_live || !m_meter) {
        return;
    }
    double level = 0;
    // A failed read keeps the last number instead of throwing into the event's sender.
    if (SUCCEEDED(m_meter->get_Level(&level))) {
        display.SetValue(level);
    }
}

controls::TLedSwitch* MakeLed(QWidget& parent,
                              const QString& caption,
                              const QRect& rect,
                              bool red) {
    // Owned by the parent widget, which deletes it; the returned pointer is for access only.
    auto* led = new controls::TLedSwitch(&parent);
    led->setText(caption);
    led->setGeometry(rect);
    if (red) {
        led->SetActiveColor(Qt::red);
    }
    return led;
}

// The handler keeps references to the strip and the LED, so the strip must outlive its use; `put`
// is moved into the handler and lives as long as it does.
void WireSwitch(TfrmBaseChannel& strip,
                controls::TLedSwitch& led,
                ePropertyOrd propId,
                std::function<HRESULT(eOnOffToggle)> put) {
    led.OnChangeUser = [&strip, &led, propId, put = std::move(put)] {
        strip.WriteGuarded(propId, [&] { shell::Check(put(led.isChecked() ? ON : OFF)); });
    };
}

bool ReadSwitch(const std::function<HRESULT(eOnOffToggle*)>& get) {
    eOnOffToggle value = OFF;
    shell::Check(get(&value));
    return value == ON;
}

// Nodes count from 1, so a lastNode of 0 hands the lamp rule an empty list. A node without a
// filter is skipped: with three nodes and none at 2, the rule sees two states, and a position in
// the list is not a node number. A failing call throws instead of counting as dark.
bool FiltersLit(const std::function<HRESULT(int, IQVXFilter**)>& getFilter, int lastNode) {
    std::vector<FilterState> filters;
    for (int node = 1; node <= lastNode; ++node) {
        com::ComPtr<IQVXFilter> filter;
        shell::Check(getFilter(node, filter.ReleaseAndGetAddressOf()));
        if (!filter) {
            continue;
        }
        eFilterType type{};
        eOnOffToggle selected = OFF;
        shell::Check(filter->get_Type(&type));
        shell::Check(filter->get_Filtsel(&selected));
        filters.push_back({static_cast<int>(type), selected == ON});
    }
    return FilterLampLit(filters);
}

// The rectangle is in the parent's coordinates, and the parent owns the group.
QGroupBox* MakeGroup(QWidget& parent, const QString& title, const QRect& rect) {
    auto* group = new QGroupBox(title, &parent);
    group->setGeometry(rect);
    return group;
}

}  // namespace views
