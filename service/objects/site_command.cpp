/*
 * Splits a command at its spaces into views of the caller's text, so only the joined clock text is
 * a copy. ParseClock compares the second word with the name before it counts arguments, so a wrong
 * count is reported for CLOCK alone and other commands stay NotClock. The safety mute rule is
 * separate; neither part keeps state between calls.
 */
#include "service/objects/site_command.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace site_command {

namespace {

constexpr std::string_view kClockName = "CLOCK";
constexpr std::size_t kClockArguments = 7;

std::vector<std::string_view> SplitOnBlanks(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        const std::size_t end = std::min(text.find(' ', i), text.size());
        words.push_back(text.substr(i, end - i));
        i = end;
    }
    return words;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

ClockParse ParseClock(std::string_view command) {
    ClockParse parse;
    command = command.substr(0, command.find('\0'));
    const std::vector<std::string_view> words = SplitOnBlanks(command);
    if (words.size() < 2 || !EqualsNoCase(words[1], kClockName)) {
        return parse;
    }
    if (words.size() != 2 + kClockArguments) {
        parse.match = ClockMatch::Malformed;
        return parse;
    }
    const auto t = [&words](std::size_t i) { return std::string(words[1 + i]); };
    parse.match = ClockMatch::Clock;
    // t(1) is words[2], so "#** CLOCK 5 3 24 10 30 0 Mon" gives "5/3/24 10:30:0 M". Taking t(7)[0]
    // needs a non-empty word, which SplitOnBlanks guarantees.
    parse.clockText =
        t(1) + "/" + t(2) + "/" + t(3) + " " + t(4) + ":" + t(5) + ":" + t(6) + " " + t(7)[0];
    return parse;
}

std::int32_t NextSafetyMute(std::int32_t current,
                            std::int32_t reported,
                            bool singleUnit,
                            bool allAgree) {
    // With several units at 0, one reporting 1 while another is still off leaves the site at 0.
    const bool follows = singleUnit || (current == 1 && !allAgree) || (current == 0 && allAgree);
    if (!follows) {
        return current;
    }
    if (reported > 1) {
        return current > 0 ? 0 : 1;
    }
    return reported;
}

}  // namespace site_command
