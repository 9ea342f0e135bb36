#pragma once

#include <QCheckBox>
#include <QGroupBox>

#include "console/processing/config/base_config.h"
#include "console/processing/config/slider_edit_pair.h"
#include "service/idl/channel_interfaces.h"

namespace processing {

// The noise canceller of a microphone or of the telephone line: on or off and its depth.
// GUI thread.
class TfrmNCConfig final : public TfrmBaseConfig {
  public:
    explicit TfrmNCConfig(shell::ConsoleContext& context, QWidget* parent = nullptr);

    QCheckBox& EnableBox() { return *m_enable; }

    SliderEditPair& Depth() { return m_depth; }

  protected:
    void RegisterFilters() override;
    void LoadAll() override;
    void RefreshProperty(ePropertyOrd propId) override;

  private:
    // The microphone's or the telephone receive channel's two properties, by the page's group.
    struct Canceller {
        IQVXBaseObj* object = nullptr;
        std::function<HRESULT(eOnOffToggle*)> getSel;
        std::function<HRESULT(eOnOffToggle)> putSel;
        std::function<HRESULT(short*)> getDepth;
        std::function<HRESULT(short)> putDepth;
    };

    Canceller Bind();

    QCheckBox* m_enable;
    QGroupBox* m_depthBox;
    SliderEditPair m_depth;
    com::ComPtr<IQVXBaseObj> m_object;
    Canceller m_canceller;
};

}  // namespace processing
