#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "conversion/settings/hexbinary.h"
#include "conversion/settings/serialize_base.h"

// The site-level objects of the settings tree that wrap no device record.
namespace Settings {

class CXmlArchive;

// What the site document says of itself. Construction gives the reset values.
class CSiteInfo : public CSerializeBase {
  public:
    void serialize(CXmlArchive& archive, unsigned int version);

    std::string ProtocolVersion = "3.0.0.0";
    std::u16string Name;
    std::u16string Author;
    std::u16string Description;
    std::u16string TCP_Address;
    std::int16_t TCP_Port = 23;
    hexbinary FilePassword;
};

// The site's reference selection: nothing but its key.
class CSiteRefSel : public CSerializeBase {
  public:
    // Writes no element.
    void serialize(CXmlArchive& /*archive*/, unsigned int /*version*/) {}
};

// The web designer's page modifiers: page name -> (key -> value), in text order.
class CWebDesigner : public CSerializeBase {
  public:
    void serialize(CXmlArchive& archive, unsigned int version);

    std::map<std::string, std::map<std::string, std::string>> PageModifier;
};

// One meter of the site meter view; all zero when new.
class CMeterViewItem : public CSerializeBase {
  public:
    void serialize(CXmlArchive& archive, unsigned int version);

    std::int32_t UnitType = 0;
    std::int32_t UnitDeviceID = 0;
    std::int32_t Group = 0;  // a group code
    std::int16_t Channel = 0;
    std::int32_t Type = 0;  // the meter type
};

}  // namespace Settings
