/*
 * Builds the table of command rows at compile time and hands it out as a read-only span. Shared
 * starts a row from id, name, kind and values, and Own adds flags, group letters and a description
 * to it. Order, Groups and On take a row and return a changed copy, so in the table they are
 * wrapped around Shared. Obj, OnOff, List, IntRange and FloatRange each make one value of a row.
 * TextsFit walks the finished table inside a static_assert, so a row that breaks a limit stops the
 * build.
 */
#include "dictionary/command_rows.h"

namespace dict::rows {
namespace {

// Every type in kAllTypes except 10. Through On it limits the rows NCD, AEC, NLP, NCSEL,
// PUSHTOTALK and PTTTHRESHOLD.
constexpr TypeMask kNot10 = kAllTypes & ~Types({10});
// Every type in kAllTypes except 0, 1 and 2; SIGGEN is the only row that uses it.
constexpr TypeMask kNotQvx = kAllTypes & ~Types({0, 1, 2});

// Makes a row that carries no group letters and no description of its own; the shared mark tells
// readers of the table so. The kind says which command object, if any, belongs to the command:
// FILTER and FILTSEL carry cmdKindFilter, for example, and plain commands carry cmdKindNone. The
// number of values follows from the list, so it cannot disagree with the slots filled below.
constexpr Row Shared(std::int16_t id,
                     std::u16string_view name,
                     eCmdKind kind,
                     std::initializer_list<ValueSpec> values = {}) {
    // Starts from the defaults of Row. Flags, groups, description and types are not touched here
    // and keep those defaults unless a wrapper changes them.
    Row row;
    row.id = id;
    row.name = name;
    row.kind = kind;
    row.shared = true;
    // The cast narrows the size to eight bits. That loses nothing for rows that pass TextsFit,
    // which allows at most five values; COMPRESS, FILTER and XCOMPRESS use all five.
    row.valueCount = static_cast<std::uint8_t>(values.size());
    std::size_t i = 0;
    for (const ValueSpec& v : values) {
        // Values fill the slots from 0 without gaps, in the order written in the table, so that
        // order is the argument order. kRows is a constant expression, which means that writing
        // past the last slot is a compile error and not a memory overwrite.
        row.values[i++] = v;
    }
    return row;
}

// Makes a row that brings its own group letters and description. Its kind is fixed to cmdKindNone,
// so a command served by one of the command objects has to be entered through Shared. Leaving out
// the values gives a row with a count of 0, as for FER or PARST.
constexpr Row Own(std::int16_t id,
                  std::u16string_view name,
                  std::uint8_t flags,
                  std::u16string_view groups,
                  std::u16string_view description,
                  std::initializer_list<ValueSpec> values = {}) {
    // Shared does the counting and copying of the values, so both sorts of row fill their slots in
    // the same way. It also sets the shared mark, which therefore has to be cleared afterwards.
    Row row = Shared(id, name, cmdKindNone, values);
    row.shared = false;
    row.flags = flags;
    row.groups = groups;
    row.description = description;
    return row;
}

// The service's group letters in this order.
constexpr Row Order(Row row, std::u16string_view letters) {
    // Leaves the flags alone, in contrast to Groups: the letters are not marked as an override,
    // only their order is given. GAIN is the one row that needs it.
    row.groups = letters;
    return row;
}

// Groups of a shared row that the service's line does not give.
constexpr Row Groups(Row row, std::u16string_view letters) {
    // The row is a by-value copy, so changing it here affects nothing but the row being built.
    row.groups = letters;
    // Or-ing keeps flags that are already set. The cast is needed because the operator works in
    // int and the field is narrower. MACRO, MTRX and MTRXLVL carry this flag, which tells their
    // letters apart from those set by Order.
    row.flags = static_cast<std::uint8_t>(row.flags | kGroupsOverride);
    return row;
}

// Replaces the whole mask and does not combine it with the one already in the row, so with two
// nested calls the outer one would win. Rows not wrapped in On keep the default mask of Row.
constexpr Row On(Row row, TypeMask types) {
    row.types = types;
    return row;
}

// A value a command object fills in: its type and control, its list left to the object.
constexpr ValueSpec Obj(eCmdArgDataType type, ValueSpec control = Combo()) {
    // The type and the list are set last, so they replace whatever the control passed in had. A
    // combo is the default; numeric arguments pass a Spin, as the last three values of FILTER do
    // with Obj(cmdArgTypeFloat, Spin()). A list written into the control would be lost here.
    return control.Type(type).Values(u"");
}

// The type is a string although the choices are digits, the same as in List. A caller that has
// nothing special to say passes an empty help text and gets the standard sentence.
constexpr ValueSpec OnOff(std::u16string_view label, std::u16string_view help) {
    return Combo()
        .Type(cmdArgTypeStr)
        .Values(u"0,1")
        .Label(label)
        .Help(help.empty() ? u"0 for off, 1 for on." : help);
}

// Takes separate choices divided by commas, and keeps them as strings. That allows choices that
// are not decimal numbers, such as "A,R" for MCGAIN or the hexadecimal digits of MC, and it keeps
// leading zeros, so "00" in ENETQOSVAL does not turn into "0".
constexpr ValueSpec List(std::u16string_view values,
                         std::u16string_view label,
                         std::u16string_view help) {
    return Combo().Type(cmdArgTypeStr).Values(values).Label(label).Help(help);
}

// Takes the two ends of a range divided by a bar, not by a comma: "0|16" is every whole number
// from 0 to 16, while "0,16" in a List would be two choices. The ends may be negative, as in
// "-60|20" for XCOMPRESS.
constexpr ValueSpec IntRange(std::u16string_view range,
                             std::u16string_view label,
                             std::u16string_view help) {
    return Spin().Type(cmdArgTypeInt).Values(range).Label(label).Help(help);
}

// Uses the same bar notation as IntRange, with ends written as decimals, for example "-12.0|12.0".
// Spin gets 0.5 here where IntRange leaves its default, so a value that needs another argument has
// to be spelled out with Spin directly, as SIGGEN does.
constexpr ValueSpec FloatRange(std::u16string_view range,
                               std::u16string_view label,
                               std::u16string_view help) {
    return Spin(0.5).Type(cmdArgTypeFloat).Values(range).Label(label).Help(help);
}

// The flags of every power amplifier row, those of group J as well as the multi-channel ones. The
// VoIP line rows use kChannel without kConstGroup, unit-wide rows such as ENETVLAN use kConstGroup
// without kChannel, and the ringer rows add kDiscrete to both. In the table below, ids are neither
// sorted nor unique: 85 to 87 stand before 69, and 374 has two rows that differ only in their
// description. Names repeat as well: ACONN has ids 126 and 302, and IDTIMER has 329 to 331.
constexpr std::uint8_t kPaChannel = kChannel | kConstGroup;

// clang-format off
constexpr Row kRows[] = {
    Own(0, u"<NONE>", kConstGroup, u"", u"No command."),
    Shared(1, u"AAMB", cmdKindNone, {Combo().Label(u"Value")}),
    Shared(2, u"AGC", cmdKindNone, {Combo()}),
    Shared(3, u"AMBLVL", cmdKindNone, {Spin(0.5)}),
    Shared(5, u"CGROUP", cmdKindNone, {Spin()}),
    Shared(6, u"CHAIRO", cmdKindNone, {Combo()}),
    Shared(7, u"COMPRESS", cmdKindNone, {Spin(), Spin(), Spin(0.5), Spin(), Spin(0.5)}),
    Shared(8, u"COMPSEL", cmdKindNone, {Combo()}),
    Shared(9, u"DECAY", cmdKindNone, {Spin()}),
    Shared(10, u"DELAY", cmdKindNone, {Spin(0.1)}),
    Shared(11, u"DFLTM", cmdKindMeter, {Obj(cmdArgTypeStr)}),
    Shared(13, u"SLVL", cmdKindNone, {Combo()}),
    Shared(14, u"FILTER", cmdKindFilter,
           {Obj(cmdArgTypeStr), Obj(cmdArgTypeStr), Obj(cmdArgTypeFloat, Spin()),
            Obj(cmdArgTypeFloat, Spin()), Obj(cmdArgTypeFloat, Spin())}),
    Shared(16, u"FMP", cmdKindNone, {Combo()}),
    Order(Shared(18, u"GAIN", cmdKindNone, {Spin(0.5), Combo()}), u"F,I,L,M,O,P,R,T"),
    Shared(20, u"GHOLD", cmdKindNone, {Spin(0.1)}),
    Shared(21, u"GMODE", cmdKindNone, {Spin()}),
    Shared(22, u"GOVER", cmdKindNone, {Combo()}),
    Shared(23, u"GRATIO", cmdKindNone, {Spin()}),
    Shared(24, u"EREF", cmdKindERef, {Obj(cmdArgTypeStr), Obj(cmdArgTypeStr)}),
    Shared(28, u"LMO", cmdKindLMO, {Obj(cmdArgTypeStr)}),
    Shared(30, u"LVLREPORT", cmdKindMeter, {Obj(cmdArgTypeStr)}),
    Groups(Shared(31, u"MACRO", cmdKindNone,
                  {Spin(), Static().Label(u"Name").Help(u"Name of the macro, shown only.")}),
           u"C"),
    Shared(32, u"AUDIOMASTER", cmdKindNone, {Spin()}),
    Shared(35, u"GRPSEL", cmdKindNone, {Combo()}),
    Shared(37, u"MMAX", cmdKindMMax, {Obj(cmdArgTypeStr)}),
    // The matrix tables take expansion-bus audio (E) as a source where the service's line
    // names the expansion references (A).
    Groups(Shared(39, u"MTRX", cmdKindMatrix,
                  {Obj(cmdArgTypeStr), Combo().Type(cmdArgTypeStr).Values(u"B,O,P,T"),
                   Combo().Type(cmdArgTypeStr).Values(u"0|5")}),
           u"I,M,P,E,L,F,R"),
    Groups(Shared(40, u"MTRXLVL", cmdKindMatrix,
                  {Obj(cmdArgTypeStr), Obj(cmdArgTypeStr), Obj(cmdArgTypeFloat, Spin(0.5)),
                   Obj(cmdArgTypeStr)}),
           u"I,M,P,E,L,F,R"),
    Shared(41, u"MUTE", cmdKindNone, {Combo()}),
    Shared(42, u"NOM", cmdKindNone, {Combo()}),
    Shared(43, u"OFFA", cmdKindNone, {Spin(0.5)}),
    Shared(44, u"PAA", cmdKindNone, {Combo()}),
    Shared(45, u"PP", cmdKindNone, {Combo()}),
    Shared(46, u"PRESET", cmdKindNone, {Combo()}),
    Shared(48, u"REFSEL", cmdKindRefSel, {Obj(cmdArgTypeStr), Obj(cmdArgTypeStr)}),
    Shared(49, u"AARINGS", cmdKindNone, {Spin()}),
    Shared(50, u"RINGERSEL", cmdKindNone, {Spin()}),
    Shared(51, u"SIGGENEN", cmdKindNone, {Combo()}),
    On(Shared(52, u"SIGGEN", cmdKindSigGen, {Combo(), Spin(0.5), Spin(20)}), kNotQvx),
    Shared(53, u"STRING", cmdKindNone, {Spin()}),
    Shared(54, u"TOUT", cmdKindNone, {Spin()}),
    Shared(59, u"VORELLPHASE", cmdKindNone, {Spin()}),
    Shared(61, u"DEFAULT", cmdKindNone),
    Shared(67, u"RESET", cmdKindNone),
    Shared(68, u"FILTSEL", cmdKindFilter, {Obj(cmdArgTypeStr), Obj(cmdArgTypeStr)}),
    Shared(85, u"ADPRESENT", cmdKindNone, {Spin(), Spin(), Spin(), Spin()}),
    Shared(86, u"ADCLIP", cmdKindNone, {Spin(), Spin(), Spin(), Spin()}),
    Shared(87, u"SYSCHECKS", cmdKindNone, {Spin()}),
    Shared(69, u"DELAYSEL", cmdKindNone, {Combo()}),
    Shared(70, u"WAITSTATE", cmdKindNone, {Spin()}),
    Shared(95, u"RAMP", cmdKindNone, {Spin(), Spin()}),
    Shared(96, u"AGCSET", cmdKindNone, {Spin(), Spin(), Spin(), Spin(0.5)}),
    On(Shared(97, u"NCD", cmdKindNone, {Spin()}), kNot10),
    On(Shared(98, u"AEC", cmdKindNone, {Combo()}), kNot10),
    On(Shared(99, u"NLP", cmdKindNone, {Spin()}), kNot10),
    Shared(102, u"AA", cmdKindNone, {Combo()}),
    Shared(103, u"AD", cmdKindNone, {Combo()}),
    Shared(104, u"DIAL", cmdKindNone, {TextBox(40)}),
    Shared(105, u"HOOK", cmdKindNone),
    Shared(106, u"HOOKD", cmdKindNone, {Spin()}),
    Shared(107, u"NULL", cmdKindNone),
    Shared(108, u"RING", cmdKindNone, {Combo()}),
    Shared(109, u"RINGEREN", cmdKindNone, {Combo()}),
    Shared(110, u"SPEEDDIAL", cmdKindNone, {Spin()}),
    Shared(112, u"TAMODE", cmdKindNone, {Spin()}),
    Shared(113, u"TE", cmdKindNone, {Combo()}),
    Shared(116, u"COUNTRY", cmdKindNone, {Spin()}),
    Shared(117, u"RXRD", cmdKindNone, {Spin()}),
    Shared(118, u"SIGTOUT", cmdKindNone, {Spin()}),
    Shared(119, u"MIN", cmdKindNone, {Spin(0.5)}),
    Shared(120, u"MAX", cmdKindNone, {Spin(0.5)}),
    On(Shared(121, u"NCSEL", cmdKindNone, {Combo()}), kNot10),
    Shared(123, u"MINMAX", cmdKindNone, {Spin(0.5), Spin(0.5)}),
    Shared(126, u"ACONN", cmdKindNone, {Combo()}),
    Shared(127, u"ACONNLVL", cmdKindNone, {Spin(0.5)}),
    Shared(128, u"DTONELVL", cmdKindNone, {Spin(0.5)}),
    Shared(129, u"REDIAL", cmdKindNone),
    Shared(130, u"RINGERLVL", cmdKindNone, {Spin(0.5)}),
    Shared(131, u"RXBOOST", cmdKindNone, {Spin()}),
    Shared(132, u"RXBSTEN", cmdKindNone, {Combo()}),
    Shared(133, u"DTMFLVL", cmdKindNone, {Spin(0.5)}),
    Shared(134, u"REFSET", cmdKindRefSet, {Obj(cmdArgTypeStr)}),
    Shared(138, u"PBDIAL", cmdKindNone, {TextBox(16)}),
    Shared(139, u"TEC", cmdKindNone, {Combo()}),
    Shared(140, u"TELCOLVLCTRL", cmdKindNone, {Spin()}),
    Shared(135, u"SFTYMUTE", cmdKindNone, {Combo()}),
    Shared(153, u"GGRPMODE", cmdKindNone, {Spin()}),
    On(Shared(154, u"PUSHTOTALK", cmdKindNone, {Combo()}), kNot10),
    On(Shared(155, u"PTTTHRESHOLD", cmdKindNone, {Spin(0.5)}), kNot10),
    Shared(157, u"MLINE", cmdKindNone, {Spin()}),
    Shared(159, u"CTRLMASTER", cmdKindNone, {Spin()}),
    Shared(170, u"GPIOSTATUS", cmdKindGPIOStatus, {Combo(), Combo(), Combo()}),
    Shared(186, u"MTRXCLEAR", cmdKindNone),

    // Adaptive volume of the power amplifier channels.
    Own(162, u"AV", kPaChannel, u"J", u"Turns adaptive volume of a power amplifier channel on or off",
        {OnOff(u"Adapt Vol", u"")}),
    Own(163, u"AVR", kPaChannel, u"J", u"Sets the adaptive volume ratio of a power amplifier channel",
        {List(u"0,1,2", u"Ratio", u"Adaptive volume ratio setting.")}),
    Own(164, u"AVT", kPaChannel, u"J", u"Sets the adaptive volume threshold of a power amplifier channel",
        {FloatRange(u"-80.0|0.0", u"Threshold", u"Threshold in dB.")}),
    Own(165, u"AVG", kPaChannel, u"J", u"Sets the adaptive volume gain of a power amplifier channel",
        {FloatRange(u"0.0|18.0", u"Gain", u"Gain in dB.")}),
    Own(166, u"AVRT", kPaChannel, u"J", u"Sets the adaptive volume response time of a power amplifier channel"),

    // Feedback elimination, sound masking and noise gate of the power amplifier channels.
    Own(194, u"FE", kPaChannel, u"J", u"Turns feedback elimination of a power amplifier channel on or off",
        {OnOff(u"Feedback", u"")}),
    Own(195, u"FER", kPaChannel, u"J", u"Resets the feedback elimination of a power amplifier channel"),
    Own(197, u"FEM", kPaChannel, u"J", u"Sets the feedback elimination mode of a power amplifier channel",
        {List(u"0,1", u"Mode", u"Feedback elimination mode.")}),
    Own(198, u"FEF", kPaChannel, u"J", u"Sets the number of fixed feedback notches of a power amplifier channel",
        {IntRange(u"0|16", u"Fixed Nodes", u"Fixed notch nodes, 0 to 16.")}),
    Own(200, u"FERNG", kPaChannel, u"J", u"Turns ring detection of a power amplifier channel on or off",
        {OnOff(u"Ring Detect", u"")}),
    Own(201, u"FEB", kPaChannel, u"J", u"Sets the feedback notch bandwidth of a power amplifier channel",
        {List(u"0,1", u"Bandwidth", u"Notch bandwidth setting.")}),
    Own(202, u"FELD", kPaChannel, u"J", u"Loads the feedback notch defaults of a power amplifier channel"),
    Own(203, u"FEG", kPaChannel, u"J", u"Sets the feedback gain of a power amplifier channel",
        {IntRange(u"0|8", u"Gain", u"Feedback gain setting, 0 to 8.")}),
    Own(205, u"PASME", kPaChannel, u"J", u"Turns sound masking of a power amplifier channel on or off",
        {OnOff(u"Sound Mask", u"")}),
    Own(206, u"PASMM", kPaChannel, u"J", u"Sets the sound masking mode of a power amplifier channel",
        {List(u"0,1", u"Mode", u"Sound masking mode.")}),
    Own(207, u"PASML", kPaChannel, u"J", u"Sets the sound masking level of a power amplifier channel",
        {FloatRange(u"-60.0|20.0", u"Level", u"Masking level in dB.")}),
    Own(208, u"PASMT", kPaChannel, u"J", u"Sets the sound masking timer of a power amplifier channel",
        {IntRange(u"0|1440", u"Timer", u"Masking timer, 0 to 1440.")}),
    Own(209, u"PANGEN", kPaChannel, u"J", u"Turns the noise gate of a power amplifier channel on or off",
        {OnOff(u"Noise Gate", u"")}),
    Own(210, u"PANGM", kPaChannel, u"J", u"Sets the noise gate mode of a power amplifier channel",
        {List(u"0,1", u"Mode", u"Noise gate mode.")}),
    Own(211, u"PANGT", kPaChannel, u"J", u"Sets the noise gate threshold of a power amplifier channel",
        {FloatRange(u"-100.0|0.0", u"Threshold", u"Threshold in dB.")}),
    Own(212, u"PANGAT", kPaChannel, u"J", u"Sets the noise gate timer of a power amplifier channel",
        {IntRange(u"0|16", u"Timer", u"Gate timer, 0 to 16.")}),
    Own(213, u"PANGF", kPaChannel, u"J", u"Sets the noise gate filter of a power amplifier channel",
        {List(u"0,1,2,3", u"Filter", u"Gate filter setting.")}),
    Own(216, u"COMPDLYEN", kPaChannel, u"J", u"Turns the compressor delay of a power amplifier channel on or off",
        {OnOff(u"Comp Delay", u"")}),
    Own(217, u"COMPDLY", kPaChannel, u"J", u"Sets the compressor delay of a power amplifier channel",
        {IntRange(u"0|20", u"Delay", u"Compressor delay, 0 to 20.")}),
    Own(221, u"PAEQEN", kPaChannel, u"J", u"Turns the equaliser of a power amplifier channel on or off",
        {OnOff(u"Equaliser", u"")}),
    Own(222, u"PAEQSET", kPaChannel, u"J", u"Sets one band of the equaliser of a power amplifier channel",
        {IntRange(u"1|10", u"Band", u"Equaliser band, 1 to 10."),
         FloatRange(u"-12.0|12.0", u"Gain", u"Band gain in dB.")}),
    Own(223, u"PAEQRST", kPaChannel, u"J", u"Flattens the equaliser of a power amplifier channel"),

    // Multi-channel groups of power amplifier channels.
    Own(224, u"MC", kPaChannel, u"128", u"Sets the power amplifier channels of a multi-channel group",
        {List(u"J", u"MC Group", u"Group of the channels."),
         List(u"0,1,2,3,4,5,6,7,8,9,A,B,C,D,E,F", u"Bitmap", u"One bit per channel, in hexadecimal.")}),
    Own(225, u"MCGAIN", kPaChannel, u"128", u"Sets the gain of a multi-channel group",
        {FloatRange(u"-65.0|20.0", u"Gain", u"Gain in dB."),
         List(u"A,R", u"Abs/Rel", u"A for absolute, R for relative.")}),
    Own(226, u"MCRAMP", kPaChannel, u"128", u"Ramps the gain of a multi-channel group",
        {IntRange(u"-50|50", u"Rate", u"dB per second, 0 stops."),
         Spin().Type(cmdArgTypeBlankInt).Values(u"-65|20").Label(u"Target")
             .Help(u"Target gain in dB, empty for none.")}),
    Own(227, u"MCMUTE", kPaChannel, u"128", u"Mutes or unmutes a multi-channel group",
        {List(u"0,1,2", u"Mute", u"0 for off, 1 for on, 2 to toggle.")}),
    Own(228, u"MCMINMAX", kPaChannel, u"128", u"Sets the gain limits of a multi-channel group",
        {FloatRange(u"-65.0|20.0", u"Min", u"Minimum gain in dB."),
         FloatRange(u"-65.0|20.0", u"Max", u"Maximum gain in dB.")}),

    // Output stage of the power amplifier channels.
    Own(229, u"PAPOL", kPaChannel, u"J", u"Sets the polarity of a power amplifier channel",
        {List(u"0,1", u"Polarity", u"0 normal, 1 inverted.")}),
    Own(230, u"PALEN", kPaChannel, u"J", u"Turns the limiter of a power amplifier channel on or off",
        {OnOff(u"Limiter", u"")}),
    Own(231, u"PALT", kPaChannel, u"J", u"Sets the limiter threshold of a power amplifier channel",
        {FloatRange(u"-65.0|20.0", u"Threshold", u"Threshold in dB.")}),
    Own(232, u"PACEN", kPaChannel, u"J", u"Turns soft clipping of a power amplifier channel on or off",
        {OnOff(u"Soft Clip", u"")}),
    Own(235, u"PARST", kPaChannel, u"J", u"Resets a power amplifier channel"),
    Own(236, u"PAIMPED", kPaChannel, u"J", u"Sets the load impedance of a power amplifier channel",
        {List(u"0,1", u"Impedance", u"Load impedance setting.")}),
    Own(237, u"PAENERGY", kPaChannel, u"J", u"Sets energy saving of a power amplifier channel"),
    Own(214, u"XCOMPSEL", kPaChannel, u"J", u"Switches the compressor of a power amplifier channel in or out",
        {OnOff(u"Comp Select", u"")}),
    Own(215, u"XCOMPRESS", kPaChannel, u"J", u"Sets the compressor of a power amplifier channel",
        {IntRange(u"-60|20", u"Threshold", u"Threshold in dB."),
         IntRange(u"1|20", u"Ratio", u"Compression ratio n:1."),
         IntRange(u"0|10000", u"Attack", u"Attack time."),
         IntRange(u"100|2000", u"Release", u"Release time."),
         FloatRange(u"0.0|20.0", u"Comp Gain", u"Make-up gain in dB.")}),
    Own(218, u"XCGROUP", kPaChannel, u"J", u"Sets the compressor group of a power amplifier channel",
        {IntRange(u"0|4", u"Comp Group", u"0 for none, else the compressor group.")}),
    Own(219, u"XDELAY", kPaChannel, u"J", u"Sets the delay of a power amplifier channel",
        {IntRange(u"0|25000", u"Delay", u"Delay time.")}),
    Own(220, u"XDELAYSEL", kPaChannel, u"J", u"Switches the delay of a power amplifier channel in or out",
        {OnOff(u"Delay Select", u"")}),
    Own(238, u"FES", kPaChannel, u"J", u"Sets the feedback elimination sensitivity of a power amplifier channel"),
    Own(196, u"FEDR", kPaChannel, u"J", u"Sets the feedback notch depth of a power amplifier channel",
        {List(u"0,1", u"Depth", u"Notch depth setting.")}),

    // Ringer of the telephone receive channel.
    Own(241, u"RINGMOD", kChannel | kConstGroup | kDiscrete, u"R", u"Sets the ringer mode"),
    Own(242, u"RINGON", kChannel | kConstGroup | kDiscrete, u"R", u"Sets the ringer on time"),
    Own(243, u"RINGOFF", kChannel | kConstGroup | kDiscrete, u"R", u"Sets the ringer off time"),

    // Telephone commands of the VoIP lines.
    Own(300, u"XAARINGS", kChannel, u"K,Z", u"Sets the rings before auto answer of a VoIP line"),
    Own(301, u"XAA", kChannel, u"K,Z", u"Sets auto answer of a VoIP line"),
    Own(302, u"ACONN", kChannel, u"K,Z", u"Turns the audible connect tone of a VoIP line on or off"),
    Own(303, u"XACONNLVL", kChannel, u"K,Z", u"Sets the audible connect level of a VoIP line"),
    Own(306, u"XDIAL", kChannel, u"K,Z", u"Dials a number on a VoIP line"),
    Own(308, u"XDTMFLVL", kChannel, u"K,Z", u"Sets the DTMF tone level of a VoIP line"),
    Own(309, u"XDTONELVL", kChannel, u"K,Z", u"Sets the dial tone level of a VoIP line"),
    Own(310, u"XHOOK", kChannel, u"K,Z", u"Flashes the hook of a VoIP line"),
    Own(311, u"XHOOKD", kChannel, u"K,Z", u"Sets the hook flash length of a VoIP line"),
    Own(313, u"XREDIAL", kChannel, u"K,Z", u"Redials the last number of a VoIP line"),
    Own(314, u"XRING", kChannel, u"K,Z", u"Reports or forces ringing of a VoIP line"),
    Own(315, u"XRINGEREN", kChannel, u"K,Z", u"Turns the ringer of a VoIP line on or off"),
    Own(316, u"XRINGERLVL", kChannel, u"K,Z", u"Sets the ringer level of a VoIP line"),
    Own(317, u"XRINGERSEL", kChannel, u"K,Z", u"Selects the ringer sound of a VoIP line"),
    Own(319, u"XSPEEDDIAL", kChannel, u"K,Z", u"Dials a speed dial entry on a VoIP line"),
    Own(320, u"XTE", kChannel, u"K,Z", u"Takes a VoIP line on or off hook"),
    Own(321, u"XPBDIAL", kChannel, u"K,Z", u"Dials a phone book entry by name on a VoIP line"),
    Own(327, u"SENDKEY", kConstGroup, u"", u"Sends a key press to the unit"),
    Own(328, u"DTIMER", kConstGroup, u"", u"Sets the dial timer"),
    Own(329, u"IDTIMER", kConstGroup, u"", u"Sets the first inter-digit timer"),
    Own(330, u"IDTIMER", kConstGroup, u"", u"Sets the second inter-digit timer"),
    Own(331, u"IDTIMER", kConstGroup, u"", u"Sets the third inter-digit timer"),
    Own(333, u"EXTEMEN", kConstGroup, u"", u"Turns emergency dialling on or off"),
    Own(334, u"EXTEMEN", kConstGroup, u"", u"Turns the second emergency dialling rule on or off"),
    Own(335, u"EXTDIGITEN", kConstGroup, u"", u"Turns the outside-line digit on or off"),
    Own(336, u"EXTDIGIT", kConstGroup, u"", u"Sets the outside-line digit"),
    Own(337, u"EXTPRELOCALEN", kConstGroup, u"", u"Turns the local call prefix on or off"),
    Own(338, u"EXTPRELOCAL", kConstGroup, u"", u"Sets the local call prefix"),
    Own(339, u"EXTLOCALMINDIG", kConstGroup, u"", u"Sets the fewest digits of a local number"),
    Own(340, u"EXTLOCALMAXDIG ", kConstGroup, u"", u"Sets the most digits of a local number"),
    Own(341, u"EXTPRELONGEN", kConstGroup, u"", u"Turns the long-distance prefix on or off"),
    Own(342, u"EXTPRELONG ", kConstGroup, u"", u"Sets the long-distance prefix"),
    Own(343, u"EXTLONGMINDIG", kConstGroup, u"", u"Sets the fewest digits of a long-distance number"),
    Own(344, u"EXTLONGMAXDIG ", kConstGroup, u"", u"Sets the most digits of a long-distance number"),
    Own(345, u"EXTPREINTEN", kConstGroup, u"", u"Turns the international prefix on or off"),
    Own(346, u"EXTPREINT", kConstGroup, u"", u"Sets the international prefix"),
    Own(347, u"EXTINTMINDIG", kConstGroup, u"", u"Sets the fewest digits of an international number"),
    Own(348, u"EXTINTMAXDIG", kConstGroup, u"", u"Sets the most digits of an international number"),
    Own(349, u"EXTOPEREN", kConstGroup, u"", u"Turns the operator prefix on or off"),
    Own(350, u"EXTOPER", kConstGroup, u"", u"Sets the operator prefix"),
    Own(351, u"ENETPROV", kConstGroup, u"", u"Turns network provisioning on or off"),
    Own(352, u"ENETTFTPIP", kConstGroup, u"", u"Sets the address of the provisioning server"),
    Own(358, u"HOLD", kChannel, u"K,Z", u"Puts a VoIP call on hold"),
    Own(359, u"TRANSSTART", kChannel, u"K,Z", u"Starts the transfer of a VoIP call"),
    Own(360, u"TRANSCOMPLETE", kChannel, u"K,Z", u"Completes the transfer of a VoIP call"),
    Own(361, u"TRANSCANCEL ", kChannel, u"K,Z", u"Cancels the transfer of a VoIP call"),
    Own(371, u"ENETVLAN", kConstGroup, u"", u"Turns the VLAN tag on or off"),
    Own(372, u"ENETVLANID", kConstGroup, u"", u"Sets the VLAN id"),
    Own(373, u"ENETVLANPRI", kConstGroup, u"", u"Sets the VLAN priority"),
    Own(374, u"ENETQOSVAL", kConstGroup, u"", u"Sets the quality of service value of voice packets",
        {List(u"00,01,02,03,04,05,06,07,08,09,0A,0B,0C,0D,0E,0F,"
              u"10,11,12,13,14,15,16,17,18,19,1A,1B,1C,1D,1E,1F,"
              u"20,21,22,23,24,25,26,27,28,29,2A,2B,2C,2D,2E,2F,"
              u"30,31,32,33,34,35,36,37,38,39,3A,3B,3C,3D,3E,3F",
              u"QoS", u"Differentiated services code point, 00 to 3F.")}),
    Own(374, u"ENETQOSVAL", kConstGroup, u"", u"Sets the quality of service value of signalling packets",
        {List(u"00,01,02,03,04,05,06,07,08,09,0A,0B,0C,0D,0E,0F,"
              u"10,11,12,13,14,15,16,17,18,19,1A,1B,1C,1D,1E,1F,"
              u"20,21,22,23,24,25,26,27,28,29,2A,2B,2C,2D,2E,2F,"
              u"30,31,32,33,34,35,36,37,38,39,3A,3B,3C,3D,3E,3F",
              u"QoS", u"Differentiated services code point, 00 to 3F.")}),
};

// clang-format on

constexpr bool TextsFit() {
    // Runs in the compiler only, through the static_assert below, so its cost does not matter and
    // a failure never reaches a running program.
    for (const Row& row : kRows) {
        // Sizes count characters without a terminator, and the limits themselves are allowed.
        // Trailing spaces count too: "EXTLOCALMAXDIG " has 14 letters and a space, which makes
        // exactly 15, so one more character would stop the build.
        if (row.name.size() > 15 || row.description.size() > 255 || row.groups.size() > 255 ||
            row.valueCount > 5) {
            return false;
        }
        // Goes over all slots and not just the used ones, because the unused ones are checked as
        // well.
        for (std::size_t i = 0; i < row.values.size(); ++i) {
            const ValueSpec& v = row.values[i];
            // The longest lists come close to mattering here: ENETQOSVAL has 64 codes of two
            // characters and 63 commas, 191 in all. A list of 86 such codes would need 257 and
            // fail.
            if (v.values.size() > 255 || v.label.size() > 255 || v.help.size() > 255) {
                return false;
            }
            // A slot after the last counted value must have no control, so a reader may stop at
            // the count or at the first ctrlType_None. Since Shared fills only the counted slots,
            // this also holds the default ValueSpec to ctrlType_None.
            if (i >= row.valueCount && v.ctrl != ctrlType_None) {
                return false;
            }
        }
    }
    return true;
}

// Catches a row added or dropped by accident. Whoever changes the number of rows on purpose has to
// change this number too.
static_assert(std::size(kRows) == 193);
// The message names the limits but not the row at fault, so after a failure the rows edited last
// are the place to look.
static_assert(TextsFit(), "names hold 15 characters, texts 255, and at most five values");

}  // namespace

// The array lives as long as the program, and its texts are string literals, so the span and the
// views in the rows can be kept without copying. Callers get the rows in table order. As ids and
// names can repeat, a search that stops at the first match finds just one of several: for id 374
// that is the row for voice packets, and for the name ACONN it is the shared row with id 126.
std::span<const Row> CommandRows() {
    return kRows;
}

}  // namespace dict::rows
