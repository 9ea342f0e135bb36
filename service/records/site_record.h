#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "service/store/serialize.h"

// The site's own record in a document (object type 2): its descriptive texts, the address and
// port of its connection, the file password and the version of the service that saved it. The
// user name, the login password and the unit table are not stored; units and the fixed children
// are records of their own.
struct SiteRecord {
    // Capacities in characters, terminator included.
    static constexpr std::size_t kNameCapacity = 65;
    static constexpr std::size_t kAuthorCapacity = 65;
    static constexpr std::size_t kDescriptionCapacity = 512;
    static constexpr std::size_t kTcpAddressCapacity = 64;
    static constexpr std::size_t kFilePasswordCapacity = 65;
    static constexpr std::size_t kVersionCapacity = 32;
    static constexpr std::uint16_t kDefaultTcpPort = 23;

    char16_t name[kNameCapacity] = {};
    char16_t author[kAuthorCapacity] = {};
    char16_t description[kDescriptionCapacity] = {};
    char16_t tcpAddress[kTcpAddressCapacity] = {};
    std::uint16_t tcpPort = kDefaultTcpPort;
    char16_t filePassword[kFilePasswordCapacity] = {};
    char version[kVersionCapacity] = {};

    // Measures, saves or loads the record, every field for every target. A load refuses a text
    // longer than its field (the serializer's invalid value) and leaves the record as it was;
    // the serializer's count, negative on an error.
    int Serialize(SerialDirection direction,
                  SerialTarget target,
                  std::uint8_t* buffer,
                  std::size_t size);

    friend bool operator==(const SiteRecord&, const SiteRecord&) = default;
};

// A text field of a record as a string, up to its terminator.
std::u16string FieldText(const char16_t* field, std::size_t capacity);

// Copies text into a field of `capacity` characters; false, with the field unchanged, when it
// does not fit with its terminator.
bool SetFieldText(char16_t* field, std::size_t capacity, std::u16string_view text);
