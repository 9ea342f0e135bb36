#pragma once

#include <QString>
#include <functional>
#include <stdexcept>

#include "console/shell/prompter.h"
#include "platform/com/bstr.h"
#include "platform/com/hresult.h"

namespace shell {

// A failed call of the protocol service: its result and the text the service gave in its error
// info (or, without one, the result's own text). Console code raises it through Check and lets
// one guard show it; it never reaches Qt's event loop.
class ServiceError : public std::runtime_error {
  public:
    ServiceError(HRESULT result, const QString& description);

    HRESULT Result() const { return m_result; }

    const QString& Description() const { return m_description; }

  private:
    HRESULT m_result;
    QString m_description;
};

// Returns a succeeded `result`; for a failed one takes this thread's error info and throws
// ServiceError. Call it right after the service call, on the same thread.
HRESULT Check(HRESULT result);

// A text property of a service object, read and written through Check.
template <typename Object>
QString GetText(Object& object, HRESULT (Object::*getter)(BSTR*)) {
    BSTR value;
    Check((object.*getter)(&value));
    return QString::fromStdU16String(value);
}

template <typename Object>
void PutText(Object& object, HRESULT (Object::*setter)(const BSTR&), const QString& text) {
    Check((object.*setter)(text.toStdU16String()));
}

// The text of a result that came without error info, e.g. "Class not registered (0x80040154)".
QString ResultText(HRESULT result);

// The words of the call that has just failed with `result` on this thread: the description of
// the error info it set (taken), or without one ResultText.
QString FailureText(HRESULT result);

// The one guard of slots and event handlers that call the service: runs `body`; a ServiceError
// (or any other std::exception) it raises is shown as an error box through `prompter` and
// swallowed. True when `body` ended normally. GUI thread.
bool Guarded(Prompter& prompter, const std::function<void()>& body);

}  // namespace shell
