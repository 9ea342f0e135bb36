/*
 * Checks which argument values are offered for a command, given the value that the argument
 * depends on and the device type. One table holds the inputs and the expected text, and a single
 * loop runs each row through PossiblesByDependency. The answer is a comma-separated list or a
 * range written with three dots. An empty string and no value at all are different answers, and
 * the table expects both.
 */
#include "service/codec/arg_possibles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "service/codec/cmd_table.h"

namespace {

struct Case {
    std::uint8_t kind;
    std::uint16_t command;
    std::uint32_t argIndex;
    // The value depended on, as text: a channel such as "10" for some rows, a group letter or a
    // filter type number for others.
    const char* depVal;
    std::uint32_t deviceType;
    // std::nullopt does not equal an empty string here. Group letter "K" expects no value, while a
    // frequency for signal type "7" expects an empty list.
    std::optional<std::string> expected;
};

// Command numbers, needed because the same kind and dependency can give different lists: frequency
// with "7" is empty for kSigGen but "500...5000.00" for kFilter.
constexpr std::uint16_t kAgc = 2;
constexpr std::uint16_t kFilter = 14;
constexpr std::uint16_t kGain = 18;
constexpr std::uint16_t kLabel = 26;
constexpr std::uint16_t kMtrx = 39;
constexpr std::uint16_t kSigGen = 52;
constexpr std::uint16_t kNom = 42;

TEST(ArgPossibles, ByKindCommandDepValAndDeviceType) {
    // The last rows pin down the cut to four characters. "00100" becomes "0010", which reads as 10
    // and gives the same list as "10"; "10xyz" becomes "10xy", which is no number, so its list is
    // empty.
    const Case cases[] = {
        // Group letters the channel allows, in the command's order.
        {ARG_GROUP, kGain, 0, "10", 1, "L,I,O"},
        {ARG_GROUP, kGain, 0, "3", 3, "M,I,O,F"},
        {ARG_GROUP, kGain, 0, "A", 1, "P"},
        {ARG_GROUP, kGain, 0, "1", 2, "L,I,O,T,R"},
        {ARG_GROUP, kGain, 0, "*", 1, "M,L,I,O,P,F,T,R"},
        {ARG_GROUP, kLabel, 0, "200", 1, "C"},
        {ARG_GROUP, kLabel, 0, "*", 1, "M,L,I,O,G,P,A,E,F,T,R,V"},
        {ARG_GROUP, kMtrx, 1, "Q", 1, "A"},
        {ARG_GROUP, kMtrx, 2, "1", 3, "O,F,T,V"},
        {ARG_GROUP, kAgc, 0, "13", 1, ""},
        {ARG_GROUP, 1, 0, "1", 1, ""},
        // Channels of a group letter; channel-or-all adds the wildcard except for C and S.
        {ARG_CHANNELALL, kGain, 1, "P", 3, "A,B,C,D,*"},
        {ARG_CHANNEL, kGain, 1, "P", 1, "A,B,C,D,E,F,G,H"},
        {ARG_CHANNEL, kGain, 1, "O", 13, "1,2,3,4,5,6,7,8,9,10,11,12,13"},
        {ARG_CHANNEL, kGain, 1, "L", 2, "1,2"},
        {ARG_CHANNELALL, kGain, 1, "C", 1, "1...255"},
        {ARG_CHANNELALL, kGain, 1, "S", 1, "1...32"},
        {ARG_CHANNEL, kGain, 1, "K", 1, std::nullopt},
        {ARG_CHANNEL, kGain, 1, "", 1, std::nullopt},
        // The other kinds.
        {ARG_FILTERTYPE, kFilter, 2, "M", 1, "0,1,2,3,6,11"},
        {ARG_FILTERTYPE, kFilter, 2, "P", 1, "0,1,2,3,4,5,6,7,8,9,10,11"},
        {ARG_NODE, kFilter, 1, "P", 1, "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"},
        {ARG_NODE, kFilter, 1, "M", 1, "1,2,3,4"},
        {ARG_NODE, kGain, 1, "M", 1, "1,2,3,4,*"},
        {ARG_FREQUENCY, kSigGen, 3, "3", 1, "20.00...20000.00"},
        {ARG_FREQUENCY, kSigGen, 3, "7", 1, ""},
        {ARG_FREQUENCY, kFilter, 3, "7", 1, "500...5000.00"},
        {ARG_FREQUENCY, kFilter, 3, "0", 1, ""},
        {ARG_FREQUENCY, kFilter, 3, "2", 1, "20.00...20000.00"},
        {ARG_GAINSLOPE, kFilter, 4, "10", 1, "12,24"},
        {ARG_GAINSLOPE, kFilter, 4, "5", 1, "-15.00...15.00"},
        {ARG_GAINSLOPE, kFilter, 4, "9", 1, "12,18,24"},
        {ARG_GAINSLOPE, kFilter, 4, "1", 1, ""},
        {ARG_BANDSUB, kFilter, 5, "11", 1, "0.05...5.00"},
        {ARG_BANDSUB, kFilter, 5, "8", 1, "2,3"},
        {ARG_BANDSUB, kFilter, 5, "2", 1, ""},
        {ARG_METERTYPE, kGain, 2, "M", 1, "I,A,N,G,X,Y,Z,T"},
        {ARG_METERTYPE, kGain, 2, "O", 1, "I,A"},
        {ARG_METERTYPE, kGain, 2, "P", 1, "I,A,N"},
        {ARG_METERTYPE, kGain, 2, "L", 1, "I,A,N,G,X,Y"},
        {ARG_MATRIXSTATUS, kMtrx, 3, "M", 1, "0,3,4,5"},
        {ARG_MATRIXSTATUS, kMtrx, 3, "O", 1, "0,1,2"},
        {ARG_INTEGER, kNom, 1, "O", 1, ""},
        // Only the first four characters count.
        {ARG_GAINSLOPE, kFilter, 4, "10xyz", 1, ""},
        {ARG_GROUP, kGain, 0, "10xyz", 1, ""},
        {ARG_GROUP, kGain, 0, "0010", 1, "L,I,O"},
        {ARG_GROUP, kGain, 0, "00100", 1, "L,I,O"},
    };
    for (const Case& c : cases) {
        // The kind is a std::uint8_t, which a stream would print as a character, hence the int.
        SCOPED_TRACE(testing::Message() << "kind " << int(c.kind) << " command " << c.command
                                        << " depVal '" << c.depVal << "' type " << c.deviceType);
        EXPECT_EQ(PossiblesByDependency(c.kind, c.command, c.argIndex, c.depVal, c.deviceType),
                  c.expected);
    }
}

}  // namespace
