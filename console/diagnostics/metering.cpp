/*
 * Lays out the page's meter controls as a grid or as a column of compact rows and ties each to a
 * slot of the site. The constructor creates and places them; when a site is assigned, they are
 * bound in turn and SetMinimized then settles the layout. That layout is remembered, so
 * RestorePosition can apply it again after the base class has run.
 */
#include "console/diagnostics/metering.h"

#include <cmath>

#include "console/diagnostics/meter_control.h"
#include "console/shell/controls/form_scaling.h"

namespace diagnostics {

namespace {

constexpr int kColumns = 4;

// Cell i of the grid of meters, in the forms' pixels scaled as `meter` is (a larger font's).
QPoint GridCell(int i, const QWidget& meter) {
    // At a ratio of 1, cell 5 is column 1 of row 1 and sits at (207, 264).
    const double ratio = controls::FormScaling::AppliedRatio(meter);
    const QSize cell = TfrmMeterControl::kSize;
    return {static_cast<int>(std::lround((i % kColumns) * cell.width() * ratio)),
            static_cast<int>(std::lround((i / kColumns) * cell.height() * ratio))};
}

}  // namespace

TfrmMetering::TfrmMetering(shell::ConsoleContext& context, QWidget* parent)
    : TfrmBaseDebugConsole(context, parent) {
    // Four columns of 207 by two rows of 264 pixels.
    resize(828, 528);
    for (int i = 0; i < kMeterCount; ++i) {
        // The page is the Qt parent and deletes the meters, so the array holds plain pointers.
        auto* meter = new TfrmMeterControl(context, this);
        meter->move(GridCell(i, *meter));
        meter->show();
        m_meters[static_cast<std::size_t>(i)] = meter;
    }
}

TfrmMetering::~TfrmMetering() = default;

void TfrmMetering::SiteAssigned(bool minimized) {
    for (int i = 0; i < kMeterCount; ++i) {
        // Slots of the meter view count from 1, the array from 0.
        m_meters[static_cast<std::size_t>(i)]->Bind(*Site(), i + 1, minimized);
    }
    SetMinimized(minimized);
}

void TfrmMetering::SetMinimized(bool minimized) {
    for (TfrmMeterControl* meter : m_meters) {
        meter->hide();
    }
    for (int i = 0; i < kMeterCount; ++i) {
        TfrmMeterControl& meter = *m_meters[static_cast<std::size_t>(i)];
        // Must precede the move, which stacks compact rows by the meter's current height.
        meter.SetCompact(minimized);
        meter.move(minimized ? QPoint(0, i * meter.height()) : GridCell(i, meter));
    }
    for (TfrmMeterControl* meter : m_meters) {
        meter->show();
    }
    m_minimized = minimized;
}

void TfrmMetering::RestorePosition() {
    TfrmBaseDebugConsole::RestorePosition();
    SetMinimized(m_minimized);
}

}  // namespace diagnostics
