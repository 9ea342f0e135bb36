#pragma once

#include <cstdint>
#include <vector>

namespace Settings {

class CXmlArchive;

// A block of bytes that the document writes as hexadecimal text (two upper-case digits per
// byte): the site's file password and the SNMP identifiers and keys.
class hexbinary {
  public:
    std::vector<std::uint8_t> Bytes;

    void serialize(CXmlArchive& archive, unsigned int version);
};

}  // namespace Settings
