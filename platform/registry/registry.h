#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/hive.h"
#include "platform/registry/result.h"
#include "platform/registry/value.h"

namespace platform::registry {

class KeyStore;

// An open registry key: the hive and the key's path as stored. It holds no file or lock, so
// closing a key is destroying it; copies are independent. Every call reads the hive anew and
// every change is written at once, atomically (see HiveFile), so keys of one hive may be used
// from any thread and any process. A key deleted after it was opened answers NotFound.
//
// A hive file found damaged is set aside and the hive starts empty (HiveFile); no call answers
// that damage as an error. A key taken before this process set its hive aside lost its path to
// the damage, not to a delete: a read through it answers as on a new hive (NotFound), and a
// change through it makes the key's path anew, as CreateKey would, and lands, so the user's
// change is not lost.
//
// Paths are relative to this key, parts separated by '\'; one leading and one trailing '\' are
// ignored, an empty part is InvalidName. Key and value names compare without regard to the
// case of ASCII letters and keep the spelling they were created with. The value named "" is the
// key's default value. Subkeys enumerate in that case-blind alphabetical order, values in the
// order they were first set.
class Key {
  public:
    Hive GetHive() const;

    // The key's path from the hive root in its stored spelling; "" for the root.
    const std::string& Path() const { return m_path; }

    // "HKEY_CURRENT_USER\Software\Tessaryn", for messages.
    std::string FullName() const;

    // RegOpenKeyEx: NotFound when the key is missing. An empty path opens this key again.
    Result<Key> OpenKey(std::string_view path) const;

    // RegCreateKeyEx: opens the key, creating it and every missing key above it.
    Result<Key> CreateKey(std::string_view path) const;

    // Deletes the key with all its subkeys and values (RegDeleteTree). NotFound when missing;
    // InvalidName for an empty path (a key cannot delete itself through this call).
    Status DeleteKey(std::string_view path) const;

    // True when the key exists; false too when the hive cannot be read.
    bool KeyExists(std::string_view path) const;

    // RegQueryValueEx: NotFound when the value is missing.
    Result<Value> QueryValue(std::string_view name) const;

    // A String or ExpandString value (unexpanded); WrongType for the other types.
    Result<std::string> QueryString(std::string_view name) const;

    // A Number value; WrongType for the other types.
    Result<std::uint32_t> QueryNumber(std::string_view name) const;

    // A Binary value; WrongType for the other types.
    Result<std::vector<std::uint8_t>> QueryBinary(std::string_view name) const;

    bool ValueExists(std::string_view name) const;

    // RegSetValueEx: creates or replaces the value (its type may change).
    Status SetValue(std::string_view name, const Value& value) const;
    Status SetString(std::string_view name, std::string_view text) const;

    // A signed integer (a window position, say) is stored as its 32 bits, as REG_DWORD keeps
    // it: cast to std::uint32_t to write and back to std::int32_t after QueryNumber.
    Status SetNumber(std::string_view name, std::uint32_t number) const;

    // RegDeleteValue: NotFound when the value is missing.
    Status DeleteValue(std::string_view name) const;

    // RegEnumKeyEx / RegEnumValue as whole lists, in the orders given above.
    Result<std::vector<std::string>> SubKeyNames() const;
    Result<std::vector<std::string>> ValueNames() const;

  private:
    friend class Registry;

    Key(std::shared_ptr<const KeyStore> store, std::string path, std::uint64_t setAsideCount);

    template <typename Body>
    Status OnNode(bool change, Body body) const;
    Status NotFound(std::string_view what) const;
    Result<std::vector<std::string>> Names(bool subkeys) const;

    std::shared_ptr<const KeyStore> m_store;
    std::string m_path;
    // The store's SetAsideCount before the key was taken.
    std::uint64_t m_setAsideCount;
};

// The registry in one folder: the files of the three hives. Cheap to create; holds no files.
class Registry {
  public:
    // The folder of the current environment: platform::paths::RegistryDir().
    Registry();

    explicit Registry(std::filesystem::path folder);

    const std::filesystem::path& Folder() const { return m_folder; }

    // The root of a hive; it always exists.
    Key Root(Hive hive) const;

    // Root(hive).OpenKey(path), CreateKey, DeleteKey and KeyExists.
    Result<Key> OpenKey(Hive hive, std::string_view path) const;
    Result<Key> CreateKey(Hive hive, std::string_view path) const;
    Status DeleteKey(Hive hive, std::string_view path) const;
    bool KeyExists(Hive hive, std::string_view path) const;

    // Several changes to one hive written as one, as a registration script needs: `changes`
    // runs under the hive's lock on the hive as it is now, through `root` and the keys opened
    // from it, and everything it did is written at once when it returns success; on failure
    // nothing is written. Those keys answer Io once `changes` has returned. From inside
    // `changes`, other keys of the same hive read the hive as it was before and fail with Io
    // when asked to change it (the lock is taken).
    Status Change(Hive hive, const std::function<Status(const Key& root)>& changes) const;

  private:
    std::filesystem::path m_folder;
};

}  // namespace platform::registry
