#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace core {

// Files of single-object documents and of the saved clipboard, named by the wide names clients
// give (UTF-16, converted to UTF-8 paths). A name of a FIFO, a device or a folder is refused at
// once: nothing here ever waits on what a name leads to.

// The path of a document name; none for an empty name, one that is not UTF-16 or one holding a
// NUL character.
std::optional<std::string> DocumentPath(const std::u16string& name);

// The whole file; none when the name is malformed or the file cannot be opened or read, is no
// regular file, or is larger than any document (platform::file::kMaxWholeFileBytes).
std::optional<std::vector<std::uint8_t>> ReadDocumentFile(const std::u16string& name);

// The first `count` bytes of the file (fewer when it is shorter); none as above.
std::optional<std::vector<std::uint8_t>> ReadDocumentHead(const std::u16string& name,
                                                          std::size_t count);

// Replaces the file with `image` through a temporary file that is written, flushed and renamed
// over it: on any failure the old file is left as it was and the error is returned (a malformed
// name: invalid_argument). Where the link rule of the suite's writes refused the save,
// `refusedLink` (when given) takes the link refused.
std::error_code WriteDocumentFile(const std::u16string& name,
                                  const std::vector<std::uint8_t>& image,
                                  std::filesystem::path* refusedLink = nullptr);

// What a client is told of a save of the file `name` that failed with `error`: for a link the
// rule refused, the link `refusedLink` and the rule; where no file could be made at the name (a
// malformed name, a folder that refuses it, a read-only mount, a name that is a folder or leads
// nowhere), kCannotOpenForWriting followed by the name and the system's reason
// ("Failed to open file for writing /srv/site.dvn: Permission denied"); else the name and the
// system's own words for what failed ("/srv/site.dvn: No space left on device" for a full disk).
inline constexpr std::u16string_view kCannotOpenForWriting = u"Failed to open file for writing";
std::u16string WriteFailureText(const std::u16string& name,
                                std::error_code error,
                                const std::filesystem::path& refusedLink = {});

}  // namespace core
