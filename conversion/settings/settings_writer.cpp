#include "conversion/settings/settings_writer.h"

#include <cstdint>
#include <locale>
#include <ostream>
#include <span>

#include "conversion/settings/utf8_stream_buf.h"
#include "conversion/settings/xml_archive.h"
#include "platform/file/atomic_write.h"

namespace Settings {

namespace {

// The header of archive version 5, the form the document keeps whatever version of the archive
// library writes it.
constexpr wchar_t kHeader[] =
    L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
    L"<!DOCTYPE boost_serialization>\n"
    L"<boost_serialization signature=\"serialization::archive\" version=\"5\">\n";
constexpr std::string_view kTrailer = "</boost_serialization>\n";

}  // namespace

bool WriteSettingsStream(const DocumentSink& sink, const RootWriter& writeRoot) {
    try {
        CUtf8StreamBuf buffer(sink);
        std::wostream stream(&buffer);
        // A host program's global locale would group the digits of keys and numbers.
        stream.imbue(std::locale::classic());
        stream << kHeader;
        {
            CXmlArchive archive(stream);
            writeRoot(archive);
        }
        return stream.good() && buffer.Finish(kTrailer);
    } catch (...) {
        return false;
    }
}

bool WriteSettingsDocument(const std::filesystem::path& path, const RootWriter& writeRoot) {
    try {
        platform::file::AtomicFileWriter file(path, platform::file::Access::OwnerOnly);
        if (file.Error()) {
            return false;
        }
        const auto sink = [&file](std::string_view bytes) {
            return file.Write(
                std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        };
        return WriteSettingsStream(sink, writeRoot) && !file.Commit();
    } catch (...) {
        return false;
    }
}

}  // namespace Settings
