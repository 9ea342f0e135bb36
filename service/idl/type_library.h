#pragma once

#include <span>
#include <string_view>

// The service's type library as registration sees it: its identity, its creatable classes and
// the interfaces it describes. GUIDs are kept in the letter case the library was written with;
// registry keys compare without regard to case.
namespace idl {

inline constexpr std::string_view kLibraryName = "DORMANELib";
inline constexpr std::string_view kLibraryDescription = "Dormane 1.0 Type Library";
inline constexpr std::string_view kLibraryVersion = "1.0";
inline constexpr std::string_view kTypeLibId = "{790A1597-EB83-4d44-AFBC-F57B81900FC3}";
inline constexpr std::string_view kAppId = "{790A1598-EB83-4d44-AFBC-F57B81900FC3}";
inline constexpr std::string_view kAppName = "Dormane";
inline constexpr std::string_view kProgIdPrefix = "Dormane.";

// One creatable class of the service.
struct CoClass {
    std::string_view name;         // coclass name, e.g. "kwQVXSite"
    std::string_view clsid;        // "{...}"
    std::string_view progIdName;   // between "Dormane." and ".1" in its two ProgIDs
    std::string_view description;  // default value of its ProgID and CLSID keys
};

// One interface of the library, registered under HKEY_CLASSES_ROOT\Interface.
struct Interface {
    std::string_view name;
    std::string_view iid;
};

// The 30 classes of the service's object map, in registration order.
std::span<const CoClass> CoClasses();

// The interfaces whose keys the library's registration writes.
std::span<const Interface> Interfaces();

}  // namespace idl
