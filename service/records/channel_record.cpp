/*
 * Reads and writes the zero-terminated UTF-16 text fields of packed records, and gives the channel
 * records their shared limit check and the set-up, check and byte swap of the sub-record.
 */
#include "service/records/channel_record.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace channel_record {

bool HasOrderedLimits(const sChannelHead& head) {
    return head.maxGain >= head.minGain;
}

std::u16string GetText(const void* field, std::size_t capacity) {
    const auto* bytes = static_cast<const std::uint8_t*>(field);
    std::u16string text;
    for (std::size_t i = 0; i < capacity; ++i) {
        char16_t c = 0;
        std::memcpy(&c, bytes + 2 * i, sizeof(c));
        if (c == 0) {
            break;
        }
        text.push_back(c);
    }
    return text;
}

bool SetText(void* field, std::size_t capacity, std::u16string_view text) {
    if (capacity == 0) {
        return false;
    }
    // One place stays free for the zero: a capacity of 17 keeps 16 characters of a longer text.
    // The cut comes before the comparison, so storing the same overlong text again reports no
    // change.
    text = text.substr(0, capacity - 1);
    if (GetText(field, capacity) == text) {
        return false;
    }
    std::vector<char16_t> characters(capacity, u'\0');
    std::copy(text.begin(), text.end(), characters.begin());
    std::memcpy(field, characters.data(), capacity * sizeof(char16_t));
    return true;
}

}  // namespace channel_record

void InitIOSubRecord(sIOSubRecord& sub) {
    std::memset(&sub, 0, sizeof(sub));
}

bool IsValidIOSubRecord(const sIOSubRecord& /*sub*/) {
    return true;
}

void SwapIOSubRecord(sIOSubRecord& sub) {
    record::Swap(channel_record::kIOSubRecordLayout, record::AsBytes(sub));
}
