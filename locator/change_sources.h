#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// What wakes the USB watch: a descriptor that becomes readable when something it watches may
// have changed. The watch then reads the system again, so a source need not say what changed.
namespace pnp {

class ChangeSource {
  public:
    virtual ~ChangeSource() = default;

    // Readable after a change; -1 when the source could not be opened.
    virtual int Descriptor() const = 0;

    // Consumes what made the descriptor readable.
    virtual void Drain() = 0;
};

// Links and IPv4 addresses coming, changing and going: a netlink route socket subscribed to the
// link and IPv4 address groups (no privileges needed). `error` says why it could not be opened.
std::unique_ptr<ChangeSource> OpenNetlinkChanges(std::string* error);

// Files written, moved or removed in the folders given (those that exist), through inotify.
std::unique_ptr<ChangeSource> OpenFolderChanges(const std::vector<std::filesystem::path>& folders,
                                                std::string* error);

}  // namespace pnp
