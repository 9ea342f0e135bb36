/*
 * Writes and removes the registry keys that describe an in-process server, its classes, type
 * library and interfaces. Both entry points validate the caller's names first, then do their work
 * inside a single Change callback on the classes hive, where the first failing status ends the
 * work and is returned. Writing and removal build their paths with the same key helpers, so a key
 * added to WriteClass or WriteModule outside those paths must also be added to OwnedKeys.
 */
#include "platform/com/registration.h"

#include <optional>
#include <string_view>

namespace com {

namespace reg = platform::registry;

namespace {

// Puts one backslash between the parts, so "AppID" and "Sample.DLL" give AppID\Sample.DLL. The
// parts are not checked here; Validate has refused empty or multi-part names before any path is
// built from them.
std::string Join(std::string_view a, std::string_view b) {
    std::string joined(a);
    joined += '\\';
    joined += b;
    return joined;
}

std::string ClassKey(const ClassRegistration& c) {
    return Join("CLSID", FormatGuid(c.clsid));
}

std::string TypeLibKey(const ServerRegistration& server) {
    return Join("TypeLib", FormatGuid(server.typeLibId));
}

std::string InterfaceKey(const InterfaceRegistration& itf) {
    return Join("Interface", FormatGuid(itf.iid));
}

// Creates `path` under `root` and, when `text` is given, sets its value `name` to it.
reg::Status Write(const reg::Key& root,
                  const std::string& path,
                  std::string_view name,
                  const std::optional<std::string>& text) {
    reg::Result<reg::Key> key = root.CreateKey(path);
    // Two cases share this return: a failed create passes on its error, and a create with no text
    // to set passes on its success.
    if (!key || !text) {
        return key.GetStatus();
    }
    return key.Value().SetString(name, *text);
}

reg::Status WriteDefault(const reg::Key& root, const std::string& path, const std::string& text) {
    return Write(root, path, "", text);
}

reg::Status Remove(const reg::Key& root, const std::string& path) {
    const reg::Status status = root.DeleteKey(path);
    // A missing key counts as success, so a first registration, which removes before it writes,
    // and a repeated unregistration both go through.
    return status.Code() == reg::Error::NotFound ? reg::Status() : status;
}

// The keys registration owns, each removed whole by unregistration.
std::vector<std::string> OwnedKeys(const ServerRegistration& server) {
    std::vector<std::string> keys;
    for (const ClassRegistration& c : server.classes) {
        // The ProgID keys sit directly under the root. The other keys are one level below a parent
        // shared with other servers, and that parent is never listed itself.
        keys.push_back(c.versionedProgId);
        keys.push_back(c.versionIndependentProgId);
        keys.push_back(ClassKey(c));
    }
    keys.push_back(Join("AppID", FormatGuid(server.appId)));
    keys.push_back(Join("AppID", server.libraryFileName));
    keys.push_back(TypeLibKey(server));
    for (const InterfaceRegistration& itf : server.interfaces) {
        keys.push_back(InterfaceKey(itf));
    }
    return keys;
}

reg::Status WriteClass(const reg::Key& root,
                       const ServerRegistration& server,
                       const ClassRegistration& c,
                       const std::string& library) {
    const std::string clsid = FormatGuid(c.clsid);
    const std::string classKey = ClassKey(c);
    const std::string inproc = Join(classKey, "InprocServer32");
    // Old keys go first, with all their subkeys, so that nothing from an earlier registration
    // survives beside the new values. All three are removed before the first write.
    for (const std::string& key : {c.versionedProgId, c.versionIndependentProgId, classKey}) {
        if (reg::Status status = Remove(root, key); !status) {
            return status;
        }
    }
    // Each pair is a key path and the text of its default value. The two ProgIDs and the CLSID key
    // refer to each other, so a change to one entry usually needs its counterpart changed too.
    const std::pair<std::string, std::string> defaults[] = {
        {c.versionedProgId, c.description},
        {Join(c.versionedProgId, "CLSID"), clsid},
        {c.versionIndependentProgId, c.description},
        {Join(c.versionIndependentProgId, "CLSID"), clsid},
        {Join(c.versionIndependentProgId, "CurVer"), c.versionedProgId},
        {classKey, c.description},
        {Join(classKey, "ProgID"), c.versionedProgId},
        {Join(classKey, "VersionIndependentProgID"), c.versionIndependentProgId},
        {inproc, library},
        {Join(classKey, "TypeLib"), FormatGuid(server.typeLibId)},
    };
    for (const auto& [key, text] : defaults) {
        if (reg::Status status = WriteDefault(root, key, text); !status) {
            return status;
        }
    }
    // Programmable is a bare marker key: nullopt makes Write stop once the key exists.
    if (reg::Status status = Write(root, Join(classKey, "Programmable"), "", std::nullopt);
        !status) {
        return status;
    }
    // The table above has already created this key with the library path as its default; the
    // threading model is a named value beside it.
    if (reg::Status status = Write(root, inproc, "ThreadingModel", c.threadingModel); !status) {
        return status;
    }
    return Write(root, classKey, "AppID", FormatGuid(server.appId));
}

reg::Status WriteModule(const reg::Key& root,
                        const ServerRegistration& server,
                        const std::filesystem::path& library) {
    const std::string appId = FormatGuid(server.appId);
    const std::string libId = FormatGuid(server.typeLibId);
    const std::string version = Join(TypeLibKey(server), server.typeLibVersion);
    // Drops every version of the type library, not just the one written below. The next write goes
    // to the version subkey, so this relies on CreateKey making the missing parent. The AppID
    // keys, in contrast, are written over without being removed.
    if (reg::Status status = Remove(root, TypeLibKey(server)); !status) {
        return status;
    }
    // With version 1.0 the library path lands in TypeLib\{libid}\1.0\0\win32 and the directory
    // that holds the library in TypeLib\{libid}\1.0\HELPDIR.
    const std::pair<std::string, std::string> defaults[] = {
        {Join("AppID", appId), server.appIdName},
        {version, server.typeLibDescription},
        {Join(version, "0\\win32"), library.string()},
        {Join(version, "FLAGS"), "0"},
        {Join(version, "HELPDIR"), library.parent_path().string()},
    };
    for (const auto& [key, text] : defaults) {
        if (reg::Status status = WriteDefault(root, key, text); !status) {
            return status;
        }
    }
    // Leads from the library's file name to its AppID.
    if (reg::Status status = Write(root, Join("AppID", server.libraryFileName), "AppID", appId);
        !status) {
        return status;
    }
    for (const InterfaceRegistration& itf : server.interfaces) {
        const std::string key = InterfaceKey(itf);
        // Removed whole for the same reason as the class keys: subkeys written by an earlier
        // registration must not remain.
        if (reg::Status status = Remove(root, key); !status) {
            return status;
        }
        if (reg::Status status = WriteDefault(root, key, itf.name); !status) {
            return status;
        }
        if (reg::Status status = WriteDefault(root, Join(key, "TypeLib"), libId); !status) {
            return status;
        }
        if (reg::Status status =
                Write(root, Join(key, "TypeLib"), "Version", server.typeLibVersion);
            !status) {
            return status;
        }
    }
    return reg::Status();
}

// Every key name must be one non-empty part: an empty name or one holding '\\' would reach
// another key (an empty library name would make "AppID\\" the whole AppID key).
reg::Status Validate(const ServerRegistration& server) {
    // The views point into `server`, which outlives them. Descriptions, interface names and
    // threading models are left out because they are stored as values and never become part of a
    // path.
    std::vector<std::string_view> names = {
        server.appIdName, server.libraryFileName, server.typeLibVersion};
    for (const ClassRegistration& c : server.classes) {
        names.push_back(c.versionedProgId);
        names.push_back(c.versionIndependentProgId);
    }
    for (const std::string_view name : names) {
        if (name.empty() || name.find('\\') != std::string_view::npos) {
            return reg::Status(
                reg::Error::InvalidName,
                "registration name \"" + std::string(name) + "\" is empty or holds a backslash");
        }
    }
    return reg::Status();
}

}  // namespace

reg::Status RegisterInprocServer(const reg::Registry& registry,
                                 const ServerRegistration& server,
                                 const std::filesystem::path& library) {
    // Checked before the hive is opened for change, so a bad name leaves the registry untouched.
    if (reg::Status status = Validate(server); !status) {
        return status;
    }
    // The callback captures locals by reference and so relies on Change running it before it
    // returns.
    return registry.Change(reg::Hive::ClassesRoot, [&](const reg::Key& root) {
        for (const ClassRegistration& c : server.classes) {
            if (reg::Status status = WriteClass(root, server, c, library.string()); !status) {
                return status;
            }
        }
        return WriteModule(root, server, library);
    });
}

reg::Status UnregisterInprocServer(const reg::Registry& registry,
                                   const ServerRegistration& server) {
    if (reg::Status status = Validate(server); !status) {
        return status;
    }
    // Unregistration needs no library path: every key follows from the ids and names in `server`
    // alone.
    const std::vector<std::string> keys = OwnedKeys(server);
    return registry.Change(reg::Hive::ClassesRoot, [&keys](const reg::Key& root) {
        for (const std::string& key : keys) {
            if (reg::Status status = Remove(root, key); !status) {
                return status;
            }
        }
        return reg::Status();
    });
}

}  // namespace com
