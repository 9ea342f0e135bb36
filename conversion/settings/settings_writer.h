#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

// Writing a settings document: the XML declaration, the archive's start tag, one root element
// with everything below it, and the archive's end tag; UTF-8 without a byte-order mark, LF line
// ends.
namespace Settings {

class CXmlArchive;

// Writes the root element (WriteRootElement below).
using RootWriter = std::function<void(CXmlArchive&)>;

// Takes the document's bytes in order, a few kilobytes at a time; false when they could not be
// written.
using DocumentSink = std::function<bool(std::string_view bytes)>;

// Writes a whole document to sink. False, with whatever the sink took so far being no whole
// document, when the sink failed or writing the root threw; nothing is thrown.
bool WriteSettingsStream(const DocumentSink& sink, const RootWriter& writeRoot);

// Writes the document to the file at path, owner-only (mode 0600) like every settings
// document. The old file is replaced only once the whole document is written and flushed to the
// disk; on failure the result is false, the old file is unchanged and no temporary file is
// left. Nothing is thrown.
bool WriteSettingsDocument(const std::filesystem::path& path, const RootWriter& writeRoot);

// Writes object as the root element name. Defined in xml_archive.h and instantiated in the
// .cpp file of each class that is written as a root.
template <typename T>
void WriteRootElement(CXmlArchive& archive, const char* name, const T& object);

// A document whose root element is object, named rootName ("SiteSettings" for the site).
template <typename T>
bool WriteSettingsDocument(const std::filesystem::path& path,
                           const char* rootName,
                           const T& object) {
    return WriteSettingsDocument(
        path, [&](CXmlArchive& archive) { WriteRootElement(archive, rootName, object); });
}

// The single-object document of object, its root element named after its class
// (T::kClassName, such as "CMicrophone").
template <typename T>
bool WriteSettingsFile(const std::filesystem::path& path, const T& object) {
    return WriteSettingsDocument(path, T::kClassName, object);
}

}  // namespace Settings
