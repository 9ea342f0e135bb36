#include "console/cmdedit/cantorel_activation.h"

#include <mutex>

#include "console/cmdedit/command_editor_error.h"
#include "platform/com/activation.h"
#include "platform/paths/paths.h"

namespace cmdedit {

namespace {

void RegisterOwnCantorel() {
    static std::once_flag registered;
    std::call_once(registered, [] {
        const std::filesystem::path library =
            platform::paths::ExecutablePath().parent_path().parent_path() / "lib" /
            "libcantorel.so";
        com::RegisterServerLibrary(library);
    });
}

template <typename I>
com::ComPtr<I> Create(const CLSID& clsid) {
    com::Activator activator;
    com::ComPtr<I> object;
    HRESULT result = activator.CreateInstance(clsid, &object, CLSCTX_INPROC_SERVER);
    if (result == REGDB_E_CLASSNOTREG) {
        RegisterOwnCantorel();
        result = activator.CreateInstance(clsid, &object, CLSCTX_INPROC_SERVER);
    }
    Check(result);
    return object;
}

}  // namespace

com::ComPtr<ICmdEditor> CreateCmdEditor() {
    return Create<ICmdEditor>(kCmdEditorClass);
}

com::ComPtr<ICmdDictionary> CreateCmdDictionary() {
    return Create<ICmdDictionary>(kCmdDictionaryClass);
}

}  // namespace cmdedit
