#pragma once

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

// Writes object as the root element name. Defined in xml_archive.h and instantiated in the
// .cpp file of each class that is written as a root.
template <typename T>
void WriteRootElement(CXmlArchive& archive, const char* name, const T& object);

}  // namespace Settings
