#pragma once

#include <array>
#include <string>
#include <string_view>

#include "manager/release_table.h"
#include "service/idl/type_library.h"

namespace manager {

// The COM servers a release registers.
enum class ReleaseServer { Cantorel, Locator, Pellitor, Dormane };

// A server as the manager knows it: the id its type library is registered under (braced text;
// the registry compares it without regard to case) and its file in a release.
struct ServerIdentity {
    ReleaseServer server;
    std::string_view name;
    std::string_view typeLibId;
    ReleaseFile file;
};

// Locator, Cantorel and Pellitor do not carry identity headers of their own yet. Their library
// ids are written here, and only here, until those headers exist; Dormane's comes from its own.
inline constexpr std::string_view kCantorelTypeLibId = "{6F7665D4-C7B1-497D-B762-472289763599}";
inline constexpr std::string_view kLocatorTypeLibId = "{02F3DDB7-EE95-4086-9DB5-2F343F977796}";
inline constexpr std::string_view kPellitorTypeLibId = "{FA83F1EC-3C7D-4BD9-ADF8-2386B835AA86}";

inline constexpr std::array<ServerIdentity, 4> kServers = {{
    {ReleaseServer::Cantorel, "Cantorel", kCantorelTypeLibId, &TReleaseDataRec::CantorelDll},
    {ReleaseServer::Locator, "Locator", kLocatorTypeLibId, &TReleaseDataRec::LocatorDll},
    {ReleaseServer::Pellitor, "Pellitor", kPellitorTypeLibId, &TReleaseDataRec::PellitorDll},
    {ReleaseServer::Dormane, "Dormane", idl::kTypeLibId, &TReleaseDataRec::DormaneExe},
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
    return "TypeLib\\" + std::string(Identity(server).typeLibId) + "\\1.0\\0\\win32";
}

}  // namespace manager
