#pragma once

#include "dictionary/cmd_editor_interfaces.h"
#include "platform/com/com_ptr.h"

namespace cmdedit {

// A new Cantorel object of `clsid` by activation. When Cantorel is not registered, the
// libcantorel.so of the program's own prefix (lib/ beside bin/) is registered once per process
// and activation tried again. A failure throws CommandEditorError.
com::ComPtr<ICmdEditor> CreateCmdEditor();
com::ComPtr<ICmdDictionary> CreateCmdDictionary();

}  // namespace cmdedit
