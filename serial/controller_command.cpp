/*
 * Gives clients access to the options and raw bytes of a key's press or release command, both held
 * in m_bytes. The context picks the defaults: Command takes those for the press, any other context
 * those for the release.
 */
#include "serial/controller_command.h"

#include "serial/hex_text.h"

namespace serial {

HRESULT QVXControllerCommand::get_Options(BSTR* value) {
    return GetText(record::kOptions, value);
}

HRESULT QVXControllerCommand::put_Options(const BSTR& value) {
    return PutText(record::kOptions, Trimmed(WideToAnsi(value)));
}

HRESULT QVXControllerCommand::get_SerialCommand(VARIANT* value) {
    return GetBytes(value);
}

HRESULT QVXControllerCommand::put_SerialCommand(const VARIANT& value) {
    return PutBytes(value);
}

const RecordDefault& QVXControllerCommand::DefaultsOf(const KeyDefaults& key) const {
    return m_context == QVXControllerCmdContext_Command ? key.press : key.release;
}

void QVXControllerCommand::ClearArguments() {
    record::SetText(m_bytes, record::kOptions, {});
}

void QVXControllerCommand::ReportValidEntry() {
    // Only the press record reports validity; a release record returns without an event.
    if (m_context != QVXControllerCmdContext_Command) {
        return;
    }
    // Valid means just that the name field is not empty; options are not looked at.
    const bool valid = !record::Text(m_bytes, record::kName).empty();
    Fire<_IQVXControllerCommandEvents>([&](_IQVXControllerCommandEvents* sink) {
        return sink->OnCommandValidEntry(m_keyIndex, com::ToVariantBool(valid));
    });
}

void QVXControllerCommand::FirePropChange() {
    Fire<_IQVXControllerCommandEvents>([&](_IQVXControllerCommandEvents* sink) {
        return sink->OnCommandPropChange(m_keyIndex, m_context);
    });
}

}  // namespace serial
