/*
 * Gives clients typed access to the value, the LCD text and the raw bytes of one response record,
 * all held in m_bytes. The context decides which state the record describes, and with it the
 * defaults and the device character. Change events carry the key index and context, so a client
 * can tell which record changed.
 */
#include "serial/controller_cmd_response.h"

#include "serial/hex_text.h"

namespace serial {

HRESULT QVXControllerCmdResponse::get_Value(BSTR* value) {
    return GetText(record::kValue, value);
}

HRESULT QVXControllerCmdResponse::put_Value(const BSTR& value) {
    // Blanks around a value are cut off, while put_LCDText keeps them as part of the text.
    return PutText(record::kValue, Trimmed(WideToAnsi(value)));
}

HRESULT QVXControllerCmdResponse::get_LCDText(BSTR* value) {
    return GetText(record::kLcdText, value);
}

HRESULT QVXControllerCmdResponse::put_LCDText(const BSTR& value) {
    return PutText(record::kLcdText, WideToAnsi(value));
}

HRESULT QVXControllerCmdResponse::get_SerialResponse(VARIANT* value) {
    return GetBytes(value);
}

HRESULT QVXControllerCmdResponse::put_SerialResponse(const VARIANT& value) {
    return PutBytes(value);
}

char QVXControllerCmdResponse::DefaultDeviceChar() const {
    return IsActive() ? '0' : '*';
}

const RecordDefault& QVXControllerCmdResponse::DefaultsOf(const KeyDefaults& key) const {
    return IsActive() ? key.active : key.inactive;
}

void QVXControllerCmdResponse::ClearArguments() {
    record::SetText(m_bytes, record::kValue, {});
    record::SetText(m_bytes, record::kLcdText, {});
}

void QVXControllerCmdResponse::ApplyNameRule(const std::string& name) {
    // A record named GAIN has its value emptied; its LCD text stays.
    if (record::SameName(name, "GAIN")) {
        record::SetText(m_bytes, record::kValue, {});
    }
}

void QVXControllerCmdResponse::FirePropChange() {
    Fire<_IQVXControllerCmdResponseEvents>([&](_IQVXControllerCmdResponseEvents* sink) {
        return sink->OnCmdResponsePropChange(m_keyIndex, m_context);
    });
}

}  // namespace serial
