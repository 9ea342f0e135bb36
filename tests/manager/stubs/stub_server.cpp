// A stand-in for a release's server library. It takes the part of the server whose file name it
// is installed under (libcantorel.so, liblocator.so, libpellitor.so) and registers that server's
// real type library id with its own path. Built in variants: STUB_MODE says what its
// DllRegisterServer does (see RegisterMode), and STUB_WITHOUT_DLLREGISTERSERVER leaves that
// entry out. Each call of DllRegisterServer appends "<own path> DllRegisterServer" to the file
// MANAGER_STUB_LOG names, the log the stub dormane writes too.
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/com/class_table.h"
#include "platform/com/inproc_server.h"
#include "platform/com/object.h"
#include "tests/manager/stubs/stub_origin.h"

namespace {

enum class RegisterMode {
    Registers = 0,      // registers and succeeds
    RegistersButFails,  // registers, then answers E_FAIL
    SucceedsSilently,   // answers S_OK without registering anything
};

constexpr RegisterMode kMode = static_cast<RegisterMode>(STUB_MODE);

class StubObject : public com::Object<IStubOrigin> {
  public:
    HRESULT Origin(BSTR* libraryPath) override {
        if (!libraryPath) {
            return E_POINTER;
        }
        *libraryPath = com::Utf8ToUtf16Lossy(com::ThisBinaryPath().string());
        return S_OK;
    }
};

const StubClass& RoleOfThisLibrary() {
    const std::string name = com::ThisBinaryPath().filename().string();
    for (const StubClass& stub : kStubClasses) {
        const std::string_view file = manager::ReleaseData(1).*manager::Identity(stub.server).file;
        if (file.substr(file.rfind('/') + 1) == name) {
            return stub;
        }
    }
    return kStubClasses[0];
}

com::InprocServer& Server() {
    static com::InprocServer server = [] {
        const StubClass& role = RoleOfThisLibrary();
        const manager::ServerIdentity& identity = manager::Identity(role.server);
        const GUID libId = *com::ParseGuid(identity.typeLibId);
        return com::InprocServer(
            com::ServerRegistration{
                .appId = libId,
                .appIdName = std::string(identity.name),
                .libraryFileName = com::ThisBinaryPath().filename().string(),
                .typeLibId = libId,
                .typeLibVersion = "1.0",
                .typeLibDescription = std::string(identity.name) + " 1.0 Type Library",
                .interfaces = {{IStubOrigin::kIid, "IStubOrigin"}},
                .classes =
                    {{role.clsid, role.progId, role.independentProgId, "Stub Object", "apartment"}},
            },
            {{role.clsid, com::FactoryOf<StubObject>()}});
    }();
    return server;
}

}  // namespace

extern "C" [[gnu::visibility("default")]] HRESULT DllGetClassObject(const CLSID& clsid,
                                                                    const IID& iid,
                                                                    void** object) {
    return Server().GetClassObject(clsid, iid, object);
}

extern "C" [[gnu::visibility("default")]] HRESULT DllCanUnloadNow() {
    return Server().CanUnloadNow();
}

#ifndef STUB_WITHOUT_DLLREGISTERSERVER
extern "C" [[gnu::visibility("default")]] HRESULT DllRegisterServer() {
    if (const char* log = std::getenv("MANAGER_STUB_LOG")) {
        std::ofstream(log, std::ios::app)
            << com::ThisBinaryPath().string() << " DllRegisterServer\n";
    }
    if constexpr (kMode == RegisterMode::SucceedsSilently) {
        return S_OK;
    }
    const HRESULT hr = Server().RegisterServer();
    if constexpr (kMode == RegisterMode::RegistersButFails) {
        return FAILED(hr) ? hr : E_FAIL;
    }
    return hr;
}
#endif

extern "C" [[gnu::visibility("default")]] HRESULT DllUnregisterServer() {
    return Server().UnregisterServer();
}
