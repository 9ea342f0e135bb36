/*
 * Writes a block of bytes to the archive as a single hexadecimal text element, leaving the bytes
 * themselves unchanged.
 */
#include "conversion/settings/hexbinary.h"

#include <string>

#include "conversion/settings/xml_archive.h"
#include "platform/text/hex.h"

namespace Settings {

void hexbinary::serialize(CXmlArchive& archive, unsigned int /*version*/) {
    std::string text = platform::text::FormatHex(Bytes);
    archive << boost::serialization::make_nvp("hexbinary", text);
}

}  // namespace Settings
