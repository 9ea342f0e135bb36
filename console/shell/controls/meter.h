#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "console/shell/controls/meter_model.h"
#include "console/shell/controls/timer_source.h"

namespace controls {

class TvnMeter;

// A control that stands beside a meter and follows its range: placed in the meter's parent,
// fitted to its length, transparent and without mouse input. Destroying either side detaches
// the two.
class TvnBaseMeterAttachment : public QWidget {
  public:
    explicit TvnBaseMeterAttachment(QWidget* parent = nullptr);
    ~TvnBaseMeterAttachment() override;

    TvnMeter* Meter() const { return m_meter; }

    // Detaches from the previous meter and attaches to `meter` (none: detached).
    void SetMeter(TvnMeter* meter);

    // The meter's rectangle in the parent.
    virtual void FitToMeterSize(const QRect& meter) = 0;
    virtual void FitToMeterPosition(const QRect& meter) = 0;

    virtual void PeakLevelChanged(double) {}

    virtual void RangeChanged(double levelMin, double levelMax) = 0;
    virtual void LevelMaxChanged(double levelMax) = 0;
    virtual void LevelMinChanged(double levelMin) = 0;
    virtual void ReverseScaleChanged(bool reverseScale) = 0;

  private:
    friend class TvnMeter;
    TvnMeter* m_meter = nullptr;
};

// A level bar shaded through three colour sections, with a peak marker that holds the highest
// recent level and falls to the level once per PeakMarkerDelay (on the timer source's clock).
// Paints through an off-screen image. GUI thread only; the timer source outlives the meter.
class TvnMeter : public QWidget, private MeterModel::Listener {
  public:
    explicit TvnMeter(TimerSource& timers, QWidget* parent = nullptr);
    ~TvnMeter() override;

    std::function<void()> OnLevelChange;
    std::function<void()> OnPeakChange;

    MeterModel& Model() { return m_model; }

    const MeterModel& Model() const { return m_model; }

    void SetLevel(double level) { m_model.SetLevel(level); }

    void SetLevelMin(double levelMin) { m_model.SetLevelMin(levelMin); }

    void SetLevelMax(double levelMax) { m_model.SetLevelMax(levelMax); }

    void SetRange(double levelMin, double levelMax) { m_model.SetRange(levelMin, levelMax); }

    void SetPeakMarkerLevel(double peak) { m_model.SetPeakMarkerLevel(peak); }

    void Reset() { m_model.Reset(); }

    TmeterOrientation Orientation() const { return m_orientation; }

    // Between a vertical and a horizontal direction the width and height are exchanged.
    void SetOrientation(TmeterOrientation orientation);
    void SetReverseScale(bool reverseScale);

    const MeterColours& Colours() const { return m_colours; }

    void SetSectionColors(QRgb low, QRgb middle, QRgb high);
    // Per cent, each accepted within its limits; the neighbours move to stay in order.
    void SetColorPos1(int value);
    void SetColorPos2(int value);
    void SetColorPos3(int value);
    void SetColorMidPos1(int value);
    void SetColorMidPos2(int value);

    QRgb BackGroundColor() const { return m_background; }

    void SetBackGroundColor(QRgb colour);

    QRgb PeakMarkerColor() const { return m_peakColour; }

    void SetPeakMarkerColor(QRgb colour);

    QRgb PeakClipColor() const { return m_clipColour; }

    void SetPeakClipColor(QRgb colour);

    bool PeakClipEnabled() const { return m_peakClipEnabled; }

    void SetPeakClipEnabled(bool enabled);

    bool PeakMarkerEnabled() const { return m_peakMarkerEnabled; }

    // Also starts or stops the decay timer.
    void SetPeakMarkerEnabled(bool enabled);

    // The meter's length (along the bar) and thickness.
    int Length() const;
    int Thickness() const;

    // The image as last painted (for tests and benchmarks).
    const QImage& Image() const { return m_image; }

    static constexpr platform::sync::Tick kDecayIntervalMs = 1000;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    friend class TvnBaseMeterAttachment;

    void LevelChanged() override;
    void PeakChanged(double peak) override;
    void RangeChanged(double levelMin, double levelMax) override;
    void LevelMaxChanged(double levelMax) override;
    void LevelMinChanged(double levelMin) override;

    void Attach(TvnBaseMeterAttachment& attachment);
    void Detach(TvnBaseMeterAttachment& attachment);
    void Render();
    void DrawLine(int coordinate, QRgb colour);

    TimerSource& m_timers;
    MeterModel m_model;
    TmeterOrientation m_orientation = morUp;
    MeterColours m_colours;
    QRgb m_background = qRgb(0, 0, 0);
    QRgb m_peakColour = qRgb(0, 255, 255);
    QRgb m_clipColour = qRgb(255, 0, 0);
    bool m_peakClipEnabled = true;
    bool m_peakMarkerEnabled = false;
    QImage m_image;
    std::unique_ptr<ConsoleTimer> m_decay;
    std::vector<TvnBaseMeterAttachment*> m_attachments;
};

}  // namespace controls
