/*
 * Turns failed COM results into exceptions with readable text, and exceptions into error boxes.
 * Check throws a ServiceError whose text comes from the error info when that has a description,
 * and otherwise from the table of known results. Guarded runs a piece of work and shows the text
 * of what it threw.
 */
#include "console/shell/service_error.h"

#include <array>
#include <cstdint>
#include <optional>

#include "console/shell/prompter.h"
#include "platform/com/error_info.h"

namespace shell {

namespace {

struct KnownResult {
    HRESULT result;
    const char* text;
};

// The results a console call can meet without error info.
constexpr std::array kKnownResults{
    KnownResult{E_NOTIMPL, "Not implemented"},
    KnownResult{E_NOINTERFACE, "No such interface supported"},
    KnownResult{E_POINTER, "Invalid pointer"},
    KnownResult{E_FAIL, "Unspecified error"},
    KnownResult{E_UNEXPECTED, "Catastrophic failure"},
    KnownResult{E_OUTOFMEMORY, "Out of memory"},
    KnownResult{E_INVALIDARG, "The parameter is incorrect"},
    KnownResult{REGDB_E_CLASSNOTREG, "Class not registered"},
    KnownResult{CLASS_E_CLASSNOTAVAILABLE, "Class not available"},
    KnownResult{CO_E_CLASSSTRING, "Invalid class string"},
    KnownResult{CO_E_DLLNOTFOUND, "The server library was not found"},
    KnownResult{CO_E_ERRORINDLL, "Error in the server library"},
    KnownResult{CO_E_SERVER_EXEC_FAILURE, "Server execution failed"},
};

}  // namespace

ServiceError::ServiceError(HRESULT result, const QString& description)
    : std::runtime_error(description.toStdString()), m_result(result), m_description(description) {}

HRESULT Check(HRESULT result) {
    if (SUCCEEDED(result)) {
        return result;
    }
    throw ServiceError(result, FailureText(result));
}

QString FailureText(HRESULT result) {
    const std::optional<com::ErrorInfo> info = com::TakeErrorInfo();
    // Error info with an empty description counts as none, so the user still gets the result's own
    // text.
    if (info && !info->description.empty()) {
        return QString::fromStdU16String(info->description);
    }
    return ResultText(result);
}

QString ResultText(HRESULT result) {
    // The cast keeps a failure, which is negative as an HRESULT, from being printed with a minus
    // sign: E_FAIL reads "Unspecified error (0x80004005)".
    const QString code =
        QStringLiteral("0x%1").arg(static_cast<std::uint32_t>(result), 8, 16, QChar('0'));
    for (const KnownResult& known : kKnownResults) {
        if (known.result == result) {
            return QStringLiteral("%1 (%2)").arg(QString::fromLatin1(known.text), code);
        }
    }
    return QStringLiteral("Error %1").arg(code);
}

bool Guarded(Prompter& prompter, const std::function<void()>& body) {
    QString text;
    // ServiceError is itself a std::exception, so its handler must come first to use the stored
    // QString. What does not derive from std::exception passes on to the caller.
    try {
        body();
        return true;
    } catch (const ServiceError& error) {
        text = error.Description();
    } catch (const std::exception& error) {
        text = QString::fromStdString(error.what());
    }
    // The box opens after the handlers have ended, so an exception thrown by the prompter leaves
    // this function.
    prompter.MessageForm(text, QStringLiteral("Error"), kMbIconError, true);
    return false;
}

}  // namespace shell
