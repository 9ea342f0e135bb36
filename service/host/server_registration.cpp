/*
 * Builds the keys and values that describe the service under HKEY_CLASSES_ROOT and writes or
 * removes them. The class and interface tables of the type library drive both the entries and the
 * owned keys, so the two lists have to change together when a new kind of key is added.
 * Registration deletes the class keys first and then writes the entries in list order;
 * unregistration deletes the owned keys. Each stops at the first failing status, which
 * ExitStatusFor turns into the exit status of the process.
 */
#include "service/host/server_registration.h"

#include <string_view>

#include "service/idl/type_library.h"

namespace host {

namespace reg = platform::registry;

namespace {

// The first of these two keys belongs to a class of earlier releases; the second is written by
// the registration of the type library.
constexpr std::string_view kOlderClassKey = "CLSID\\{1A30E044-F11E-11D3-B326-444553540000}";
constexpr std::string_view kMicInterfaceKey = "Interface\\{DF431BB6-4380-4b78-9600-61C6FDE92C5A}";

std::string Join(std::string_view a, std::string_view b) {
    return std::string(a) + "\\" + std::string(b);
}

std::string ClassKey(const idl::CoClass& coClass) {
    return Join("CLSID", coClass.clsid);
}

std::string ProgId(const idl::CoClass& coClass) {
    return std::string(idl::kProgIdPrefix) + std::string(coClass.progIdName);
}

// The suffix is fixed, and both AddClass and OwnedKeys take the name from here. After a change of
// suffix, unregistration no longer finds the keys written under the old one.
std::string VersionedProgId(const idl::CoClass& coClass) {
    return ProgId(coClass) + ".1";
}

std::string TypeLibKey() {
    return Join("TypeLib", idl::kTypeLibId);
}

// The application id's second key is named after the program's file.
std::string AppExeKey(const std::filesystem::path& program) {
    // Only the last path component counts: /opt/x/dormane gives AppID\dormane. The program must
    // therefore be unregistered under the file name it was registered with.
    return Join("AppID", program.filename().string());
}

void AddClass(std::vector<RegistryEntry>& entries,
              const idl::CoClass& coClass,
              const std::string& program) {
    const std::string description(coClass.description);
    const std::string clsid(coClass.clsid);
    const std::string versioned = VersionedProgId(coClass);
    const std::string independent = ProgId(coClass);
    const std::string classKey = ClassKey(coClass);
    entries.push_back({versioned, "", description});
    entries.push_back({Join(versioned, "CLSID"), "", clsid});
    entries.push_back({independent, "", description});
    entries.push_back({Join(independent, "CLSID"), "", clsid});
    // CurVer leads from the version-independent name to the versioned one, while the class key
    // below points back to both.
    entries.push_back({Join(independent, "CurVer"), "", versioned});
    entries.push_back({classKey, "", description});
    entries.push_back({Join(classKey, "ProgID"), "", versioned});
    entries.push_back({Join(classKey, "VersionIndependentProgID"), "", independent});
    // No text at all, unlike an empty one: Write creates the key and sets no value.
    entries.push_back({Join(classKey, "Programmable"), "", std::nullopt});
    entries.push_back({Join(classKey, "LocalServer32"), "", program});
    // A named value on the class key itself, not a subkey like its neighbours; it ties the class
    // to the AppID key that RegistrationEntries puts first.
    entries.push_back({classKey, "AppID", std::string(idl::kAppId)});
    entries.push_back({Join(classKey, "TypeLib"), "", std::string(idl::kTypeLibId)});
}

void AddTypeLibrary(std::vector<RegistryEntry>& entries, const std::filesystem::path& program) {
    const std::string version = Join(TypeLibKey(), idl::kLibraryVersion);
    entries.push_back({version, "", std::string(idl::kLibraryDescription)});
    // The 0 is the language id of a neutral library; the program's own path stands as the place of
    // the library.
    entries.push_back({Join(version, "0\\win32"), "", program.string()});
    entries.push_back({Join(version, "FLAGS"), "", "0"});
    entries.push_back({Join(version, "HELPDIR"), "", program.parent_path().string()});
    for (const idl::Interface& itf : idl::Interfaces()) {
        const std::string key = Join("Interface", itf.iid);
        entries.push_back({key, "", std::string(itf.name)});
        entries.push_back({Join(key, "TypeLib"), "", std::string(idl::kTypeLibId)});
        // An entry carries one value, so a key with two values appears twice in the list. Write
        // has to be able to open a key that an earlier entry created.
        entries.push_back({Join(key, "TypeLib"), "Version", std::string(idl::kLibraryVersion)});
    }
}

reg::Status Write(const reg::Key& root, const RegistryEntry& entry) {
    auto key = root.CreateKey(entry.key);
    // Both cases return the status of the key: the error when it could not be created, success
    // when the entry has no text and the key only had to exist.
    if (!key || !entry.text) {
        return key.GetStatus();
    }
    return key.Value().SetString(entry.valueName, *entry.text);
}

reg::Status Remove(const reg::Key& root, const std::string& key) {
    reg::Status status = root.DeleteKey(key);
    // A key that is already gone counts as removed; otherwise a first registration would fail on
    // its missing class keys.
    return status.Code() == reg::Error::NotFound ? reg::Status() : status;
}

// A missing key, an unreadable value and an empty text all give false.
bool HasDefaultText(const reg::Key& root, std::string_view path) {
    auto key = root.OpenKey(path);
    if (!key) {
        return false;
    }
    auto text = key.Value().QueryString("");
    return text && !text.Value().empty();
}

}  // namespace

std::vector<RegistryEntry> RegistrationEntries(const std::filesystem::path& program) {
    const std::string appId(idl::kAppId);
    std::vector<RegistryEntry> entries{
        {Join("AppID", appId), "", std::string(idl::kAppName)},
        {AppExeKey(program), "AppID", appId},
    };
    for (const idl::CoClass& coClass : idl::CoClasses()) {
        AddClass(entries, coClass, program.string());
    }
    AddTypeLibrary(entries, program);
    return entries;
}

// Lists only the topmost keys. Subkeys such as CLSID below a ProgID are not named, so removal
// counts on DeleteKey taking the whole subtree.
std::vector<std::string> OwnedKeys(const std::filesystem::path& program) {
    std::vector<std::string> keys{Join("AppID", idl::kAppId), AppExeKey(program)};
    for (const idl::CoClass& coClass : idl::CoClasses()) {
        keys.push_back(VersionedProgId(coClass));
        keys.push_back(ProgId(coClass));
        keys.push_back(ClassKey(coClass));
    }
    keys.push_back(TypeLibKey());
    for (const idl::Interface& itf : idl::Interfaces()) {
        keys.push_back(Join("Interface", itf.iid));
    }
    return keys;
}

// Each of the two runs as one change of the hive: a registration is never left half done, and
// the hive file is rewritten once instead of once per value.
reg::Status RegisterServer(const reg::Registry& registry, const std::filesystem::path& program) {
    const std::vector<RegistryEntry> entries = RegistrationEntries(program);
    return registry.Change(reg::Hive::ClassesRoot, [&entries](const reg::Key& root) {
        // Clearing the class keys drops subkeys and values that the entries no longer contain. The
        // ProgID, AppID and type library keys are overwritten in place, so leftovers there stay.
        for (const idl::CoClass& coClass : idl::CoClasses()) {
            if (reg::Status status = Remove(root, ClassKey(coClass)); !status) {
                return status;
            }
        }
        for (const RegistryEntry& entry : entries) {
            if (reg::Status status = Write(root, entry); !status) {
                return status;
            }
        }
        return reg::Status();
    });
}

reg::Status UnregisterServer(const reg::Registry& registry, const std::filesystem::path& program) {
    const std::vector<std::string> keys = OwnedKeys(program);
    return registry.Change(reg::Hive::ClassesRoot, [&keys](const reg::Key& root) {
        for (const std::string& key : keys) {
            if (reg::Status status = Remove(root, key); !status) {
                return status;
            }
        }
        return reg::Status();
    });
}

bool NeedsRegistration(const reg::Registry& registry) {
    const reg::Key root = registry.Root(reg::Hive::ClassesRoot);
    // One key with text is enough to skip registration. AddTypeLibrary gives every interface key
    // its name as default text, so the second test fails once a registration has gone through.
    return !HasDefaultText(root, kOlderClassKey) && !HasDefaultText(root, kMicInterfaceKey);
}

int ExitStatusFor(const reg::Status& result) {
    return result.Ok() ? 0 : 2;
}

}  // namespace host
