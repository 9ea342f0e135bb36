#pragma once

// Helpers of the serialize functions (the *_elements.cpp files): the settings model's members
// are fields of packed records, and boost names a member by reference, which a multi-byte field
// at an odd offset cannot give. Each field is therefore copied out and named as a value.

#include <cstddef>
#include <string>

#include "conversion/settings/xml_archive.h"
#include "service/records/channel_record.h"
#include "service/records/input_record.h"
#include "service/records/proc_block_record.h"
#include "service/records/text_field.h"
#include "service/store/record_layout.h"
#include "service/store/stored_command.h"

namespace fw {
struct _SMatrixValues;
struct _SVersion;
struct _SDefaultMeter;
struct _SPowerAmpCommon;
}  // namespace fw

namespace Settings {

// Writes value as the element name.
template <typename T>
void Put(CXmlArchive& archive, const char* name, T value) {
    archive << boost::serialization::make_nvp(name, value);
}

// A narrow text field of a record, up to its terminator.
template <std::size_t N>
void PutText(CXmlArchive& archive, const char* name, const char (&field)[N]) {
    Put(archive, name, std::string(unit_settings::FieldText(field)));
}

// The wide text field of record at offset, capacity characters including the terminator.
template <typename R>
std::u16string WideField(const R& record, std::size_t offset, std::size_t capacity) {
    return channel_record::GetText(record::AsBytes(record).data() + offset, capacity);
}

// "Size", "Label", "Mute", "Gain", "Max" and "Min": the head that most channels begin with.
void PutChannelHead(CXmlArchive& archive, const sChannelHead& head);

// The records written as nested elements, each by the element list of its own.
void serialize(CXmlArchive& archive, sAGCSubRecord& agc, unsigned int version);
void serialize(CXmlArchive& archive, sCompressor& compressor, unsigned int version);
void serialize(CXmlArchive& archive, sStoredCommand& command, unsigned int version);
void serialize(CXmlArchive& archive, fw::_SMatrixValues& values, unsigned int version);
void serialize(CXmlArchive& archive, fw::_SVersion& version, unsigned int classVersion);
void serialize(CXmlArchive& archive, fw::_SDefaultMeter& meter, unsigned int version);
void serialize(CXmlArchive& archive, fw::_SPowerAmpCommon& common, unsigned int version);

}  // namespace Settings
