#pragma once

// The archive that writes the settings document, for the .cpp files that define serialize
// functions (the model's headers stay free of boost). Each settings class declares
//
//   void serialize(CXmlArchive& archive, unsigned int version);
//
// and lists its elements there with archive << boost::serialization::make_nvp("Name", Name).
// Wide texts are std::u16string and narrow texts std::string, both written as text values;
// containers of them, maps, lists, vectors, pairs and fixed arrays come from the headers below.

#include <boost/archive/xml_woarchive.hpp>
#include <boost/serialization/list.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/utility.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/version.hpp>
#include <ostream>
#include <string>

#include "conversion/settings/class_versions.h"

// Wide texts are values, like std::string and std::wstring.
BOOST_CLASS_IMPLEMENTATION(std::u16string, boost::serialization::primitive_type)

namespace Settings {

// boost's wide XML output archive with the document's own forms: texts escaped and widened to
// code points (xml_text.h), doubles with 17 significant digits in general notation. It writes
// no header and no trailer and leaves the stream's locale and conversion alone
// (settings_writer.cpp writes the document around it).
class CXmlArchive : public boost::archive::xml_woarchive_impl<CXmlArchive> {
  public:
    // stream must use the classic locale: the archive takes its number punctuation.
    explicit CXmlArchive(std::wostream& stream);
    ~CXmlArchive() override;

  protected:
    friend class boost::archive::detail::interface_oarchive<CXmlArchive>;
    friend class boost::archive::basic_xml_oarchive<CXmlArchive>;
    friend class boost::archive::save_access;

    using xml_woarchive_impl<CXmlArchive>::save;
    void save(const std::u16string& text);
    void save(const std::string& text);
    void save(const double& value);
};

// Writes object as the root element name. Defined here for the .cpp file of each class that is
// written as a root, which instantiates it (settings_writer.h).
template <typename T>
void WriteRootElement(CXmlArchive& archive, const char* name, const T& object) {
    archive << boost::serialization::make_nvp(name, object);
}

}  // namespace Settings
