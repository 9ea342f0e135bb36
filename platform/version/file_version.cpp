#include "platform/version/file_version.h"

#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

namespace platform::version {

namespace {

constexpr std::string_view kNoteName{"Tessaryn\0", 9};
constexpr std::uint32_t kNoteType = 1;
constexpr std::uint32_t kNoteDescSize = 16;
constexpr std::uint32_t kShtNote = 7;
constexpr std::size_t kElfHeaderSize = 64;
constexpr std::size_t kSectionHeaderSize = 64;
// Programs and libraries of the suite are small; a larger file is not read whole.
constexpr std::uintmax_t kMaxFileSize = 512ull * 1024 * 1024;

// Little-endian reads with the bounds checked by the caller through Fits.
template <typename T>
T Load(const std::vector<unsigned char>& bytes, std::uint64_t offset) {
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

bool Fits(const std::vector<unsigned char>& bytes, std::uint64_t offset, std::uint64_t size) {
    return offset <= bytes.size() && size <= bytes.size() - offset;
}

std::uint64_t Align4(std::uint64_t n) {
    return (n + 3) & ~std::uint64_t{3};
}

std::optional<std::vector<unsigned char>> ReadAll(const std::filesystem::path& file) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxFileSize) {
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes(size);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        return std::nullopt;
    }
    return bytes;
}

std::optional<FileVersion> FindInNotes(const std::vector<unsigned char>& bytes,
                                       std::uint64_t offset,
                                       std::uint64_t size) {
    const std::uint64_t end = offset + size;
    while (offset + 12 <= end) {
        const auto nameSize = Load<std::uint32_t>(bytes, offset);
        const auto descSize = Load<std::uint32_t>(bytes, offset + 4);
        const auto type = Load<std::uint32_t>(bytes, offset + 8);
        const std::uint64_t name = offset + 12;
        const std::uint64_t desc = name + Align4(nameSize);
        const std::uint64_t next = desc + Align4(descSize);
        if (next > end) {
            return std::nullopt;
        }
        const std::string_view noteName(reinterpret_cast<const char*>(bytes.data() + name),
                                        nameSize);
        if (type == kNoteType && noteName == kNoteName && descSize == kNoteDescSize) {
            FileVersion version;
            for (std::size_t i = 0; i < version.parts.size(); ++i) {
                version.parts[i] = Load<std::uint16_t>(bytes, desc + 2 * i);
            }
            version.flags = Load<std::uint32_t>(bytes, desc + 8);
            version.flagsMask = Load<std::uint32_t>(bytes, desc + 12);
            return version;
        }
        offset = next;
    }
    return std::nullopt;
}

}  // namespace

std::string FileVersion::Text() const {
    return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." +
           std::to_string(parts[2]) + "." + std::to_string(parts[3]);
}

std::optional<FileVersion> ReadFileVersion(const std::filesystem::path& file) {
    const auto bytes = ReadAll(file);
    if (!bytes || !Fits(*bytes, 0, kElfHeaderSize)) {
        return std::nullopt;
    }
    const auto& b = *bytes;
    const bool isElf64Le =
        b[0] == 0x7f && b[1] == 'E' && b[2] == 'L' && b[3] == 'F' && b[4] == 2 && b[5] == 1;
    if (!isElf64Le) {
        return std::nullopt;
    }
    const auto sectionTable = Load<std::uint64_t>(b, 0x28);
    const auto entrySize = Load<std::uint16_t>(b, 0x3A);
    const auto count = Load<std::uint16_t>(b, 0x3C);
    if (entrySize < kSectionHeaderSize ||
        !Fits(b, sectionTable, std::uint64_t{entrySize} * count)) {
        return std::nullopt;
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint64_t header = sectionTable + std::uint64_t{entrySize} * i;
        if (Load<std::uint32_t>(b, header + 4) != kShtNote) {
            continue;
        }
        const auto offset = Load<std::uint64_t>(b, header + 0x18);
        const auto size = Load<std::uint64_t>(b, header + 0x20);
        if (!Fits(b, offset, size)) {
            continue;
        }
        if (auto version = FindInNotes(b, offset, size)) {
            return version;
        }
    }
    return std::nullopt;
}

}  // namespace platform::version
