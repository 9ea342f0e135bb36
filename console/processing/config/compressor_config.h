/*
 * Declares the page that shows and edits the compressor of one channel. It keeps m_block, a
 * counted reference to the channel's processing block, and WriteBlock pairs a property id with the
 * call to make on that interface. The protected overrides plug the page into the registering,
 * loading and refreshing of the base page. The accessors return references into the page, so these
 * are valid only as long as it lives.
 */
#pragma once

#include <QCheckBox>
#include <QRadioButton>
#include <array>
#include <memory>

#include "console/processing/config/base_config.h"
#include "console/processing/config/slider_edit_pair.h"
#include "console/processing/config/transfer_curve.h"
#include "console/views/strip_blocks.h"
#include "service/idl/mixer_interfaces.h"

namespace processing {

// The compressor of a processing channel: on or off, its group, threshold, ratio, attack,
// release and post gain, the transfer curve and the input and gain-reduction meters.
// GUI thread.
class TfrmCompressorConfig final : public TfrmBaseConfig {
  public:
    explicit TfrmCompressorConfig(shell::ConsoleContext& context, QWidget* parent = nullptr);

    QCheckBox& EnableBox() { return *m_enable; }

    // Groups count from 0 to 4 here. at() throws std::out_of_range for other numbers; a negative
    // one becomes a huge index and throws too.
    QRadioButton& GroupButton(int group) { return *m_groups.at(static_cast<std::size_t>(group)); }

    SliderEditPair& Gain() { return m_gain; }

    SliderEditPair& Threshold() { return m_threshold; }

    SliderEditPair& Ratio() { return m_ratio; }

    SliderEditPair& Attack() { return m_attack; }

    SliderEditPair& Release() { return m_release; }

    TransferCurvePlot& Curve() { return *m_curve; }

    views::StripMeter& Input() { return *m_input; }

    views::StripMeter& Compression() { return *m_compression; }

    void UpdateMeters(shell::TModeType mode) override;

  protected:
    void RegisterFilters() override;
    void LoadAll() override;
    void RefreshProperty(ePropertyOrd propId) override;
    void ListenerQuality(eQuality quality) override;

  private:
    void DrawTransferCurve();
    void RefreshMeters();
    void WriteBlock(ePropertyOrd propId, const std::function<void(IQVXProcBlock&)>& put);

    // Like m_curve, this has no initialiser, so the constructor must set it before an accessor
    // dereferences it.
    QCheckBox* m_enable;
    std::array<QRadioButton*, 5> m_groups{};
    SliderEditPair m_gain;
    SliderEditPair m_threshold;
    SliderEditPair m_ratio;
    SliderEditPair m_attack;
    SliderEditPair m_release;
    TransferCurvePlot* m_curve;
    // Members go before the base class part, so both meters are destroyed before ~QWidget deletes
    // the page's child widgets.
    std::unique_ptr<views::StripMeter> m_input;
    std::unique_ptr<views::StripMeter> m_compression;
    com::ComPtr<IQVXProcBlock> m_block;
};

}  // namespace processing
