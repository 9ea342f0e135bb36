/*
 * Draws a level meter as a bar of coloured lines in an off-screen image, and tells its attachments
 * when range, scale direction or peak change. The level, range and peak come from m_model; setters
 * and change methods only request a repaint, and paintEvent then has Render build the whole image
 * anew. Meter and attachment point at each other, so SetMeter and both destructors must keep the
 * two sides matched. A timer requests the repaints that the peak marker needs while no new level
 * arrives.
 */
#include "console/shell/controls/meter.h"

#include <QPainter>
#include <algorithm>

namespace controls {

namespace {

constexpr int kDefaultWidth = 10;
constexpr int kDefaultHeight = 100;

bool IsVertical(TmeterOrientation orientation) {
    return orientation == morUp || orientation == morDown;
}

}  // namespace

TvnBaseMeterAttachment::TvnBaseMeterAttachment(QWidget* parent) : QWidget(parent) {
    // Mouse events pass through to what lies beneath, and no background is filled, so the
    // attachment covers only what it paints itself.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
}

TvnBaseMeterAttachment::~TvnBaseMeterAttachment() {
    // Takes this object out of the meter's list, which would otherwise keep a dangling pointer.
    SetMeter(nullptr);
}

void TvnBaseMeterAttachment::SetMeter(TvnMeter* meter) {
    if (meter == m_meter) {
        return;
    }
    // The old meter lets go before the new one takes over, so the attachment is never in two
    // lists.
    if (m_meter != nullptr) {
        m_meter->Detach(*this);
    }
    m_meter = meter;
    if (meter != nullptr) {
        meter->Attach(*this);
    }
}

TvnMeter::TvnMeter(TimerSource& timers, QWidget* parent)
    : QWidget(parent), m_timers(timers), m_model(*this) {
    resize(kDefaultWidth, kDefaultHeight);
    // Promises Qt that each paint covers the whole widget; Render keeps that by filling the image
    // with the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_decay = timers.CreateTimer(
        [this] {
            // The tick only asks whether a fall is due and requests a repaint; PeakFallCheck is
            // left to Render, which reads the clock again.
            if (m_model.PeakFallDue(m_timers.Clock().Now())) {
                update();
            }
        },
        false);
    // Comes after CreateTimer because enabling the marker starts m_decay.
    SetPeakMarkerEnabled(true);
}

TvnMeter::~TvnMeter() {
    for (TvnBaseMeterAttachment* attachment : m_attachments) {
        // The pointer is cleared directly: SetMeter(nullptr) would call Detach, which erases from
        // the list this loop is walking.
        attachment->m_meter = nullptr;
    }
    m_attachments.clear();
}

void TvnMeter::Attach(TvnBaseMeterAttachment& attachment) {
    m_attachments.push_back(&attachment);
    // The attachment becomes a sibling of the meter, owned by the same parent, so geometry() is in
    // the coordinates it needs. setParent hides a widget, hence the show() at the end, once size,
    // position, range and direction are set.
    attachment.setParent(parentWidget());
    attachment.FitToMeterSize(geometry());
    attachment.FitToMeterPosition(geometry());
    attachment.RangeChanged(m_model.LevelMin(), m_model.LevelMax());
    attachment.ReverseScaleChanged(m_model.ReverseScale());
    attachment.show();
}

void TvnMeter::Detach(TvnBaseMeterAttachment& attachment) {
    std::erase(m_attachments, &attachment);
}

int TvnMeter::Length() const {
    return IsVertical(m_orientation) ? height() : width();
}

int TvnMeter::Thickness() const {
    return IsVertical(m_orientation) ? width() : height();
}

void TvnMeter::SetOrientation(TmeterOrientation orientation) {
    if (orientation == m_orientation) {
        return;
    }
    // Only a change between vertical and horizontal swaps the sides, so 10 by 100 becomes 100 by
    // 10; turning from up to down keeps the size.
    const bool swap = IsVertical(orientation) != IsVertical(m_orientation);
    m_orientation = orientation;
    if (swap) {
        resize(height(), width());
    }
    update();
}

void TvnMeter::SetReverseScale(bool reverseScale) {
    if (reverseScale == m_model.ReverseScale()) {
        return;
    }
    m_model.SetReverseScale(reverseScale);
    for (TvnBaseMeterAttachment* attachment : m_attachments) {
        attachment->ReverseScaleChanged(reverseScale);
    }
    update();
}

void TvnMeter::SetSectionColors(QRgb low, QRgb middle, QRgb high) {
    m_colours.sectionColor1 = low;
    m_colours.sectionColor2 = middle;
    m_colours.sectionColor3 = high;
    update();
}

void TvnMeter::SetColorPos1(int value) {
    // The limit of 98 leaves room for the second position, which is pushed to at most 99, the
    // highest value its own setter accepts.
    if (value == m_colours.colorPos1 || value < 0 || value > 98) {
        return;
    }
    m_colours.colorPos1 = value;
    if (m_colours.colorPos2 < value) {
        m_colours.colorPos2 = value + 1;
    }
    update();
}

// Moves a neighbour that the new value has passed. From positions 30, 50 and 80, a value of 90
// puts the third at 91, and a value of 20 puts the first at 19. Values outside 1 to 99 are
// ignored.
void TvnMeter::SetColorPos2(int value) {
    if (value == m_colours.colorPos2 || value < 1 || value > 99) {
        return;
    }
    m_colours.colorPos2 = value;
    if (m_colours.colorPos3 < value) {
        m_colours.colorPos3 = value + 1;
    }
    if (m_colours.colorPos1 > value) {
        m_colours.colorPos1 = value - 1;
    }
    update();
}

void TvnMeter::SetColorPos3(int value) {
    if (value == m_colours.colorPos3 || value < 2 || value > 100) {
        return;
    }
    m_colours.colorPos3 = value;
    if (m_colours.colorPos2 > value) {
        m_colours.colorPos2 = value - 1;
    }
    update();
}

void TvnMeter::SetColorMidPos1(int value) {
    if (value >= 1 && value <= 99) {
        m_colours.colorMidPos1 = value;
        update();
    }
}

void TvnMeter::SetColorMidPos2(int value) {
    if (value >= 1 && value <= 99) {
        m_colours.colorMidPos2 = value;
        update();
    }
}

void TvnMeter::SetBackGroundColor(QRgb colour) {
    m_background = colour;
    update();
}

void TvnMeter::SetPeakMarkerColor(QRgb colour) {
    m_peakColour = colour;
    update();
}

void TvnMeter::SetPeakClipColor(QRgb colour) {
    m_clipColour = colour;
    update();
}

void TvnMeter::SetPeakClipEnabled(bool enabled) {
    m_peakClipEnabled = enabled;
    update();
}

void TvnMeter::SetPeakMarkerEnabled(bool enabled) {
    if (enabled == m_peakMarkerEnabled) {
        return;
    }
    m_peakMarkerEnabled = enabled;
    // The timer runs only while the marker is enabled, since its sole task is the marker's fall.
    if (enabled) {
        m_decay->Start(kDecayIntervalMs);
    } else {
        m_decay->Stop();
    }
    update();
}

void TvnMeter::LevelChanged() {
    if (OnLevelChange) {
        OnLevelChange();
    }
    // update() only schedules a paint, so several changes in a row can end in a single Render.
    update();
}

void TvnMeter::PeakChanged(double peak) {
    if (OnPeakChange) {
        OnPeakChange();
    }
    for (TvnBaseMeterAttachment* attachment : m_attachments) {
        attachment->PeakLevelChanged(peak);
    }
    update();
}

void TvnMeter::RangeChanged(double levelMin, double levelMax) {
    for (TvnBaseMeterAttachment* attachment : m_attachments) {
        attachment->RangeChanged(levelMin, levelMax);
    }
    update();
}

void TvnMeter::LevelMaxChanged(double levelMax) {
    for (TvnBaseMeterAttachment* attachment : m_attachments) {
        attachment->LevelMaxChanged(levelMax);
    }
    update();
}

void TvnMeter::LevelMinChanged(double levelMin) {
    for (TvnBaseMeterAttachment* attachment : m_attachments) {
        attachment->LevelMinChanged(levelMin);
    }
    update();
}

// Draws one line across the bar: a row of the image when the meter is vertical, a column when it
// is horizontal. A coordinate outside the image is ignored, which also protects the raw pixel
// writes. The cast to QRgb relies on the four-byte pixels of Format_RGB32.
void TvnMeter::DrawLine(int coordinate, QRgb colour) {
    const int thickness = Thickness();
    if (IsVertical(m_orientation)) {
        if (coordinate < 0 || coordinate >= m_image.height()) {
            return;
        }
        auto* line = reinterpret_cast<QRgb*>(m_image.scanLine(coordinate));
        std::fill(line, line + std::min(thickness, m_image.width()), colour);
        return;
    }
    if (coordinate < 0 || coordinate >= m_image.width()) {
        return;
    }
    for (int y = 0; y < std::min(thickness, m_image.height()); ++y) {
        reinterpret_cast<QRgb*>(m_image.scanLine(y))[coordinate] = colour;
    }
}

void TvnMeter::Render() {
    // Must come before the marker is drawn below, so that a fall due by now is in this picture.
    m_model.PeakFallCheck(m_timers.Clock().Now());
    // The image is kept between paints and allocated again only after a resize; its new pixels are
    // undefined until the fill.
    if (m_image.size() != size()) {
        m_image = QImage(size(), QImage::Format_RGB32);
    }
    m_image.fill(m_background);
    const int length = Length();
    const bool reverse = m_model.ReverseScale();
    const int lit =
        MeterLitLines(m_model.Level(), m_model.LevelMin(), m_model.LevelMax(), length, reverse);
    for (int i = 0; i <= lit; ++i) {
        DrawLine(MeterLineCoordinate(m_orientation, reverse, length, i),
                 MeterLineColour(m_colours, length, i));
    }
    if (m_peakMarkerEnabled) {
        // The marker is placed with the same scale as the bar and drawn after it, so it stays
        // visible on top of lit lines. The clip colour needs both the option and a clipped peak.
        const int peak = MeterLitLines(
            m_model.PeakMarkerLevel(), m_model.LevelMin(), m_model.LevelMax(), length, reverse);
        const bool clip = m_peakClipEnabled && m_model.PeakClipped();
        DrawLine(MeterLineCoordinate(m_orientation, reverse, length, peak),
                 clip ? m_clipColour : m_peakColour);
    }
}

void TvnMeter::paintEvent(QPaintEvent*) {
    Render();
    QPainter painter(this);
    painter.drawImage(0, 0, m_image);
}

}  // namespace controls
