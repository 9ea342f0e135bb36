/*
 * Keeps the class objects and server libraries of a process behind one mutex. The mutex is not
 * recursive, so code that may call back into the table, such as a class object's QueryInterface or
 * last release, runs after it is unlocked; callbacks that do run under it must not use the table.
 * Lookups therefore copy what they need under the lock and act on the copy.
 */
#include "platform/com/class_table.h"

#include <dlfcn.h>

#include <utility>

#include "platform/com/process_state.h"

namespace com {

ClassTable::~ClassTable() = default;

HRESULT ClassTable::Register(
    const CLSID& clsid, IUnknown* classObject, DWORD context, DWORD flags, DWORD* cookie) {
    if (!classObject || !cookie) {
        return E_POINTER;
    }
    *cookie = 0;
    // Multiple use is required and only suspension may be added: 1 and 5 pass, while 4 alone or an
    // unknown bit such as 2 is refused.
    if ((flags & REGCLS_MULTIPLEUSE) == 0 || (flags & ~(REGCLS_MULTIPLEUSE | REGCLS_SUSPENDED))) {
        return E_INVALIDARG;
    }
    std::lock_guard lock(m_mutex);
    *cookie = m_nextCookie++;
    // One class may be registered several times, each under its own cookie; lookup takes the first
    // match in cookie order.
    m_registrations[*cookie] = Registration{
        clsid, ComPtr<IUnknown>(classObject), context, (flags & REGCLS_SUSPENDED) != 0};
    return S_OK;
}

HRESULT ClassTable::Revoke(DWORD cookie) {
    ComPtr<IUnknown> released;  // released after the lock: its destructor may call the table
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_registrations.find(cookie);
        if (it == m_registrations.end()) {
            return CO_E_OBJNOTREG;
        }
        released = std::move(it->second.classObject);
        m_registrations.erase(it);
    }
    return S_OK;
}

void ClassTable::Suspend() {
    std::lock_guard lock(m_mutex);
    // The state is kept per registration, so a class object registered after this call without
    // REGCLS_SUSPENDED is visible at once.
    for (auto& [cookie, registration] : m_registrations) {
        registration.suspended = true;
    }
}

void ClassTable::Resume() {
    std::lock_guard lock(m_mutex);
    for (auto& [cookie, registration] : m_registrations) {
        registration.suspended = false;
    }
}

HRESULT ClassTable::GetClassObject(const CLSID& clsid,
                                   DWORD context,
                                   const IID& iid,
                                   void** object) {
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    ComPtr<IUnknown> found;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [cookie, registration] : m_registrations) {
            if (registration.clsid == clsid && !registration.suspended &&
                (registration.context & context) != 0) {
                // The extra reference keeps the object alive if another thread revokes it before
                // QueryInterface runs.
                found = registration.classObject;
                break;
            }
        }
    }
    if (!found) {
        return REGDB_E_CLASSNOTREG;
    }
    return found->QueryInterface(iid, object);
}

void ClassTable::SetLocalServerLauncher(LocalServerLauncher launcher) {
    std::lock_guard lock(m_mutex);
    m_launcher = std::move(launcher);
}

// Returns a copy, so the launcher runs outside the lock and the server it starts can call
// Register.
ClassTable::LocalServerLauncher ClassTable::GetLocalServerLauncher() const {
    std::lock_guard lock(m_mutex);
    return m_launcher;
}

HRESULT ClassTable::FindOrLoadLibrary(const std::string& path,
                                      const std::function<HRESULT(Library*)>& load,
                                      Library* library) {
    // Loading runs under the lock so that two threads never load one library twice; a
    // library's static constructors must not activate classes.
    std::lock_guard lock(m_mutex);
    // The path text is the key as given; two spellings of one file make two entries, each with its
    // own dlopen reference.
    const auto it = m_libraries.find(path);
    if (it != m_libraries.end()) {
        *library = it->second;
        return S_OK;
    }
    Library loaded;
    const HRESULT hr = load(&loaded);
    // A failure is not remembered, so the next request for this path tries to load it again.
    if (FAILED(hr)) {
        return hr;
    }
    m_libraries.emplace(path, loaded);
    *library = loaded;
    return S_OK;
}

int ClassTable::FreeUnusedLibraries() {
    std::vector<Library> unload;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_libraries.begin(); it != m_libraries.end();) {
            // DllCanUnloadNow is called under the lock and must not call the table. A library
            // without it stays loaded.
            if (it->second.canUnloadNow && it->second.canUnloadNow() == S_OK) {
                unload.push_back(it->second);
                it = m_libraries.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Closed after the lock is released, since unloading can run the library's static destructors.
    // The entries are already gone, so a later request for the path loads the library anew.
    for (const Library& library : unload) {
        dlclose(library.handle);
    }
    return static_cast<int>(unload.size());
}

ClassTable& ProcessClassTable() {
    return *tessaryn_com_process_class_table();
}

}  // namespace com
