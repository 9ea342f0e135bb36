/*
 * Reads and writes site document files as plain bytes and works out where the image starts in
 * them. ReadDocument returns the file with its marker still in front; LocateImage then tells the
 * caller how many bytes to skip and which format to read. WriteDocument builds marker and image in
 * memory before it touches the disk. The name must be the same for MarkerFor and LocateImage,
 * since both judge it by HasQfsExtension.
 */
#include "service/objects/site_document.h"

#include <algorithm>
#include <array>

#include "platform/file/regular_file.h"
#include "service/model/document_file.h"
#include "service/store/byte_order.h"
#include "service/store/simple_stream.h"

namespace site_document {

bool HasQfsExtension(std::u16string_view documentName) {
    const std::size_t dot = documentName.rfind(u'.');
    if (dot == std::u16string_view::npos) {
        return false;
    }
    const std::u16string_view extension = documentName.substr(dot + 1);
    static constexpr std::u16string_view kQfs = u"qfs";
    // Only the name's letters are folded, as kQfs is already lower case. The four-iterator form
    // also compares lengths, so "qfsx" and an empty extension both fail.
    return std::equal(
        extension.begin(), extension.end(), kQfs.begin(), kQfs.end(), [](char16_t a, char16_t b) {
            return (a >= u'A' && a <= u'Z' ? a + (u'a' - u'A') : a) == b;
        });
}

std::uint32_t MarkerFor(std::u16string_view documentName) {
    return HasQfsExtension(documentName) ? kMarkerQfs : kMarkerCurrent;
}

ImageLocation LocateImage(std::u16string_view documentName, std::span<const std::uint8_t> file) {
    ImageLocation location;
    location.older = HasQfsExtension(documentName);
    if (file.size() < kMarkerSize) {
        return location;
    }
    const std::uint32_t first = byte_order::LoadLe32(file.data());
    // Under a ".qfs" name, FF FF FF FF clears older, while EE EE EE EE skips the marker but keeps
    // older set. Under another name FF FF FF FF is no marker, and the offset stays 0.
    if (location.older && first == kMarkerQfs) {
        location.older = false;
        location.offset = kMarkerSize;
    } else if (first == kMarkerCurrent) {
        location.offset = kMarkerSize;
    }
    return location;
}

ReadResult ReadDocument(const std::u16string& documentName) {
    ReadResult result;
    const std::optional<std::string> path = core::DocumentPath(documentName);
    if (!path) {
        result.error = ReadError::CannotOpen;
        return result;
    }
    if (const std::error_code error =
            platform::file::ReadWholeFile(*path, result.bytes, kMaxDocumentBytes)) {
        result.error = error == std::errc::io_error ? ReadError::ReadFailed : ReadError::CannotOpen;
    }
    return result;
}

std::error_code WriteDocument(const std::u16string& documentName,
                              std::span<const std::uint8_t> image,
                              std::filesystem::path* refusedLink) {
    const std::optional<std::string> path = core::DocumentPath(documentName);
    if (!path) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    if (image.size() > kMaxDocumentBytes) {
        return std::make_error_code(std::errc::file_too_large);
    }
    std::array<std::uint8_t, kMarkerSize> marker{};
    byte_order::StoreLe32(marker.data(), MarkerFor(documentName));
    vt::CVSimpleStream stream;
    // Each step runs only if the one before succeeded, and a failure returns before SaveToFile, so
    // the old file is not touched.
    if (!stream.Reserve(static_cast<std::uint32_t>(kMarkerSize + image.size())) ||
        !stream.Write(marker.data(), kMarkerSize) ||
        !stream.Write(image.data(), static_cast<std::uint32_t>(image.size()))) {
        return std::make_error_code(std::errc::not_enough_memory);
    }
    // Documents hold the site's accounts: only their owner reads them.
    const bool saved = stream.SaveToFile(*path, platform::file::Access::OwnerOnly);
    // Set after a successful save too; the early returns above leave the caller's value as it was.
    if (refusedLink != nullptr) {
        *refusedLink = stream.GetRefusedLink();
    }
    return saved ? std::error_code() : stream.GetFileError();
}

}  // namespace site_document
