#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The parts of a site's text commands that the site decides itself rather than sending them as
// they are: the date and time of every unit ("#** CLOCK d m y h m s w") and the site's view of
// the units' safety mutes.
namespace site_command {

// A site command is taken as narrow text of at most this many characters.
inline constexpr std::size_t kMaxCommandLength = 126;

enum class ClockMatch {
    NotClock,   // any other command (UCLOCK included): parsed and sent as it stands
    Clock,      // the clock text is in ClockParse::clockText
    Malformed,  // CLOCK with other than seven arguments: refused
};

struct ClockParse {
    ClockMatch match = ClockMatch::NotClock;
    // "t1/t2/t3 t4:t5:t6 c", c being the first character of t7; the arguments keep the order
    // they were given in (the console gives the day first).
    std::string clockText;
};

// Whether the command's name (the word after the address) is CLOCK, compared without regard to
// case as the command table compares names, and then its clock text.
ClockParse ParseClock(std::string_view command);

// The site's safety mute after a unit reported `reported` (0 off, 1 on, above 1 toggle).
// `singleUnit`: the site holds exactly one unit; `allAgree`: every other unit in communication
// holds the same on/off state as the report. The site's state follows the report when it is on
// and the units disagree, when it is off and they agree, or when there is one unit; a toggle
// then flips it.
std::int32_t NextSafetyMute(std::int32_t current,
                            std::int32_t reported,
                            bool singleUnit,
                            bool allAgree);

}  // namespace site_command
