#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "console/shell/controls/min_max_slider_model.h"
#include "console/shell/controls/timer_source.h"

namespace controls {

// The small pop-up that shows a range pointer's value: a tool-tip window on a light yellow
// background, sized to its text.
class TvnMinMaxHint : public QWidget {
  public:
    TvnMinMaxHint();

    const QString& Text() const { return m_text; }

    void SetText(const QString& text);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString m_text;
};

// What the slider paints and in which colours; none of it moves the geometry.
struct SliderPaint {
    QColor pointerActive = Qt::green;
    QColor pointerInactive = Qt::black;
    bool showIndicator = true;
    QColor track = Qt::black;
    QColor minMaxTrack = Qt::red;
    TvMinMaxPointerStyle minMaxPointerStyle = vmmpsTriangle;
    QColor minMaxMin = Qt::cyan;
    QColor minMaxMax = Qt::yellow;
    bool minMaxSolidFill = true;
    QColor minMaxSolidFillColour = Qt::green;
    bool showMajorTicks = true;
    bool showMinorTicks = true;
    QColor majorTick = Qt::black;
    QColor minorTick = Qt::black;
    bool showLabels = true;
    bool showFocusRect = true;
};

// The gain slider: a main pointer on a track, two range pointers on a strip beside it, ticks
// and labels; mouse (it takes the mouse on a press) and keyboard (arrows, Tab within the
// control). The values live in `MinMaxSliderModel`; the geometry comes from `ArrangeSlider`.
// GUI thread only; the timer source outlives the slider.
class TvnMinMaxSlider : public QWidget {
  public:
    explicit TvnMinMaxSlider(TimerSource& timers, QWidget* parent = nullptr);
    ~TvnMinMaxSlider() override;

    std::function<void()> OnPositionChange;
    std::function<void(double, double)> OnMinMaxPositionChange;
    std::function<void()> OnClick;
    std::function<void()> OnMinMaxClick;
    std::function<void()> OnMinMaxMinDblClick;
    std::function<void()> OnMinMaxMaxDblClick;

    MinMaxSliderModel& Model() { return m_model; }

    const MinMaxSliderModel& Model() const { return m_model; }

    double Position() const { return m_model.Position(); }

    void SetPosition(double x) { m_model.SetPosition(x); }

    void SetPositionMin(double x) { m_model.SetPositionMin(x); }

    void SetPositionMax(double x) { m_model.SetPositionMax(x); }

    void SetMinMax(double minPos, double maxPos) { m_model.SetMinMax(minPos, maxPos); }

    // Also exchanges the control's width and height.
    void SetOrientation(TvOrientation orientation);

    void SetMouseControlStyle(TvMouseControlStyle style) { m_mouseStyle = style; }

    const SliderPaint& Paint() const { return m_paint; }

    void SetPaint(const SliderPaint& paint);

    // `BackGroundColor`: also the control's own colour.
    QColor BackGroundColor() const { return palette().color(QPalette::Window); }

    void SetBackGroundColor(const QColor& colour);

    // The scale's numbers are drawn in the control's own font unless another is set.
    void SetLabelFont(const QFont& font);

    QFont LabelFont() const { return m_labelFont.value_or(font()); }

    int MajorTickCount() const { return static_cast<int>(Geometry().majorTicks.size()); }

    // The number of major tick i (from the minimum) and where it is drawn.
    QString MajorTickLabel(int i) const;
    QRect MajorTickLabelRect(int i) const;
    void SetMinMaxLabels(const QString& minLabel, const QString& maxLabel);

    // Arrow, page and wheel steps of their own for hosts without range pointers (the crosspoint
    // editor, the dial-tone slider); 0 leaves each to the selected element's step.
    void SetKeySteps(double arrowStep, double pageStep, double wheelStep);

    // The geometry as the next paint draws it.
    SliderGeometry Geometry() const;

    // The hint while it shows, else none.
    const TvnMinMaxHint* Hint() const { return m_hint.get(); }

    static constexpr platform::sync::Tick kHintHideMs = 1000;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    enum class Drag { None, Main, Min, Max };

    int Along(QPoint point) const;
    double ValueAt(QPoint point, double step) const;
    void ShowHint(SliderElement element);
    void FreeHint();
    void Step(int direction, double step);
    void PaintMinMax(QPainter& painter, const SliderGeometry& g) const;
    QString TickLabel(const SliderTick& tick) const;
    QRect TickLabelRect(const SliderTick& tick, const QFontMetrics& metrics) const;
    void PaintTicks(QPainter& painter, const SliderGeometry& g) const;
    void PaintTrack(QPainter& painter, const SliderGeometry& g) const;
    void PaintPointer(QPainter& painter, const SliderGeometry& g) const;
    void PaintRangePointer(QPainter& painter, const SliderGeometry& g, bool isMax) const;

    TimerSource& m_timers;
    MinMaxSliderModel m_model;
    TvMouseControlStyle m_mouseStyle = vmcsGoto;
    std::optional<QFont> m_labelFont;
    SliderPaint m_paint;
    QString m_minLabel = QStringLiteral("Min: ");
    QString m_maxLabel = QStringLiteral("Max: ");
    double m_arrowStep = 0;
    double m_pageStep = 0;
    double m_wheelStep = 0;
    Drag m_drag = Drag::None;
    bool m_pressed = false;
    QPoint m_pressPoint;
    bool m_keyHeld = false;
    std::unique_ptr<TvnMinMaxHint> m_hint;
    std::unique_ptr<ConsoleTimer> m_hideTimer;
};

}  // namespace controls
