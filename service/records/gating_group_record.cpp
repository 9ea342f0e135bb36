/*
 * Gives a gating group its defaults and name, and checks a record by its layout plus one extra
 * rule.
 */
#include "service/records/gating_group_record.h"

#include <string>

namespace {

constexpr int kOwnGroups = 4;

}  // namespace

void InitGatingGroupRecord(sGatingGroup& group, int number) {
    record::Initialise(gating_group_record::kLayout, record::AsBytes(group));
    // The site-wide groups 5 to 8 are named A to D.
    const std::string suffix = number > kOwnGroups ? std::string(1, static_cast<char>(number + 60))
                                                   : std::to_string(number);
    const std::string name = "Group " + suffix;
    channel_record::SetText(
        group.name, channel_record::kTextCapacity, std::u16string(name.begin(), name.end()));
}

bool IsValidGatingGroupRecord(const sGatingGroup& group) {
    // The layout lets lastMicMode take 0 to 255, so the gap is closed here: 8 and 255 pass, 9 and
    // 254 fail.
    return record::IsValid(gating_group_record::kLayout, record::AsBytes(group)) &&
           (group.lastMicMode <= gating_group_record::kMaxMics ||
            group.lastMicMode == gating_group_record::kLastMicModeAny);
}
