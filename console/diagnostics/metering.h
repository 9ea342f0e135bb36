#pragma once

#include <array>

#include "console/diagnostics/base_debug_console.h"

namespace diagnostics {

class TfrmMeterControl;

// The "Meter View" page: eight meters in a grid of four by two, or in a column of compact
// rows. Their choices stay with the site's meter view. GUI thread.
class TfrmMetering : public TfrmBaseDebugConsole {
  public:
    static constexpr int kMeterCount = 8;

    explicit TfrmMetering(shell::ConsoleContext& context, QWidget* parent = nullptr);
    ~TfrmMetering() override;

    void SetMinimized(bool minimized) override;
    void RestorePosition() override;

    // Meter i, 1 to 8.
    TfrmMeterControl& Meter(int i) const { return *m_meters[static_cast<std::size_t>(i - 1)]; }

  protected:
    void SiteAssigned(bool minimized) override;

  private:
    std::array<TfrmMeterControl*, kMeterCount> m_meters{};
    bool m_minimized = false;
};

}  // namespace diagnostics
