/*
 * Gives access to hives through Key objects, which hold a shared KeyStore and a path instead of a
 * pointer to a node. Reads and edits go through OnNode, which finds the node again by its path
 * inside the store's Read or Write, so a key deleted in the meantime is reported as missing.
 * Registry::Root makes keys on a HiveFile, while Change runs several steps on one root in memory
 * through a ChangeStore. Keys taken inside a change stop working when it ends.
 */
#include "platform/registry/registry.h"

#include "platform/paths/paths.h"
#include "platform/registry/hive_file.h"

namespace platform::registry {

namespace {

constexpr char kSeparator = '\\';

// Cuts a path into names: "\A\B\" gives A and B, while "" and "\" give no parts and so mean the
// key itself. Unlike in the hive text, '%' has no special meaning here.
Result<std::vector<std::string>> SplitPath(std::string_view path) {
    if (!path.empty() && path.front() == kSeparator) {
        path.remove_prefix(1);
    }
    if (!path.empty() && path.back() == kSeparator) {
        path.remove_suffix(1);
    }
    std::vector<std::string> parts;
    if (path.empty()) {
        return parts;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t end = path.find(kSeparator, start);
        // For the last part `end` is npos, and substr limits the count to the rest of the path.
        const std::string_view part = path.substr(start, end - start);
        if (part.empty()) {
            return Status(Error::InvalidName,
                          "registry: the key path \"" + std::string(path) + "\" has an empty part");
        }
        parts.emplace_back(part);
        if (end == std::string_view::npos) {
            return parts;
        }
        start = end + 1;
    }
}

std::string JoinPath(std::string_view base, const std::vector<std::string>& parts) {
    std::string path(base);
    for (const std::string& part : parts) {
        // Leaves out the separator below the hive root, whose path is empty, so that the result is
        // "A" and not "\A".
        if (!path.empty()) {
            path += kSeparator;
        }
        path += part;
    }
    return path;
}

// The hive of a Registry::Change, held in memory under the file's lock until the change ends.
class ChangeStore final : public KeyStore {
  public:
    ChangeStore(Hive hive, KeyNode& root) : m_hive(hive), m_root(&root) {}

    Hive GetHive() const override { return m_hive; }

    Status Read(const std::function<Status(KeyNode&)>& read) const override {
        return m_root ? read(*m_root) : Ended();
    }

    // Edits reach the shared root at once, so later steps of the same change see them.
    Status Write(const std::function<Status(KeyNode&)>& edit) const override {
        return m_root ? edit(*m_root) : Ended();
    }

    // Keys share this store and may outlive the change. With the pointer cleared they get an error
    // status instead of reaching a root that may be gone.
    void End() { m_root = nullptr; }

  private:
    Status Ended() const {
        return Status(
            Error::Io,
            "registry: " + std::string(HiveName(m_hive)) + ": a key of a finished change was used");
    }

    Hive m_hive;
    // Not owned, and null once the change has ended. The const methods can still edit the tree,
    // since const covers the pointer and not its target.
    KeyNode* m_root;
};

std::string ValueLabel(std::string_view name) {
    return name.empty() ? std::string("the default value") : "value \"" + std::string(name) + "\"";
}

}  // namespace

// The count is the store's SetAsideCount from when the key was taken; OnNode compares it with the
// current one.
Key::Key(std::shared_ptr<const KeyStore> store, std::string path, std::uint64_t setAsideCount)
    : m_store(std::move(store)), m_path(std::move(path)), m_setAsideCount(setAsideCount) {}

Hive Key::GetHive() const {
    return m_store->GetHive();
}

std::string Key::FullName() const {
    std::string name(HiveName(GetHive()));
    if (!m_path.empty()) {
        name += kSeparator;
        name += m_path;
    }
    return name;
}

Status Key::NotFound(std::string_view what) const {
    return Status(Error::NotFound, "registry: " + FullName() + ": " + std::string(what));
}

// Runs `body` on this key's node inside a read or a change of the hive.
template <typename Body>
Status Key::OnNode(bool change, Body body) const {
    auto self = SplitPath(m_path);
    if (!self) {
        return self.GetStatus();
    }
    const auto run = [&](KeyNode& root) -> Status {
        KeyNode* node = root.Find(self.Value());
        // Only a change brings the path back; a read reports it missing. If the key was taken at
        // count 0 and the count is now 1, the path is created again. With equal counts the key was
        // deleted and must stay so.
        if (!node && change && m_store->SetAsideCount() != m_setAsideCount) {
            // The path was lost to a damaged hive set aside since the key was taken.
            node = &root.Create(self.Value());
        }
        if (!node) {
            return NotFound("the key no longer exists");
        }
        return body(*node);
    };
    return change ? m_store->Write(run) : m_store->Read(run);
}

Result<Key> Key::OpenKey(std::string_view path) const {
    auto parts = SplitPath(path);
    if (!parts) {
        return parts.GetStatus();
    }
    // Collects the names as stored, so opening "software" gives a key whose path says "Software".
    std::vector<std::string> spelling;
    // Taken before the read: if the hive is set aside during it, the new key carries the older
    // count and a later change may recreate its path.
    const std::uint64_t setAside = m_store->SetAsideCount();
    const Status status = OnNode(false, [&](KeyNode& node) -> Status {
        if (!node.Find(parts.Value(), &spelling)) {
            return NotFound("no subkey \"" + std::string(path) + "\"");
        }
        return {};
    });
    if (!status) {
        return status;
    }
    return Key(m_store, JoinPath(m_path, spelling), setAside);
}

Result<Key> Key::CreateKey(std::string_view path) const {
    auto parts = SplitPath(path);
    if (!parts) {
        return parts.GetStatus();
    }
    std::vector<std::string> spelling;
    const std::uint64_t setAside = m_store->SetAsideCount();
    const Status status = OnNode(true, [&](KeyNode& node) -> Status {
        // An existing key is no error and is simply returned, and an empty path gives this key
        // again. Either way the call runs as a change of the hive.
        node.Create(parts.Value(), &spelling);
        return {};
    });
    if (!status) {
        return status;
    }
    return Key(m_store, JoinPath(m_path, spelling), setAside);
}

Status Key::DeleteKey(std::string_view path) const {
    auto parts = SplitPath(path);
    if (!parts) {
        return parts.GetStatus();
    }
    // An empty path would mean this key itself, which cannot be removed from its own node because
    // the entry lies in the parent's map. The check also makes back() and pop_back() below valid.
    if (parts.Value().empty()) {
        return Status(Error::InvalidName,
                      "registry: " + FullName() + ": no subkey named to delete");
    }
    // Separates the parent's path from the name to remove: for "A\B\C", `above` is A, B and `last`
    // is C.
    std::vector<std::string> above = parts.Value();
    const std::string last = above.back();
    above.pop_back();
    return OnNode(true, [&](KeyNode& node) -> Status {
        if (KeyNode* parent = node.Find(above)) {
            if (const auto it = parent->subkeys.find(last); it != parent->subkeys.end()) {
                // The map owns the node, so erasing the entry destroys everything below it as
                // well.
                parent->subkeys.erase(it);
                return {};
            }
        }
        return NotFound("no subkey \"" + std::string(path) + "\"");
    });
}

// False also covers a malformed path and a hive that could not be read; callers who need the
// difference have to use OpenKey.
bool Key::KeyExists(std::string_view path) const {
    auto parts = SplitPath(path);
    if (!parts) {
        return false;
    }
    bool found = false;
    const Status status = OnNode(false, [&](KeyNode& node) -> Status {
        found = node.Find(parts.Value()) != nullptr;
        return {};
    });
    return status.Ok() && found;
}

Result<Value> Key::QueryValue(std::string_view name) const {
    std::optional<Value> value;
    const Status status = OnNode(false, [&](KeyNode& node) -> Status {
        const Value* found = node.FindValue(name);
        if (!found) {
            return NotFound("no " + ValueLabel(name));
        }
        // Copied out because `found` points into the tree, which is only guaranteed to be there
        // during the callback.
        value = *found;
        return {};
    });
    if (!status) {
        return status;
    }
    // An ok status means the callback ran to its end, so the optional is filled.
    return std::move(*value);
}

namespace {

// The value of `name` as the type `pick` accepts (it returns a pointer or optional, empty for
// other types); WrongType naming `kind` otherwise.
template <typename T, typename Pick>
Result<T> QueryAs(const Key& key, std::string_view name, std::string_view kind, Pick pick) {
    auto value = key.QueryValue(name);
    if (!value) {
        return value.GetStatus();
    }
    // Dereferencing works alike for a pointer and an optional, and T(*found) makes a copy that
    // does not depend on the local `value`. A missing value has already returned its own status
    // above, apart from WrongType.
    if (const auto found = pick(value.Value())) {
        return T(*found);
    }
    return Status(
        Error::WrongType,
        "registry: " + key.FullName() + ": " + ValueLabel(name) + " is not " + std::string(kind));
}

}  // namespace

Result<std::string> Key::QueryString(std::string_view name) const {
    return QueryAs<std::string>(*this, name, "a string", [](const Value& v) { return v.AsText(); });
}

Result<std::uint32_t> Key::QueryNumber(std::string_view name) const {
    return QueryAs<std::uint32_t>(
        *this, name, "a number", [](const Value& v) { return v.AsNumber(); });
}

Result<std::vector<std::uint8_t>> Key::QueryBinary(std::string_view name) const {
    return QueryAs<std::vector<std::uint8_t>>(
        *this, name, "binary", [](const Value& v) { return v.AsBytes(); });
}

// A failed read also counts as false, as in KeyExists.
bool Key::ValueExists(std::string_view name) const {
    return QueryValue(name).Ok();
}

Status Key::SetValue(std::string_view name, const Value& value) const {
    return OnNode(true, [&](KeyNode& node) -> Status {
        node.SetValue(name, value);
        return {};
    });
}

Status Key::SetString(std::string_view name, std::string_view text) const {
    return SetValue(name, Value::String(std::string(text)));
}

Status Key::SetNumber(std::string_view name, std::uint32_t number) const {
    return SetValue(name, Value::Number(number));
}

Status Key::DeleteValue(std::string_view name) const {
    return OnNode(true, [&](KeyNode& node) -> Status {
        // A missing value is an error and not a silent success, so the store's Write sees a failed
        // edit.
        return node.DeleteValue(name) ? Status() : NotFound("no " + ValueLabel(name));
    });
}

Result<std::vector<std::string>> Key::SubKeyNames() const {
    return Names(true);
}

Result<std::vector<std::string>> Key::ValueNames() const {
    return Names(false);
}

Result<std::vector<std::string>> Key::Names(bool subkeys) const {
    std::vector<std::string> names;
    const Status status = OnNode(false, [&](KeyNode& node) -> Status {
        // Generic because the map of subkeys and the vector of values are different types whose
        // entries both carry the name in `first`. Subkeys come in NameLess order and values in
        // stored order, the default value as "".
        const auto append = [&](const auto& entries) {
            for (const auto& entry : entries) {
                names.push_back(entry.first);
            }
        };
        subkeys ? append(node.subkeys) : append(node.values);
        return {};
    });
    if (!status) {
        return status;
    }
    return names;
}

Registry::Registry() : m_folder(platform::paths::RegistryDir()) {}

Registry::Registry(std::filesystem::path folder) : m_folder(std::move(folder)) {}

Key Registry::Root(Hive hive) const {
    auto store = std::make_shared<const HiveFile>(m_folder, hive);
    // Has to be read before the return statement, which moves `store` away.
    const std::uint64_t setAside = store->SetAsideCount();
    return Key(std::move(store), std::string(), setAside);
}

Status Registry::Change(Hive hive, const std::function<Status(const Key& root)>& changes) const {
    return HiveFile(m_folder, hive).Write([&](KeyNode& root) {
        const auto store = std::make_shared<ChangeStore>(hive, root);
        // Ends the store on every way out, an exception from `changes` included, while the root is
        // still alive.
        struct EndOnExit {
            ChangeStore& store;
            ~EndOnExit() { store.End(); }
        } endOnExit{*store};
        // 0 is what a ChangeStore reports as its SetAsideCount, so the counts always match and a
        // key deleted within the change is not recreated.
        return changes(Key(store, std::string(), 0));
    });
}

Result<Key> Registry::OpenKey(Hive hive, std::string_view path) const {
    // The Root key is a temporary, but the returned key shares its store and keeps it alive.
    return Root(hive).OpenKey(path);
}

Result<Key> Registry::CreateKey(Hive hive, std::string_view path) const {
    return Root(hive).CreateKey(path);
}

Status Registry::DeleteKey(Hive hive, std::string_view path) const {
    // An empty path is refused with InvalidName, so the hive root cannot be deleted this way.
    return Root(hive).DeleteKey(path);
}

bool Registry::KeyExists(Hive hive, std::string_view path) const {
    return Root(hive).KeyExists(path);
}

}  // namespace platform::registry
