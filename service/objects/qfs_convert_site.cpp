#include "service/objects/qfs_convert_site.h"

#include <algorithm>
#include <array>
#include <span>

#include "service/store/byte_order.h"

namespace {

constexpr OldField TextField(std::uint16_t size) {
    return {OldFieldKind::String, size};
}

constexpr OldField kWord{OldFieldKind::Word, 2};
constexpr OldField kByte{OldFieldKind::Byte, 1};
constexpr OldField kLong{OldFieldKind::Block, 4};

constexpr auto kRequired = std::to_array<OldField>({
    TextField(64),  // name
    TextField(64),  // author
    TextField(64),  // company
    TextField(64),  // building
    TextField(64),
    TextField(512),  // description
    kWord,
    kLong,
    kWord,
    kByte,
    TextField(80),
    TextField(80),
    TextField(80),
    kByte,
    TextField(64),
    TextField(64),
});

// Offsets of the taken fields in the image of the required ones.
constexpr std::size_t kOldNameAt = 0;
constexpr std::size_t kOldAuthorAt = 64;
constexpr std::size_t kOldCompanyAt = 128;
constexpr std::size_t kOldBuildingAt = 192;
constexpr std::size_t kOldDescriptionAt = 320;

constexpr auto kOptional = std::to_array<OldField>({
    kByte,
    kWord,
    TextField(32),  // version text
    kByte,
    TextField(64),  // TCP address
    kWord,          // TCP port
    kByte,
});

constexpr std::size_t kVersion = 2;
constexpr std::size_t kTcpAddress = 4;
constexpr std::size_t kTcpPort = 5;

// The bytes a field that was read took in the record: a string its length and characters.
std::size_t SizeInRecord(const OldField& field, const std::uint8_t* at) {
    switch (field.kind) {
        case OldFieldKind::String:
            return 2 + byte_order::LoadLe16(at);
        case OldFieldKind::Word:
            return 2;
        case OldFieldKind::Byte:
            return 1;
        case OldFieldKind::Block:
            break;
    }
    return field.size;
}

// Version and address texts that do not begin with a digit are not taken.
std::string IfNumeric(std::string text) {
    return !text.empty() && text.front() >= '0' && text.front() <= '9' ? text : std::string();
}

}  // namespace

int CQfsConvertSite::ConvertFromBuffer(const std::uint8_t* data, std::size_t length) {
    int count = ReadFields(kRequired, data, length);
    TakeRequired();
    if (IsIncomplete()) {
        return count;
    }
    std::size_t done = 0;
    for (const OldField& field : kRequired) {
        done += SizeInRecord(field, data + done);
    }
    // Each later field is read only when the record goes on; one that is there must be whole.
    for (std::size_t i = 0; i < kOptional.size() && done < length; ++i) {
        const OldField& field = kOptional[i];
        const int read = ReadFields(std::span(&field, 1), data + done, length - done);
        if (IsIncomplete()) {
            break;
        }
        count += read;
        TakeOptional(i);
        done += SizeInRecord(field, data + done);
    }
    return count;
}

void CQfsConvertSite::TakeRequired() {
    m_name = Text(kOldNameAt, 64);
    m_author = Text(kOldAuthorAt, 64);
    m_company = Text(kOldCompanyAt, 64);
    m_building = Text(kOldBuildingAt, 64);
    m_description = Text(kOldDescriptionAt, 512);
}

void CQfsConvertSite::TakeOptional(std::size_t index) {
    switch (index) {
        case kVersion:
            m_version = IfNumeric(Text(0, kOptional[index].size));
            break;
        case kTcpAddress:
            m_tcpAddress = IfNumeric(Text(0, kOptional[index].size));
            break;
        case kTcpPort:
            m_tcpPort = Word(0);
            break;
        default:
            break;
    }
}
