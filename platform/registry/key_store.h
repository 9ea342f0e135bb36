#pragma once

#include <cstdint>
#include <functional>

#include "platform/registry/hive.h"
#include "platform/registry/key_node.h"
#include "platform/registry/result.h"

namespace platform::registry {

// Where the keys of one hive live for a Key: the hive file, or the hive held in memory while a
// change of several steps runs.
class KeyStore {
  public:
    virtual ~KeyStore() = default;

    virtual Hive GetHive() const = 0;

    // Runs `read` on the hive's root and returns its status.
    virtual Status Read(const std::function<Status(KeyNode&)>& read) const = 0;

    // Runs `edit` on the hive's root; keeps what it changed when it succeeds.
    virtual Status Write(const std::function<Status(KeyNode&)>& edit) const = 0;

    // How often the hive's file was found damaged and set aside in this process, so that a key
    // taken before can tell its path lost to the damage from one deleted.
    virtual std::uint64_t SetAsideCount() const { return 0; }
};

}  // namespace platform::registry
