/*
 * Pins down the fixed table of releases and the lookups built on it: from an ID text to a release
 * number, from a server to its type library key and file, and from a program's path to the release
 * it belongs to. The expected values are spelled out in full, so a change to the table has to be
 * repeated here.
 */
#include "manager/release_table.h"

#include <gtest/gtest.h>

#include "manager/release_activation.h"
#include "manager/server_identity.h"

namespace manager {
namespace {

TEST(ReleaseTable, ReleasesShareTheirFilesAndDifferInFolderAndExtension) {
    for (ReleaseNumber number = 1; number <= kReleaseCount; ++number) {
        const TReleaseDataRec& release = ReleaseData(number);
        // The ID is the plain decimal number and also names the release's folder, so the two must
        // not drift apart.
        EXPECT_EQ(release.ID, std::to_string(number));
        EXPECT_EQ(release.ConsoleExe, "bin/dovrance-console");
        EXPECT_EQ(release.PannoraExe, "bin/pannora");
        EXPECT_EQ(release.CantorelDll, "lib/libcantorel.so");
        EXPECT_EQ(release.LocatorDll, "lib/liblocator.so");
        EXPECT_EQ(release.PellitorDll, "lib/libpellitor.so");
        EXPECT_EQ(release.DormaneExe, "bin/dormane");
        EXPECT_EQ(release.FirmwareFile, "share/tessaryn/dovrance-console/Firmware/dovrance.mdo");
    }
    EXPECT_EQ(ReleaseData(1).DocumentExt, ".dvn");
    // Releases 2 and 3 share an extension, so it cannot tell them apart.
    EXPECT_EQ(ReleaseData(2).DocumentExt, ".dvx");
    EXPECT_EQ(ReleaseData(3).DocumentExt, ".dvx");
}

TEST(ReleaseTable, ReleaseFromID_ExactTextOnly) {
    // The text is compared as it stands and not parsed as a number: "02" and " 2" would both read
    // as 2, yet neither is an ID.
    const std::pair<std::string_view, ReleaseNumber> cases[] = {
        {"1", 1},
        {"2", 2},
        {"3", 3},
        {"02", kNoRelease},
        {"", kNoRelease},
        {"4", kNoRelease},
        {"0", kNoRelease},
        {" 2", kNoRelease},
        {"2 ", kNoRelease},
    };
    for (const auto& [id, expected] : cases) {
        EXPECT_EQ(ReleaseFromID(id), expected) << '"' << id << '"';
    }
}

TEST(ReleaseTable, ServerTypeLibraryKeys) {
    // The key is the server's type library id between "TypeLib\" and "\1.0\0\win32", the same path
    // under which the stub dormane registers itself.
    EXPECT_EQ(TypeLibPathKey(ReleaseServer::Cantorel),
              "TypeLib\\{6F7665D4-C7B1-497D-B762-472289763599}\\1.0\\0\\win32");
    EXPECT_EQ(TypeLibPathKey(ReleaseServer::Pellitor),
              "TypeLib\\{FA83F1EC-3C7D-4BD9-ADF8-2386B835AA86}\\1.0\\0\\win32");
    EXPECT_EQ(TypeLibPathKey(ReleaseServer::Locator),
              "TypeLib\\{02F3DDB7-EE95-4086-9DB5-2F343F977796}\\1.0\\0\\win32");
    // The service spells its id "4d44"; the registry compares keys without regard to case.
    EXPECT_EQ(TypeLibPathKey(ReleaseServer::Dormane),
              "TypeLib\\{790A1597-EB83-4d44-AFBC-F57B81900FC3}\\1.0\\0\\win32");
    // Identity() holds a pointer to a member and not a path, so one identity serves every release
    // once it is applied to that release's record.
    EXPECT_EQ(ReleaseData(1).*Identity(ReleaseServer::Dormane).file, "bin/dormane");
    EXPECT_EQ(ReleaseData(1).*Identity(ReleaseServer::Pellitor).file, "lib/libpellitor.so");
}

TEST(ReleaseFromPath, TheFolderAboveBinOrLib) {
    // The file must sit directly in bin or lib, and the folder above that must be an exact ID.
    // "/opt/tessaryn/2/libcantorel.so" fails because its folder is "2" itself, and
    // "lib/libcantorel.so" because nothing stands above lib. A relative path is enough, as
    // "2/lib/libcantorel.so" shows.
    const std::pair<std::string_view, ReleaseNumber> cases[] = {
        {"/opt/tessaryn/2/lib/libcantorel.so", 2},
        {"/opt/tessaryn/3/bin/dormane", 3},
        {"/opt/my releases/1/bin/dormane", 1},
        {"2/lib/libcantorel.so", 2},
        {"/opt/tessaryn/02/lib/libcantorel.so", kNoRelease},
        {"/opt/tessaryn/current/lib/libcantorel.so", kNoRelease},
        {"/opt/tessaryn/2/libcantorel.so", kNoRelease},
        {"lib/libcantorel.so", kNoRelease},
        {"libcantorel.so", kNoRelease},
        {"", kNoRelease},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(ReleaseFromPath(path), expected) << '"' << path << '"';
    }
}

}  // namespace
}  // namespace manager
