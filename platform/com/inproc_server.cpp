/*
 * Serves a library's class objects from a table filled at construction, and writes or removes its
 * registration. GetClassObject makes a class object on the first request for its CLSID and keeps
 * it; the mutex guards that step, while the table's size and CLSIDs stay fixed. Registry failures
 * become an HRESULT plus error info on the calling thread.
 */
#include "platform/com/inproc_server.h"

#include <dlfcn.h>

#include <system_error>

#include "platform/com/error_info.h"
#include "platform/com/module.h"

namespace com {

InprocServer::InprocServer(ServerRegistration registration, std::vector<Class> classes)
    : m_registration(std::move(registration)) {
    m_entries.reserve(classes.size());
    for (Class& c : classes) {
        m_entries.push_back(Entry{c.clsid, std::move(c.makeClassObject), nullptr});
    }
}

HRESULT InprocServer::GetClassObject(const CLSID& clsid, const IID& iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    // Holds its own reference, so QueryInterface can run after the mutex is released.
    ComPtr<IClassFactory> classObject;
    {
        std::lock_guard lock(m_mutex);
        for (Entry& entry : m_entries) {
            if (entry.clsid == clsid) {
                // The maker runs under a non-recursive mutex, so it must not call GetClassObject
                // on this server. A null result is not kept: this call answers
                // CLASS_E_CLASSNOTAVAILABLE and the next one tries again.
                if (!entry.classObject) {
                    entry.classObject = entry.make();
                }
                classObject = entry.classObject;
                break;
            }
        }
    }
    if (!classObject) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return classObject->QueryInterface(iid, object);
}

HRESULT InprocServer::CanUnloadNow() const {
    return ThisModule().LockCount() == 0 ? S_OK : S_FALSE;
}

HRESULT InprocServer::RegisterServer() const {
    return RegistryResult(
        RegisterInprocServer(platform::registry::Registry(), m_registration, ThisBinaryPath()));
}

HRESULT InprocServer::UnregisterServer() const {
    return RegistryResult(UnregisterInprocServer(platform::registry::Registry(), m_registration));
}

HRESULT InprocServer::RegistryResult(const platform::registry::Status& status) const {
    if (status) {
        return S_OK;
    }
    return ReportError(SELFREG_E_CLASS,
                       Utf8ToUtf16Lossy(status.Message()),
                       IID{},
                       Utf8ToUtf16Lossy(m_registration.appIdName));
}

std::filesystem::path ThisBinaryPath() {
    // This function is not exported, so its address lies in the binary that carries this copy
    // of the library.
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&ThisBinaryPath), &info) == 0 || !info.dli_fname) {
        return {};
    }
    std::error_code ec;
    std::filesystem::path path = std::filesystem::canonical(info.dli_fname, ec);
    // If the path cannot be resolved, for example because the file has been removed, the loader's
    // own name is returned as it stands.
    return ec ? std::filesystem::path(info.dli_fname) : path;
}

}  // namespace com
