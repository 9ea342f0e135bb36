/*
 * Supplies the record hooks of a fader (initial values, validity check and byte swap) over a bare
 * channel head, leaving the other channel behaviour to TQVXChannel.
 */
#include "service/objects/fader.h"

#include <cstring>

CCOMQVXFader::CCOMQVXFader() : TQVXChannel(grp_F) {}

void CCOMQVXFader::GetObjectTypeName(std::u16string& typeName, eObjectType& objectType) {
    typeName = kTypeName;
    objectType = ID_QVXFader;
}

void CCOMQVXFader::InitRecord(std::int32_t number, std::uint8_t /*deviceType*/) {
    InitFaderRecord(m_record, number);
}

bool CCOMQVXFader::IsValidRecord(std::span<const std::uint8_t> record) {
    const std::optional<sChannelHead> fader = record::CopyOf<sChannelHead>(record);
    // When CopyOf yields no head, the bytes count as invalid.
    return fader && IsValidFaderRecord(*fader);
}

void CCOMQVXFader::SwapRecord(std::span<std::uint8_t> record) {
    record::Swap(fader_record::kLayout, record);
}
