#pragma once

#include <QString>

#include "console/shell/controls/meter.h"

namespace controls {

// Side of the meter on which a scale stands.
enum TtickOrientation {
    toHorizontalTop = 0,
    toHorizontalBottom = 1,
    toVerticalLeft = 2,
    toVerticalRight = 3
};

enum TtickMinorTickAlignment { tmtaInside = 0, tmtaCenter = 1, tmtaOutside = 2 };

enum TPositionLabelOrientation { ploHorizontal = 0, ploVertical = 1 };

// A scale of major and minor ticks with value labels beside a meter, and a unit text drawn
// once beyond the label of the scale's maximum where the control has room for it.
class TvnTickMarks : public TvnBaseMeterAttachment {
  public:
    explicit TvnTickMarks(QWidget* parent = nullptr);

    double LevelMin() const { return m_levelMin; }

    void SetLevelMin(double levelMin);

    double LevelMax() const { return m_levelMax; }

    void SetLevelMax(double levelMax);

    TtickOrientation Orientation() const { return m_orientation; }

    void SetOrientation(TtickOrientation orientation);
    void SetReverseScale(bool reverseScale);

    int BorderMargin() const { return m_borderMargin; }

    void SetBorderMargin(int margin);
    void SetMajorTickCount(int count);
    void SetMinorTickCount(int count);
    void SetMajorTickLength(int length);
    void SetMinorTickLength(int length);
    void SetMinorTickAlignment(TtickMinorTickAlignment alignment);
    void SetLabelPrecision(int precision);
    void SetLabelMargin(int margin);
    void SetUnitsText(const QString& text);

    int MajorTickCount() const { return m_majorTickCount; }

    // The value of major tick i, its label and where the label is drawn.
    double MajorTickValue(int i) const;
    QString MajorTickLabel(int i) const;
    QRect MajorTickLabelRect(int i) const;
    // The pixel of a value along the scale.
    int Pixel(double value) const;
    // Where the unit text is drawn: once, beside the label of the scale's maximum.
    QRect UnitsTextRect() const;

    void FitToMeterSize(const QRect& meter) override;
    void FitToMeterPosition(const QRect& meter) override;
    void RangeChanged(double levelMin, double levelMax) override;
    void LevelMaxChanged(double levelMax) override;
    void LevelMinChanged(double levelMin) override;

    void ReverseScaleChanged(bool) override {}

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool IsVertical() const;
    // A tick at `pixel` from `from` to `to` pixels away from the meter-side edge.
    void DrawTick(QPainter& painter, int pixel, int from, int to) const;
    QRect LabelRect(int pixel, const QString& text) const;

    double m_levelMin = -30;
    double m_levelMax = 20;
    TtickOrientation m_orientation = toVerticalRight;
    bool m_reverseScale = false;
    int m_borderMargin = 2;
    int m_majorTickCount = 3;
    int m_minorTickCount = 3;
    int m_majorTickLength = 10;
    int m_minorTickLength = 3;
    TtickMinorTickAlignment m_minorTickAlignment = tmtaInside;
    int m_labelPrecision = 0;
    int m_labelMargin = 0;
    QString m_unitsText;
};

// The meter's peak as a number beside the meter, at the height of the peak; nothing while the
// peak sits at the bottom of the scale.
class TvnPositionLabel : public TvnBaseMeterAttachment {
  public:
    explicit TvnPositionLabel(QWidget* parent = nullptr);

    double Level() const { return m_level; }

    // Accepted only when different and within the range.
    void SetLevel(double level);
    void SetLevelMin(double levelMin);
    void SetLevelMax(double levelMax);
    void SetOrientation(TPositionLabelOrientation orientation);
    void SetReverseScale(bool reverseScale);
    void SetBorderMargin(int margin);
    void SetLabelPrecision(int precision);
    void SetAlignment(Qt::Alignment alignment);

    // The text shown (empty when nothing is drawn) and where it is drawn.
    QString ShownText() const;
    QRect TextRect() const;

    void FitToMeterSize(const QRect& meter) override;
    void FitToMeterPosition(const QRect& meter) override;

    void PeakLevelChanged(double peak) override { SetLevel(peak); }

    void RangeChanged(double levelMin, double levelMax) override;

    void LevelMaxChanged(double levelMax) override { SetLevelMax(levelMax); }

    void LevelMinChanged(double levelMin) override { SetLevelMin(levelMin); }

    void ReverseScaleChanged(bool reverseScale) override { m_meterReverse = reverseScale; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int Pixel(double value) const;

    double m_level = 0;
    double m_levelMin = -30;
    double m_levelMax = 20;
    TPositionLabelOrientation m_orientation = ploVertical;
    bool m_reverseScale = false;
    bool m_meterReverse = false;
    int m_borderMargin = 10;
    int m_labelPrecision = 0;
    Qt::Alignment m_alignment = Qt::AlignRight;
};

}  // namespace controls
