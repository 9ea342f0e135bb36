/*
 * Checks two functions of the site's command handling against tables, with no site or engine
 * behind them. One recognises a clock command and rewrites its fields, the other merges the units'
 * safety mute reports into the site's single value.
 */
#include "service/objects/site_command.h"

#include <gtest/gtest.h>

namespace {

using site_command::ClockMatch;

TEST(SiteCommandClock, Table) {
    struct Case {
        std::string_view text;
        ClockMatch match;
        std::string clockText;
    };

    // CLOCK counts as the second word, in either case, followed by exactly seven fields; six or
    // eight are malformed. Extra spaces are skipped and the last field is cut to one character, so
    // "Wed" gives "W". Day and month pass through in the order given.
    const Case cases[] = {
        {"#** CLOCK 31 12 2008 23 59 58 3", ClockMatch::Clock, "31/12/2008 23:59:58 3"},
        {"#** CLOCK 12 31 2008 23 59 58 3", ClockMatch::Clock, "12/31/2008 23:59:58 3"},
        {"#** clock  1 2 2009 0 0 0 Wed", ClockMatch::Clock, "1/2/2009 0:0:0 W"},
        {"#20 CLOCK 1 2 2009 3 4 5 6", ClockMatch::Clock, "1/2/2009 3:4:5 6"},
        {"#** UCLOCK 31 12 2008 23 59 58 3", ClockMatch::NotClock, ""},
        {"#** CLOCKS 31 12 2008 23 59 58 3", ClockMatch::NotClock, ""},
        {"#** GAIN 1 O CLOCK", ClockMatch::NotClock, ""},
        {"#** SFTYMUTE 1", ClockMatch::NotClock, ""},
        {"CLOCK", ClockMatch::NotClock, ""},
        {"#** CLOCK", ClockMatch::Malformed, ""},
        {"#** CLOCK 31 12 2008 23 59 58", ClockMatch::Malformed, ""},
        {"#** CLOCK 31 12 2008 23 59 58 3 9", ClockMatch::Malformed, ""},
    };
    for (const Case& c : cases) {
        const site_command::ClockParse parse = site_command::ParseClock(c.text);
        EXPECT_EQ(parse.match, c.match) << c.text;
        EXPECT_EQ(parse.clockText, c.clockText) << c.text;
    }
}

TEST(SiteCommandSafetyMute, AggregationTable) {
    struct Case {
        std::int32_t current;
        std::int32_t reported;
        bool singleUnit;
        bool allAgree;
        std::int32_t next;
    };

    // A reported 2 is a toggle and counts as the opposite of the current value. With several
    // units, current 1 and reported 2 act as a report of 0 and turn the site off; current 0 and
    // reported 2 act as 1 and still need allAgree.
    const Case cases[] = {
        // One unit: the site follows it, a toggle flips the site.
        {0, 1, true, false, 1},
        {1, 0, true, false, 0},
        {1, 1, true, true, 1},
        {0, 2, true, true, 1},
        {1, 2, true, true, 0},
        // Off: turns on only when every unit in communication agrees.
        {0, 1, false, true, 1},
        {0, 1, false, false, 0},
        {0, 0, false, true, 0},
        // On: the first unit that goes off turns the site off.
        {1, 0, false, false, 0},
        {1, 1, false, true, 1},
        {1, 1, false, false, 1},
        {1, 2, false, false, 0},
        {0, 2, false, true, 1},
        {0, 2, false, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(site_command::NextSafetyMute(c.current, c.reported, c.singleUnit, c.allAgree),
                  c.next)
            << c.current << " " << c.reported << " " << c.singleUnit << " " << c.allAgree;
    }
}

}  // namespace
