#pragma once

#include <array>
#include <cassert>
#include <string_view>

namespace manager {

// A release by its place in the release table: 1 to kReleaseCount. kNoRelease stands for no
// release throughout the manager: an unknown ID, nothing active, nothing found.
using ReleaseNumber = unsigned;

inline constexpr ReleaseNumber kNoRelease = 0;
inline constexpr ReleaseNumber kReleaseCount = 3;

// One release that can be installed beside the others. Its ID names its folder under the root
// folder, an installation prefix; the file fields are paths within that prefix.
struct TReleaseDataRec {
    std::string_view ID;
    std::string_view ConsoleExe;
    std::string_view PannoraExe;
    std::string_view CantorelDll;
    std::string_view LocatorDll;
    std::string_view PellitorDll;
    std::string_view DormaneExe;
    std::string_view FirmwareFile;
    std::string_view DocumentExt;
};

// A file of a release, named by its field.
using ReleaseFile = std::string_view TReleaseDataRec::*;

// The releases in order of their numbers. They differ only in their folder and in the
// document extension they own.
inline constexpr std::array<TReleaseDataRec, kReleaseCount> kReleaseTable = {{
    {"1",
     "bin/dovrance-console",
     "bin/pannora",
     "lib/libcantorel.so",
     "lib/liblocator.so",
     "lib/libpellitor.so",
     "bin/dormane",
     "share/tessaryn/dovrance-console/Firmware/dovrance.mdo",
     ".dvn"},
    {"2",
     "bin/dovrance-console",
     "bin/pannora",
     "lib/libcantorel.so",
     "lib/liblocator.so",
     "lib/libpellitor.so",
     "bin/dormane",
     "share/tessaryn/dovrance-console/Firmware/dovrance.mdo",
     ".dvx"},
    {"3",
     "bin/dovrance-console",
     "bin/pannora",
     "lib/libcantorel.so",
     "lib/liblocator.so",
     "lib/libpellitor.so",
     "bin/dormane",
     "share/tessaryn/dovrance-console/Firmware/dovrance.mdo",
     ".dvx"},
}};

// True for 1 to kReleaseCount.
constexpr bool IsReleaseNumber(ReleaseNumber number) {
    return number >= 1 && number <= kReleaseCount;
}

// The release `number`, which must be a release number.
constexpr const TReleaseDataRec& ReleaseData(ReleaseNumber number) {
    assert(IsReleaseNumber(number));
    return kReleaseTable[number - 1];
}

// The first release whose ID equals `id` exactly (case-sensitive); kNoRelease when none does.
constexpr ReleaseNumber ReleaseFromID(std::string_view id) {
    for (ReleaseNumber number = 1; number <= kReleaseCount; ++number) {
        if (ReleaseData(number).ID == id) {
            return number;
        }
    }
    return kNoRelease;
}

}  // namespace manager
