#pragma once

#include "serial/controller_image.h"
#include "serial/controller_record.h"

namespace serial {

// A key's 56-byte response record (QVXControllerCmdResponse): a command with a value and an LCD
// text for the key's active (context 4) or inactive (context 5) state.
class QVXControllerCmdResponse final : public ControllerRecord<IQVXControllerCmdResponse,
                                                               _IQVXControllerCmdResponseEvents,
                                                               image::kResponseSize> {
  public:
    HRESULT get_Value(BSTR* value) override;
    HRESULT put_Value(const BSTR& value) override;
    HRESULT get_LCDText(BSTR* value) override;
    HRESULT put_LCDText(const BSTR& value) override;
    HRESULT get_SerialResponse(VARIANT* value) override;
    HRESULT put_SerialResponse(const VARIANT& value) override;

  private:
    bool MapsMasterAndGlobal() const override { return false; }

    char DefaultDeviceChar() const override;
    const RecordDefault& DefaultsOf(const KeyDefaults& key) const override;

    record::Field ArgumentField() const override { return record::kValue; }

    void ClearArguments() override;
    void ApplyNameRule(const std::string& name) override;
    void FirePropChange() override;

    bool IsActive() const { return m_context == QVXControllerCmdContext_CmdResponseEnable; }
};

}  // namespace serial
