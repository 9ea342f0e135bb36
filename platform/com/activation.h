#pragma once

#include <filesystem>
#include <string_view>

#include "platform/com/class_table.h"
#include "platform/com/com_ptr.h"
#include "platform/log/logger.h"
#include "platform/registry/registry.h"

namespace com {

// Finds a class and makes its objects, as CoGetClassObject and CoCreateInstance do: first in
// the class table of the process, then through HKEY_CLASSES_ROOT\CLSID\{clsid}:
// InprocServer32 names a server library, loaded once with dlopen and asked through its
// DllGetClassObject; LocalServer32 names a local server, which for now runs in this process:
// the table's launcher starts it and it registers its class objects in the table. Cheap to
// create; thread-safe as its table and registry are.
class Activator {
  public:
    // `logger`, when given, receives why a server library could not be used.
    explicit Activator(ClassTable& table = ProcessClassTable(),
                       platform::registry::Registry registry = {},
                       const platform::log::Logger* logger = nullptr);

    // The class object of `clsid` for a context in `context` (CLSCTX_*), queried for `iid`.
    // REGDB_E_CLASSNOTREG: not in the table and not registered for those contexts;
    // CO_E_DLLNOTFOUND: the registered library file is missing; CO_E_ERRORINDLL: it cannot be
    // loaded or lacks DllGetClassObject; CLASS_E_CLASSNOTAVAILABLE: the library does not serve
    // the class; CO_E_SERVER_EXEC_FAILURE: no launcher, or the local server it started did not
    // register the class.
    HRESULT GetClassObject(const CLSID& clsid, DWORD context, const IID& iid, void** object);

    // A new object of `clsid` queried for `iid`; the errors of GetClassObject and those of the
    // class factory.
    HRESULT CreateInstance(
        const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid, void** object);

    template <Interface I>
    HRESULT CreateInstance(const CLSID& clsid, ComPtr<I>* object, DWORD context = CLSCTX_ALL) {
        if (!object) {
            return E_POINTER;
        }
        void* raw = nullptr;
        const HRESULT hr = CreateInstance(clsid, nullptr, context, I::kIid, &raw);
        *object = ComPtr<I>::Adopt(SUCCEEDED(hr) ? static_cast<I*>(raw) : nullptr);
        return hr;
    }

    // The same by ProgID, versioned or version-independent.
    template <Interface I>
    HRESULT CreateInstance(std::string_view progId, ComPtr<I>* object, DWORD context = CLSCTX_ALL) {
        CLSID clsid{};
        const HRESULT hr = ClsidFromProgId(progId, &clsid);
        if (FAILED(hr)) {
            if (object) {
                *object = nullptr;
            }
            return hr;
        }
        return CreateInstance(clsid, object, context);
    }

    // HKEY_CLASSES_ROOT\<progId>\CLSID; a ProgID without it (a version-independent one written
    // with CurVer only) is followed through CurVer. CO_E_CLASSSTRING for an unknown ProgID, an
    // empty one, one holding '\', or a CLSID text that does not parse.
    HRESULT ClsidFromProgId(std::string_view progId, CLSID* clsid) const;

  private:
    HRESULT GetInprocClassObject(const CLSID& clsid,
                                 const std::string& library,
                                 const IID& iid,
                                 void** object);
    HRESULT LaunchLocalServer(const CLSID& clsid,
                              const std::string& server,
                              DWORD context,
                              const IID& iid,
                              void** object);
    void Warn(const std::string& message) const;

    ClassTable& m_table;
    platform::registry::Registry m_registry;
    const platform::log::Logger* m_logger;
};

// Loads the server library at `library` and calls its DllRegisterServer (or
// DllUnregisterServer), as the release manager and the servers' installers do; the registry is
// that of the current environment. CO_E_DLLNOTFOUND for a missing file, CO_E_ERRORINDLL for a
// file that cannot be loaded or lacks the entry point, else the entry point's result. After a
// failure this thread's error info is what the entry point set (the registry's reason, for a
// library of the suite), none otherwise.
HRESULT RegisterServerLibrary(const std::filesystem::path& library);
HRESULT UnregisterServerLibrary(const std::filesystem::path& library);

}  // namespace com

// The system's own calls, over the process's class table and the registry of the current
// environment; code that is handed a ClassTable uses com::Activator instead.
HRESULT CoCreateInstance(
    const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid, void** object);
HRESULT CoGetClassObject(
    const CLSID& clsid, DWORD context, void* serverInfo, const IID& iid, void** object);
HRESULT CLSIDFromProgID(const char16_t* progId, CLSID* clsid);
HRESULT CoRegisterClassObject(
    const CLSID& clsid, IUnknown* classObject, DWORD context, DWORD flags, DWORD* cookie);
HRESULT CoRevokeClassObject(DWORD cookie);
HRESULT CoSuspendClassObjects();
HRESULT CoResumeClassObjects();
