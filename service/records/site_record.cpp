/*
 * Passes a site's record through the serializer and offers helpers that read and fill fixed-size
 * text fields. One sequence of steps serves every direction, so saving and loading cannot differ
 * in field order.
 */
#include "service/records/site_record.h"

#include <algorithm>

int SiteRecord::Serialize(SerialDirection direction,
                          SerialTarget target,
                          std::uint8_t* buffer,
                          std::size_t size) {
    // Loaded into a copy, so that a refused record changes nothing.
    SiteRecord loaded = *this;
    SiteRecord& record = direction == SerialDirection::Load ? loaded : *this;
    QVXSerialize context(direction, target, buffer, size);
    constexpr bool kInDocuments = true;
    constexpr bool kForUnit = false;
    // A braced list is evaluated left to right, so the fields pass in the order written. Later
    // steps still run after a failure; the search below returns the first negative result.
    const int steps[] = {
        context.SerializeWideField(kInDocuments, kForUnit, record.name, kNameCapacity),
        context.SerializeWideField(kInDocuments, kForUnit, record.author, kAuthorCapacity),
        context.SerializeWideField(
            kInDocuments, kForUnit, record.description, kDescriptionCapacity),
        context.SerializeWideField(kInDocuments, kForUnit, record.tcpAddress, kTcpAddressCapacity),
        context.SerializeShortField(kInDocuments, kForUnit, record.tcpPort),
        context.SerializeWideField(
            kInDocuments, kForUnit, record.filePassword, kFilePasswordCapacity),
        context.SerializeStringField(kInDocuments, kForUnit, record.version, kVersionCapacity),
    };
    const int* failed =
        std::find_if(std::begin(steps), std::end(steps), [](int result) { return result < 0; });
    if (failed != std::end(steps)) {
        return *failed;
    }
    if (direction == SerialDirection::Load) {
        *this = loaded;
    }
    return context.GetCount();
}

std::u16string FieldText(const char16_t* field, std::size_t capacity) {
    return std::u16string(field, std::find(field, field + capacity, u'\0'));
}

bool SetFieldText(char16_t* field, std::size_t capacity, std::u16string_view text) {
    // Equal length is refused too, as the terminator needs a place: a field of 65 takes 64
    // characters.
    if (text.size() >= capacity) {
        return false;
    }
    std::copy(text.begin(), text.end(), field);
    // Clearing the whole tail, not just one character, removes remnants of a longer old text,
    // which SiteRecord's member-wise comparison would otherwise count as a difference.
    std::fill(field + text.size(), field + capacity, u'\0');
    return true;
}
