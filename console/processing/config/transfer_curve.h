#pragma once

#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <vector>

#include "console/shell/controls/painted_texts.h"

namespace processing {

// The compressor's static transfer: output level for input levels -40 to 20 dB in steps of 1,
// linear below the threshold, its slope divided by the ratio from the threshold on; `gain`
// added after compression.
std::vector<QPointF> TransferCurve(double gain, double threshold, double ratio);

// The transfer curve on axes of -40 to 20 dB with 9 major ticks, "Input level" across and
// "Output level" up, the ticks' numbers and the titles given the room their font needs. GUI
// thread.
class TransferCurvePlot : public QWidget, public controls::PaintsTexts {
  public:
    explicit TransferCurvePlot(QWidget* parent = nullptr);

    void SetCurve(std::vector<QPointF> points);

    const std::vector<QPointF>& Curve() const { return m_points; }

    // How often the curve was set; tests tell a redraw from none.
    int Draws() const { return m_draws; }

    // The ticks' numbers and the axes' titles.
    std::vector<controls::PaintedText> PaintedTexts() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // Where the axes run, and the texts around them.
    struct Layout {
        QRectF area;
        std::vector<controls::PaintedText> texts;
    };

    Layout LayOut() const;

    std::vector<QPointF> m_points;
    int m_draws = 0;
};

}  // namespace processing
