/*
 * Creates COM objects in process and, when activation reports the class as not registered,
 * registers the library from the program's own prefix and tries once more. CreateWithOwnServer
 * hands back the HRESULT, while the two typed functions go through Create, which throws on failure
 * and otherwise returns an owning pointer.
 */
#include "console/cmdedit/cantorel_activation.h"

#include <mutex>
#include <set>
#include <string>

#include "console/cmdedit/command_editor_error.h"
#include "platform/com/activation.h"
#include "platform/paths/paths.h"

namespace cmdedit {

namespace {

void RegisterOwnServer(std::string_view library) {
    static std::mutex mutex;
    static std::set<std::string, std::less<>> registered;
    const std::lock_guard lock(mutex);
    // The lock is held through the registration, so a second thread waits for the first to finish
    // and then finds the name taken.
    if (!registered.emplace(library).second) {
        return;
    }
    com::RegisterServerLibrary(platform::paths::ExecutablePath().parent_path().parent_path() /
                               "lib" / library);
}

template <typename I>
com::ComPtr<I> Create(const CLSID& clsid) {
    void* raw = nullptr;
    const HRESULT result = CreateWithOwnServer(clsid, I::kIid, kCantorelLibrary, &raw);
    Check(result);
    return com::ComPtr<I>::Adopt(static_cast<I*>(raw));
}

}  // namespace

HRESULT CreateWithOwnServer(const CLSID& clsid,
                            const IID& iid,
                            std::string_view library,
                            void** object) {
    com::Activator activator;
    HRESULT result = activator.CreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object);
    if (result == REGDB_E_CLASSNOTREG) {
        RegisterOwnServer(library);
        result = activator.CreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object);
    }
    return result;
}

com::ComPtr<ICmdEditor> CreateCmdEditor() {
    return Create<ICmdEditor>(kCmdEditorClass);
}

com::ComPtr<ICmdDictionary> CreateCmdDictionary() {
    return Create<ICmdDictionary>(kCmdDictionaryClass);
}

}  // namespace cmdedit
