#pragma once

#include <vector>

#include "platform/com/guid.h"
#include "platform/com/inproc_server.h"
#include "platform/com/registration.h"

// The serial library's type library as registration sees it, and the classes libpellitor.so
// serves.
namespace serial {

inline constexpr GUID kTypeLibId = com::MakeGuid("{FA83F1EC-3C7D-4BD9-ADF8-2386B835AA86}");
// The application id has the same text as the type library's id.
inline constexpr GUID kAppId = kTypeLibId;

// What DllRegisterServer writes: the application id, the type library with its interfaces, and
// each class with its two ProgIDs ("Pellitor.<class>.1" and "Pellitor.<class>").
com::ServerRegistration Registration();

// Each creatable class with its class object.
std::vector<com::InprocServer::Class> Classes();

}  // namespace serial
