/*
 * Turns a class id or ProgID into a class object or a new object. A request goes to the class
 * table first, and only a class the table does not know leads on to the registry, whose entry
 * picks either a library loaded through the table or a launcher that makes the class appear in the
 * table. An Activator keeps no results of its own: loaded libraries and registrations live in the
 * table, so they outlast it. The system-style calls at the end therefore build a temporary
 * Activator, or go straight to the process's table. Registering a server library takes a separate
 * path that loads the file, calls one entry point and closes it again.
 */
#include "platform/com/activation.h"

#include <dlfcn.h>

#include <optional>
#include <string>
#include <system_error>

#include "platform/com/bstr.h"
#include "platform/com/class_factory.h"
#include "platform/com/error_info.h"
#include "platform/com/inproc_server.h"

namespace com {

namespace reg = platform::registry;

namespace {

// A ProgID chain longer than this is taken as a loop of CurVer keys.
constexpr int kMaxCurVerSteps = 4;

// A missing key, an unreadable value and an empty text all give none, so an empty InprocServer32
// counts as no entry and the search goes on.
std::optional<std::string> DefaultText(const reg::Registry& registry, const std::string& path) {
    reg::Result<reg::Key> key = registry.OpenKey(reg::Hive::ClassesRoot, path);
    if (!key) {
        return std::nullopt;
    }
    reg::Result<std::string> text = key.Value().QueryString("");
    if (!text || text.Value().empty()) {
        return std::nullopt;
    }
    return std::move(text).Value();
}

// A backslash separates registry key levels, so a name holding one would address a subkey instead
// of a ProgID. Names reached through CurVer are checked as well.
bool IsProgIdName(std::string_view name) {
    return !name.empty() && name.find('\\') == std::string_view::npos;
}

// The error_code overload does not throw for a path that cannot be examined; such a path counts as
// missing.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// dlopen of a library file that is there; none and the reason otherwise.
void* OpenLibrary(const std::string& path, HRESULT* hr, std::string* why) {
    // Checked before dlopen, whose failure does not tell a missing file from a broken one. A
    // library that exists but lacks one of its own dependencies passes here and ends as
    // CO_E_ERRORINDLL.
    if (!FileExists(path)) {
        *hr = CO_E_DLLNOTFOUND;
        *why = "server library " + path + " is missing";
        return nullptr;
    }
    // RTLD_NOW makes an unresolved symbol fail here and not in a later call; RTLD_LOCAL keeps one
    // server's exports from resolving symbols of libraries loaded after it.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // dlerror clears its message when read and may return null, so it is read once and tested.
        const char* error = dlerror();
        *hr = CO_E_ERRORINDLL;
        *why = "server library " + path + " cannot be loaded: " + (error ? error : "unknown");
        return nullptr;
    }
    *hr = S_OK;
    return handle;
}

// Null when the library does not export the name. Nothing checks that the symbol has the type the
// caller names.
template <typename Function>
Function FindEntry(void* handle, const char* name) {
    return reinterpret_cast<Function>(dlsym(handle, name));
}

// The handle is opened outside the class table and closed here. If the table already holds the
// same library, dlopen and dlclose only raise and lower its reference count.
HRESULT CallLibraryEntry(const std::filesystem::path& library, const char* entryName) {
    // What error info the caller finds after a failure is the entry point's own.
    ClearErrorInfo();
    HRESULT hr = S_OK;
    std::string why;
    void* handle = OpenLibrary(library.string(), &hr, &why);
    if (!handle) {
        return hr;
    }
    const auto entry = FindEntry<DllRegisterServerFunction>(handle, entryName);
    // The entry point has to return before dlclose, which may unmap its code.
    hr = entry ? entry() : CO_E_ERRORINDLL;
    dlclose(handle);
    return hr;
}

}  // namespace

// The table and the logger are not owned and must outlive the Activator.
Activator::Activator(ClassTable& table,
                     platform::registry::Registry registry,
                     const platform::log::Logger* logger)
    : m_table(table), m_registry(std::move(registry)), m_logger(logger) {}

HRESULT Activator::GetClassObject(const CLSID& clsid,
                                  DWORD context,
                                  const IID& iid,
                                  void** object) {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    const HRESULT hr = m_table.GetClassObject(clsid, context, iid, object);
    // A class that is in the table but lacks the interface returns its own error here and is not
    // looked up in the registry. A suspended registration counts as absent, so it does fall
    // through.
    if (hr != REGDB_E_CLASSNOTREG) {
        return hr;
    }
    const std::string classKey = "CLSID\\" + FormatGuid(clsid);
    // The in-process entry wins when both contexts are asked for, as with CLSCTX_ALL (0x17 holds
    // 0x1 and 0x4). Once its text is found the result is final: a library that fails to load does
    // not lead on to LocalServer32.
    if (context & CLSCTX_INPROC_SERVER) {
        if (const std::optional<std::string> library =
                DefaultText(m_registry, classKey + "\\InprocServer32")) {
            return GetInprocClassObject(clsid, *library, iid, object);
        }
    }
    if (context & CLSCTX_LOCAL_SERVER) {
        if (const std::optional<std::string> server =
                DefaultText(m_registry, classKey + "\\LocalServer32")) {
            return LaunchLocalServer(clsid, *server, context, iid, object);
        }
    }
    return REGDB_E_CLASSNOTREG;
}

HRESULT Activator::CreateInstance(
    const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    ComPtr<IClassFactory> factory;
    // The smart pointer keeps the factory alive until its CreateInstance has returned.
    const HRESULT hr = GetClassObject(clsid,
                                      context,
                                      IID_IClassFactory,
                                      reinterpret_cast<void**>(factory.ReleaseAndGetAddressOf()));
    if (FAILED(hr)) {
        return hr;
    }
    return factory->CreateInstance(outer, iid, object);
}

HRESULT Activator::ClsidFromProgId(std::string_view progId, CLSID* clsid) const {
    if (!clsid) {
        return E_POINTER;
    }
    *clsid = CLSID{};
    std::string name(progId);
    // Step 0 tries the given name, then at most four CurVer steps follow, so five names are tried.
    // For "App.Doc" with no CLSID and a CurVer of "App.Doc.2", the second pass reads
    // "App.Doc.2\CLSID"; two keys that name each other end in CO_E_CLASSSTRING.
    for (int step = 0; step <= kMaxCurVerSteps; ++step) {
        if (!IsProgIdName(name) || !m_registry.KeyExists(reg::Hive::ClassesRoot, name)) {
            return CO_E_CLASSSTRING;
        }
        if (const std::optional<std::string> text = DefaultText(m_registry, name + "\\CLSID")) {
            // A CLSID text takes precedence over CurVer, so one that does not parse ends the
            // search.
            const std::optional<GUID> parsed = ParseGuid(std::string_view(*text));
            if (!parsed) {
                return CO_E_CLASSSTRING;
            }
            *clsid = *parsed;
            return S_OK;
        }
        const std::optional<std::string> current = DefaultText(m_registry, name + "\\CurVer");
        if (!current) {
            return CO_E_CLASSSTRING;
        }
        name = *current;
    }
    return CO_E_CLASSSTRING;
}

HRESULT Activator::GetInprocClassObject(const CLSID& clsid,
                                        const std::string& library,
                                        const IID& iid,
                                        void** object) {
    std::string why;
    ClassTable::Library loaded;
    // The callback runs under the table's lock, and only for a path not loaded yet, so it must not
    // call the table.
    const HRESULT hr = m_table.FindOrLoadLibrary(
        library,
        [&](ClassTable::Library* entry) {
            HRESULT result = S_OK;
            entry->handle = OpenLibrary(library, &result, &why);
            if (!entry->handle) {
                return result;
            }
            entry->getClassObject =
                FindEntry<DllGetClassObjectFunction>(entry->handle, "DllGetClassObject");
            entry->canUnloadNow =
                FindEntry<DllCanUnloadNowFunction>(entry->handle, "DllCanUnloadNow");
            // Only DllGetClassObject is required. Without DllCanUnloadNow the library is accepted,
            // and FreeUnusedLibraries then keeps it loaded.
            if (!entry->getClassObject) {
                why = "server library " + library + " has no DllGetClassObject";
                // The table stores nothing after a failed load, so the handle has to be closed
                // here or it would leak.
                dlclose(entry->handle);
                return CO_E_ERRORINDLL;
            }
            return S_OK;
        },
        &loaded);
    if (FAILED(hr)) {
        Warn(why + " (class " + FormatGuid(clsid) + ")");
        return hr;
    }
    // Called after the table's lock is released, so the server may use the table while it makes
    // its class object.
    return loaded.getClassObject(clsid, iid, object);
}

HRESULT Activator::LaunchLocalServer(
    const CLSID& clsid, const std::string& server, DWORD context, const IID& iid, void** object) {
    const ClassTable::LocalServerLauncher launcher = m_table.GetLocalServerLauncher();
    if (!launcher) {
        Warn("no local server can be started for class " + FormatGuid(clsid) + " (" + server + ")");
        return CO_E_SERVER_EXEC_FAILURE;
    }
    const HRESULT launched = launcher(clsid, server);
    if (FAILED(launched)) {
        return launched;
    }
    // The launcher returns only a status, so the class object is fetched from the table, where the
    // started server must have registered it for one of the requested contexts.
    const HRESULT hr = m_table.GetClassObject(clsid, context, iid, object);
    return hr == REGDB_E_CLASSNOTREG ? CO_E_SERVER_EXEC_FAILURE : hr;
}

void Activator::Warn(const std::string& message) const {
    if (m_logger) {
        m_logger->Warning(message);
    }
}

HRESULT RegisterServerLibrary(const std::filesystem::path& library) {
    return CallLibraryEntry(library, "DllRegisterServer");
}

HRESULT UnregisterServerLibrary(const std::filesystem::path& library) {
    return CallLibraryEntry(library, "DllUnregisterServer");
}

}  // namespace com

// A library loaded by one call is found by the next, since both use the process's table. No logger
// is passed, so only the HRESULT tells why a call failed.
HRESULT CoCreateInstance(
    const CLSID& clsid, IUnknown* outer, DWORD context, const IID& iid, void** object) {
    return com::Activator().CreateInstance(clsid, outer, context, iid, object);
}

// The server info is ignored; the lookup stays within this process's table and registry.
HRESULT CoGetClassObject(
    const CLSID& clsid, DWORD context, void* /*serverInfo*/, const IID& iid, void** object) {
    return com::Activator().GetClassObject(clsid, context, iid, object);
}

HRESULT CLSIDFromProgID(const char16_t* progId, CLSID* clsid) {
    // Tested before the conversion, which reads progId up to its terminating zero.
    if (!progId || !clsid) {
        return E_POINTER;
    }
    const std::optional<std::string> name = com::Utf16ToUtf8(progId);
    // An unpaired surrogate cannot be part of a known ProgID, so it gets the same error and zeroed
    // id as an unknown one.
    if (!name) {
        *clsid = CLSID{};
        return CO_E_CLASSSTRING;
    }
    return com::Activator().ClsidFromProgId(*name, clsid);
}

HRESULT CoRegisterClassObject(
    const CLSID& clsid, IUnknown* classObject, DWORD context, DWORD flags, DWORD* cookie) {
    return com::ProcessClassTable().Register(clsid, classObject, context, flags, cookie);
}

HRESULT CoRevokeClassObject(DWORD cookie) {
    return com::ProcessClassTable().Revoke(cookie);
}

HRESULT CoSuspendClassObjects() {
    com::ProcessClassTable().Suspend();
    return S_OK;
}

HRESULT CoResumeClassObjects() {
    com::ProcessClassTable().Resume();
    return S_OK;
}
