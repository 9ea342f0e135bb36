/*
 * Finds a program's version by walking its ELF structure: file header, section table, then each
 * note section until one holds the matching note. FilePieces reads each part only after checking
 * it against the file size, and FindInNotes checks each note against its section. Offsets and
 * sizes come from the file, so they are widened to 64 bits before they are added or multiplied. A
 * part that fails a check gives no value; for a single note section, the search goes on with the
 * next.
 */
#include "platform/version/file_version.h"

#include <cstring>
#include <fstream>
#include <string_view>
#include <vector>

namespace platform::version {

namespace {

// The length 9 counts the closing NUL, as the name size in an ELF note does.
constexpr std::string_view kNoteName{"Tessaryn\0", 9};
constexpr std::uint32_t kNoteType = 1;
constexpr std::uint32_t kNoteDescSize = 16;
constexpr std::uint32_t kShtNote = 7;
constexpr std::size_t kElfHeaderSize = 64;
constexpr std::size_t kSectionHeaderSize = 64;
// Note sections are a few dozen bytes; a larger one is not read.
constexpr std::uint64_t kMaxNoteSection = 64 * 1024;

// Little-endian reads; the caller checks the bounds.
template <typename T>
T Load(const std::vector<unsigned char>& bytes, std::uint64_t offset) {
    // Copied rather than cast, as the offset need not be aligned for T.
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// Subtracts instead of adding, because offset + size could wrap. For total 100 and offset 90, size
// 10 fits and 20 does not.
bool Fits(std::uint64_t total, std::uint64_t offset, std::uint64_t size) {
    return offset <= total && size <= total - offset;
}

// Rounds up to a multiple of 4: 9 becomes 12, 16 stays 16.
std::uint64_t Align4(std::uint64_t n) {
    return (n + 3) & ~std::uint64_t{3};
}

// The parts of a file the version needs, read where they lie: the ELF header, the section
// table and the note sections, never the whole program.
class FilePieces {
  public:
    explicit FilePieces(const std::filesystem::path& file) : m_in(file, std::ios::binary) {
        std::error_code ec;
        m_size = std::filesystem::file_size(file, ec);
        if (ec) {
            // The closed stream marks the failure; Read tests for it.
            m_in.close();
        }
    }

    // `size` bytes from `offset`; none when they lie beyond the file or cannot be read.
    std::optional<std::vector<unsigned char>> Read(std::uint64_t offset, std::uint64_t size) {
        // Checked before the buffer is made, so a wild size never asks for more memory than the
        // file is long.
        if (!m_in.is_open() || !Fits(m_size, offset, size)) {
            return std::nullopt;
        }
        std::vector<unsigned char> bytes(size);
        m_in.seekg(static_cast<std::streamoff>(offset));
        if (!m_in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
            return std::nullopt;
        }
        return bytes;
    }

  private:
    std::ifstream m_in;
    std::uintmax_t m_size = 0;
};

std::optional<FileVersion> FindInNotes(const std::vector<unsigned char>& bytes) {
    const std::uint64_t end = bytes.size();
    std::uint64_t offset = 0;
    // Each note starts with three 32-bit words: name size, description size and type. With sizes 9
    // and 16 at offset 0, the name is at 12, the description at 24 and the next note at 40.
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
            // The 16 bytes hold four 16-bit parts at 0 to 6, the flags at 8 and the mask at 12.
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
    FilePieces pieces(file);
    const auto header = pieces.Read(0, kElfHeaderSize);
    if (!header) {
        return std::nullopt;
    }
    const auto& h = *header;
    // After the magic, byte 4 is 2 for 64-bit and byte 5 is 1 for little-endian.
    const bool isElf64Le =
        h[0] == 0x7f && h[1] == 'E' && h[2] == 'L' && h[3] == 'F' && h[4] == 2 && h[5] == 1;
    if (!isElf64Le) {
        return std::nullopt;
    }
    const auto sectionTable = Load<std::uint64_t>(h, 0x28);
    const auto entrySize = Load<std::uint16_t>(h, 0x3A);
    const auto count = Load<std::uint16_t>(h, 0x3C);
    // Larger entries are accepted and stepped over by their stated size; smaller ones would put
    // the fields read below outside the table.
    if (entrySize < kSectionHeaderSize) {
        return std::nullopt;
    }
    const auto table = pieces.Read(sectionTable, std::uint64_t{entrySize} * count);
    if (!table) {
        return std::nullopt;
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        const std::uint64_t entry = std::uint64_t{entrySize} * i;
        if (Load<std::uint32_t>(*table, entry + 4) != kShtNote) {
            continue;
        }
        // In a section header the type lies at 4, the file offset at 0x18 and the size at 0x20.
        const auto size = Load<std::uint64_t>(*table, entry + 0x20);
        const auto notes =
            size <= kMaxNoteSection ? pieces.Read(Load<std::uint64_t>(*table, entry + 0x18), size)
                                    : std::nullopt;
        if (!notes) {
            continue;
        }
        if (auto version = FindInNotes(*notes)) {
            return version;
        }
    }
    return std::nullopt;
}

}  // namespace platform::version
