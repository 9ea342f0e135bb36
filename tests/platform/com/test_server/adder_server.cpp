/*
 * Builds an in-process COM server library that offers two classes over one implementation of
 * IAdder. The exported entry points forward to a single InprocServer, which holds both the
 * registration data and the factory for each class id. A request for a class thus passes from the
 * loader through DllGetClassObject to the matching factory, and the objects made answer for the
 * module they live in.
 */
#include "platform/com/class_table.h"
#include "platform/com/error_info.h"
#include "platform/com/inproc_server.h"
#include "platform/com/object.h"
#include "tests/platform/com/test_server/adder.h"

namespace {

class Adder : public com::Object<com::DispatchImpl<IAdder>, com::SupportErrorInfoImpl<IAdder>> {
  public:
    HRESULT Add(LONG a, LONG b, LONG* sum) override {
        if (!sum) {
            return E_POINTER;
        }
        const LONG result = a + b;
        // Both limits are accepted: 600 + 400 = 1000 succeeds, while 600 + 401 = 1001 returns the
        // range error and leaves *sum unwritten.
        if (result < -1000 || result > 1000) {
            return com::ReportRangeError(-1000, 1000, IAdder::kIid, kAdderClass);
        }
        *sum = result;
        return S_OK;
    }

    HRESULT ModuleLocks(LONG* count) override {
        *count = static_cast<LONG>(com::ThisModule().LockCount());
        return S_OK;
    }

    // As a plain integer, the address can be compared with the one another module gets for its own
    // view of the table.
    HRESULT ProcessTable(std::uint64_t* address) override {
        *address = reinterpret_cast<std::uintptr_t>(&com::ProcessClassTable());
        return S_OK;
    }

    HRESULT Origin(BSTR* text) override {
        *text = u"library";
        return S_OK;
    }
};

// The singleton class: the same code, one object per process.
class SharedAdder : public Adder {};

com::InprocServer& Server() {
    // Built on the first call of an export, and only once even when threads race, as C++
    // guarantees for local statics. Each class id stands in two lists, for registration and for
    // its factory, so a new class needs an entry in both.
    static com::InprocServer server(
        com::ServerRegistration{
            .appId = kAdderAppId,
            .appIdName = "TessarynTest",
            .libraryFileName = "libcom_test_server.so",
            .typeLibId = kAdderTypeLib,
            .typeLibVersion = "1.0",
            .typeLibDescription = "TessarynTest 1.0 Type Library",
            .interfaces = {{IAdder::kIid, "IAdder"}},
            .classes =
                {{kAdderClass, kAdderProgId, kAdderIndependentProgId, "Adder Object", "free"},
                 {kSharedAdderClass,
                  kSharedAdderProgId,
                  kSharedAdderIndependentProgId,
                  "SharedAdder Object",
                  "apartment"}},
        },
        {{kAdderClass, com::FactoryOf<Adder>()},
         {kSharedAdderClass, com::SingletonFactoryOf<SharedAdder>()}});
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
