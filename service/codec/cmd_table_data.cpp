/*
 * Builds the unit command table at compile time as one flat constant array, with letter-to-code
 * lists for groups and meter types beside it. Small builder functions turn every command and every
 * argument into the same Line type, so a command is one line made by Cmd followed by its argument
 * lines, up to the next Cmd. Position alone ties an argument to its command and orders it among
 * the others, so lines cannot be moved freely. Four functions hand out read-only views of the
 * arrays, and there is no run-time state and no call order to keep.
 */
#include "service/codec/cmd_table_data.h"

namespace cmd_data {
namespace {

// Group codes of the unit address.
constexpr std::uint8_t kGroupM = 3;
// The codes from here to kGroupR match what both letter lists below give: G is 4, P is 5, A is 8,
// S is 13 and R is 17 in kGroupLetters and in kDataGroupLetters alike. Change a code here without
// the lists and a command's fixed group no longer agrees with the letter in its groups text;
// PRESET, for example, pairs kGroupS with "S".
constexpr std::uint8_t kGroupG = 4;
constexpr std::uint8_t kGroupP = 5;
constexpr std::uint8_t kGroupA = 8;
constexpr std::uint8_t kGroupS = 13;
constexpr std::uint8_t kGroupR = 17;
// Unlike the other group codes, 20 stands for V only in kDataGroupLetters. In kGroupLetters the
// same 20 belongs to B, and V is not listed, so turning this code back into a letter depends on
// which list is used. REFSET is the one command fixed to it.
constexpr std::uint8_t kGroupV = 20;
// Marks a command without a built-in group. Such a command either takes its group as an argument,
// as GAIN does through Group(), or has no channel address at all, as with BAUD. No row with a
// fixed group also calls Group(), because the group would then be given twice.
constexpr std::uint8_t kNoGroup = 0;

// One flag per model, joined into a mask. kMicModels, kOutputModels and kNoiseModels are made by
// taking one flag out of this mask, so a flag added here enters those three as well. The masks
// that list their models by name stay as they are and have to be extended by hand.
constexpr std::uint8_t kAllModels = kJyr | kPlux | kMerq | kQz | kSarn | kKasdre;
// Models with microphones, processing blocks and gating groups (all but the Plux).
constexpr std::uint8_t kMicModels = kAllModels & ~kPlux;
// Used by every command fixed to group R and by the phone book commands, which address no channel.
// The Plux is in this set although it is left out of kMicModels, so neither of the two masks
// contains the other.
constexpr std::uint8_t kTelcoModels = kPlux | kMerq | kSarn;
// Only NOM uses this mask. Other commands that accept group O, such as GAIN and MUTE, keep
// kAllModels, because their groups text also names groups other than outputs and the command stays
// meaningful on a model that lacks O.
constexpr std::uint8_t kOutputModels = kAllModels & ~kQz;
// The Kasdre's microphones have no echo canceller or noise cancellation.
constexpr std::uint8_t kEchoModels = kJyr | kMerq | kQz | kSarn;
// Wider than kEchoModels by the Plux alone. NCD and NCSEL use it with the groups "MR": the Plux
// has no microphones but is in kTelcoModels, so it is R that brings it in, while the Qz is not in
// kTelcoModels and comes in through M.
constexpr std::uint8_t kNoiseModels = kAllModels & ~kKasdre;
// Decides who knows REFSET and nothing else. The Kasdre belongs here although kEchoModels leaves
// it out, so the two masks cannot stand in for each other.
constexpr std::uint8_t kVirtualRefModels = kJyr | kMerq | kSarn | kKasdre;
// Only TSTMODE uses this mask. It lists its models by name, so a model added to kAllModels stays
// out of it unless it is also written here.
constexpr std::uint8_t kOlderModels = kJyr | kPlux | kMerq | kQz;
// Commands the service and units exchange among themselves; no dictionary lists them.
constexpr std::uint8_t kInternal = 0;

// The three use flags are independent bits, so a row may also spell out its own mix. PRESET does
// so with kInMacro | kInGpio, which leaves out presets, and DEFAULT, RESET, WAITSTATE and
// SYSCHECKS pass kInMacro alone.
constexpr std::uint8_t kAllUses = kInMacro | kInPreset | kInGpio;
// For commands that macros and presets may hold but a control pin may not. Many of its rows carry
// several settings at once, as COMPRESS, FILTER and SIGGEN do.
constexpr std::uint8_t kMacroPreset = kInMacro | kInPreset;
// Says only that no macro, preset or pin may hold the command. It does not hide the command: BAUD
// has kNoUse and kAllModels, so it still belongs to the dictionaries. Hiding is done by kInternal
// in the models argument, and each row that has kInternal has kNoUse too.
constexpr std::uint8_t kNoUse = 0;

// Makes the line that opens a command. Several neighbouring parameters share the type std::uint8_t
// (channel, fixedGroup, cls, models, uses), so swapped arguments still compile; the named
// constants in the rows are what keeps them readable. For AAMB the call reads: number 1, one word,
// with a channel, fixed group M, class 2, microphone models, all uses, groups "M".
constexpr Line Cmd(std::uint16_t number,
                   std::string_view name,
                   std::int16_t words,
                   std::uint8_t channel,
                   std::uint8_t fixedGroup,
                   std::uint8_t cls,
                   std::uint8_t models,
                   std::uint8_t uses,
                   std::string_view groups,
                   std::string_view description) {
    // The argument fields, such as kind, size and the range, are not set below and keep the values
    // Line starts them with. Line has to initialise each of its fields, because kLines is
    // constexpr and a field without a value would stop it from compiling. The same holds for the
    // command fields in Arg.
    Line line;
    // This is the mark that separates the two sorts of line, and Arg does not touch it. Without it
    // a reader could not see where the arguments of one command end and the next command begins.
    line.isCommand = true;
    // The rows give each number from 0 to 194 once and in rising order, one for every slot of the
    // command table. Having a row does not make a command sendable: IsValidCmdID stops at 192, so
    // FPGADUMP (193) is described here but is not a valid command to send.
    line.number = number;
    // FindByName compares without regard to case and takes the first row that matches, so a second
    // command of the same name, even in other letter case, could not be reached by name. The view
    // points at a string literal, which lives as long as the program, so nothing has to be copied
    // or freed.
    line.name = name;
    // Counts words of 4 bytes. Where a row lists arguments it is their sizes, plus one byte for a
    // fixed group, rounded up. COMPRESS: 1 channel + 1 group + 1 + 1 + 2 + 2 + 4 = 12 bytes, so 3.
    // CLOCK: 1 + 1 + 2 + 1 + 1 + 1 = 7 bytes, so 2. Nothing computes or checks this, so a changed
    // argument size means working it out again. The type is signed because block commands such as
    // PUTGET hold -1.
    line.words = words;
    // A flag of its own and not derived from the argument lines. MTRX and SIGGEN both list channel
    // arguments and still pass kNoChan, so adding or removing a Channel() line does not change it.
    line.channel = channel;
    // A fixed group takes its byte in the packet but has no argument line. In AAMB the lines add
    // up to 3 bytes (channel 1, switch 2), and the group makes the fourth of its one word.
    line.fixedGroup = fixedGroup;
    // Ranges from 0 to 3 and is carried in the table image, so a change here alters what units
    // receive and not only what the service shows.
    line.cls = cls;
    // A mask of the models that know the command. With kInternal, which is 0, no model matches and
    // the command stays out of every dictionary, though its row remains in the table: ERROR and
    // LVLQUERY are kept this way.
    line.models = models;
    // Which of macros, presets and control pins may hold the command. It is independent of models,
    // so both have to be set when a command is added.
    line.uses = uses;
    // One letter for each group the command accepts, without separators, written for all models
    // together. GAIN has "MLIOPFTR" with kAllModels although the Plux has no microphones, so a
    // letter here does not promise that a given model has that group. Commands that address no
    // channel or group leave it empty.
    line.groups = groups;
    // May contain the mark {ch}, as in "Sets the delay of {ch}". The mark is stored as written, so
    // the text is a template and not yet fit to show until a reader has put the channel wording in
    // its place.
    line.description = description;
    return line;
}

// Makes one argument line, which belongs to the closest Cmd line above it. Argument i of a command
// is the i-th such line counting from 0, so inserting one shifts all that follow it in the same
// command. Argument slots end at 20 per command (kArgsPerCommand), and SNMPPRIVACYKEY already
// fills all 20, so no command can take more than it has.
constexpr Line Arg(eArgType kind,
                   std::uint16_t size,
                   bool value,
                   std::string_view name,
                   double min,
                   double max,
                   std::string_view defaultValue,
                   std::string_view values,
                   std::string_view text) {
    // isCommand is left alone here, and so are number and the other command fields. An argument
    // line therefore cannot tell which command it belongs to; a reader has to remember the last
    // command line it passed.
    Line line;
    // Part of what units read, since the numbers of eArgType travel in the table image. The kind
    // also goes with a certain way of writing the value: ARG_UINTEGER for a plain count,
    // ARG_HEXINT for bit masks, ARG_UFLOATING for decimals that cannot be negative.
    line.kind = kind;
    // Bytes the argument takes in the packet, and 0 is allowed: AbsRel() has a size of 0 and adds
    // nothing. In GAIN that gives 1 + 1 + 2 + 0 = 4 bytes, which fits its single word. The size
    // also bounds the number: 2 bytes hold at most 65535, so a larger max needs a 4-byte argument.
    line.size = size;
    // Set through Val and cleared through Opt. The count per command is not fixed at one: EREF and
    // REFSEL mark two arguments, SYSCONFIG marks five, and HOOK, whose only argument is its
    // channel, marks none. Code that looks for the value has to cope with all of these.
    line.value = value;
    // The same field that Cmd fills with the command's name, so its meaning depends on which sort
    // of line it is. Argument names repeat freely between commands; "Level" and "Mode" each appear
    // in several.
    line.name = name;
    // The bounds are doubles so that one pair of fields serves every kind: a double holds the
    // largest 32-bit number, 4294967295, exactly and also takes fractions such as the 0.5 ms
    // attack of COMPRESS. Kinds without a numeric range, such as text and addresses, pass 0 for
    // both, so an equal pair of zeros is not a range that allows only 0.
    line.min = min;
    line.max = max;
    line.defaultValue = defaultValue;
    // A comma-separated list for arguments that accept only certain values, needed where the range
    // says too little. BAUD runs from 9600 to 115200, but only the five listed rates are choices.
    // Entries need not be numbers: LMO lists 0 to 8 and "*". Empty means that no list is given and
    // the range is what there is.
    line.values = values;
    // Help text for the argument, separate from the description of its command. Channel and group
    // arguments leave it empty because their wording depends on the model.
    line.text = text;
    return line;
}

// The argument that carries the command's value.
constexpr Line Val(eArgType kind,
                   std::uint16_t size,
                   std::string_view name,
                   double min,
                   double max,
                   std::string_view defaultValue,
                   std::string_view values,
                   std::string_view text) {
    // The fixed true is the only difference from Opt. It sits between size and name, so a direct
    // call of Arg has one parameter more than these wrappers.
    return Arg(kind, size, true, name, min, max, defaultValue, values, text);
}

// Any other argument.
constexpr Line Opt(eArgType kind,
                   std::uint16_t size,
                   std::string_view name,
                   double min,
                   double max,
                   std::string_view defaultValue,
                   std::string_view values,
                   std::string_view text) {
    // False covers channels, groups, reserved bytes and the further settings of a command. In
    // COMPRESS the threshold is the value, while ratio, attack, release and gain all come through
    // here.
    return Arg(kind, size, false, name, min, max, defaultValue, values, text);
}

// Channel and group arguments: values and texts follow the command's groups and the model.
constexpr Line ChannelAll() {
    // For commands that use the all-channels kind, such as GAIN and MUTE. It differs from
    // Channel() in the kind alone and takes 1 byte as well, so exchanging the two leaves the
    // packet layout alone but changes the kind that units and clients see.
    return Opt(ARG_CHANNELALL, 1, "Channel", 0, 0, "", "", "");
}

// For commands that act on a single channel, among them all those fixed to group R. Arguments that
// need another name or a fixed range are written out instead: MTRX has "Src Chnl" and "Dest Chnl",
// and PRESET uses the channel byte for a preset number from 1 to 32.
constexpr Line Channel() {
    return Opt(ARG_CHANNEL, 1, "Channel", 0, 0, "", "", "");
}

// Follows Channel() or ChannelAll() directly in every row that uses it, so the channel is byte 0
// and the group byte 1. The order is not a rule for all group arguments: REFSEL lists its
// reference group before its reference channel, while EREF has the channel first.
constexpr Line Group() {
    return Opt(ARG_GROUP, 1, "Group", 0, 0, "", "", "");
}

// Two bytes, to fill the word after a channel byte and a group byte: 1 + 1 + 2 = 4. The maximum is
// 2 and not 1 because 2 means toggle. FILTSEL and GPIOSTATUS have only one byte left for their
// switch and therefore spell it out with Val and a size of 1.
constexpr Line OnOff(std::string_view name) {
    return Val(ARG_ONOFFTOGGLE, 2, name, 0, 2, "1", "0,1,2", "0 for off, 1 for on, 2 to toggle.");
}

// The 4-byte form for commands that address no channel, such as SERECHO and SIGGENEN, where the
// switch has the whole word to itself. Switches that must not offer toggle, such as ENETDHCP, use
// Word with the range 0 to 1 instead.
constexpr Line OnOffWord(std::string_view name) {
    return Val(ARG_ONOFFTOGGLE, 4, name, 0, 2, "1", "0,1,2", "0 for off, 1 for on, 2 to toggle.");
}

// For values that may be negative, in 2 bytes. LVL and MTRXLVL carry theirs in 4 bytes and so call
// Val directly.
constexpr Line Level(std::string_view name, double min, double max, std::string_view text) {
    // The default "0" is inside the range of every row that uses this builder, from -80 to 0 for
    // AMBLVL up to -65 to 20 for GAIN. A range without 0 would need Val with a default of its own.
    return Val(ARG_FLOATING, 2, name, min, max, "0", "", text);
}

// A whole number in 2 bytes, used by commands that also carry a channel, so that channel, group
// and number fill one word. It gives neither a default nor a list of choices; where a row needs
// those, it calls Val, as the signal type of SIGGEN does with "1" and "1,2,3,4,5".
constexpr Line Number(std::string_view name, double min, double max, std::string_view text) {
    return Val(ARG_UINTEGER, 2, name, min, max, "", "", text);
}

// The 4-byte counterpart of Number for commands without a channel, as in DID or WAITSTATE. The
// width comes from the packet and not from the range: FLOW only takes 0 or 1 and still uses 4
// bytes. Using Number there would leave the argument 2 bytes short of the word it fills.
constexpr Line Word(std::string_view name, double min, double max, std::string_view text) {
    return Val(ARG_UINTEGER, 4, name, min, max, "", "", text);
}

// The size is in bytes, and the character limit is stated separately in the text, since it does
// not follow from the size by one rule: 64 bytes go with 63 characters in LOCCITY, but 16 bytes go
// with 16 in NAME. Names of kind ARG_UNICODE do not use this builder; 32 bytes there go with 16
// characters.
constexpr Line Text(std::uint16_t size, std::string_view name, std::string_view text) {
    return Val(ARG_STRING, size, name, 0, 0, "", "", text);
}

// Marks the address as the command's value, so a row with two addresses uses it once. NTPSRV
// writes its first server with Opt and only the second with this builder; both take 4 bytes, which
// makes its 2 words.
constexpr Line Address(std::string_view name) {
    return Val(ARG_IPADDR, 4, name, 0, 0, "0.0.0.0", "", "Dotted IPv4 address.");
}

// Not a value argument, unlike most other builders here, because it mainly continues a run of
// words. PGPIO marks "Command 1" with Val and adds words 2 to 4 with this builder: 2 + 1 + 1 + 4 x
// 4 = 20 bytes, or 5 words. The maximum is the largest 32-bit number.
constexpr Line HexWord(std::string_view name, std::string_view text) {
    return Opt(ARG_HEXINT, 4, name, 0, 4294967295.0, "0", "", text);
}

// Holds unused bytes open so that what follows starts on a 4-byte boundary; every row that uses it
// passes 2. In DIAL, channel 1 + fixed group 1 + filler 2 put the number at byte 4, and its 44
// bytes end the packet at 48, or 12 words. It is an ordinary argument line, so it also takes an
// index: the number is argument 2, not 1.
constexpr Line Filler(std::uint16_t size) {
    return Opt(ARG_UNDEFINED, size, "Reserved", 0, 0, "0", "", "Not used.");
}

// Affects only how the command is written as text, since its size of 0 adds nothing to the binary
// packet. It comes last in both rows that use it, GAIN and MTRXLVL, and its default "A" makes a
// command without the letter absolute.
constexpr Line AbsRel() {
    return Opt(ARG_ABSOLREL, 0, "Abs/Rel", 0, 0, "A", "A,R", "A for absolute, R for relative.");
}

// Passed for commands addressed to a channel. In all these rows but PUTGET's variable-length one,
// the group comes either from a fixed group or from a Group() line, never from both.
constexpr std::uint8_t kChan = 1;
// Also used where channels are only operands: MTRX has a source and a destination channel but no
// single channel that the command as a whole belongs to.
constexpr std::uint8_t kNoChan = 0;

// clang-format off
constexpr Line kLines[] = {
    Cmd(0, "UNDEFINED", -1, kNoChan, kNoGroup, 0, kInternal, kNoUse, "", "No command."),

    Cmd(1, "AAMB", 1, kChan, kGroupM, 2, kMicModels, kAllUses, "M",
        "Sets Adaptive Ambient mode for {ch}"),
        ChannelAll(),
        OnOff("Adapt Amb"),

    Cmd(2, "AGC", 1, kChan, kNoGroup, 2, kAllModels, kAllUses, "MLI",
        "Sets automatic gain control for {ch}"),
        ChannelAll(), Group(),
        OnOff("AGC"),

    Cmd(3, "AMBLVL", 1, kChan, kGroupM, 2, kMicModels, kAllUses, "M",
        "Sets the fixed ambient level for {ch}"),
        ChannelAll(),
        Level("Level", -80, 0, "Ambient level in dB."),

    Cmd(4, "BAUD", 1, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the Baud Rate of the RS232 port"),
        Val(ARG_UINTEGER, 4, "Baud", 9600, 115200, "19200", "9600,19200,38400,57600,115200",
            "Bits per second."),

    Cmd(5, "CGROUP", 1, kChan, kGroupP, 2, kMicModels, kAllUses, "P",
        "Sets the compressor group of {ch}"),
        ChannelAll(),
        Number("Comp Group", 0, 8, "0 for none, else the compressor group."),

    Cmd(6, "CHAIRO", 1, kChan, kGroupM, 2, kMicModels, kAllUses, "M",
        "Sets chairman override for {ch}"),
        ChannelAll(),
        OnOff("Chairman"),

    Cmd(7, "COMPRESS", 3, kChan, kGroupP, 2, kMicModels, kMacroPreset, "P",
        "Sets the compressor of {ch}"),
        ChannelAll(),
        Val(ARG_INTEGER, 1, "Threshold", -60, 0, "-20", "", "Threshold in dB."),
        Opt(ARG_UINTEGER, 1, "Ratio", 1, 20, "2", "", "Compression ratio n:1."),
        Opt(ARG_UFLOATING, 2, "Attack", 0.5, 100, "10.00", "", "Attack time in ms."),
        Opt(ARG_UINTEGER, 2, "Release", 10, 2000, "100", "", "Release time in ms."),
        Opt(ARG_UFLOATING, 4, "Comp Gain", 0, 20, "0.00", "", "Make-up gain in dB."),

    Cmd(8, "COMPSEL", 1, kChan, kGroupP, 2, kMicModels, kAllUses, "P",
        "Switches the compressor of {ch} in or out"),
        ChannelAll(),
        OnOff("Comp Select"),

    Cmd(9, "DECAY", 1, kChan, kGroupM, 2, kMicModels, kAllUses, "M",
        "Sets the gate decay rate of {ch}"),
        ChannelAll(),
        Number("Decay", 0, 2, "0 slow, 1 medium, 2 fast."),

    Cmd(10, "DELAY", 1, kChan, kGroupP, 2, kMicModels, kAllUses, "P",
        "Sets the delay of {ch}"),
        ChannelAll(),
        Val(ARG_UFLOATING, 2, "Delay", 0, 250, "0.00", "", "Delay in ms."),

    Cmd(11, "DFLTM", 1, kChan, kNoGroup, 2, kAllModels, kNoUse, "MLIOTR",
        "Sets the meter shown when the front panel times out"),
        Channel(), Group(),
        Val(ARG_METERTYPE, 2, "Meter", 0, 4, "I", "I,A,N,G", "Meter type letter."),

    Cmd(12, "DID", 1, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the device id of the unit"),
        Word("Device ID", 0, 15, "0 to 15."),

    Cmd(13, "SLVL", 1, kChan, kGroupM, 2, kMicModels, kAllUses, "M",
        "Sets speech level detection for {ch}"),
        ChannelAll(),
        OnOff("SLVL"),

    Cmd(14, "FILTER", 3, kChan, kNoGroup, 2, kMicModels, kMacroPreset, "MP",
        "Sets one filter band of {ch}"),
        ChannelAll(), Group(),
        Opt(ARG_NODE, 1, "Node", 1, 15, "1", "", "Filter band."),
        Val(ARG_FILTERTYPE, 1, "Type", 0, 11, "0", "0,1,2,3,4,5,6,7,8,9,10,11",
            "Filter type, 0 for none."),
        Opt(ARG_FREQUENCY, 4, "Frequency", 20, 20000, "1000.00", "", "Frequency in Hz."),
        Opt(ARG_GAINSLOPE, 2, "Gain", -15, 24, "0.00", "", "Gain in dB, or slope in dB/octave."),
        Opt(ARG_BANDSUB, 2, "Bandwidth", 0.05, 5, "1.00", "", "Bandwidth in octaves, or subtype."),

    Cmd(15, "FLOW", 1, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets flow control of the RS232 port"),
        Word("Flow", 0, 1, "0 for none, 1 for hardware."),

    Cmd(16, "FMP", 1, kChan, kGroupG, 2, kMicModels, kAllUses, "G",
        "Sets first mic priority of {ch}"),
        ChannelAll(),
        OnOff("First Mic"),

    Cmd(17, "CLOCK", 2, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the date and time of the unit"),
        Val(ARG_UINTEGER, 1, "Day", 1, 31, "1", "", "Day of the month."),
        Opt(ARG_UINTEGER, 1, "Month", 1, 12, "1", "", "Month."),
        Opt(ARG_UINTEGER, 2, "Year", 2000, 2099, "2009", "", "Year."),
        Opt(ARG_UINTEGER, 1, "Hour", 0, 23, "0", "", "Hour."),
        Opt(ARG_UINTEGER, 1, "Minute", 0, 59, "0", "", "Minute."),
        Opt(ARG_UINTEGER, 1, "Second", 0, 59, "0", "", "Second."),

    Cmd(18, "GAIN", 1, kChan, kNoGroup, 1, kAllModels, kAllUses, "MLIOPFTR",
        "Sets the gain of a channel"),
        ChannelAll(), Group(),
        Level("Gain", -65, 20, "Gain in dB."),
        AbsRel(),

    Cmd(19, "GATE", 1, kNoChan, kNoGroup, 2, kMicModels, kAllUses, "",
        "Reports or forces the gate status of the mics"),
        Val(ARG_HEXINT, 4, "Gates", 0, 4095, "0", "", "One bit per mic."),

    Cmd(20, "GHOLD", 1, kChan, kGroupM, 2, kMicModels, kAllUses, "M",
        "Sets the gate hold time of {ch}"),
        ChannelAll(),
        Val(ARG_UFLOATING, 2, "Hold", 0.1, 8, "0.30", "", "Hold time in seconds."),

    Cmd(21, "GMODE", 1, kChan, kGroupM, 2, kMicModels, kAllUses, "M",
        "Sets the gating mode of {ch}"),
        ChannelAll(),
        Number("Mode", 0, 3, "0 auto, 1 manual on, 2 manual off, 3 override."),

    Cmd(22, "GOVER", 1, kChan, kGroupM, 2, kMicModels, kAllUses, "M",
        "Sets gate override of {ch}"),
        ChannelAll(),
        OnOff("Override"),

    Cmd(23, "GRATIO", 1, kChan, kGroupM, 2, kMicModels, kAllUses, "M",
        "Sets the gate ratio of {ch}"),
        ChannelAll(),
        Number("Ratio", 0, 50, "Gate ratio in dB."),

    Cmd(24, "EREF", 1, kChan, kGroupA, 2, kAllModels, kAllUses, "A",
        "Sets the source of an expansion reference channel"),
        Channel(),
        Val(ARG_CHANNEL, 1, "Ref Chnl", 0, 13, "1", "", "Source channel."),
        Val(ARG_GROUP, 1, "Ref Group", 0, 0, "O", "", "Source group, N for none."),

    Cmd(25, "GREPORT", 1, kNoChan, kNoGroup, 2, kAllModels, kNoUse, "",
        "Turns gate reports on or off"),
        Word("Report", 0, 1, "0 for off, 1 for on."),

    Cmd(26, "LABEL", 9, kChan, kNoGroup, 2, kAllModels, kMacroPreset, "MLIOGPAEFSCTRV",
        "Sets the name of a channel"),
        Channel(), Group(),
        Opt(ARG_UINTEGER, 2, "Side", 0, 1, "0", "0,1", "0, or 1 for the from-bus name."),
        Val(ARG_UNICODE, 32, "Name", 0, 0, "", "", "Up to 16 characters."),

    Cmd(27, "SERECHO", 1, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets echo of characters on the RS232 port"),
        OnOffWord("Echo"),

    Cmd(28, "LMO", 1, kChan, kGroupG, 2, kMicModels, kAllUses, "G",
        "Sets last mic on mode of {ch}"),
        ChannelAll(),
        Val(ARG_WILDCARD, 2, "Last Mic", 0, 8, "*", "0,1,2,3,4,5,6,7,8,*",
            "Mic that stays on, * for the last one."),

    Cmd(29, "LVL", 2, kChan, kNoGroup, 2, kAllModels, kNoUse, "MLIOPFTR",
        "Reports the level of a meter"),
        Channel(), Group(),
        Opt(ARG_METERTYPE, 2, "Meter", 1, 13, "I", "", "Meter type letter."),
        Val(ARG_FLOATING, 4, "Level", -100, 20, "0.00", "", "Level in dB."),

    Cmd(30, "LVLREPORT", 1, kChan, kNoGroup, 2, kAllModels, kMacroPreset, "MLIOPFTR",
        "Turns level reports of a meter on or off"),
        ChannelAll(), Group(),
        Val(ARG_METERTYPE, 2, "Meter", 1, 13, "I", "", "Meter type letter."),

    Cmd(31, "MACRO", 1, kNoChan, kNoGroup, 1, kAllModels, kAllUses, "",
        "Runs a macro"),
        Word("Macro", 1, 255, "Macro number."),

    Cmd(32, "AUDIOMASTER", 1, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Makes the unit the audio master of the link"),
        Word("Master", 0, 1, "0 for no, 1 for yes."),

    Cmd(33, "UCLOCK", 1, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the unit clock from a time in seconds"),
        Val(ARG_QVXTIMET, 4, "Time", 0, 4294967295.0, "0", "", "Seconds since 1970."),

    Cmd(34, "TIMELOCALE", 18, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets daylight saving and the time zone"),
        Opt(ARG_UINTEGER, 4, "Daylight", 0, 1, "0", "0,1", "1 when daylight saving applies."),
        Opt(ARG_INTEGER, 4, "Time Zone", -720, 780, "0", "", "Offset from UTC in minutes."),
        Text(64, "Zone Name", "Up to 63 characters."),

    Cmd(35, "GRPSEL", 1, kChan, kGroupM, 2, kMicModels, kAllUses, "M",
        "Sets the mixer select of {ch}"),
        ChannelAll(),
        OnOff("Mixer"),

    Cmd(36, "LOGMASK", 1, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets which events the unit logs"),
        Val(ARG_HEXINT, 4, "Mask", 0, 65535, "0", "", "One bit per event kind."),

    Cmd(37, "MMAX", 1, kChan, kGroupG, 2, kMicModels, kAllUses, "G",
        "Sets the maximum number of mics on for {ch}"),
        ChannelAll(),
        Number("Max Mics", 0, 8, "0 to 8."),

    Cmd(38, "FPGAVER", 4, kNoChan, kNoGroup, 2, kAllModels, kNoUse, "",
        "Reports the FPGA version"),
        Text(16, "Version", "Version text."),

    Cmd(39, "MTRX", 2, kNoChan, kNoGroup, 2, kAllModels, kAllUses, "MLIPAFR",
        "Sets a crosspoint of the matrix"),
        Opt(ARG_CHANNEL, 1, "Src Chnl", 0, 0, "", "", ""),
        Opt(ARG_GROUP, 1, "Src Grp", 0, 0, "", "", ""),
        Opt(ARG_CHANNEL, 1, "Dest Chnl", 0, 0, "", "", ""),
        Opt(ARG_GROUP, 1, "Dest Grp", 0, 0, "", "", ""),
        Val(ARG_MATRIXSTATUS, 4, "Value", 0, 5, "0", "0,1,2", "0 off, 1 on, 2 toggle."),

    Cmd(40, "MTRXLVL", 2, kNoChan, kNoGroup, 2, kAllModels, kMacroPreset, "MLIPAFR",
        "Sets the level of a crosspoint of the matrix"),
        Opt(ARG_CHANNEL, 1, "Src Chnl", 0, 0, "", "", ""),
        Opt(ARG_GROUP, 1, "Src Grp", 0, 0, "", "", ""),
        Opt(ARG_CHANNEL, 1, "Dest Chnl", 0, 0, "", "", ""),
        Opt(ARG_GROUP, 1, "Dest Grp", 0, 0, "", "", ""),
        Val(ARG_FLOATING, 4, "Value", -60, 12, "0.00", "", "Level in dB."),
        AbsRel(),

    Cmd(41, "MUTE", 1, kChan, kNoGroup, 1, kAllModels, kAllUses, "MLIOPFTR",
        "Mutes or unmutes a channel"),
        ChannelAll(), Group(),
        OnOff("Mute"),

    Cmd(42, "NOM", 1, kChan, kNoGroup, 2, kOutputModels, kAllUses, "OT",
        "Sets number-of-open-mics attenuation of a channel"),
        ChannelAll(), Group(),
        OnOff("NOM"),

    Cmd(43, "OFFA", 1, kChan, kGroupM, 2, kMicModels, kAllUses, "M",
        "Sets the off attenuation of {ch}"),
        ChannelAll(),
        Val(ARG_UFLOATING, 2, "Off Atten", 0, 60, "12.00", "", "Attenuation in dB."),

    Cmd(44, "PAA", 1, kChan, kGroupM, 2, kMicModels, kAllUses, "M",
        "Sets PA adaptive mode of {ch}"),
        ChannelAll(),
        OnOff("PA Adapt"),

    Cmd(45, "PP", 1, kChan, kGroupM, 2, kMicModels, kAllUses, "M",
        "Sets phantom power of {ch}"),
        ChannelAll(),
        OnOff("Phantom"),

    Cmd(46, "PRESET", 1, kChan, kGroupS, 1, kAllModels, kInMacro | kInGpio, "S",
        "Recalls a preset"),
        Val(ARG_CHANNEL, 1, "Preset", 1, 32, "1", "", "Preset number."),
        OnOff("State"),

    Cmd(47, "PRGSTRING", 21, kNoChan, kNoGroup, 2, kAllModels, kNoUse, "",
        "Sets a program string"),
        Opt(ARG_UINTEGER, 4, "Index", 0, 7, "0", "", "String 1 to 8 as 0 to 7."),
        Text(80, "String", "Up to 80 characters."),

    Cmd(48, "REFSEL", 1, kChan, kGroupM, 2, kMicModels, kMacroPreset, "M",
        "Selects the echo canceller reference of {ch}"),
        ChannelAll(),
        Val(ARG_GROUP, 1, "Ref Group", 0, 0, "O", "", "Reference group."),
        Val(ARG_CHANNEL, 1, "Ref Chnl", 1, 13, "1", "", "Reference channel."),

    Cmd(49, "AARINGS", 1, kChan, kGroupR, 2, kTelcoModels, kAllUses, "R",
        "Sets the rings before auto answer"),
        Channel(),
        Number("Rings", 1, 10, "Number of rings."),

    Cmd(50, "RINGERSEL", 1, kChan, kGroupR, 2, kTelcoModels, kAllUses, "R",
        "Selects the ringer sound"),
        Channel(),
        Number("Ringer", 1, 4, "Ringer sound."),

    Cmd(51, "SIGGENEN", 1, kNoChan, kNoGroup, 2, kAllModels, kAllUses, "",
        "Turns the signal generator on or off"),
        OnOffWord("Enable"),

    Cmd(52, "SIGGEN", 3, kNoChan, kNoGroup, 2, kAllModels, kMacroPreset, "MLI",
        "Sets the signal generator"),
        ChannelAll(), Group(),
        Val(ARG_UINTEGER, 2, "Type", 1, 5, "1", "1,2,3,4,5", "Signal type."),
        Opt(ARG_FLOATING, 4, "Amplitude", -60, 20, "-20.00", "", "Amplitude in dB."),
        Opt(ARG_FREQUENCY, 4, "Frequency", 20, 20000, "1000.00", "", "Tone frequency in Hz."),

    Cmd(53, "STRING", 1, kNoChan, kNoGroup, 1, kAllModels, kAllUses, "",
        "Sends a program string out of the RS232 port"),
        Word("String", 0, 7, "String 1 to 8 as 0 to 7."),

    Cmd(54, "TOUT", 1, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the front panel time-out"),
        Word("Time-out", 0, 65535, "Seconds, 0 for never."),

    Cmd(55, "UID", 1, kNoChan, kNoGroup, 2, kAllModels, kNoUse, "",
        "Reports the unit id"),
        Val(ARG_HEXINT, 4, "Unit ID", 0, 4294967295.0, "0", "", "Unit id."),

    Cmd(56, "VER", 1, kNoChan, kNoGroup, 2, kAllModels, kNoUse, "",
        "Reports the firmware version"),
        Val(ARG_UINTEGER, 1, "Major", 0, 255, "0", "", "Major version."),
        Opt(ARG_UINTEGER, 1, "Minor", 0, 255, "0", "", "Minor version."),
        Opt(ARG_UINTEGER, 1, "Build", 0, 255, "0", "", "Build."),

    Cmd(57, "MMASK", 9, kNoChan, kNoGroup, 2, kAllModels, kNoUse, "",
        "Reports which presets and macros hold data"),

    Cmd(58, "DSPMEM", 1, kNoChan, kNoGroup, 2, kAllModels, kNoUse, "",
        "Reports free DSP memory"),
        HexWord("Memory", "Free words."),

    Cmd(59, "VORELLPHASE", 1, kChan, kGroupR, 2, kTelcoModels, kAllUses, "R",
        "Sets the phase of the telephone line"),
        Channel(),
        Number("Phase", 0, 1, "0 normal, 1 inverted."),

    Cmd(60, "LVLREPORTEN", 1, kNoChan, kNoGroup, 2, kAllModels, kNoUse, "",
        "Turns all level reports on or off"),
        Word("Enable", 0, 1, "0 for off, 1 for on."),

    Cmd(61, "DEFAULT", 1, kNoChan, kNoGroup, 2, kAllModels, kInMacro, "",
        "Restores the factory defaults"),

    Cmd(62, "PGPIO", 5, kNoChan, kNoGroup, 2, kAllModels, kNoUse, "",
        "Sets the command of a control pin"),
        Opt(ARG_UINTEGER, 2, "Pin", 1, 24, "1", "", "Pin."),
        Opt(ARG_UINTEGER, 1, "Port", 1, 2, "1", "1,2", "Port."),
        Opt(ARG_UINTEGER, 1, "Active", 0, 1, "1", "0,1", "1 for the active state."),
        Val(ARG_HEXINT, 4, "Command 1", 0, 4294967295.0, "0", "", "Stored command, bytes 0-3."),
        HexWord("Command 2", "Stored command, bytes 4-7."),
        HexWord("Command 3", "Stored command, bytes 8-11."),
        HexWord("Command 4", "Stored command, bytes 12-15."),

    Cmd(63, "TSTMODE", 1, kNoChan, kNoGroup, 2, kOlderModels, kNoUse, "",
        "Puts the unit into test mode"),

    Cmd(64, "PUTGET", -1, kChan, kNoGroup, 2, kAllModels, kNoUse, "UMLIOGPAEFSCTRVYXNDBQW",
        "Transfers a whole record"),
        Channel(), Group(),
        Filler(2),
        Opt(ARG_UINTEGER, 4, "Chunks", 1, 65535, "1", "", "Chunks of the transfer."),
        Opt(ARG_UINTEGER, 4, "Chunk", 1, 65535, "1", "", "This chunk."),

    Cmd(65, "MTRX2", 7, kNoChan, kNoGroup, 2, kAllModels, kNoUse, "MLIPAFR",
        "Reports the routes of a matrix row"),
        Opt(ARG_CHANNEL, 1, "Src Chnl", 0, 0, "", "", ""),
        Opt(ARG_GROUP, 1, "Src Grp", 0, 0, "", "", ""),
        Filler(2),
        Val(ARG_HEXINT, 4, "Gated Lo", 0, 4294967295.0, "0", "", "Gated routes, low word."),
        HexWord("Gated Hi", "Gated routes, high word."),
        HexWord("Routed Lo", "Non-gated routes, low word."),
        HexWord("Routed Hi", "Non-gated routes, high word."),
        HexWord("Pre-AEC Lo", "Pre echo canceller routes, low word."),
        HexWord("Pre-AEC Hi", "Pre echo canceller routes, high word."),

    Cmd(66, "ERROR", -1, kNoChan, kNoGroup, 0, kInternal, kNoUse, "", "Reports a failed command."),

    Cmd(67, "RESET", 1, kNoChan, kNoGroup, 2, kAllModels, kInMacro, "",
        "Restarts the unit"),

    Cmd(68, "FILTSEL", 1, kChan, kNoGroup, 2, kMicModels, kAllUses, "MP",
        "Switches a filter band of {ch} in or out"),
        ChannelAll(), Group(),
        Opt(ARG_NODE, 1, "Node", 1, 15, "1", "", "Filter band."),
        Val(ARG_ONOFFTOGGLE, 1, "Value", 0, 2, "1", "0,1,2", "0 for off, 1 for on, 2 to toggle."),

    Cmd(69, "DELAYSEL", 1, kChan, kGroupP, 2, kMicModels, kAllUses, "P",
        "Switches the delay of {ch} in or out"),
        ChannelAll(),
        OnOff("Delay Select"),

    Cmd(70, "WAITSTATE", 1, kNoChan, kNoGroup, 0, kAllModels, kInMacro, "",
        "Waits before the next command"),
        Word("Wait", 0, 65535, "Time in ms."),

    Cmd(71, "ENETADDR", 1, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the IP address of the unit"),
        Address("IP Address"),

    Cmd(72, "ENETSUBN", 1, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the subnet mask of the unit"),
        Address("Subnet"),

    Cmd(73, "ENETGATE", 1, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the gateway of the unit"),
        Address("Gateway"),

    Cmd(74, "ENETDNSA", 1, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the first DNS server"),
        Address("DNS 1"),

    Cmd(75, "MANUFACTURER", 9, kChan, kNoGroup, 2, kAllModels, kNoUse, "MLIO",
        "Sets the manufacturer of the device on a channel"),
        Channel(), Group(),
        Filler(2),
        Val(ARG_UNICODE, 32, "Manufacturer", 0, 0, "", "", "Up to 16 characters."),

    Cmd(76, "MODEL", 9, kChan, kNoGroup, 2, kAllModels, kNoUse, "MLIO",
        "Sets the model of the device on a channel"),
        Channel(), Group(),
        Filler(2),
        Val(ARG_UNICODE, 32, "Model", 0, 0, "", "", "Up to 16 characters."),

    Cmd(77, "ENETDHCP", 1, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Turns DHCP on or off"),
        Word("DHCP", 0, 1, "0 for off, 1 for on."),

    Cmd(78, "ENETDNS", 1, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Turns DNS on or off"),
        Word("DNS", 0, 1, "0 for off, 1 for on."),

    Cmd(79, "DUPDATE", 16, kNoChan, kNoGroup, 0, kInternal, kNoUse, "",
        "Reports the progress of a file upload"),
        Opt(ARG_CHANNEL, 1, "Channel", 0, 255, "0", "", "Upload kind."),
        Opt(ARG_GROUP, 1, "Group", 0, 0, "N", "", "Upload group."),
        Opt(ARG_UINTEGER, 1, "Status", 0, 255, "0", "", "255 when done."),
        Opt(ARG_UINTEGER, 1, "Percent", 0, 100, "0", "", "Percent done."),
        Text(60, "Message", "Up to 60 characters."),

    Cmd(80, "DEVICESERIAL", 11, kChan, kNoGroup, 2, kAllModels, kNoUse, "MLIO",
        "Sets the serial number of the device on a channel"),
        Channel(), Group(),
        Filler(2),
        Val(ARG_UNICODE, 40, "Serial No", 0, 0, "", "", "Up to 19 characters."),

    Cmd(81, "SNMPWRITECOMM", 8, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the SNMP private community"),
        Text(30, "Community", "Up to 29 characters."),

    Cmd(82, "SNMPMNGRIP", 1, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the SNMP manager address"),
        Address("Manager"),

    Cmd(83, "BOOTERR", 1, kNoChan, kNoGroup, 2, kAllModels, kNoUse, "",
        "Reports boot errors"),
        Val(ARG_HEXINT, 4, "Errors", 0, 4294967295.0, "0", "", "Error bits."),

    Cmd(84, "DSPERR", 1, kNoChan, kNoGroup, 2, kAllModels, kNoUse, "",
        "Reports DSP errors"),
        Val(ARG_HEXINT, 4, "Errors", 0, 4294967295.0, "0", "", "Error bits."),

    Cmd(85, "ADPRESENT", 2, kNoChan, kNoGroup, 2, kAllModels, kNoUse, "",
        "Reports which channels have a signal"),
        Val(ARG_HEXINT, 2, "Inputs", 0, 65535, "0", "", "One bit per input."),
        Opt(ARG_HEXINT, 2, "Outputs", 0, 65535, "0", "", "One bit per output."),
        Opt(ARG_HEXINT, 2, "Processing", 0, 65535, "0", "", "One bit per processing block."),
        Opt(ARG_HEXINT, 2, "Faders", 0, 65535, "0", "", "Faders in the high byte, telco bits 0-1."),

    Cmd(86, "ADCLIP", 2, kNoChan, kNoGroup, 2, kAllModels, kNoUse, "",
        "Reports which channels clip"),
        Val(ARG_HEXINT, 2, "Inputs", 0, 65535, "0", "", "One bit per input."),
        Opt(ARG_HEXINT, 2, "Outputs", 0, 65535, "0", "", "One bit per output."),
        Opt(ARG_HEXINT, 2, "Processing", 0, 65535, "0", "", "One bit per processing block."),
        Opt(ARG_HEXINT, 2, "Faders", 0, 65535, "0", "", "Faders in the high byte, telco bits 0-1."),

    Cmd(87, "SYSCHECKS", 1, kNoChan, kNoGroup, 2, kAllModels, kInMacro, "",
        "Runs system checks"),
        Val(ARG_HEXINT, 4, "Checks", 0, 65535, "0", "", "One bit per check."),

    Cmd(88, "LOCCNTRY", 16, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the country of the site"),
        Text(64, "Country", "Up to 63 characters."),

    Cmd(89, "LOCSTATE", 16, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the state of the site"),
        Text(64, "State", "Up to 63 characters."),

    Cmd(90, "LOCCITY", 16, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the city of the site"),
        Text(64, "City", "Up to 63 characters."),

    Cmd(91, "LOCCOMP", 16, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the company of the site"),
        Text(64, "Company", "Up to 63 characters."),

    Cmd(92, "LOCBLDG", 16, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the building of the site"),
        Text(64, "Building", "Up to 63 characters."),

    Cmd(93, "LOCROOM", 16, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the room of the unit"),
        Text(64, "Room", "Up to 63 characters."),

    Cmd(94, "LOCREGION", 16, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the region of the site"),
        Text(64, "Region", "Up to 63 characters."),

    Cmd(95, "RAMP", 1, kChan, kNoGroup, 1, kAllModels, kAllUses, "MLIOPFTR",
        "Ramps the gain of a channel"),
        ChannelAll(), Group(),
        Opt(ARG_INTEGER, 1, "Rate", -50, 50, "0", "", "dB per second, 0 stops."),
        Val(ARG_RAMPTARGET, 1, "Target", -65, 20, "", "", "Target gain in dB, empty for none."),

    Cmd(96, "AGCSET", 2, kChan, kNoGroup, 2, kAllModels, kMacroPreset, "MLI",
        "Sets automatic gain control of {ch}"),
        ChannelAll(), Group(),
        Opt(ARG_INTEGER, 1, "Threshold", -50, 0, "-30", "", "Threshold in dB."),
        Val(ARG_INTEGER, 1, "Target", -30, 20, "0", "", "Target level in dB."),
        Opt(ARG_UINTEGER, 2, "Attack", 1, 1000, "10", "", "Attack in tens of ms."),
        Opt(ARG_FLOATING, 2, "Max Gain", 0, 20, "10.00", "", "Maximum gain in dB."),

    Cmd(97, "NCD", 1, kChan, kNoGroup, 2, kNoiseModels, kAllUses, "MR",
        "Sets the noise cancellation depth of a channel"),
        ChannelAll(), Group(),
        Number("Depth", 0, 15, "Depth in dB."),

    Cmd(98, "AEC", 1, kChan, kGroupM, 2, kEchoModels, kAllUses, "M",
        "Turns the echo canceller of {ch} on or off"),
        ChannelAll(),
        OnOff("AEC"),

    Cmd(99, "NLP", 1, kChan, kGroupM, 2, kEchoModels, kAllUses, "M",
        "Sets non-linear processing of {ch}"),
        ChannelAll(),
        Number("NLP", 0, 3, "0 off, 1 soft, 2 medium, 3 aggressive."),

    Cmd(100, "DEVICENAME", 9, kChan, kNoGroup, 2, kAllModels, kNoUse, "MLIO",
        "Sets the name of the device on a channel"),
        Channel(), Group(),
        Filler(2),
        Val(ARG_UNICODE, 32, "Device Name", 0, 0, "", "", "Up to 16 characters."),

    Cmd(101, "DEVICETYPE", 1, kChan, kNoGroup, 2, kAllModels, kNoUse, "MLIO",
        "Sets the type of the device on a channel"),
        Channel(), Group(),
        Number("Type", 0, 255, "Device type."),

    Cmd(102, "AA", 1, kChan, kGroupR, 2, kTelcoModels, kAllUses, "R",
        "Sets auto answer"),
        Channel(),
        OnOff("Auto Answer"),

    Cmd(103, "AD", 1, kChan, kGroupR, 2, kTelcoModels, kAllUses, "R",
        "Sets auto disconnect"),
        Channel(),
        OnOff("Auto Disc"),

    Cmd(104, "DIAL", 12, kChan, kGroupR, 1, kTelcoModels, kMacroPreset, "R",
        "Dials a number"),
        Channel(),
        Filler(2),
        Text(44, "Number", "Digits, A-D, #, * and , for a pause."),

    Cmd(105, "HOOK", 1, kChan, kGroupR, 1, kTelcoModels, kAllUses, "R",
        "Flashes the hook"),
        Channel(),

    Cmd(106, "HOOKD", 1, kChan, kGroupR, 2, kTelcoModels, kAllUses, "R",
        "Sets the hook flash length"),
        Channel(),
        Number("Length", 100, 2000, "Length in ms."),

    Cmd(107, "NULL", 1, kChan, kGroupR, 2, kTelcoModels, kAllUses, "R",
        "Nulls the telephone line"),
        Channel(),

    Cmd(108, "RING", 1, kChan, kGroupR, 2, kTelcoModels, kAllUses, "R",
        "Reports or forces ringing"),
        Channel(),
        OnOff("Ring"),

    Cmd(109, "RINGEREN", 1, kChan, kGroupR, 2, kTelcoModels, kAllUses, "R",
        "Turns the ringer on or off"),
        Channel(),
        OnOff("Ringer"),

    Cmd(110, "SPEEDDIAL", 1, kChan, kGroupR, 1, kTelcoModels, kAllUses, "R",
        "Dials a speed dial entry"),
        Channel(),
        Number("Entry", 1, 20, "Speed dial number."),

    Cmd(111, "DEVICESUBTYPE", 1, kChan, kNoGroup, 2, kAllModels, kNoUse, "MLIO",
        "Sets the subtype of the device on a channel"),
        Channel(), Group(),
        Number("Subtype", 0, 255, "Device subtype."),

    Cmd(112, "TAMODE", 1, kChan, kGroupR, 2, kTelcoModels, kAllUses, "R",
        "Sets the telephone answer mode"),
        Channel(),
        Number("Mode", 0, 2, "Answer mode."),

    Cmd(113, "TE", 1, kChan, kGroupR, 1, kTelcoModels, kAllUses, "R",
        "Takes the telephone line on or off hook"),
        Channel(),
        OnOff("Telco"),

    Cmd(114, "PHONEBOOKADD", 20, kNoChan, kNoGroup, 2, kTelcoModels, kNoUse, "",
        "Adds a phone book entry"),
        Opt(ARG_UINTEGER, 4, "Speed Dial", 0, 20, "0", "", "0 for none."),
        Opt(ARG_STRING, 44, "Number", 0, 0, "", "", "Up to 43 characters."),
        Val(ARG_UNICODE, 32, "Name", 0, 0, "", "", "Up to 16 characters."),

    Cmd(115, "PHONEBOOKDEL", 8, kNoChan, kNoGroup, 2, kTelcoModels, kNoUse, "",
        "Deletes a phone book entry"),
        Val(ARG_UNICODE, 32, "Name", 0, 0, "", "", "Up to 16 characters."),

    Cmd(116, "COUNTRY", 1, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the country code of the unit"),
        Word("Country", 0, 255, "Country code."),

    Cmd(117, "RXRD", 1, kChan, kGroupR, 2, kTelcoModels, kAllUses, "R",
        "Sets the receive reduction"),
        Channel(),
        Number("Reduction", 0, 12, "Reduction in dB."),

    Cmd(118, "SIGTOUT", 1, kNoChan, kNoGroup, 2, kAllModels, kNoUse, "",
        "Sets the signal generator time-out"),
        Word("Time-out", 0, 255, "Minutes, 0 for never."),

    Cmd(119, "MIN", 1, kChan, kNoGroup, 2, kAllModels, kAllUses, "MLIOPFTR",
        "Sets the minimum gain of a channel"),
        ChannelAll(), Group(),
        Level("Min", -65, 20, "Minimum gain in dB."),

    Cmd(120, "MAX", 1, kChan, kNoGroup, 2, kAllModels, kAllUses, "MLIOPFTR",
        "Sets the maximum gain of a channel"),
        ChannelAll(), Group(),
        Level("Max", -65, 20, "Maximum gain in dB."),

    Cmd(121, "NCSEL", 1, kChan, kNoGroup, 2, kNoiseModels, kAllUses, "MR",
        "Turns noise cancellation of a channel on or off"),
        ChannelAll(), Group(),
        OnOff("NC"),

    Cmd(122, "DVER", 1, kNoChan, kNoGroup, 2, kAllModels, kNoUse, "",
        "Reports the version of the unit's command table"),
        Val(ARG_INTEGER, 4, "Version", 0, 65535, "0", "", "Table version."),

    Cmd(123, "MINMAX", 2, kChan, kNoGroup, 2, kAllModels, kMacroPreset, "MLIOPFTR",
        "Sets the gain limits of a channel"),
        ChannelAll(), Group(),
        Level("Min", -65, 20, "Minimum gain in dB."),
        Opt(ARG_FLOATING, 4, "Max", -65, 20, "20.00", "", "Maximum gain in dB."),

    Cmd(124, "DSPDUMP", 2, kNoChan, kNoGroup, 2, kAllModels, kNoUse, "",
        "Dumps DSP memory"),
        HexWord("Address", "First address."),
        Val(ARG_UINTEGER, 4, "Length", 1, 256, "1", "", "Words."),

    Cmd(125, "DSPVER", 4, kNoChan, kNoGroup, 2, kAllModels, kNoUse, "",
        "Reports the DSP version"),
        Text(16, "Version", "Version text."),

    Cmd(126, "ACONN", 1, kChan, kGroupR, 2, kTelcoModels, kAllUses, "R",
        "Turns the audible connect tone on or off"),
        Channel(),
        OnOff("Audible"),

    Cmd(127, "ACONNLVL", 1, kChan, kGroupR, 2, kTelcoModels, kAllUses, "R",
        "Sets the audible connect level"),
        Channel(),
        Level("Level", -30, 0, "Level in dB."),

    Cmd(128, "DTONELVL", 1, kChan, kGroupR, 2, kTelcoModels, kAllUses, "R",
        "Sets the dial tone level"),
        Channel(),
        Level("Level", -30, 0, "Level in dB."),

    Cmd(129, "REDIAL", 1, kChan, kGroupR, 1, kTelcoModels, kAllUses, "R",
        "Redials the last number"),
        Channel(),

    Cmd(130, "RINGERLVL", 1, kChan, kGroupR, 2, kTelcoModels, kAllUses, "R",
        "Sets the ringer level"),
        Channel(),
        Level("Level", -30, 0, "Level in dB."),

    Cmd(131, "RXBOOST", 1, kChan, kGroupR, 2, kTelcoModels, kAllUses, "R",
        "Sets the receive boost level"),
        Channel(),
        Number("Boost", 0, 12, "Boost in dB."),

    Cmd(132, "RXBSTEN", 1, kChan, kGroupR, 2, kTelcoModels, kAllUses, "R",
        "Turns the receive boost on or off"),
        Channel(),
        OnOff("Boost"),

    Cmd(133, "DTMFLVL", 1, kChan, kGroupR, 2, kTelcoModels, kAllUses, "R",
        "Sets the DTMF tone level"),
        Channel(),
        Level("Level", -30, 0, "Level in dB."),

    Cmd(134, "REFSET", 1, kChan, kGroupV, 2, kVirtualRefModels, kAllUses, "V",
        "Sets the output a virtual reference tracks"),
        Channel(),
        Number("Ref Chnl", 0, 13, "Output, 0 for none."),

    Cmd(135, "SFTYMUTE", 1, kNoChan, kNoGroup, 2, kAllModels, kNoUse, "",
        "Sets the safety mute of the unit"),
        OnOffWord("Safety Mute"),

    Cmd(136, "PHONEBOOKCNT", 2, kNoChan, kNoGroup, 2, kTelcoModels, kNoUse, "",
        "Reports the number of phone book entries"),
        Word("Count", 0, 20, "Entries."),
        Opt(ARG_UINTEGER, 4, "Capacity", 0, 20, "20", "", "Entries the book can hold."),

    Cmd(137, "PHONEBOOKREAD", 21, kNoChan, kNoGroup, 2, kTelcoModels, kNoUse, "",
        "Reads a phone book entry"),
        Word("Index", 0, 19, "Entry."),
        Opt(ARG_UINTEGER, 4, "Speed Dial", 0, 20, "0", "", "0 for none."),
        Opt(ARG_STRING, 44, "Number", 0, 0, "", "", "Up to 43 characters."),
        Opt(ARG_UNICODE, 32, "Name", 0, 0, "", "", "Up to 16 characters."),

    Cmd(138, "PBDIAL", 9, kChan, kGroupR, 1, kTelcoModels, kMacroPreset, "R",
        "Dials a phone book entry by name"),
        Channel(),
        Filler(2),
        Val(ARG_UNICODE, 32, "Name", 0, 0, "", "", "Up to 16 characters."),

    Cmd(139, "TEC", 1, kChan, kGroupR, 2, kTelcoModels, kAllUses, "R",
        "Turns the telephone echo canceller on or off"),
        Channel(),
        OnOff("TEC"),

    Cmd(140, "TELCOLVLCTRL", 1, kChan, kGroupR, 2, kTelcoModels, kAllUses, "R",
        "Sets the telephone level control"),
        Channel(),
        Number("Control", 0, 2, "Level control mode."),

    Cmd(141, "SMTPSRV", 12, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the mail server and address"),
        Opt(ARG_IPADDR, 4, "Server", 0, 0, "0.0.0.0", "", "Dotted IPv4 address."),
        Text(44, "E-mail", "Up to 40 characters."),

    Cmd(142, "NTPSRV", 2, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the time servers"),
        Opt(ARG_IPADDR, 4, "Server 1", 0, 0, "0.0.0.0", "", "Dotted IPv4 address."),
        Address("Server 2"),

    Cmd(143, "LOCALNUM", 5, kChan, kGroupR, 2, kTelcoModels, kNoUse, "R",
        "Sets the local telephone number"),
        Channel(),
        Filler(2),
        Text(16, "Number", "Up to 16 characters."),

    Cmd(144, "CALLDUR", 3, kChan, kGroupR, 2, kTelcoModels, kNoUse, "R",
        "Reports the duration of the call"),
        Channel(),
        Filler(2),
        Text(8, "Duration", "hh:mm:ss."),

    Cmd(145, "DSPV", 1, kNoChan, kNoGroup, 2, kAllModels, kNoUse, "",
        "Reports the DSP code version"),
        Val(ARG_HEXINT, 4, "Version", 0, 4294967295.0, "0", "", "Version number."),

    Cmd(146, "RINGERTEST", 1, kChan, kGroupR, 2, kTelcoModels, kNoUse, "R",
        "Tests the ringer"),
        Channel(),

    Cmd(147, "SYSRESULT", 21, kNoChan, kNoGroup, 2, kAllModels, kNoUse, "",
        "Reports the result of a system check"),
        Opt(ARG_HEXINT, 2, "Check", 0, 65535, "0", "", "Check number."),
        Opt(ARG_UINTEGER, 2, "Result", 0, 1, "0", "0,1", "0 failed, 1 passed."),
        Val(ARG_UNICODE, 80, "Message", 0, 0, "", "", "Up to 40 characters."),

    Cmd(148, "NAME", 4, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the name of the unit"),
        Text(16, "Name", "Up to 16 characters."),

    Cmd(149, "TELNETEN", 1, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Turns the telnet service on or off"),
        Word("Telnet", 0, 1, "0 for off, 1 for on."),

    Cmd(150, "TELNETPORT", 1, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the telnet port"),
        Word("Port", 1, 65535, "TCP port."),

    Cmd(151, "SNMPMNGRPORT", 1, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the SNMP manager port"),
        Word("Port", 1, 65535, "UDP port."),

    Cmd(152, "SNMPREADCOMM", 8, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the SNMP public community"),
        Text(30, "Community", "Up to 29 characters."),

    Cmd(153, "GGRPMODE", 1, kChan, kGroupG, 2, kMicModels, kAllUses, "G",
        "Sets the mode of {ch}"),
        ChannelAll(),
        Number("Mode", 0, 3, "Gating group mode."),

    Cmd(154, "PUSHTOTALK", 1, kChan, kGroupM, 2, kMicModels, kAllUses, "M",
        "Sets push to talk of {ch}"),
        ChannelAll(),
        OnOff("PTT"),

    Cmd(155, "PTTTHRESHOLD", 1, kChan, kGroupM, 2, kMicModels, kAllUses, "M",
        "Sets the push to talk threshold of {ch}"),
        ChannelAll(),
        Level("Threshold", -100, 0, "Threshold in dB."),

    Cmd(156, "LVLQUERY", -1, kNoChan, kNoGroup, 0, kInternal, kNoUse, "",
        "Asks for the levels of several meters."),

    Cmd(157, "MLINE", 1, kChan, kGroupM, 2, kMicModels, kAllUses, "M",
        "Sets the coarse gain of {ch}"),
        ChannelAll(),
        Number("Coarse", 0, 56, "Coarse gain in dB."),

    Cmd(158, "TEP", 9, kNoChan, kNoGroup, 2, kAllModels, kNoUse, "",
        "Sets a timed event"),
        Opt(ARG_UINTEGER, 4, "Event", 0, 9, "0", "", "Event 1 to 10 as 0 to 9."),
        Opt(ARG_QVXTIMET, 4, "Start", 0, 4294967295.0, "0", "", "Seconds since 1970."),
        Opt(ARG_QVXTIMET, 4, "End", 0, 4294967295.0, "0", "", "Seconds since 1970."),
        Opt(ARG_UINTEGER, 4, "End Occur", 0, 65535, "0", "", "Occurrences, 0 for no end."),
        Opt(ARG_UINTEGER, 1, "Week", 0, 255, "0", "", "Repeat every n weeks."),
        Opt(ARG_UINTEGER, 1, "Day", 0, 255, "0", "", "Repeat every n days."),
        Opt(ARG_UINTEGER, 1, "Hour", 0, 255, "0", "", "Repeat every n hours."),
        Opt(ARG_UINTEGER, 1, "Minute", 0, 255, "0", "", "Repeat every n minutes."),
        Val(ARG_HEXINT, 4, "Command 1", 0, 4294967295.0, "0", "", "Stored command, bytes 0-3."),
        HexWord("Command 2", "Stored command, bytes 4-7."),
        HexWord("Command 3", "Stored command, bytes 8-11."),
        HexWord("Command 4", "Stored command, bytes 12-15."),

    Cmd(159, "CTRLMASTER", 1, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Makes the unit the control master of the link"),
        Word("Master", 0, 1, "0 for no, 1 for yes."),

    Cmd(160, "ENETDNSA2", 1, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the second DNS server"),
        Address("DNS 2"),

    Cmd(161, "ENETDOMAIN", 16, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the domain name"),
        Text(64, "Domain", "Up to 63 characters."),

    Cmd(162, "NLPD", 1, kNoChan, kNoGroup, 2, kAllModels, kNoUse, "",
        "Sets the default non-linear processing depth"),
        Word("Depth", 0, 3, "0 off to 3 aggressive."),

    Cmd(163, "NLPR", 1, kNoChan, kNoGroup, 2, kAllModels, kNoUse, "",
        "Sets the default non-linear processing release"),
        Word("Release", 0, 3, "0 slow to 3 fast."),

    Cmd(164, "DUPSEL", 1, kNoChan, kNoGroup, 2, kAllModels, kNoUse, "",
        "Selects the upload target"),
        Word("Target", 0, 255, "Upload kind."),

    Cmd(165, "USB-IP4", 1, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the USB network address of the unit"),
        Address("USB Address"),

    Cmd(166, "USB-IP5", 1, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the USB network address of the computer"),
        Address("USB Host"),

    Cmd(167, "TIMESRV", 1, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Turns time service on or off"),
        Word("Time Server", 0, 1, "0 for off, 1 for on."),

    Cmd(168, "DTMFC", 3, kChan, kGroupR, 1, kTelcoModels, kMacroPreset, "R",
        "Sends DTMF digits during a call"),
        Channel(),
        Filler(2),
        Text(8, "Digits", "Digits, A-D, # and *."),

    Cmd(169, "TSTRESULTS", 11, kNoChan, kNoGroup, 0, kAllModels, kNoUse, "",
        "Reports factory test results"),
        Opt(ARG_UINTEGER, 2, "Test", 0, 65535, "0", "", "Test number."),
        Opt(ARG_UINTEGER, 2, "Result", 0, 1, "0", "0,1", "0 failed, 1 passed."),
        Text(40, "Message", "Up to 40 characters."),

    Cmd(170, "GPIOSTATUS", 1, kNoChan, kNoGroup, 2, kAllModels, kAllUses, "",
        "Sets or reports a control pin"),
        Opt(ARG_UINTEGER, 2, "Pin", 1, 24, "1", "", "Pin."),
        Opt(ARG_UINTEGER, 1, "Port", 1, 2, "1", "1,2", "Port."),
        Val(ARG_ONOFFTOGGLE, 1, "Value", 0, 2, "1", "0,1,2", "0 for off, 1 for on, 2 to toggle."),

    Cmd(171, "SIGGENSWEEP", 2, kNoChan, kNoGroup, 2, kAllModels, kMacroPreset, "",
        "Sweeps the signal generator"),
        Opt(ARG_FREQUENCY, 4, "Start", 20, 20000, "20.00", "", "Start frequency in Hz."),
        Val(ARG_FREQUENCY, 4, "End", 20, 20000, "20000.00", "", "End frequency in Hz."),

    Cmd(172, "SNMPCONTEXT", 8, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the SNMP context"),
        Text(30, "Context", "Up to 29 characters."),

    Cmd(173, "SNMPUSERNAME", 8, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the SNMP user name"),
        Text(30, "User", "Up to 29 characters."),
    Cmd(174, "SNMPUSERID", 12, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the SNMP engine user id"),
        Val(ARG_HEXINT, 4, "Byte 1", 0, 255, "0", "", "Byte 1 of the engine user id."),
        HexWord("Byte 2", "Byte 2 of the engine user id."),
        HexWord("Byte 3", "Byte 3 of the engine user id."),
        HexWord("Byte 4", "Byte 4 of the engine user id."),
        HexWord("Byte 5", "Byte 5 of the engine user id."),
        HexWord("Byte 6", "Byte 6 of the engine user id."),
        HexWord("Byte 7", "Byte 7 of the engine user id."),
        HexWord("Byte 8", "Byte 8 of the engine user id."),
        HexWord("Byte 9", "Byte 9 of the engine user id."),
        HexWord("Byte 10", "Byte 10 of the engine user id."),
        HexWord("Byte 11", "Byte 11 of the engine user id."),
        HexWord("Byte 12", "Byte 12 of the engine user id."),

    Cmd(175, "SNMPAUTHKEY", 16, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the SNMP authentication key"),
        Val(ARG_HEXINT, 4, "Byte 1", 0, 255, "0", "", "Byte 1 of the authentication key."),
        HexWord("Byte 2", "Byte 2 of the authentication key."),
        HexWord("Byte 3", "Byte 3 of the authentication key."),
        HexWord("Byte 4", "Byte 4 of the authentication key."),
        HexWord("Byte 5", "Byte 5 of the authentication key."),
        HexWord("Byte 6", "Byte 6 of the authentication key."),
        HexWord("Byte 7", "Byte 7 of the authentication key."),
        HexWord("Byte 8", "Byte 8 of the authentication key."),
        HexWord("Byte 9", "Byte 9 of the authentication key."),
        HexWord("Byte 10", "Byte 10 of the authentication key."),
        HexWord("Byte 11", "Byte 11 of the authentication key."),
        HexWord("Byte 12", "Byte 12 of the authentication key."),
        HexWord("Byte 13", "Byte 13 of the authentication key."),
        HexWord("Byte 14", "Byte 14 of the authentication key."),
        HexWord("Byte 15", "Byte 15 of the authentication key."),
        HexWord("Byte 16", "Byte 16 of the authentication key."),

    Cmd(176, "SNMPPRIVACYKEY", 20, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the SNMP privacy key"),
        Val(ARG_HEXINT, 4, "Byte 1", 0, 255, "0", "", "Byte 1 of the privacy key."),
        HexWord("Byte 2", "Byte 2 of the privacy key."),
        HexWord("Byte 3", "Byte 3 of the privacy key."),
        HexWord("Byte 4", "Byte 4 of the privacy key."),
        HexWord("Byte 5", "Byte 5 of the privacy key."),
        HexWord("Byte 6", "Byte 6 of the privacy key."),
        HexWord("Byte 7", "Byte 7 of the privacy key."),
        HexWord("Byte 8", "Byte 8 of the privacy key."),
        HexWord("Byte 9", "Byte 9 of the privacy key."),
        HexWord("Byte 10", "Byte 10 of the privacy key."),
        HexWord("Byte 11", "Byte 11 of the privacy key."),
        HexWord("Byte 12", "Byte 12 of the privacy key."),
        HexWord("Byte 13", "Byte 13 of the privacy key."),
        HexWord("Byte 14", "Byte 14 of the privacy key."),
        HexWord("Byte 15", "Byte 15 of the privacy key."),
        HexWord("Byte 16", "Byte 16 of the privacy key."),
        HexWord("Byte 17", "Byte 17 of the privacy key."),
        HexWord("Byte 18", "Byte 18 of the privacy key."),
        HexWord("Byte 19", "Byte 19 of the privacy key."),
        HexWord("Byte 20", "Byte 20 of the privacy key."),

    Cmd(177, "SNMPAUTHEN", 1, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Turns SNMP authentication on or off"),
        Word("Auth", 0, 1, "0 for off, 1 for on."),

    Cmd(178, "SNMPPRIVACYEN", 1, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Turns SNMP privacy on or off"),
        Word("Privacy", 0, 1, "0 for off, 1 for on."),

    Cmd(179, "CALLERID", 9, kChan, kGroupR, 2, kTelcoModels, kNoUse, "R",
        "Reports the caller id"),
        Channel(),
        Filler(2),
        Opt(ARG_STRING, 16, "Number", 0, 0, "", "", "Local number."),
        Text(16, "Caller", "Caller id."),

    Cmd(180, "LCDCONTRAST", 1, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the front panel display contrast"),
        Word("Contrast", 0, 15, "0 to 15."),

    Cmd(181, "FIRMWARELOAD", 1, kChan, kNoGroup, 0, kInternal, kNoUse, "",
        "Starts loading a file into the unit"),
        Channel(), Group(),
        Number("Kind", 0, 255, "File kind."),

    Cmd(182, "FPGATST", 1, kNoChan, kNoGroup, 2, kAllModels, kNoUse, "",
        "Tests the FPGA"),
        Val(ARG_HEXINT, 4, "Pattern", 0, 4294967295.0, "0", "", "Test pattern."),

    Cmd(183, "CABLECHNG", 1, kChan, kNoGroup, 0, kInternal, kNoUse, "",
        "Reports a cable plugged in or out"),
        Channel(), Group(),
        OnOff("Plugged"),

    Cmd(184, "AMXDUET", 1, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Turns AMX Duet discovery on or off"),
        OnOffWord("AMX Duet"),

    Cmd(185, "LOCSITENAME", 16, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the name of the site"),
        Text(64, "Site Name", "Up to 63 characters."),

    Cmd(186, "MTRXCLEAR", 1, kNoChan, kNoGroup, 2, kAllModels, kMacroPreset, "",
        "Clears every crosspoint of the matrix"),

    Cmd(187, "SYSCONFIG", 3, kNoChan, kNoGroup, 2, kAllModels, kNoUse, "",
        "Sets a system check entry"),
        Opt(ARG_HEXINT, 4, "Entry", 0, 9, "0", "", "Entry 1 to 10 as 0 to 9."),
        Val(ARG_UINTEGER, 1, "Test State", 0, 255, "0", "", "Test state."),
        Val(ARG_UINTEGER, 1, "Device", 0, 255, "0", "", "Device type."),
        Val(ARG_UINTEGER, 1, "Device ID", 0, 255, "0", "", "Device id."),
        Val(ARG_CHANNEL, 1, "Channel", 0, 255, "0", "", "Channel."),
        Val(ARG_GROUP, 1, "Group", 0, 0, "M", "", "Group letter."),

    Cmd(188, "SYSOUT", 1, kNoChan, kNoGroup, 0, kAllModels, kNoUse, "",
        "Sends a test signal to an output"),
        Word("Output", 0, 13, "Output, 0 for none."),

    Cmd(189, "UNUSED_2", 0, kNoChan, kNoGroup, 2, kInternal, kNoUse, "", "Reserved."),

    Cmd(190, "UNUSED_3", 0, kNoChan, kNoGroup, 2, kInternal, kNoUse, "", "Reserved."),

    Cmd(191, "FPPIN", 1, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Sets the front panel passcode"),
        Text(4, "Passcode", "4 characters."),

    Cmd(192, "FPLOCK", 1, kNoChan, kNoGroup, 3, kAllModels, kNoUse, "",
        "Locks or unlocks the front panel"),
        Word("Lock", 0, 1, "0 for unlocked, 1 for locked."),

    Cmd(193, "FPGADUMP", 3, kNoChan, kNoGroup, 3, kInternal, kNoUse, "",
        "Dumps FPGA registers"),
        Opt(ARG_HEXINT, 4, "Address", 0, 4294967295.0, "0", "", "First register."),
        Opt(ARG_HEXINT, 4, "Length", 0, 4294967295.0, "0", "", "Registers."),
        Val(ARG_HEXINT, 4, "Value", 0, 4294967295.0, "0", "", "Register value."),

    Cmd(194, "", 0, kNoChan, kNoGroup, 0, kInternal, kNoUse, "", ""),
};
// clang-format on

constexpr Letter kGroupLetters[] = {
    {'?', 0},  {'I', 1},  {'O', 2},  {'M', 3},  {'G', 4},  {'P', 5},  {'E', 6},  {'L', 7},
    {'A', 8},  {'U', 9},  {'Y', 10}, {'X', 11}, {'F', 12}, {'S', 13}, {'C', 14}, {'N', 15},
    {'T', 16}, {'R', 17}, {'D', 18}, {'K', 19}, {'B', 20}, {'Q', 21}, {'W', 22},
};

// Not interchangeable with kGroupLetters. The two agree from I (1) to D (18) and on Q and W, but
// here B is 19 and V is 20, while there K is 19 and B is 20. This list has no K and no '?', so
// code 0 has no letter and a search for it finds nothing.
constexpr Letter kDataGroupLetters[] = {
    {'I', 1},  {'O', 2},  {'M', 3},  {'G', 4},  {'P', 5},  {'E', 6},  {'L', 7},  {'A', 8},
    {'U', 9},  {'Y', 10}, {'X', 11}, {'F', 12}, {'S', 13}, {'C', 14}, {'N', 15}, {'T', 16},
    {'R', 17}, {'D', 18}, {'B', 19}, {'V', 20}, {'Q', 21}, {'W', 22},
};

// The codes double as numeric ranges in the rows. DFLTM allows 0 to 4, which reaches from '?' to
// 'G', and its list "I,A,N,G" leaves out the '?'. LVL allows 1 to 13, from 'I' to 'L'. Renumbering
// a letter therefore means going through the ranges of every ARG_METERTYPE argument too.
constexpr Letter kMeterTypeLetters[] = {
    {'?', 0},
    {'I', 1},
    {'A', 2},
    {'N', 3},
    {'G', 4},
    {'R', 5},
    {'E', 6},
    {'T', 7},
    {'D', 8},
    {'C', 9},
    {'Y', 10},
    {'Z', 11},
    {'B', 12},
    {'L', 13},
};

}  // namespace

// Returns every line in table order: 195 command lines with 452 argument lines between them. A
// reader walks it once from the front and remembers the latest command; the first line is a
// command, so an argument always has an owner. A command may have no arguments at all, as DEFAULT,
// so two command lines can follow each other.
std::span<const Line> CommandLines() {
    // The view covers a constexpr array, so it stays valid for the whole run and is ready even
    // while other static objects are being constructed. Nothing is copied, and the element type is
    // const, so callers cannot alter the table.
    return kLines;
}

// The 23 pairs with K and '?'. Together with the 14 meter pairs they account for the letter part
// of GetSizeEstimate: 6 + 195 x 26 + 452 x 4 + 2 + 2 x 2 + 37 x 3 = 7,001 bytes. Each pair added
// to either list raises that figure by 3.
std::span<const Letter> GroupLetters() {
    return kGroupLetters;
}

// Each letter and each code occurs once, so the list can be searched in both directions. '?' holds
// code 0, which keeps a zero meter type printable instead of leaving it without a letter.
std::span<const Letter> MeterTypeLetters() {
    return kMeterTypeLetters;
}

// The 22 pairs with V and without '?'. They are not part of the size sum of the table image, which
// comes out with the other two lists alone. A caller has to use the same list for reading and for
// writing, because code 19 is B here and K in GroupLetters().
std::span<const Letter> DataGroupLetters() {
    return kDataGroupLetters;
}

}  // namespace cmd_data
