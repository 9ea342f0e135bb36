/*
 * Reads small sysfs values as text or 16-bit numbers and resolves sysfs links, reporting failure
 * through empty results instead of exceptions.
 */
#include "locator/sysfs_attribute.h"

#include <fstream>

#include "platform/text/hex.h"

namespace pnp {

namespace {

constexpr std::size_t kMaxAttributeSize = 4096;

}  // namespace

std::string ReadAttribute(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text(kMaxAttributeSize, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Shrinks the buffer to what was really read; a file that did not open gives a count of 0 and
    // so an empty text.
    text.resize(static_cast<std::size_t>(in.gcount()));
    // Without a newline, find gives npos and min keeps the whole text.
    text.resize(std::min(text.find('\n'), text.size()));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\t')) {
        text.pop_back();
    }
    return text;
}

std::optional<std::uint16_t> ReadHexAttribute(const std::filesystem::path& file) {
    const std::string text = ReadAttribute(file);
    // The limit of four digits makes the cast below lossless: "ffff" fits, "10000" is refused
    // before parsing.
    const std::optional<std::uint32_t> value =
        text.size() <= 4 ? platform::text::ParseHexDigits(text) : std::nullopt;
    return value ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(*value)) : std::nullopt;
}

std::optional<std::filesystem::path> Resolve(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path resolved = std::filesystem::canonical(path, ec);
    return ec ? std::nullopt : std::optional(std::move(resolved));
}

}  // namespace pnp
