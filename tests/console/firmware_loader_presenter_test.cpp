// The firmware loader's rules without a display: the file's two header lines, the progress
// texts, and when the site is reset.

#include "console/shell/firmware_loader_presenter.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

// Words are taken by position and not by meaning. The third word of the first line is the date, so
// 20081231 gives 12/31/2008, and the second and third words of the other line make up the version.
// Commas separate words as blanks do, letters within the date pass unchecked, and a line with too
// few words gives no result.
TEST(FirmwareLoaderRules, HeaderLinesGiveVersionAndDateByPosition) {
    const struct {
        const char* first;
        const char* second;
        const char* label;  // empty: unchanged
    } cases[] = {
        {"DOVRANCE FIRMWARE 20081231",
         "VERSION 4.2, 17",
         "Firmware File: 4.2 17 \"Date 12/31/2008\""},
        {"a,b,2008AB31", "x 1 2", "Firmware File: 1 2 \"Date AB/31/2008\""},
        {"only two", "VERSION 4.2 17", ""},
        {"DOVRANCE FIRMWARE 20081231", "VERSION 4.2", ""},
        {"DOVRANCE FIRMWARE 20081231", "", ""},
    };

    for (const auto& c : cases) {
        const auto info =
            ParseFirmwareHeader(QString::fromLatin1(c.first), QString::fromLatin1(c.second));
        // No result is turned into an empty text here, which is what the table holds for
        // "unchanged".
        EXPECT_EQ(info ? info->Label() : QString(), QString::fromLatin1(c.label)) << c.first;
    }
}

TEST(FirmwareLoaderRules, ProgressTextsFollowTheReport) {
    FirmwareLoaderPresenter loader;
    loader.SetUnits({false, false});
    loader.StartUpload();

    // 100 percent without the finished flag means that the unit is still programming its flash.
    // The finished report then empties the cell and leaves the bare "Upload: ".
    const struct {
        UploadReport report;
        const char* cell;
        const char* status;  // null: panel 1 keeps its text
    } cases[] = {
        {{false, 0, 42}, "42%", "Upload: 42%"},
        {{false, 0, 100}, "Programming Flash", "Upload: Programming Flash"},
        {{true, 3, 100}, "", "Upload: "},
    };

    for (const auto& c : cases) {
        const UploadStep step = loader.Report(0, c.report);
        EXPECT_EQ(step.cellText, QString::fromLatin1(c.cell));
        // The marker tells a missing status text, which keeps the panel as it is, from an empty
        // one, which would clear it.
        EXPECT_EQ(step.statusText.value_or(QStringLiteral("<kept>")),
                  c.status ? QString::fromLatin1(c.status) : QStringLiteral("<kept>"));
    }
    const UploadStep incompatible = loader.Report(1, {true, kStatusNotCompatible, 0});
    EXPECT_EQ(incompatible.cellText, QStringLiteral("Not Compatible"));
    EXPECT_FALSE(incompatible.statusText.has_value());
}

TEST(FirmwareLoaderRules, ResetOnceWhenAllFinishedAndOneUpgraded) {
    FirmwareLoaderPresenter loader;
    loader.SetUnits({false, false, false});
    EXPECT_FALSE(loader.Uploading());
    loader.StartUpload();
    EXPECT_EQ(loader.Pending(), 3);
    EXPECT_FALSE(loader.Report(0, {true, kStatusUpgraded, 100}).sendReset);
    EXPECT_FALSE(loader.Report(1, {true, kStatusUpgraded, 100}).sendReset);
    // The reset goes out with the last unit's report even though that unit was not upgraded,
    // because two others were. The controls stay disabled in this step.
    const UploadStep last = loader.Report(2, {true, kStatusNotCompatible, 100});
    EXPECT_TRUE(last.sendReset);
    EXPECT_FALSE(last.enableControls);
    EXPECT_FALSE(loader.Report(2, {true, kStatusNotCompatible, 100}).sendReset) << "once";

    // A second run with no upgraded unit: no reset is sent, so the upgrades of the first run must
    // be forgotten, and the last report enables the controls instead.
    loader.StartUpload();
    for (int slot = 0; slot < 3; ++slot) {
        const UploadStep step = loader.Report(slot, {true, kStatusNotCompatible, 0});
        EXPECT_FALSE(step.sendReset);
        EXPECT_EQ(step.enableControls, slot == 2);
    }
}

TEST(FirmwareLoaderRules, RepeatedFinishReportOfOneUnitDoesNotResetWhileAnotherRuns) {
    FirmwareLoaderPresenter loader;
    loader.SetUnits({false, false});
    loader.StartUpload();
    EXPECT_FALSE(loader.Report(0, {true, kStatusUpgraded, 100}).sendReset);
    // The same unit reports its finish twice. Counting reports instead of units would bring the
    // pending number from 2 to 0 here and reset the site while unit 1 is still uploading.
    EXPECT_FALSE(loader.Report(0, {true, kStatusUpgraded, 100}).sendReset);
    EXPECT_EQ(loader.Pending(), 1);
    EXPECT_TRUE(loader.Report(1, {true, kStatusUpgraded, 100}).sendReset);
    EXPECT_EQ(loader.Pending(), 0);
}

TEST(FirmwareLoaderRules, UnitsStillUploadingWhenOpenedArePending) {
    FirmwareLoaderPresenter loader;
    // Each flag tells whether that unit is already uploading. Two of the three are, so two are
    // pending without StartUpload having been called.
    loader.SetUnits({true, false, true});
    EXPECT_EQ(loader.UnitCount(), 3);
    EXPECT_EQ(loader.Pending(), 2);
    EXPECT_TRUE(loader.Uploading());
    EXPECT_FALSE(loader.Report(0, {true, kStatusUpgraded, 100}).sendReset);
    EXPECT_FALSE(loader.Report(1, {true, kStatusUpgraded, 100}).sendReset) << "already finished";
    EXPECT_TRUE(loader.Report(2, {true, 0, 0}).sendReset);
}

}  // namespace
}  // namespace shell
