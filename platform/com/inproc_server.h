#pragma once

#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/com/class_factory.h"
#include "platform/com/com_ptr.h"
#include "platform/com/registration.h"

// The four C entry points of an in-process server library, found with dlsym:
//   HRESULT DllGetClassObject(const CLSID&, const IID&, void**);  the class object of a class
//   HRESULT DllCanUnloadNow();       S_OK when no object and no lock of the library is alive
//   HRESULT DllRegisterServer();     writes its registration into HKEY_CLASSES_ROOT
//   HRESULT DllUnregisterServer();   removes it
// A library defines them with extern "C" and [[gnu::visibility("default")]], each forwarding to
// its com::InprocServer.
using DllGetClassObjectFunction = HRESULT (*)(const CLSID&, const IID&, void**);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllRegisterServerFunction = HRESULT (*)();
using DllUnregisterServerFunction = HRESULT (*)();

namespace com {

// Makes the class object of one class; called once, on first use.
using ClassObjectMaker = std::function<ComPtr<IClassFactory>()>;

template <typename T>
ClassObjectMaker FactoryOf() {
    return [] { return ComPtr<IClassFactory>(Make<ClassFactory<T>>()); };
}

template <typename T>
ClassObjectMaker SingletonFactoryOf() {
    return [] { return ComPtr<IClassFactory>(Make<SingletonClassFactory<T>>()); };
}

// The module side of an in-process server library: its classes with their class objects and
// its registration. The library keeps one, created on first use (a function-local static), and
// its entry points forward here. Thread-safe.
class InprocServer {
  public:
    struct Class {
        CLSID clsid;
        ClassObjectMaker makeClassObject;
    };

    // `registration.classes` says what DllRegisterServer writes; `classes` what
    // DllGetClassObject serves.
    InprocServer(ServerRegistration registration, std::vector<Class> classes);

    // The class object of `clsid` queried for `iid`; each class object is made once and kept
    // (so a singleton class keeps its object). CLASS_E_CLASSNOTAVAILABLE for a class the library
    // does not serve.
    HRESULT GetClassObject(const CLSID& clsid, const IID& iid, void** object);

    // S_OK while no object of the library and no LockServer lock is alive, else S_FALSE.
    HRESULT CanUnloadNow() const;

    // Registers the library at its own path in the registry of the current environment;
    // SELFREG_E_CLASS when the registry cannot be written, with the registry's reason as the
    // description of this thread's error info (its source the AppID's name).
    HRESULT RegisterServer() const;

    HRESULT UnregisterServer() const;

  private:
    HRESULT RegistryResult(const platform::registry::Status& status) const;

    struct Entry {
        CLSID clsid;
        ClassObjectMaker make;
        ComPtr<IClassFactory> classObject;
    };

    ServerRegistration m_registration;
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

// The file of the binary (program or shared library) this code is linked into.
std::filesystem::path ThisBinaryPath();

}  // namespace com
