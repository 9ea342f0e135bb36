#pragma once

#include <string>
#include <string_view>

#include "conversion/settings/model_rules.h"
#include "service/records/channel_record.h"
#include "service/store/record_layout.h"

// The label of a labelled record: the 17-character wide field at offset 4 that channel,
// reference and group records share.
namespace Settings {

template <typename R>
std::u16string Label(const R& record) {
    return channel_record::GetText(record::AsBytes(record).data() + record::kNameOffset,
                                   record::kNameLength);
}

// Cuts the text to 16 characters and terminates it.
template <typename R>
void SetLabel(R& record, std::u16string_view text) {
    channel_record::SetText(
        record::AsBytes(record).data() + record::kNameOffset, record::kNameLength, text);
}

template <typename R>
bool HasValidLabel(const R& record) {
    return IsValidLabel(Label(record));
}

}  // namespace Settings
