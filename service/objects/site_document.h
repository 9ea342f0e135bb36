#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/file/regular_file.h"

// The file form of a site document: a four-byte marker and the object-store image after it.
// Documents of the older format are the image alone, from offset 0; a document that the
// service saved under a ".qfs" name carries the marker FF FF FF FF. The site object puts its
// tree into the image and takes it out again (site.h); this file knows only the bytes.
namespace site_document {

inline constexpr std::uint32_t kMarkerCurrent = 0xEEEEEEEE;
inline constexpr std::uint32_t kMarkerQfs = 0xFFFFFFFF;
inline constexpr std::size_t kMarkerSize = 4;
// A full site of 32 units with every object is a few megabytes; a file far beyond that is no
// site document, and reading it whole would only exhaust memory.
inline constexpr std::uint64_t kMaxDocumentBytes = platform::file::kMaxWholeFileBytes;

// Whether the text after the last '.' of the name is "qfs" in any letter case.
bool HasQfsExtension(std::u16string_view documentName);

// The marker a document saved under the name carries.
std::uint32_t MarkerFor(std::u16string_view documentName);

// Where the image of a document lies in its file bytes.
struct ImageLocation {
    std::size_t offset = 0;  // 0 or kMarkerSize
    bool older = false;      // to be read as a document of the older format
};

// The name decides whether a document is older; its first four bytes whether a marker comes
// first: FF FF FF FF under a ".qfs" name (saved by this service under its old name, so not
// older after all), EE EE EE EE under any name. A file shorter than a marker has none.
ImageLocation LocateImage(std::u16string_view documentName, std::span<const std::uint8_t> file);

// Why a read failed.
enum class ReadError {
    CannotOpen,  // missing, unreadable, not a regular file, or larger than kMaxDocumentBytes;
                 // a FIFO or a device is refused at once, never waited on
    ReadFailed,  // the file shrank or failed while being read
};

// The whole file of a document; an error for a bad name (empty or not UTF-16), a file that
// cannot be measured or opened, or one above kMaxDocumentBytes.
struct ReadResult {
    std::vector<std::uint8_t> bytes;
    std::optional<ReadError> error;
};

ReadResult ReadDocument(const std::u16string& documentName);

// Replaces the document file with the marker of its name and the image, through the byte
// stream's temporary file that is written, flushed to the disk and renamed over the old file.
// On any failure the old file is left as it was and the error is returned (a malformed name:
// invalid_argument; an image above kMaxDocumentBytes: file_too_large). Where the link rule of
// the suite's writes refused the save, `refusedLink` (when given) takes the link refused.
std::error_code WriteDocument(const std::u16string& documentName,
                              std::span<const std::uint8_t> image,
                              std::filesystem::path* refusedLink = nullptr);

}  // namespace site_document
