#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/com/guid.h"
#include "platform/registry/registry.h"

namespace com {

// One creatable class of an in-process server as the registry knows it.
struct ClassRegistration {
    CLSID clsid;
    std::string versionedProgId;           // e.g. "Pellitor.QVXSerial.1"
    std::string versionIndependentProgId;  // e.g. "Pellitor.QVXSerial"
    std::string description;               // default value of its ProgID and CLSID keys
    std::string threadingModel;            // InprocServer32's ThreadingModel, e.g. "apartment"
};

// An interface described by the server's type library.
struct InterfaceRegistration {
    IID iid;
    std::string name;
};

// Everything an in-process server library writes into HKEY_CLASSES_ROOT when it registers:
//   <versioned ProgID>             = description, CLSID = {clsid}
//   <version-independent ProgID>   = description, CLSID = {clsid}, CurVer = versioned ProgID
//   CLSID\{clsid}                  = description, with ProgID, VersionIndependentProgID,
//                                    Programmable, InprocServer32 = library path (value
//                                    ThreadingModel), TypeLib = {libid}, and the value AppID
//   AppID\{appid}                  = appIdName; AppID\<libraryFileName> with the value AppID
//   TypeLib\{libid}\<version>      = typeLibDescription, with 0\win32 = library path, FLAGS,
//                                    HELPDIR; Interface\{iid} = name, with TypeLib = {libid}
// GUIDs are written in upper case; the registry compares keys without regard to case.
struct ServerRegistration {
    GUID appId{};
    std::string appIdName;        // e.g. "Pellitor"
    std::string libraryFileName;  // the AppID key named after the library, e.g. "Pellitor.DLL"
    GUID typeLibId{};
    std::string typeLibVersion = "1.0";
    std::string typeLibDescription;
    std::vector<InterfaceRegistration> interfaces;
    std::vector<ClassRegistration> classes;
};

// Writes the registration for the library at `library` as one change of the hive: each CLSID
// key and ProgID key is removed and written anew, so registering twice leaves the same keys.
platform::registry::Status RegisterInprocServer(const platform::registry::Registry& registry,
                                                const ServerRegistration& server,
                                                const std::filesystem::path& library);

// Removes every key registration wrote (never a parent such as CLSID, AppID or TypeLib); keys
// already gone are no failure.
platform::registry::Status UnregisterInprocServer(const platform::registry::Registry& registry,
                                                  const ServerRegistration& server);

}  // namespace com
