#pragma once

#include <array>

#include "manager/server_identity.h"
#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/unknown.h"

// The one interface of the stub server libraries the manager's tests register: its objects tell
// which library file made them.
struct IStubOrigin : IUnknown {
    static constexpr IID kIid = com::MakeGuid("{A4C1E2B0-5D7F-4E29-9B3A-1F60C8D24E01}");
    using BaseInterface = IUnknown;

    virtual HRESULT Origin(BSTR* libraryPath) = 0;
};

// One stub class per server the stub can stand in for, each with its own ProgID.
struct StubClass {
    manager::ReleaseServer server;
    CLSID clsid;
    const char* progId;
    const char* independentProgId;
};

inline constexpr std::array<StubClass, 3> kStubClasses = {{
    {manager::ReleaseServer::Cantorel,
     com::MakeGuid("{A4C1E2B0-5D7F-4E29-9B3A-1F60C8D24E11}"),
     "ManagerStub.Cantorel.1",
     "ManagerStub.Cantorel"},
    {manager::ReleaseServer::Locator,
     com::MakeGuid("{A4C1E2B0-5D7F-4E29-9B3A-1F60C8D24E12}"),
     "ManagerStub.Locator.1",
     "ManagerStub.Locator"},
    {manager::ReleaseServer::Pellitor,
     com::MakeGuid("{A4C1E2B0-5D7F-4E29-9B3A-1F60C8D24E13}"),
     "ManagerStub.Pellitor.1",
     "ManagerStub.Pellitor"},
}};
