#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace pnp {

// The first line of a sysfs attribute file, trailing white space removed; empty when the file
// is missing or unreadable. At most 4096 bytes are read.
std::string ReadAttribute(const std::filesystem::path& file);

// An attribute holding a hexadecimal number of at most 16 bits (idVendor, bcdDevice); none
// when it is missing or holds anything else.
std::optional<std::uint16_t> ReadHexAttribute(const std::filesystem::path& file);

// The folder a sysfs link or folder leads to, resolved; none when it does not exist.
std::optional<std::filesystem::path> Resolve(const std::filesystem::path& path);

}  // namespace pnp
