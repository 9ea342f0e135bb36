#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/com/unknown.h"

// Where a class may be served from.
inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_SERVER = 0x15;
inline constexpr DWORD CLSCTX_ALL = 0x17;

// How a class object is registered in the class table.
inline constexpr DWORD REGCLS_MULTIPLEUSE = 1;
inline constexpr DWORD REGCLS_SUSPENDED = 4;

inline constexpr HRESULT CO_E_OBJNOTREG = MakeHresult(0x800401FBu);

namespace com {

// The classes this process serves itself, found before anything registered in the registry:
// the class objects registered by a server module running in the process (the protocol service,
// hosted by its caller for now), and the in-process server libraries loaded so far. Thread-safe.
// Class objects are called outside the table's lock.
class ClassTable {
  public:
    // Starts the local server of a class in this process (it registers its class objects
    // here); receives the class and the LocalServer32 text of the registry.
    using LocalServerLauncher = std::function<HRESULT(const CLSID&, const std::string& server)>;

    // The entry points of a loaded in-process server library.
    struct Library {
        void* handle = nullptr;
        HRESULT (*getClassObject)(const CLSID&, const IID&, void**) = nullptr;
        HRESULT (*canUnloadNow)() = nullptr;
    };

    ClassTable() = default;
    // Releases the registered class objects. Loaded libraries stay mapped: objects of theirs
    // may outlive the table.
    ~ClassTable();
    ClassTable(const ClassTable&) = delete;
    ClassTable& operator=(const ClassTable&) = delete;

    // Registers `classObject` (taking a reference) for `clsid` in `context`. `flags` must hold
    // REGCLS_MULTIPLEUSE (one class object serves every activation) and may add
    // REGCLS_SUSPENDED (hidden until Resume). `cookie` receives a non-zero number for Revoke.
    HRESULT Register(
        const CLSID& clsid, IUnknown* classObject, DWORD context, DWORD flags, DWORD* cookie);

    // Removes a registration and releases its class object; CO_E_OBJNOTREG for an unknown
    // cookie.
    HRESULT Revoke(DWORD cookie);

    // Hides every registered class object from activation (CoSuspendClassObjects) / shows
    // them all again (CoResumeClassObjects), the suspended registrations included.
    void Suspend();
    void Resume();

    // The class object registered for `clsid` in one of the contexts in `context`, visible and
    // queried for `iid`: S_OK; REGDB_E_CLASSNOTREG when there is none.
    HRESULT GetClassObject(const CLSID& clsid, DWORD context, const IID& iid, void** object);

    void SetLocalServerLauncher(LocalServerLauncher launcher);
    LocalServerLauncher GetLocalServerLauncher() const;

    // The library loaded from `path` (loading it the first time through `load`), kept loaded
    // until FreeUnusedLibraries. `load` returns an HRESULT and fills the library.
    HRESULT FindOrLoadLibrary(const std::string& path,
                              const std::function<HRESULT(Library*)>& load,
                              Library* library);

    // Unloads every loaded library whose DllCanUnloadNow answers S_OK; returns how many.
    int FreeUnusedLibraries();

  private:
    struct Registration {
        CLSID clsid;
        ComPtr<IUnknown> classObject;
        DWORD context = 0;
        bool suspended = false;
    };

    mutable std::mutex m_mutex;
    DWORD m_nextCookie = 1;
    std::map<DWORD, Registration> m_registrations;
    LocalServerLauncher m_launcher;
    std::map<std::string, Library> m_libraries;
};

// The table of this process, shared by the program and the in-process servers it loads; one of
// the few process-wide objects. Prefer passing a ClassTable down where the caller has one.
ClassTable& ProcessClassTable();

}  // namespace com
