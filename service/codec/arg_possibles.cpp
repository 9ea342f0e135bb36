/*
 * Answers which values an argument may take when that depends on another value, depVal, and for
 * some kinds on the device type or command. PossiblesByDependency picks a helper by argument kind,
 * and the helpers search constant tables from the top and stop at the first row that fits, so row
 * order is part of the rules. The result is a new text of comma-separated values or "lo...hi"
 * ranges. Only a channel lookup that finds no row gives nullopt; the other kinds give an empty
 * text when they have no values.
 */
#include "service/codec/arg_possibles.h"

#include <array>
#include <charconv>

#include "service/codec/cmd_table.h"

namespace {

// Marks a row that fits every device type. Such a row must stand after the typed rows of its
// letter, or it would hide them.
constexpr std::int32_t kAnyType = -1;

// The channels of a group letter, per device type (the first row that matches answers).
struct ChannelList {
    char letter;
    std::int32_t deviceType;
    std::string_view values;
    bool wildcard;  // channel-or-all arguments add ",*"
};

// Letter 'I' shows the order at work: type 3 gets 1 to 8, type 2 gets 1 and 2, and another type,
// say 5, falls through to the twelve-channel row. A letter without a row makes ChannelValues
// return nullopt.
constexpr std::array kChannelLists{
    ChannelList{'A', kAnyType, "O,P,Q,R,S,T,U,V,W,X,Y,Z", true},
    ChannelList{'C', kAnyType, "1...255", false},
    ChannelList{'G', kAnyType, "1,2,3,4,A,B,C,D", true},
    ChannelList{'I', 3, "1,2,3,4,5,6,7,8", true},
    ChannelList{'I', 2, "1,2", true},
    ChannelList{'I', kAnyType, "1,2,3,4,5,6,7,8,9,10,11,12", true},
    ChannelList{'L', 3, "5,6,7,8", true},
    ChannelList{'L', 2, "1,2", true},
    ChannelList{'L', kAnyType, "9,10,11,12", true},
    ChannelList{'M', 3, "1,2,3,4", true},
    ChannelList{'M', kAnyType, "1,2,3,4,5,6,7,8", true},
    ChannelList{'E', kAnyType, "1,2,3,4", true},
    ChannelList{'F', kAnyType, "1,2,3,4", true},
    ChannelList{'V', kAnyType, "1,2,3,4", true},
    ChannelList{'O', 3, "1,2,3,4,5,6,7,8,9", true},
    ChannelList{'O', 2, "1,2", true},
    ChannelList{'O', 13, "1,2,3,4,5,6,7,8,9,10,11,12,13", true},
    ChannelList{'O', kAnyType, "1,2,3,4,5,6,7,8,9,10,11,12", true},
    ChannelList{'P', 3, "A,B,C,D", true},
    ChannelList{'P', kAnyType, "A,B,C,D,E,F,G,H", true},
    ChannelList{'R', kAnyType, "1", true},
    ChannelList{'T', kAnyType, "1", true},
    ChannelList{'S', kAnyType, "1...32", false},
};

// The group letters a command offers for a group argument, in order; kAnyArg rows hold for
// every argument of the command.
constexpr std::int32_t kAnyArg = -1;

struct GroupCandidates {
    std::uint16_t command;
    std::int32_t argIndex;
    std::string_view letters;
};

// A row for one argument must precede the kAnyArg row of its command. Command 39 offers "MLIPAFR"
// for argument 1 and "OPAFTV" for the others; with the two rows swapped, argument 1 would get
// "OPAFTV" as well. The order of the letters is the order in the answer.
constexpr std::array kGroupCandidates{
    GroupCandidates{2, kAnyArg, "MLI"},              // AGC
    GroupCandidates{52, kAnyArg, "MLI"},             // SIGGEN
    GroupCandidates{96, kAnyArg, "MLI"},             // AGCSET
    GroupCandidates{11, kAnyArg, "MLIOTR"},          // DFLTM
    GroupCandidates{14, kAnyArg, "MP"},              // FILTER
    GroupCandidates{68, kAnyArg, "MP"},              // FILTSEL
    GroupCandidates{18, kAnyArg, "MLIOPFTR"},        // GAIN
    GroupCandidates{41, kAnyArg, "MLIOPFTR"},        // MUTE
    GroupCandidates{95, kAnyArg, "MLIOPFTR"},        // RAMP
    GroupCandidates{119, kAnyArg, "MLIOPFTR"},       // MIN
    GroupCandidates{120, kAnyArg, "MLIOPFTR"},       // MAX
    GroupCandidates{123, kAnyArg, "MLIOPFTR"},       // MINMAX
    GroupCandidates{24, kAnyArg, "OV"},              // EREF
    GroupCandidates{26, kAnyArg, "MLIOGPAEFSCTRV"},  // LABEL
    GroupCandidates{29, kAnyArg, "MLIOPTR"},         // LVL
    GroupCandidates{30, kAnyArg, "MLIOPTR"},         // LVLREPORT
    GroupCandidates{39, 1, "MLIPAFR"},               // MTRX
    GroupCandidates{39, kAnyArg, "OPAFTV"},          // MTRX
    GroupCandidates{40, 1, "MLIPAFR"},               // MTRXLVL
    GroupCandidates{40, kAnyArg, "OPAFTV"},          // MTRXLVL
    GroupCandidates{42, kAnyArg, "OT"},              // NOM
    GroupCandidates{48, kAnyArg, "OEV"},             // REFSEL
    GroupCandidates{75, kAnyArg, "MLIO"},            // MANUFACTURER
    GroupCandidates{76, kAnyArg, "MLIO"},            // MODEL
    GroupCandidates{80, kAnyArg, "MLIO"},            // DEVICESERIAL
    GroupCandidates{100, kAnyArg, "MLIO"},           // DEVICENAME
    GroupCandidates{101, kAnyArg, "MLIO"},           // DEVICETYPE
    GroupCandidates{111, kAnyArg, "MLIO"},           // DEVICESUBTYPE
    GroupCandidates{97, kAnyArg, "MR"},              // NCD
    GroupCandidates{121, kAnyArg, "MR"},             // NCSEL
};

// Which channel text a group letter accepts on a device type (the first row that matches
// answers): a decimal number lo to hi, one character of `chars`, or nothing.
enum class ChannelForm { Never, Number, Character };

// lo and hi, both inclusive, are read only for Number, and chars only for Character; a Never row
// needs none of them.
struct ChannelRule {
    char letter;
    std::int32_t deviceType;
    ChannelForm form;
    std::int32_t lo = 0;
    std::int32_t hi = 0;
    std::string_view chars = {};
};

// A Never row has to come before the general row of its letter to have effect: 'O' on type 10
// stops there and doesn't reach 1 to 12. Channel "13" passes for 'O' on type 13 only.
constexpr std::array kChannelRules{
    ChannelRule{'I', 2, ChannelForm::Number, 1, 2},
    ChannelRule{'I', 3, ChannelForm::Number, 1, 8},
    ChannelRule{'I', kAnyType, ChannelForm::Number, 1, 12},
    ChannelRule{'O', 10, ChannelForm::Never},
    ChannelRule{'O', 2, ChannelForm::Number, 1, 2},
    ChannelRule{'O', 3, ChannelForm::Number, 1, 9},
    ChannelRule{'O', 13, ChannelForm::Number, 1, 13},
    ChannelRule{'O', kAnyType, ChannelForm::Number, 1, 12},
    ChannelRule{'M', 2, ChannelForm::Never},
    ChannelRule{'M', 3, ChannelForm::Number, 1, 4},
    ChannelRule{'M', kAnyType, ChannelForm::Number, 1, 8},
    ChannelRule{'G', 2, ChannelForm::Never},
    ChannelRule{'G', kAnyType, ChannelForm::Character, 0, 0, "1234ABCD"},
    ChannelRule{'P', 2, ChannelForm::Never},
    ChannelRule{'P', 3, ChannelForm::Character, 0, 0, "ABCD"},
    ChannelRule{'P', kAnyType, ChannelForm::Character, 0, 0, "ABCDEFGH"},
    ChannelRule{'A', kAnyType, ChannelForm::Character, 0, 0, "OPQRSTUVWXYZ"},
    ChannelRule{'L', 2, ChannelForm::Number, 1, 1},
    ChannelRule{'L', 3, ChannelForm::Number, 5, 8},
    ChannelRule{'L', kAnyType, ChannelForm::Number, 9, 12},
    ChannelRule{'E', 2, ChannelForm::Never},
    ChannelRule{'E', kAnyType, ChannelForm::Character, 0, 0, "1234"},
    ChannelRule{'F', 2, ChannelForm::Never},
    ChannelRule{'F', kAnyType, ChannelForm::Character, 0, 0, "1234"},
    ChannelRule{'V', 2, ChannelForm::Never},
    ChannelRule{'V', kAnyType, ChannelForm::Character, 0, 0, "1234"},
    ChannelRule{'S', kAnyType, ChannelForm::Number, 1, 32},
    ChannelRule{'C', kAnyType, ChannelForm::Number, 1, 255},
    ChannelRule{'T', 1, ChannelForm::Never},
    ChannelRule{'T', 10, ChannelForm::Never},
    ChannelRule{'T', 16, ChannelForm::Never},
    ChannelRule{'T', kAnyType, ChannelForm::Character, 0, 0, "1"},
    ChannelRule{'R', 1, ChannelForm::Never},
    ChannelRule{'R', 10, ChannelForm::Never},
    ChannelRule{'R', 16, ChannelForm::Never},
    ChannelRule{'R', kAnyType, ChannelForm::Character, 0, 0, "1"},
};

// A value text by the number DepVal holds, for the kinds whose rules are numbers.
struct NumberPick {
    std::int32_t value;
    std::string_view text;
};

// There is no catch-all row here or in kBands: a number that isn't listed gives an empty text.
constexpr std::array kGainSlopes{
    NumberPick{10, "12,24"},
    NumberPick{4, "-15.00...15.00"},
    NumberPick{5, "-15.00...15.00"},
    NumberPick{6, "-15.00...15.00"},
    NumberPick{8, "12,18,24"},
    NumberPick{9, "12,18,24"},
};

constexpr std::array kBands{
    NumberPick{6, "0.05...5.00"},
    NumberPick{11, "0.05...5.00"},
    NumberPick{10, "2,3"},
    NumberPick{8, "2,3"},
    NumberPick{9, "2,3"},
};

// A value text by the first letter of DepVal; letter 0 is the answer for any other.
struct LetterPick {
    char letter;
    std::string_view text;
};

// The letter 0 row must stay last, because it ends the search whatever depVal holds. A depVal of
// "T1" gives "I,A", while "G1" or an empty one gets the last row.
constexpr std::array kMeterTypes{
    LetterPick{'I', "I,A"},
    LetterPick{'O', "I,A"},
    LetterPick{'T', "I,A"},
    LetterPick{'M', "I,A,N,G,X,Y,Z,T"},
    LetterPick{'P', "I,A,N"},
    LetterPick{0, "I,A,N,G,X,Y"},
};

constexpr std::array kMatrixStates{LetterPick{'M', "0,3,4,5"}, LetterPick{0, "0,1,2"}};

constexpr std::array kFilterTypes{LetterPick{'P', "0,1,2,3,4,5,6,7,8,9,10,11"},
                                  LetterPick{0, "0,1,2,3,6,11"}};

constexpr std::array kNodes{LetterPick{'P', "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15"},
                            LetterPick{0, "1,2,3,4"}};

constexpr std::string_view kAudioRange = "20.00...20000.00";
constexpr std::string_view kLowRange = "500...5000.00";
// These two commands get special treatment in code: kSigGen in FrequencyValues and kFilter in the
// ARG_NODE case.
constexpr std::uint16_t kSigGen = 52;
constexpr std::uint16_t kFilter = 14;

// Succeeds only if the whole text is one decimal number that fits 32 bits. "007" gives 7 and "-3"
// gives -3, but "", "+3", " 3", "3A" and "3.0" give nullopt. The end check is what rejects
// trailing characters, since from_chars is content with a leading number.
std::optional<std::int32_t> Number(std::string_view text) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The '\0' for an empty text equals no letter in kChannelLists, so an empty depVal finds no
// channels.
char FirstLetter(std::string_view text) {
    return text.empty() ? '\0' : text[0];
}

// Compares values, not text, so "08" finds the row for 8. A depVal that isn't a number matches no
// row and gives an empty text.
template <std::size_t N>
std::string PickByNumber(const std::array<NumberPick, N>& picks, std::string_view depVal) {
    const std::optional<std::int32_t> number = Number(depVal);
    for (const NumberPick& pick : picks) {
        if (number && pick.value == *number) {
            return std::string(pick.text);
        }
    }
    return {};
}

// The tables passed in this code end with a letter 0 row, so the search succeeds there; the empty
// return serves a table without one.
template <std::size_t N>
std::string PickByLetter(const std::array<LetterPick, N>& picks, std::string_view depVal) {
    for (const LetterPick& pick : picks) {
        if (pick.letter == 0 || pick.letter == FirstLetter(depVal)) {
            return std::string(pick.text);
        }
    }
    return {};
}

// The wildcard is tested before the cast, which would turn -1 into the largest unsigned value.
bool Matches(std::int32_t ruleType, std::uint32_t deviceType) {
    return ruleType == kAnyType || static_cast<std::uint32_t>(ruleType) == deviceType;
}

// Looks only at the first character of depVal. For "L" on type 3 the answer is "5,6,7,8", or
// "5,6,7,8,*" when `all` is set; for "C" it stays "1...255" either way, because that row has no
// wildcard.
std::optional<std::string> ChannelValues(bool all, std::string_view depVal, std::uint32_t t) {
    for (const ChannelList& list : kChannelLists) {
        if (list.letter == FirstLetter(depVal) && Matches(list.deviceType, t)) {
            std::string values(list.values);
            if (all && list.wildcard) {
                values += ",*";
            }
            return values;
        }
    }
    return std::nullopt;
}

// Decides whether one group letter can go with a channel that is already given; GroupValues calls
// it for each candidate letter.
bool ChannelAllowed(char letter, std::string_view channel, std::uint32_t t) {
    // Settled before the table, so the device type plays no part. 'S' and 'C' are also the two
    // letters whose lists refuse ",*" in kChannelLists.
    if (channel == "*") {
        return letter != 'S' && letter != 'C';
    }
    for (const ChannelRule& rule : kChannelRules) {
        if (rule.letter != letter || !Matches(rule.deviceType, t)) {
            continue;
        }
        switch (rule.form) {
            case ChannelForm::Never:
                return false;
            case ChannelForm::Number: {
                const std::optional<std::int32_t> number = Number(channel);
                // Text that isn't a number fails here, so "A" is refused for 'M' without a
                // separate check.
                return number && *number >= rule.lo && *number <= rule.hi;
            }
            case ChannelForm::Character:
                // The length check comes first: "12" is refused even though both of its characters
                // are in "1234".
                return channel.size() == 1 && rule.chars.find(channel[0]) != std::string_view::npos;
        }
    }
    return false;
}

// Works the other way round from ChannelValues: the channel is known and the letters are sought.
// Command 18 with channel "9" gives "O" on type 3, where 'O' reaches 9 but 'I' and 'L' stop at 8;
// on type 1 it gives "L,I,O". The answer is empty when the command has no row or no letter accepts
// the channel.
std::string GroupValues(std::uint16_t command,
                        std::uint32_t argIndex,
                        std::string_view channel,
                        std::uint32_t t) {
    std::string values;
    for (const GroupCandidates& row : kGroupCandidates) {
        if (row.command != command ||
            (row.argIndex != kAnyArg && static_cast<std::uint32_t>(row.argIndex) != argIndex)) {
            continue;
        }
        for (char letter : row.letters) {
            if (ChannelAllowed(letter, channel, t)) {
                if (!values.empty()) {
                    values += ',';
                }
                values += letter;
            }
        }
        // Only the first fitting row counts; going on would add the kAnyArg letters to those of a
        // row for one argument.
        break;
    }
    return values;
}

// An empty optional equals no number, so text that doesn't parse gives no values for kSigGen but
// the full kAudioRange for other commands. For those, 7 selects kLowRange and 0 means no values.
std::string FrequencyValues(std::uint16_t command, std::string_view depVal) {
    const std::optional<std::int32_t> number = Number(depVal);
    if (command == kSigGen) {
        return number == 3 ? std::string(kAudioRange) : std::string();
    }
    if (number == 7) {
        return std::string(kLowRange);
    }
    if (number == 0) {
        return {};
    }
    return std::string(kAudioRange);
}

}  // namespace

std::optional<std::string> PossiblesByDependency(std::uint8_t kind,
                                                 std::uint16_t command,
                                                 std::uint32_t argIndex,
                                                 std::string_view depVal,
                                                 std::uint32_t deviceType) {
    // Only the first four characters count, so "12345" is looked up as 1234. A shorter text is
    // kept whole, and starting at 0 the call can't throw, even on an empty view.
    depVal = depVal.substr(0, 4);
    switch (kind) {
        case ARG_CHANNEL:
        case ARG_CHANNELALL:
            return ChannelValues(kind == ARG_CHANNELALL, depVal, deviceType);
        case ARG_FILTERTYPE:
            return PickByLetter(kFilterTypes, depVal);
        case ARG_FREQUENCY:
            return FrequencyValues(command, depVal);
        case ARG_GAINSLOPE:
            return PickByNumber(kGainSlopes, depVal);
        case ARG_BANDSUB:
            return PickByNumber(kBands, depVal);
        case ARG_NODE: {
            std::string values = PickByLetter(kNodes, depVal);
            // The wildcard is added for every command but kFilter: with a depVal not starting with
            // 'P', kFilter gets "1,2,3,4" and the others "1,2,3,4,*".
            if (command != kFilter) {
                values += ",*";
            }
            return values;
        }
        case ARG_MATRIXSTATUS:
            return PickByLetter(kMatrixStates, depVal);
        case ARG_METERTYPE:
            return PickByLetter(kMeterTypes, depVal);
        case ARG_GROUP:
            // For this kind depVal holds a channel such as "5" or "*", not a group letter.
            return GroupValues(command, argIndex, depVal, deviceType);
        default:
            // A kind without a rule here gives an empty text, which a caller can tell from the
            // nullopt of an unknown channel letter.
            return std::string();
    }
}
