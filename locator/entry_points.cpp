// liblocator.so: the four entry points of an in-process server, and nothing else exported.
#include "locator/server.h"

// C linkage keeps the plain name that a loader looks up, and the visibility attribute exports it
// even if the build hides symbols by default. Like the other three, it passes the server's HRESULT
// back unchanged.
extern "C" [[gnu::visibility("default")]] HRESULT DllGetClassObject(const CLSID& clsid,
                                                                    const IID& iid,
                                                                    void** object) {
    return locator::LocatorServer().GetClassObject(clsid, iid, object);
}

extern "C" [[gnu::visibility("default")]] HRESULT DllCanUnloadNow() {
    return locator::LocatorServer().CanUnloadNow();
}

extern "C" [[gnu::visibility("default")]] HRESULT DllRegisterServer() {
    return locator::LocatorServer().RegisterServer();
}

extern "C" [[gnu::visibility("default")]] HRESULT DllUnregisterServer() {
    return locator::LocatorServer().UnregisterServer();
}
