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
    sChannelHead fader;
    if (record.size() < sizeof(fader)) {
        return false;
    }
    std::memcpy(&fader, record.data(), sizeof(fader));
    return IsValidFaderRecord(fader);
}

void CCOMQVXFader::SwapRecord(std::span<std::uint8_t> record) {
    record::Swap(fader_record::kLayout, record);
}
