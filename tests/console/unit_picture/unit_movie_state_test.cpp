/*
 * Feeds UnitMovieState the variable writes a movie receives and checks the channel state it builds
 * from them, then checks the geometry LayoutArea gives a channel's parts. Apply takes a variable
 * name and its text, returns whether it understood them, and updates state that is read back by
 * group letter and channel number. Each test starts with a fresh state, so what it finds comes
 * from its own writes.
 */
#include "console/shell/unit_picture/unit_movie_state.h"

#include <gtest/gtest.h>

#include "console/shell/unit_picture/unit_movie_layout.h"

namespace {

using shell::unit_picture::AreaPartKind;
using shell::unit_picture::ChannelId;
using shell::unit_picture::LayoutArea;
using shell::unit_picture::UnitMovieState;

// The kind in the first field decides how the caret list is read. A mic write starts with name and
// gain, while an output write is nom, mute, gain and name, so "False^True^-10.0^Output 3" sets
// mute but not nom. Gains stay as text.
TEST(UnitMovieState, WritesAreSplitByTheirKind) {
    UnitMovieState state;
    ASSERT_TRUE(state.Apply("Write", "-3|M|2|1|Mic 2^-12.5^True^False^False"));
    ASSERT_TRUE(state.Apply("Write", "-10|O|3|1|False^True^-10.0^Output 3"));
    ASSERT_TRUE(state.Apply("Write", "-7|P|1|1|True^False^1.5^True^Proc"));
    ASSERT_TRUE(state.Apply("Write", "-6|E|4|1|Bus in^Bus out"));
    ASSERT_TRUE(state.Apply("Write", "-4|L|9|1|Line^3.0^False^True"));
    const auto* mic = state.Channel({'M', 2});
    // Fatal because the pointer is null for a channel that has had no write, and the lines below
    // read through it.
    ASSERT_NE(mic, nullptr);
    EXPECT_EQ(mic->name, "Mic 2");
    EXPECT_EQ(mic->gain, "-12.5");
    EXPECT_EQ(mic->aec, true);
    EXPECT_EQ(mic->nc, false);
    EXPECT_EQ(mic->mute, false);
    const auto* output = state.Channel({'O', 3});
    EXPECT_EQ(output->nom, false);
    EXPECT_EQ(output->mute, true);
    EXPECT_EQ(output->gain, "-10.0");
    EXPECT_EQ(output->name, "Output 3");
    const auto* proc = state.Channel({'P', 1});
    EXPECT_EQ(proc->delay, true);
    EXPECT_EQ(proc->comp, false);
    EXPECT_EQ(proc->name, "Proc");
    // One bus write names two channels: the first name goes to E 4 and the second to E 16, twelve
    // higher.
    EXPECT_EQ(state.Channel({'E', 4})->name, "Bus in");
    EXPECT_EQ(state.Channel({'E', 16})->name, "Bus out");
    EXPECT_EQ(state.Channel({'L', 9})->agc, true);
}

// Each value breaks one rule: too few fields, a kind or channel that is no number, an unknown
// group letter, a unit value that is no number, or an unknown kind.
TEST(UnitMovieState, MalformedWritesChangeNothing) {
    UnitMovieState state;
    for (const char* value : {"",
                              "-3|M|2",
                              "x|M|2|1|a^b",
                              "-3|Q|2|1|a",
                              "-3|M|two|1|a",
                              "186|M|1|1|lots",
                              "-99|M|1|1|a"}) {
        EXPECT_FALSE(state.Apply("Write", value)) << value;
    }
    EXPECT_FALSE(state.Apply("Unknown", "1"));
    EXPECT_FALSE(state.Apply("SkinColor", "red"));
    EXPECT_FALSE(state.Apply("SetPreset", "M|1"));
    EXPECT_FALSE(state.Apply("AddLink", "M|x|True"));
    // Some refused writes named M 2, so a null here shows that a write is checked before a channel
    // entry is made for it.
    EXPECT_EQ(state.Channel({'M', 2}), nullptr);
    EXPECT_FALSE(state.Presence({'M', 1}));
}

// Unit values are bit masks in which channel n reads bit n - 1. The 4 written as 186 is binary 100
// and lights presence on M 3 and L 3 but not M 1 or M 2. The 256 is bit 8 and sets clip on L 9.
// The gate value 5 is binary 101, so M 1 and M 3 are open and M 2 is not.
TEST(UnitMovieState, UnitValuesLightPresenceClipAndGates) {
    UnitMovieState state;
    state.Apply("Write", "186|M|1|1|4");
    state.Apply("Write", "192|M|1|1|256");
    state.Apply("Write", "187|M|1|1|1");
    state.Apply("Write", "190|M|1|1|1");
    state.Apply("Write", "197|M|1|1|1");
    state.Apply("Write", "-2|M|1|1|5");

    struct Case {
        ChannelId id;
        bool presence, clip, gate;
    };

    // Presence, clip and gate are checked together so that a bit landing in the wrong one shows
    // up. L 3 has presence but no gate, since gate bits apply to mics. Channel 99 lies past the
    // masks and must read false in all three.
    for (const Case& c : std::vector<Case>{{{'M', 3}, true, false, true},
                                           {{'M', 1}, false, false, true},
                                           {{'M', 2}, false, false, false},
                                           {{'L', 9}, false, true, false},
                                           {{'L', 3}, true, false, false},
                                           {{'O', 1}, true, false, false},
                                           {{'R', 1}, true, false, false},
                                           {{'T', 1}, false, true, false},
                                           {{'E', 1}, false, false, false},
                                           {{'M', 99}, false, false, false}}) {
        EXPECT_EQ(state.Presence(c.id), c.presence) << c.id.group << c.id.channel;
        EXPECT_EQ(state.Clip(c.id), c.clip) << c.id.group << c.id.channel;
        EXPECT_EQ(state.Gate(c.id), c.gate) << c.id.group << c.id.channel;
    }
}

// A link with a true flag is the origin; a false or empty flag makes it a target, and targets keep
// the order in which they arrived.
TEST(UnitMovieState, LinksPresetsAndSkin) {
    UnitMovieState state;
    state.Apply("AddLink", "M|1|True");
    state.Apply("AddLink", "O|2|False");
    state.Apply("AddLink", "O|3|");
    EXPECT_EQ(state.LinkOrigin(), (ChannelId{'M', 1}));
    EXPECT_EQ(state.LinkTargets(), (std::vector<ChannelId>{{'O', 2}, {'O', 3}}));
    state.Apply("ClearLinks", "");
    EXPECT_FALSE(state.LinkOrigin());
    EXPECT_TRUE(state.LinkTargets().empty());

    state.Apply("PresetMode", "True");
    state.Apply("SetPreset", "L|10|True");
    state.Apply("Write", "-12|L|10|1|True");
    state.Apply("Write", "101|O|2|1|3");
    EXPECT_TRUE(state.PresetMode());
    // Included and excluded are separate marks set by different writes, so one channel can hold
    // both at once.
    EXPECT_EQ(state.Channel({'L', 10})->presetIncluded, true);
    EXPECT_TRUE(state.Channel({'L', 10})->presetExcluded);
    EXPECT_EQ(state.Channel({'O', 2})->deviceType, 3);

    state.Apply("SkinColor", "0x00FF8000");
    // Red is the lowest byte: 0x00FF8000 splits into blue FF, green 80 and red 00.
    EXPECT_EQ(state.SkinColor(), QColor(0x00, 0x80, 0xFF));
    state.Apply("Connect", "TGL_ON");
    EXPECT_TRUE(state.Connect());
}

// Runs every listed group with and without the preset option, as that option may change which
// parts are laid out. The name must come first in the list.
TEST(UnitMovieLayout, PartsStayInsideTheirAreaWithoutOverlap) {
    const QRectF area(10, 20, 120, 36);
    for (const char group : {'M', 'L', 'R', 'P', 'F', 'O', 'T', 'E'}) {
        for (const bool preset : {false, true}) {
            const auto parts = LayoutArea({group, 1}, area, {true, 2, preset});
            ASSERT_FALSE(parts.empty());
            EXPECT_EQ(parts.front().kind, AreaPartKind::Name);
            for (std::size_t i = 0; i < parts.size(); ++i) {
                EXPECT_TRUE(area.contains(parts[i].rect)) << group << i;
                // An empty rectangle would pass the overlap check below without proving anything,
                // so it is ruled out first.
                EXPECT_FALSE(parts[i].rect.isEmpty()) << group << i;
                // Comparing only with earlier parts covers each pair once. Rectangles that merely
                // share an edge do not count as intersecting in QRectF.
                for (std::size_t j = 0; j < i; ++j) {
                    EXPECT_FALSE(parts[i].rect.intersects(parts[j].rect)) << group << i << j;
                }
            }
        }
    }
}

}  // namespace
