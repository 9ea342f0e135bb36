// The routing queries: a channel's routing within its unit's matrix (or the preset being
// edited), across units through the expansion bus, and the tables of groups and names.

#include "console/shell/routing_queries.h"

#include <gtest/gtest.h>

#include "service/idl/preset_interfaces.h"
#include "tests/console/support/service_site_fixture.h"

namespace shell {
namespace {

// Each test starts with a site of two units of the same type, device ids 0 and 1, whose matrices
// hold no routes. With two units, one can send over the expansion bus while the other receives,
// and any route a query reports is one the test made itself.
class RoutingQueriesTest : public test::ServiceSiteFixture {
  protected:
    void SetUp() override {
        m_site = CreateSite();
        ASSERT_TRUE(m_site);
        m_a = AddUnit(*m_site, ID_DovranceSarnUnit, 0);
        m_b = AddUnit(*m_site, ID_DovranceSarnUnit, 1);
        ASSERT_TRUE(m_a && m_b);
        // A new unit routes by default: start from empty matrices.
        ASSERT_EQ(MatrixOf(*m_a)->MatrixClear(), S_OK);
        ASSERT_EQ(MatrixOf(*m_b)->MatrixClear(), S_OK);
    }

    com::ComPtr<IQVXSite> m_site;
    com::ComPtr<IQVXUnitObj> m_a;
    com::ComPtr<IQVXUnitObj> m_b;
};

TEST_F(RoutingQueriesTest, ChannelRoutingWithinOneUnit) {
    const auto matrix = MatrixOf(*m_a);
    Route(*matrix, grp_M, 1, grp_O, 1, MTRX_GATED);
    Route(*matrix, grp_M, 1, grp_O, 3, MTRX_NONGATED);
    // A mask holds channel n in bit n - 1, so outputs 1 and 3 give 0b101. Gated and non-gated
    // crosspoints both count as routed.
    const TRoutingMask mic = GetChannelRouting(m_a.Get(), grp_M, 1, false);
    EXPECT_EQ(mic.Output, 0b101);
    // The other masks are or-ed together, so one stray bit in any of them fails the check.
    EXPECT_EQ(mic.Mic | mic.Line | mic.Processing | mic.BusTo | mic.Fader | mic.TelcoTx, 0);

    Route(*matrix, grp_M, 2, grp_P, 2);
    Route(*matrix, grp_P, 2, grp_O, 4);
    Route(*matrix, grp_P, 2, grp_P, 3);
    // Processing 2 is a column fed by mic 2 and also a row feeding output 4 and processing 3. The
    // query follows both directions, which gives mic bit 1, output bit 3 and processing bit 2.
    const TRoutingMask processing = GetChannelRouting(m_a.Get(), grp_P, 2, false);
    EXPECT_EQ(processing.Mic, 0b10);
    EXPECT_EQ(processing.Output, 0b1000);
    EXPECT_EQ(processing.Processing, 0b100);

    // Channel 14 of the bus is the column that sends bus channel 2.
    Route(*matrix, grp_M, 1, grp_E, 2);
    // Columns that send to the bus are numbered 12 above their bus channel: 14 - 12 = 2, hence bit
    // 1 in BusTo.
    const TRoutingMask bus = GetChannelRouting(m_a.Get(), grp_E, 14, true);
    EXPECT_EQ(bus.Mic, 0b1);
    EXPECT_EQ(bus.BusTo, 0b10) << "the bus channel itself";
}

TEST_F(RoutingQueriesTest, PresetBeingEditedShowsItsOwnRouting) {
    const auto matrix = MatrixOf(*m_a);
    Route(*matrix, grp_M, 1, grp_O, 1);
    com::ComPtr<IQVXPreset> preset;
    ASSERT_EQ(m_a->get_QVXPreset(1, preset.ReleaseAndGetAddressOf()), S_OK);
    // From here until the rollback the unit has a preset open for editing, and the channel query
    // reads that preset in place of the live matrix.
    ASSERT_EQ(preset->BeginTrans(), S_OK);
    short row = -1;
    // A preset includes whole matrix rows by index, so mic 1 must first be turned into its row.
    ASSERT_EQ(matrix->get_GetRowIndex(1, grp_M, &row), S_OK);
    ASSERT_EQ(preset->put_PresetInclude(row, VARIANT_TRUE), S_OK);
    Route(*preset, grp_M, 1, grp_O, 1, MTRX_DISABLED);
    Route(*preset, grp_M, 1, grp_O, 2);
    // The live matrix still has output 1 and the preset has only output 2, so 0b10 shows which of
    // the two was read.
    EXPECT_EQ(GetChannelRouting(m_a.Get(), grp_M, 1, false).Output, 0b10);

    // The bus query reads the live matrix of the unit asked about.
    Route(*matrix, grp_E, 3, grp_O, 1);
    Route(*MatrixOf(*m_b), grp_M, 1, grp_E, 3);
    // The first unit is the one asked about and the second is where the signal starts. Mic 1 of
    // the second unit reaches bus 3, which the first unit's live matrix sends to output 1,
    // although its preset is still open.
    EXPECT_EQ(GetBusRouting(m_a.Get(), m_b.Get(), grp_M, 1).Output, 0b1);
    ASSERT_EQ(preset->RollBack(), S_OK);
}

TEST_F(RoutingQueriesTest, RoutingAcrossTheBus) {
    Route(*MatrixOf(*m_a), grp_M, 1, grp_E, 3);
    Route(*MatrixOf(*m_b), grp_E, 3, grp_O, 2);
    // Mic 1 of unit a goes out on bus 3, and unit b takes bus 3 to output 2. The groups only say
    // whether something is reached; the mask below also says which channel, 0b10 for output 2.
    const TRoutedGroups groups = GetRoutedGroups(m_b.Get(), m_a.Get(), grp_M, 1);
    EXPECT_TRUE(groups.Output);
    EXPECT_FALSE(groups.Mic);
    EXPECT_EQ(GetBusRouting(m_b.Get(), m_a.Get(), grp_M, 1).Output, 0b10);
    // Without a source unit the result is empty rather than an error.
    EXPECT_EQ(GetRoutedGroups(m_b.Get(), nullptr, grp_M, 1), TRoutedGroups{});
    // With the same unit on both sides its own routing is shown, where the send to bus 3 marks the
    // expansion bus.
    EXPECT_TRUE(GetRoutedGroups(m_a.Get(), m_a.Get(), grp_M, 1).ExpansionBus);
}

TEST(RoutingSnapshot, InvalidCrosspointsAndChannelsBeyondTheSets) {
    MatrixSnapshot matrix;
    matrix.rows = {{grp_M, 1}, {grp_L, 17}};
    matrix.cols = {{grp_O, 1}, {grp_O, 2}, {grp_O, 20}};
    matrix.statuses = {{MTRX_INVALID, MTRX_TOGGLE, 1}, {1, 0, 0}};
    const TRoutingMask mic = ChannelRouting(matrix, grp_M, 1, false);
    EXPECT_EQ(mic.Output, 0b10) << "6 never counts; 2 does; channel 20 has no bit";
    EXPECT_EQ(ChannelRouting(matrix, grp_O, 1, false).Line, 0) << "line 17 has no bit";
    EXPECT_EQ(ChannelRouting(matrix, grp_V, 1, false).Output, 0) << "an unknown group";
}

TEST(RoutingTables, MaskMembershipAndGroupNames) {
    TRoutingMask mask;
    mask.Output = 0b100;
    mask.Mic = 0b1;
    mask.BusFrom = 0b10;
    mask.BusTo = 0b1000;

    struct Has {
        int group;
        int channel;
        bool has;
    };

    // The bus group is split over two masks: BusFrom bit 1 is channel 2, and BusTo bit 3 is
    // channel 12 + 4 = 16. Channel 4 is therefore absent, although BusTo has that bit set.
    for (const Has& c : {Has{grp_O, 3, true},
                         Has{grp_O, 1, false},
                         Has{grp_M, 1, true},
                         Has{grp_E, 2, true},
                         Has{grp_E, 16, true},
                         Has{grp_E, 4, false},
                         Has{grp_V, 1, false},
                         Has{grp_O, 40, false}}) {
        EXPECT_EQ(RoutingMaskHas(mask, c.group, c.channel), c.has) << c.group << " " << c.channel;
    }

    struct Name {
        int group;
        bool fromBus;
        const char* name;
    };

    for (const Name& c : {Name{grp_O, false, "Output"},
                          Name{grp_M, false, "Mic"},
                          Name{grp_P, false, "Processing"},
                          Name{grp_E, true, "From Expansion Bus"},
                          Name{grp_E, false, "To Expansion Bus"},
                          Name{grp_L, false, "Line"},
                          Name{grp_F, false, "Fader"},
                          Name{grp_TELCOTX, false, "Telco Tx"},
                          Name{grp_TELCORX, false, "Telco Rx"},
                          Name{grp_X, false, "Unknown"}}) {
        EXPECT_EQ(RoutingGroupName(c.group, c.fromBus), c.name) << c.group;
    }
}

}  // namespace
}  // namespace shell
