// The unit view's rules without a display: filters, edits, sizes, drop groups, the link
// states and the device arithmetic.

#include "console/views/unit_view_rules.h"

#include <gtest/gtest.h>

#include "console/views/av_device.h"
#include "console/views/drop_assignment.h"
#include "console/views/unit_view_links.h"

namespace views {
namespace {

// The counts per listener add up to the total, 11 + 14 + 14 + 14 = 53, so a filter added to the
// table changes both expectations.
TEST(UnitViewRulesTest, FiftyThreeFiltersOverFourListenersNoneAboveThirtyTwo) {
    std::array<int, 4> perListener{};
    for (const TUnitViewFilter& filter : UnitViewFilters()) {
        ++perListener[static_cast<std::size_t>(filter.listener)];
    }
    EXPECT_EQ(UnitViewFilters().size(), 53u);
    EXPECT_EQ(perListener, (std::array<int, 4>{11, 14, 14, 14}));
}

TEST(UnitViewRulesTest, MoviesAndEditsByModel) {
    struct Case {
        int unitType;
        int group;
        int propId;
        std::optional<TMovieEditProperty> property;
    };

    using P = TMovieEditProperty;
    // The same property id can mean something on one model and nothing on another: 87 on a
    // microphone is the AEC edit for type 51 but no edit for type 55. An empty result means the
    // picture's edit has no property to go to.
    const Case cases[] = {
        {51, grp_O, 91, P::Gain},
        {55, grp_M, 87, std::nullopt},
        {55, grp_M, 63, P::Mute},
        {51, grp_M, 87, P::AEC},
        {53, grp_O, 91, std::nullopt},
        {52, grp_M, 1, std::nullopt},
        {54, grp_TELCORX, 90, P::NCSel},
        {50, grp_P, 128, P::DelaySelect},
        {56, grp_O, 1, std::nullopt},
        {54, grp_E, 63, std::nullopt},
        {51, grp_L, 64, P::AGC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.unitType << " " << c.group << " " << c.propId);
        EXPECT_EQ(MovieEditProperty(c.unitType, c.group, c.propId), c.property);
    }
    // Each model has its own movie; type 56 has none and must give an empty result, not a default.
    const std::pair<int, std::optional<int>> movies[] = {
        {50, 101}, {51, 107}, {52, 115}, {53, 224}, {54, 281}, {55, 280}, {56, std::nullopt}};
    for (const auto& [type, movie] : movies) {
        EXPECT_EQ(UnitMovieResource(type), movie) << type;
    }
}

TEST(UnitViewRulesTest, PictureKeepsItsProportion) {
    // The picture keeps 1075 to 1000 and takes the largest size that fits the form. A form of 2000
    // x 1000 is limited by its height and gives 1075 wide; 654 x 1000 is limited by its width, 654
    // / 1.075 = 608.4, so 608. At 108 x 100 the height comes to 100.5 before rounding and still
    // has to fit in 100.
    const std::pair<QSize, QSize> cases[] = {
        {QSize(1075, 1000), QSize(1075, 1000)},
        {QSize(2000, 1000), QSize(1075, 1000)},
        {QSize(654, 1000), QSize(654, 608)},
        {QSize(100, 100), QSize(100, 93)},
        {QSize(108, 100), QSize(108, 100)},
        {QSize(0, 0), QSize(0, 0)},
    };
    for (const auto& [form, picture] : cases) {
        EXPECT_EQ(FitPicture(form), picture) << form.width() << "x" << form.height();
    }
}

TEST(UnitViewRulesTest, DropGroupsAndRefusedOutputs) {
    EXPECT_EQ(DeviceDropGroups(1), "M");
    EXPECT_EQ(DeviceDropGroups(2), "M|L");
    EXPECT_EQ(DeviceDropGroups(4), "M|L|O");
    EXPECT_EQ(DeviceDropGroups(6), "O");
    EXPECT_EQ(DeviceDropGroups(7), "");
    EXPECT_EQ(ObjectDropGroup(5), "O");
    EXPECT_EQ(ObjectDropGroup(24), "F");
    EXPECT_EQ(ObjectDropGroup(13), "");
    // The limit depends on the model and applies to outputs: type 50 refuses output 9 but takes
    // microphone 9, while type 54 takes output 9 and refuses 13.
    EXPECT_FALSE(DeviceDropAllowed(50, grp_O, 9));
    EXPECT_FALSE(DeviceDropAllowed(54, grp_O, 13));
    EXPECT_TRUE(DeviceDropAllowed(54, grp_O, 9));
    EXPECT_TRUE(DeviceDropAllowed(50, grp_M, 9));
    EXPECT_TRUE(DeviceDropAllowed(51, grp_O, 9));
}

TEST(AVDeviceRulesTest, CoarseGainSteps) {
    // The values fit rounding to a whole number first and then going down to the nearest step: 6.6
    // becomes 7 and stays 7, 55.4 becomes 55 and falls to 50, 40 falls to 35. Below zero and above
    // 56 the result is 0, not the nearest end.
    const std::pair<double, int> cases[] = {{-3, 0},
                                            {6.6, 7},
                                            {40, 35},
                                            {49, 41},
                                            {56, 56},
                                            {57, 0},
                                            {0, 0},
                                            {13.4, 7},
                                            {50, 50},
                                            {55.4, 50}};
    for (const auto& [gain, step] : cases) {
        EXPECT_EQ(QuantizeCoarseGain(gain), step) << gain;
    }
}

TEST(AVDeviceRulesTest, ChannelsAndNamesByType) {
    struct Case {
        int type;
        bool stereoIn;
        bool stereoOut;
        int channels;
        int inputs;
        int outputs;
    };

    // Types 1 and 2 have inputs only, even when the row claims a stereo output; 3 and 5 have both
    // sides, doubled by their stereo flags. Type 6 takes its outputs from the channel count, and 7
    // gets nothing whatever its row says.
    const Case cases[] = {
        {1, false, false, 0, 1, 0},
        {1, true, false, 0, 2, 0},
        {2, true, true, 0, 2, 0},
        {3, false, false, 0, 1, 1},
        {5, true, true, 0, 2, 2},
        {6, false, false, 4, 0, 4},
        {6, false, false, 1, 0, 1},
        {7, true, true, 3, 0, 0},
    };
    for (const Case& c : cases) {
        TAVDeviceRow row;
        row.Type = c.type;
        row.StereoInput = c.stereoIn;
        row.StereoOutput = c.stereoOut;
        row.Channels = c.channels;
        const TAVDeviceChannels channels = DeviceChannels(row, c.type);
        EXPECT_EQ(channels.inputs, c.inputs) << c.type;
        EXPECT_EQ(channels.outputs, c.outputs) << c.type;
    }
    EXPECT_EQ(DeviceTypeName(3), "Video Codec");
    EXPECT_EQ(DeviceTypeName(6), "Amplifier");
    EXPECT_EQ(DeviceTypeName(0), "");
    EXPECT_EQ(DeviceTypeName(7), "");
}

TEST(AVDeviceRulesTest, LongTextsAreRefusedBeforeAnythingIsWritten) {
    TAVDeviceRow row;
    row.Name = QString(16, 'n');
    row.Manufacturer = QString(16, 'm');
    EXPECT_NO_THROW(CheckExtTexts(row));
    // Lengthens one field at a time to 17 characters, one over the limit, so each of the three
    // texts has to be checked in its own right.
    for (QString TAVDeviceRow::*field :
         {&TAVDeviceRow::Name, &TAVDeviceRow::Manufacturer, &TAVDeviceRow::Model}) {
        TAVDeviceRow longer = row;
        longer.*field = QString(17, 'x');
        EXPECT_THROW(CheckExtTexts(longer), std::runtime_error);
    }
}

TEST(AVDeviceRulesTest, DuplicateAssignments) {
    // All slots are empty and therefore equal, yet unassigned slots must not count as duplicates,
    // or a device with a free slot could not be accepted.
    TDropAssignments none{};
    EXPECT_FALSE(HasDuplicateChannels(none));
    TDropAssignments twice{};
    twice[0] = {grp_O, 3};
    twice[1] = {grp_O, 3};
    EXPECT_TRUE(HasDuplicateChannels(twice));
    // The group is part of the comparison: output 3 and microphone 3 are different channels.
    twice[1] = {grp_M, 3};
    EXPECT_FALSE(HasDuplicateChannels(twice));
}

TEST(UnitLinkStateTest, LinksFollowThePointerUntilAClickLocksThem) {
    TUnitLinkState links;
    EXPECT_EQ(links.MouseMove(grp_M, 1), (TLinkStep{TLinkCommand::ShowLinks, grp_M, 1}));
    // A move within the same channel gives an empty step, so the links are not drawn again for
    // every mouse event.
    EXPECT_EQ(links.MouseMove(grp_M, 1), TLinkStep{});
    EXPECT_EQ(links.MouseUp(grp_M, 1), (TLinkStep{TLinkCommand::Lock, grp_M, 1}));
    EXPECT_TRUE(links.RoutingLocked());
    // While a channel is locked, neither moving nor leaving changes the links shown.
    EXPECT_EQ(links.MouseMove(grp_O, 2), TLinkStep{});
    EXPECT_EQ(links.MouseLeave(), TLinkStep{});
    // Another channel moves the lock; the locked one or no channel unlocks.
    EXPECT_EQ(links.MouseUp(grp_O, 1), (TLinkStep{TLinkCommand::Lock, grp_O, 1}));
    EXPECT_EQ(links.MouseUp(grp_O, 1), (TLinkStep{TLinkCommand::Unlock, 0, 0}));
    EXPECT_FALSE(links.RoutingLocked());
    EXPECT_EQ(links.MouseUp(0, 0), TLinkStep{});
    // Locks again in order to show the second way out, a click on no channel.
    links.MouseUp(grp_M, 2);
    EXPECT_EQ(links.MouseUp(0, 0), (TLinkStep{TLinkCommand::Unlock, 0, 0}));
}

TEST(UnitLinkStateTest, ButtonsAndLeaving) {
    TUnitLinkState links;
    links.MouseMove(grp_M, 1);
    // Over a button, releasing the mouse belongs to the button and must not lock the links as
    // well.
    links.SetOverButton(true);
    EXPECT_EQ(links.MouseUp(grp_M, 1), TLinkStep{});
    EXPECT_FALSE(links.RoutingLocked());
    links.SetOverButton(false);
    EXPECT_EQ(links.MouseLeave(), (TLinkStep{TLinkCommand::ClearLinks, 0, 0}));
    // Coming back to the same channel draws its links again.
    EXPECT_EQ(links.MouseMove(grp_M, 1), (TLinkStep{TLinkCommand::ShowLinks, grp_M, 1}));
    links.MouseUp(grp_M, 1);
    // Reset has to drop both the lock and the channel last pointed at.
    links.Reset();
    EXPECT_FALSE(links.RoutingLocked());
    EXPECT_EQ(links.HoverGroup(), 0);
}

}  // namespace
}  // namespace views
