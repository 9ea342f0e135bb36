#pragma once

#include <QString>
#include <stdexcept>

#include "platform/com/hresult.h"

namespace cmdedit {

// A failed call into Cantorel (its HRESULT and error text), or an argument editor met with an
// index outside its range ("Unexpected index: N"). The control's user-edit slots catch it
// through the host's error guard, so it never reaches Qt's event loop.
class CommandEditorError : public std::runtime_error {
  public:
    CommandEditorError(HRESULT result, const QString& text);

    HRESULT Result() const { return m_result; }

    QString Text() const { return QString::fromUtf8(what()); }

  private:
    HRESULT m_result;
};

// Throws a CommandEditorError for a failed result, with the error info Cantorel left (else the
// result in hexadecimal).
void Check(HRESULT result);

// "Unexpected index: N", for an index outside an indexed property's range or an editor kind
// outside the four.
[[noreturn]] void ThrowUnexpectedIndex(int index);

}  // namespace cmdedit
