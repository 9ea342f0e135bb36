#pragma once

#include <array>
#include <memory>

#include "console/processing/config/base_config.h"
#include "console/views/strip_blocks.h"

namespace processing {

// Seven live meters of the telephone channels: the line's echo measurements and the input and
// output levels of the receive and transmit sides. Writes nothing. GUI thread.
class TfrmTelcoMetersConfig final : public TfrmBaseConfig {
  public:
    // In the order the meters are switched on.
    enum MeterIndex {
        kTerl,
        kTerle,
        kTter,
        kTransmitInput,
        kTransmitOutput,
        kRecvInput,
        kRecvOutput
    };

    explicit TfrmTelcoMetersConfig(shell::ConsoleContext& context, QWidget* parent = nullptr);
    ~TfrmTelcoMetersConfig() override;

    views::StripMeter& Meter(MeterIndex index) { return *m_meters.at(index); }

    void UpdateMeters(shell::TModeType mode) override;

  protected:
    void RegisterFilters() override;
    void LoadAll() override;
    void ListenerQuality(eQuality quality) override;

  private:
    void ShowTelcoMeters();

    std::array<std::unique_ptr<views::StripMeter>, 7> m_meters;
};

}  // namespace processing
