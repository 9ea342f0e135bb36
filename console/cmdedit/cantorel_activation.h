#pragma once

#include <string_view>

#include "dictionary/cmd_editor_interfaces.h"
#include "platform/com/com_ptr.h"

namespace cmdedit {

// Cantorel's library file and the class a program activates first from it.
inline constexpr std::string_view kCantorelLibrary = "libcantorel.so";
inline constexpr CLSID kCantorelClass = kCmdEditorClass;

// A new object of `clsid` queried for `iid` by in-process activation. When the class is not
// registered, the server library `library` (a file name) of the program's own prefix (lib/
// beside bin/) is registered once per process and activation tried again. Activation's result.
HRESULT CreateWithOwnServer(const CLSID& clsid,
                            const IID& iid,
                            std::string_view library,
                            void** object);

// A new Cantorel object of `clsid` by activation. When Cantorel is not registered, the
// libcantorel.so of the program's own prefix (lib/ beside bin/) is registered once per process
// and activation tried again. A failure throws CommandEditorError.
com::ComPtr<ICmdEditor> CreateCmdEditor();
com::ComPtr<ICmdDictionary> CreateCmdDictionary();

}  // namespace cmdedit
