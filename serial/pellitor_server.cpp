/*
 * Exports the entry points through which a COM host gets class objects, registers the library and
 * asks whether it may unload; each forwards to one shared server object.
 */
#include "platform/com/inproc_server.h"
#include "serial/type_library.h"

namespace {

com::InprocServer& Server() {
    // Built by whichever entry point is called first; when first calls coincide, the language lets
    // one thread construct it and the others wait.
    static com::InprocServer server(serial::Registration(), serial::Classes());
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

extern "C" [[gnu::visibility("default")]] HRESULT DllRegisterServer() {
    return Server().RegisterServer();
}

extern "C" [[gnu::visibility("default")]] HRESULT DllUnregisterServer() {
    return Server().UnregisterServer();
}
