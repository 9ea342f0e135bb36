#pragma once

#include <array>
#include <string>
#include <string_view>

#include "dictionary/cmd_dictionary_interfaces.h"
#include "locator/locator_interfaces.h"
#include "manager/release_table.h"
#include "platform/com/guid.h"
#include "serial/type_library.h"
#include "service/idl/type_library.h"

namespace manager {

// The COM servers a release registers.
enum class ReleaseServer { Cantorel, Locator, Pellitor, Dormane };

// A server as the manager knows it: the id its type library is registered under and its file
// in a release. Each id is the one the server's own registration writes.
struct ServerIdentity {
    ReleaseServer server;
    std::string_view name;
    GUID typeLibId;
    ReleaseFile file;
};

inline constexpr std::array<ServerIdentity, 4> kServers = {{
    {ReleaseServer::Cantorel, "Cantorel", kCantorelTypeLib, &TReleaseDataRec::CantorelDll},
    {ReleaseServer::Locator,
     "Locator",
     locator::LIBID_QVXDeviceLocator,
     &TReleaseDataRec::LocatorDll},
    {ReleaseServer::Pellitor, "Pellitor", serial::kTypeLibId, &TReleaseDataRec::PellitorDll},
    {ReleaseServer::Dormane,
     "Dormane",
     com::MakeGuid(idl::kTypeLibId),
     &TReleaseDataRec::DormaneExe},
}};

static_assert([] {
    for (std::size_t i = 0; i < kServers.size(); ++i) {
        if (static_cast<std::size_t>(kServers[i].server) != i) {
            return false;
        }
    }
    return true;
}());

constexpr const ServerIdentity& Identity(ReleaseServer server) {
    return kServers[static_cast<std::size_t>(server)];
}

// The key under HKEY_CLASSES_ROOT whose default value is the file the server's type library
// (version 1.0) was registered from: "TypeLib\{libid}\1.0\0\win32".
inline std::string TypeLibPathKey(ReleaseServer server) {
    return "TypeLib\\" + com::FormatGuid(Identity(server).typeLibId) + "\\1.0\\0\\win32";
}

}  // namespace manager
