/*
 * Turns failed HRESULTs and bad indexes into CommandEditorError exceptions.
 */
#include "console/cmdedit/command_editor_error.h"

#include "platform/com/error_info.h"

namespace cmdedit {

CommandEditorError::CommandEditorError(HRESULT result, const QString& text)
    : std::runtime_error(text.toStdString()), m_result(result) {}

void Check(HRESULT result) {
    if (SUCCEEDED(result)) {
        return;
    }
    // The cast to unsigned keeps a negative HRESULT from printing with a sign: E_INVALIDARG
    // without error info reads "Error 0x80070057", padded to eight digits.
    const std::optional<com::ErrorInfo> info = com::TakeErrorInfo();
    const QString text =
        info && !info->description.empty()
            ? QString::fromStdU16String(info->description)
            : QStringLiteral("Error 0x%1").arg(static_cast<quint32>(result), 8, 16, QChar(u'0'));
    throw CommandEditorError(result, text);
}

void ThrowUnexpectedIndex(int index) {
    throw CommandEditorError(E_INVALIDARG, QStringLiteral("Unexpected index: %1").arg(index));
}

}  // namespace cmdedit
