/*
 * Supplies boost's XML writer for CXmlArchive and its own output of texts and doubles. Values that
 * the serialize functions send with << arrive at the save overloads, which turn them into wide
 * characters and write them to os, the stream given to the constructor.
 */
#include "conversion/settings/xml_archive.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/impl/archive_serializer_map.ipp>
#include <boost/archive/impl/basic_xml_oarchive.ipp>
#include <boost/archive/impl/xml_woarchive_impl.ipp>
#include <charconv>

#include "conversion/settings/xml_text.h"

namespace boost::archive {
// The .ipp files hold only template bodies, so these lines generate the code that the linker needs
// for this archive class.
template class detail::archive_serializer_map<Settings::CXmlArchive>;
template class basic_xml_oarchive<Settings::CXmlArchive>;
template class xml_woarchive_impl<Settings::CXmlArchive>;
}  // namespace boost::archive

namespace Settings {

CXmlArchive::CXmlArchive(std::wostream& stream)
    : xml_woarchive_impl<CXmlArchive>(stream,
                                      boost::archive::no_header | boost::archive::no_codecvt) {}

CXmlArchive::~CXmlArchive() = default;

void CXmlArchive::save(const std::u16string& text) {
    const std::wstring escaped = EscapeWideText(text);
    os.write(escaped.data(), static_cast<std::streamsize>(escaped.size()));
}

void CXmlArchive::save(const std::string& text) {
    const std::wstring escaped = EscapeNarrowText(text);
    os.write(escaped.data(), static_cast<std::streamsize>(escaped.size()));
}

void CXmlArchive::save(const double& value) {
    if (os.fail()) {
        boost::serialization::throw_exception(boost::archive::archive_exception(
            boost::archive::archive_exception::output_stream_error));
    }
    // The shortest text that reads back as the same double would be shorter, but the document's
    // form is 17 significant digits in general notation (0.1 is 0.10000000000000001).
    char digits[32];
    // to_chars ignores the locale. Sign, 17 digits, point and an exponent such as e-308 come to 24
    // characters, so 32 are enough.
    const auto result =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 17);
    // to_chars adds no terminating zero, so result.ptr marks the end.
    const std::wstring text(digits, result.ptr);
    os.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace Settings
