/*
 * Checks which command ids GetCmdSetIDs gives for a pair of set and unit type. The tests fix list
 * sizes and a few positions, separate a set that is offered but empty from one that is not
 * offered, and compare data pointers to see which unit types share one stored list. The last test
 * walks sets 0 to 32 on unit types 0 to 12 and resolves each id through FindCommandById, so the
 * set lists and the command table have to agree.
 */
#include "dictionary/command_sets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dictionary/command_table.h"

namespace dict {
namespace {

// Keeps the order of the set, so callers can compare positions as well as content. An id without a
// command becomes "?", which fails a comparison by name instead of dereferencing null.
std::vector<std::u16string> Names(const CmdSetIDs& set) {
    std::vector<std::u16string> names;
    for (const std::int16_t id : set.ids) {
        const CommandRecord* command = FindCommandById(id);
        names.push_back(command ? command->Name : u"?");
    }
    return names;
}

TEST(CommandSets_LargeSets, CountsPerUnitType) {
    // Index 0 belongs to unit type 3 and index 7 to unit type 10, hence the t - 3 below: unit type
    // 5 reads builder[2], which is 90.
    const std::size_t builder[] = {65, 55, 90, 62, 90, 59, 130, 99};
    const std::size_t controlPort[] = {57, 51, 83, 54, 83, 51, 118, 86};
    for (std::int32_t t = 3; t <= 10; ++t) {
        EXPECT_EQ(GetCmdSetIDs(cmdSetMB_ID, t).ids.size(), builder[t - 3]) << t;
        EXPECT_EQ(GetCmdSetIDs(cmdSetCB_ID, t).ids.size(), controlPort[t - 3]) << t;
    }
    EXPECT_EQ(GetCmdSetIDs(cmdSetMacroCmds_ID, 0).ids.size(), 130u);
    EXPECT_EQ(Names(GetCmdSetIDs(cmdSetMB_ID, 11)), std::vector<std::u16string>{u"<NONE>"});
    EXPECT_FALSE(GetCmdSetIDs(cmdSetMB_ID, 2).offered);
    const std::vector<std::u16string> port = Names(GetCmdSetIDs(cmdSetCB_ID, 4));
    const auto reset = std::find(port.begin(), port.end(), u"RESET");
    ASSERT_NE(reset, port.end());
    EXPECT_EQ(*(reset + 1), u"RING");
    EXPECT_EQ(std::count(port.begin(), port.end(), u"MTRX"), 0);
}

TEST(CommandSets_Offers, OfferedEmptyAndNotOfferedDiffer) {
    EXPECT_EQ(Names(GetCmdSetIDs(cmdSetControllerMuteKey_ID, 1)),
              (std::vector<std::u16string>{u"<NONE>", u"MUTE"}));
    // An empty id list alone does not mean that the set is missing on a unit type. Callers have to
    // read offered to tell the two cases apart.
    const CmdSetIDs localMute = GetCmdSetIDs(cmdSetControllerMuteKey_ID, 12);
    EXPECT_TRUE(localMute.offered);
    EXPECT_TRUE(localMute.ids.empty());
    EXPECT_EQ(Names(GetCmdSetIDs(cmdSetWB_ID, 3))[4], u"<NONE>");
    EXPECT_TRUE(GetCmdSetIDs(cmdSetWBTelcoEnable_ID, 3).offered);
    EXPECT_TRUE(GetCmdSetIDs(cmdSetWBTelcoEnable_ID, 3).ids.empty());
    EXPECT_FALSE(GetCmdSetIDs(cmdSetWBTelcoEnable_ID, 2).offered);
    EXPECT_FALSE(GetCmdSetIDs(cmdSetCB_ID, 12).offered);
    EXPECT_FALSE(GetCmdSetIDs(33, 3).offered);
    EXPECT_FALSE(GetCmdSetIDs(cmdSetNone_ID, 13).offered);
    EXPECT_FALSE(GetCmdSetIDs(cmdSetNone_ID, -1).offered);
}

TEST(CommandSets_Storage, UnitTypesWithOneListShareIt) {
    EXPECT_EQ(GetCmdSetIDs(cmdSetWB_ID, 3).ids.data(), GetCmdSetIDs(cmdSetWB_ID, 10).ids.data());
    EXPECT_EQ(GetCmdSetIDs(cmdSetMB_ID, 5).ids.data(), GetCmdSetIDs(cmdSetMB_ID, 7).ids.data());
    EXPECT_EQ(GetCmdSetIDs(cmdSetMacroCmds_ID, 0).ids.data(),
              GetCmdSetIDs(cmdSetMacroCmds_ID, 12).ids.data());
    // The lists cannot be the same one, since their sizes differ: 65 ids on unit type 3 and 62 on
    // unit type 6.
    EXPECT_NE(GetCmdSetIDs(cmdSetMB_ID, 3).ids.data(), GetCmdSetIDs(cmdSetMB_ID, 6).ids.data());
}

// A lone comma is the table's way to write a list without groups. The unit type indexes GroupLists
// directly, so the caller keeps it in range.
bool TakesGroup(const CommandRecord& command, std::int32_t unitType) {
    return command.GroupLists[static_cast<std::size_t>(unitType)] != u",";
}

TEST(CommandSets_Resolve, EveryIdNamesADescribedCommand) {
    for (std::int32_t set = 0; set <= 32; ++set) {
        for (std::int32_t t = 0; t <= 12; ++t) {
            const CmdSetIDs ids = GetCmdSetIDs(set, t);
            for (const std::int16_t id : ids.ids) {
                const CommandRecord* command = FindCommandById(id);
                ASSERT_NE(command, nullptr) << "set " << set << " unit type " << t << " id " << id;
                EXPECT_FALSE(command->Description.empty());
                // A command that addresses a group has one on each Dovrance unit type whose
                // set offers it. The macro-command set lists every command on every unit type
                // (the macro builder's parser reads any stored line), so it is left out.
                if (set != cmdSetMacroCmds_ID && t >= 3 && t <= 10 && command->HasChannel &&
                    !command->HasConstGroup) {
                    EXPECT_TRUE(TakesGroup(*command, t))
                        << std::string(command->Name.begin(), command->Name.end()) << " set " << set
                        << " on " << t;
                }
            }
        }
    }
}

}  // namespace
}  // namespace dict
