#pragma once

#include "serial/controller_image.h"
#include "serial/controller_record.h"

namespace serial {

// A key's 60-byte command record (QVXControllerCommand): the line sent when the key is pressed
// (context 2) or released (context 3). A press command reports whether it holds a name through
// OnCommandValidEntry.
class QVXControllerCommand final : public ControllerRecord<IQVXControllerCommand,
                                                           _IQVXControllerCommandEvents,
                                                           image::kCommandSize> {
  public:
    HRESULT get_Options(BSTR* value) override;
    HRESULT put_Options(const BSTR& value) override;
    HRESULT get_SerialCommand(VARIANT* value) override;
    HRESULT put_SerialCommand(const VARIANT& value) override;

  private:
    bool MapsMasterAndGlobal() const override { return true; }

    char DefaultDeviceChar() const override { return '*'; }

    const RecordDefault& DefaultsOf(const KeyDefaults& key) const override;

    record::Field ArgumentField() const override { return record::kOptions; }

    void ClearArguments() override;
    void ReportValidEntry() override;
    void FirePropChange() override;
};

}  // namespace serial
