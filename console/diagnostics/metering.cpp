#include "console/diagnostics/metering.h"

#include "console/diagnostics/meter_control.h"

namespace diagnostics {

namespace {

constexpr int kColumns = 4;

QPoint GridCell(int i) {
    return {(i % kColumns) * TfrmMeterControl::kSize.width(),
            (i / kColumns) * TfrmMeterControl::kSize.height()};
}

}  // namespace

TfrmMetering::TfrmMetering(shell::ConsoleContext& context, QWidget* parent)
    : TfrmBaseDebugConsole(context, parent) {
    resize(828, 528);
    for (int i = 0; i < kMeterCount; ++i) {
        auto* meter = new TfrmMeterControl(context, this);
        meter->move(GridCell(i));
        meter->show();
        m_meters[static_cast<std::size_t>(i)] = meter;
    }
}

TfrmMetering::~TfrmMetering() = default;

void TfrmMetering::SiteAssigned(bool minimized) {
    for (int i = 0; i < kMeterCount; ++i) {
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
        meter.SetCompact(minimized);
        meter.move(minimized ? QPoint(0, i * meter.height()) : GridCell(i));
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
