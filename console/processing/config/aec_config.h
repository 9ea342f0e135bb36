#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <array>
#include <functional>
#include <memory>

#include "console/processing/config/base_config.h"
#include "console/processing/config/slider_edit_pair.h"
#include "console/views/strip_blocks.h"
#include "service/idl/input_interfaces.h"

namespace processing {

// The echo canceller of a microphone: on or off, the non-linear processing, the reference (and
// the way to the view that chooses it), push to talk with its threshold and four meters: echo
// return loss, its enhancement, their total and the pre-gain level. GUI thread.
class TfrmAECConfig final : public TfrmBaseConfig {
  public:
    enum MeterIndex { kErl, kErle, kTotal, kPreGain };

    explicit TfrmAECConfig(shell::ConsoleContext& context, QWidget* parent = nullptr);

    // The reference button's way out: the dialog shows the reference builder and closes.
    std::function<void()> OnShowReferences;

    QCheckBox& EnableBox() { return *m_enable; }

    QRadioButton& NlpButton(int value) { return *m_nlp.at(static_cast<std::size_t>(value)); }

    QPushButton& ReferenceButton() { return *m_reference; }

    QCheckBox& PushToTalkBox() { return *m_pushToTalk; }

    SliderEditPair& Threshold() { return m_threshold; }

    views::StripMeter& Meter(MeterIndex index) { return *m_meters.at(index); }

    void UpdateMeters(shell::TModeType mode) override;

  protected:
    void RegisterFilters() override;
    void LoadAll() override;
    void RefreshProperty(ePropertyOrd propId) override;
    void ListenerData(const shell::ListenerNotice& notice, ePropertyOrd propId) override;
    void ListenerQuality(eQuality quality) override;

  private:
    void ShowReference();
    void SelectNlp(int value);
    void ScalePreGain(int coarseGainDb);
    void RefreshMeters();

    QCheckBox* m_enable;
    std::array<QRadioButton*, 4> m_nlp;
    QPushButton* m_reference;
    QCheckBox* m_pushToTalk;
    QGroupBox* m_thresholdBox;
    SliderEditPair m_threshold;
    std::array<std::unique_ptr<views::StripMeter>, 4> m_meters;
    com::ComPtr<IQVXMIC> m_mic;
};

}  // namespace processing
