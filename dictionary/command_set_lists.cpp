/*
 * Holds constant tables that say which command names a command set offers on which unit types, and
 * hands them out as read-only spans. A fixed set is found by its id plus a test of the unit type's
 * bit, which leads to one shared name list. The macro builder's and control-port builder's sets
 * have no rows of their own; they start from the macro-command list and lose the names of each
 * exclusion row whose mask holds the unit type. The spans and string views point at static arrays
 * and literals, so results stay valid for the whole run and need no set-up call.
 */
#include "dictionary/command_set_lists.h"

#include <initializer_list>

namespace dict::sets {
namespace {

// Sets bit n for unit type n, so Types({9, 10}) gives 0x0200 | 0x0400 = 0x0600. Numbers must stay
// within 0 to 15: the cast back to 16 bits silently drops bit 16 and above. Repeating a number
// does no harm, as the bits are OR-ed.
constexpr UnitTypes Types(std::initializer_list<int> unitTypes) {
    UnitTypes mask = 0;
    for (const int t : unitTypes) {
        mask = static_cast<UnitTypes>(mask | (1u << t));
    }
    return mask;
}

// Equals 0x1FFF. Table rows subtract from it, as in kAll & ~kAmplifiers, which is 0x19FF: types 0
// to 8, 11 and 12. A new unit type must be added here or the rows built on kAll will miss it.
constexpr UnitTypes kAll = Types({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});

using N = std::u16string_view;

// One entry, the "<NONE>" choice itself. This differs from kNoCommands, which has no entries at
// all.
constexpr N kNone[] = {u"<NONE>"};
constexpr N kEmpty[] = {u"<NONE>"};  // never read: lists of no commands have length 0
constexpr N kMacroMute[] = {u"<NONE>", u"MACRO", u"MUTE"};
constexpr N kNoneMute[] = {u"<NONE>", u"MUTE"};
constexpr N kMacroAmpMute[] = {u"<NONE>", u"MACRO", u"MCMUTE", u"MUTE"};
// Has no "<NONE>" entry, unlike kNoneAmpMute, so the sets using it (2 on the amplifier types, 21
// everywhere) list real commands only. kAmpGainOnly and kNoneAmpGain differ in the same way.
constexpr N kAmpMuteOnly[] = {u"MCMUTE", u"MUTE"};
constexpr N kNoneAmpMute[] = {u"<NONE>", u"MCMUTE", u"MUTE"};
constexpr N kVolume[] = {u"<NONE>", u"GAIN", u"MACRO", u"RAMP"};
constexpr N kAmpVolume[] = {u"<NONE>", u"GAIN", u"MACRO", u"MCGAIN", u"MCRAMP", u"RAMP"};
constexpr N kNoneAmpGain[] = {u"<NONE>", u"GAIN", u"MCGAIN"};
constexpr N kAmpGainOnly[] = {u"GAIN", u"MCGAIN"};
constexpr N kNoneGain[] = {u"<NONE>", u"GAIN"};
// Shared by sets 6 and 17, so an edit here changes both. The lists for the other unit types are
// this one plus SPEEDDIAL, the MC commands, or both; keep them in step when a common name changes.
constexpr N kUserKey[] = {u"<NONE>", u"GAIN", u"MACRO", u"MUTE", u"PRESET", u"RAMP", u"STRING"};
constexpr N kUserKeyWyz[] = {u"<NONE>", u"MUTE", u"SPEEDDIAL", u"STRING"};
constexpr N kUserKeyTelco[] = {
    u"<NONE>", u"GAIN", u"MACRO", u"MUTE", u"PRESET", u"RAMP", u"SPEEDDIAL", u"STRING"};
constexpr N kUserKeyDulve[] = {u"<NONE>",
                               u"GAIN",
                               u"MACRO",
                               u"MCGAIN",
                               u"MCMUTE",
                               u"MCRAMP",
                               u"MUTE",
                               u"PRESET",
                               u"RAMP",
                               u"SPEEDDIAL",
                               u"STRING"};
// The kUserKeyDulve list without SPEEDDIAL, which leaves 10 of its 11 names.
constexpr N kUserKeyLumbrek[] = {u"<NONE>",
                                 u"GAIN",
                                 u"MACRO",
                                 u"MCGAIN",
                                 u"MCMUTE",
                                 u"MCRAMP",
                                 u"MUTE",
                                 u"PRESET",
                                 u"RAMP",
                                 u"STRING"};
// The matching kUserKey list without the ramp commands. The same holds for the variants below:
// kResponseKeyDulve drops both RAMP and MCRAMP, going from 11 names to 9. Set 18 uses this plain
// list on every unit type, amplifiers included.
constexpr N kResponseKey[] = {u"<NONE>", u"GAIN", u"MACRO", u"MUTE", u"PRESET", u"STRING"};
constexpr N kResponseKeyTelco[] = {
    u"<NONE>", u"GAIN", u"MACRO", u"MUTE", u"PRESET", u"SPEEDDIAL", u"STRING"};
constexpr N kResponseKeyDulve[] = {u"<NONE>",
                                   u"GAIN",
                                   u"MACRO",
                                   u"MCGAIN",
                                   u"MCMUTE",
                                   u"MUTE",
                                   u"PRESET",
                                   u"SPEEDDIAL",
                                   u"STRING"};
constexpr N kResponseKeyLumbrek[] = {
    u"<NONE>", u"GAIN", u"MACRO", u"MCGAIN", u"MCMUTE", u"MUTE", u"PRESET", u"STRING"};
// Here "<NONE>" stands between MUTE and PRESET, not first, so code must not assume that entry 0 is
// the empty choice.
constexpr N kWebPage[] = {
    u"GAIN", u"LVLREPORT", u"MACRO", u"MUTE", u"<NONE>", u"PRESET", u"RAMP", u"STRING"};
constexpr N kWebPageTelco[] = {u"GAIN",
                               u"LVLREPORT",
                               u"MACRO",
                               u"MUTE",
                               u"<NONE>",
                               u"PRESET",
                               u"RAMP",
                               u"SPEEDDIAL",
                               u"STRING",
                               u"TE"};
constexpr N kNoneMeter[] = {u"<NONE>", u"LVLREPORT"};
constexpr N kNoneString[] = {u"<NONE>", u"STRING"};
constexpr N kNonePreset[] = {u"<NONE>", u"PRESET"};
constexpr N kNoneSpeedDial[] = {u"<NONE>", u"SPEEDDIAL"};
// Same names as kUserKeyTelco, but STRING comes before SPEEDDIAL. The order is the only
// difference, so merging the two lists would reorder set 6 or set 17. kWebUserKeyDulve relates to
// kUserKeyDulve in the same way.
constexpr N kWebUserKeyTelco[] = {
    u"<NONE>", u"GAIN", u"MACRO", u"MUTE", u"PRESET", u"RAMP", u"STRING", u"SPEEDDIAL"};
constexpr N kWebUserKeyDulve[] = {u"<NONE>",
                                  u"GAIN",
                                  u"MACRO",
                                  u"MCGAIN",
                                  u"MCMUTE",
                                  u"MCRAMP",
                                  u"MUTE",
                                  u"PRESET",
                                  u"RAMP",
                                  u"STRING",
                                  u"SPEEDDIAL"};
constexpr N kNoneMacro[] = {u"<NONE>", u"MACRO"};
constexpr N kNoneRamp[] = {u"<NONE>", u"RAMP"};
constexpr N kNoneAmpRamp[] = {u"<NONE>", u"MCRAMP", u"RAMP"};
constexpr N kNoneTe[] = {u"<NONE>", u"TE"};
constexpr N kScheduler[] = {
    u"<NONE>", u"MACRO", u"PRESET", u"RESET", u"SFTYMUTE", u"STRING", u"SYSCHECKS"};
constexpr N kDialer[] = {u"<NONE>", u"MACRO", u"MUTE", u"PRESET", u"STRING"};
constexpr N kDialerTelco[] = {u"<NONE>", u"MACRO", u"MUTE", u"PRESET", u"STRING", u"SPEEDDIAL"};
constexpr N kDialerDulve[] = {
    u"<NONE>", u"MACRO", u"MCMUTE", u"MUTE", u"PRESET", u"STRING", u"SPEEDDIAL"};
constexpr N kDialerLumbrek[] = {u"<NONE>", u"MACRO", u"MCMUTE", u"MUTE", u"PRESET", u"STRING"};

// An array cannot have zero elements, so this takes a zero-length view of a one-element array. A
// row with this list still says that the set exists on those unit types, only with nothing in it;
// leaving the row out says that the set is not offered.
constexpr Names kNoCommands = Names(kEmpty).first(0);

constexpr UnitTypes kQvxAndBeyond = Types({0, 1, 2, 11, 12});
// Together with kAmplifiers this covers types 3 to 10 without overlap, which lets sets such as 9,
// 19, 20 and 22 use one row for each group.
constexpr UnitTypes kDovrance = Types({3, 4, 5, 6, 7, 8});
constexpr UnitTypes kAmplifiers = Types({9, 10});

// Unit types a set leaves out are simply not listed: the set is not offered there.
constexpr SetList kFixedSets[] = {
    {0, kAll, kNone},
    {1, Types({0, 2, 3, 4, 5, 6, 7, 8}), kMacroMute},
    {1, Types({1}), kNoneMute},
    {1, kAmplifiers, kMacroAmpMute},
    {1, Types({11, 12}), kNoCommands},
    {2, kAll & ~kAmplifiers, kNoCommands},
    {2, kAmplifiers, kAmpMuteOnly},
    {3, Types({0, 2, 3, 4, 5, 6, 7, 8}), kVolume},
    {3, Types({1}), kNone},
    {3, kAmplifiers, kAmpVolume},
    {3, Types({11, 12}), kNoCommands},
    {4, kAll & ~kAmplifiers, kNoCommands},
    {4, kAmplifiers, kNoneAmpGain},
    {5, kAll & ~kAmplifiers, kNoCommands},
    {5, kAmplifiers, kAmpGainOnly},
    {6, Types({0, 3, 6, 8}), kUserKey},
    {6, Types({1}), kUserKeyWyz},
    {6, Types({2, 4, 5, 7}), kUserKeyTelco},
    {6, Types({9}), kUserKeyDulve},
    {6, Types({10}), kUserKeyLumbrek},
    {6, Types({11, 12}), kNoCommands},
    {7, Types({0, 3, 6, 8}), kResponseKey},
    {7, Types({1}), kUserKeyWyz},
    {7, Types({2, 4, 5, 7}), kResponseKeyTelco},
    {7, Types({9}), kResponseKeyDulve},
    {7, Types({10}), kResponseKeyLumbrek},
    {7, Types({11, 12}), kNoCommands},
    {8, Types({3, 6, 8, 10}), kWebPage},
    {8, Types({4, 5, 7, 9}), kWebPageTelco},
    {9, kDovrance, kNoneGain},
    {9, kAmplifiers, kNoneAmpGain},
    {10, kAll, kAmpGainOnly},
    {11, kAll, kNoneMute},
    {12, kAll, kNoneAmpMute},
    {13, kAll, kNoneMeter},
    {14, kAll, kNoneString},
    {15, kAll, kNonePreset},
    {16, kAll, kNoneSpeedDial},
    {17, Types({3, 6, 8}), kUserKey},
    {17, Types({4, 5, 7}), kWebUserKeyTelco},
    {17, Types({9}), kWebUserKeyDulve},
    {17, Types({10}), kUserKeyLumbrek},
    {18, kAll, kResponseKey},
    {19, kDovrance, kMacroMute},
    {19, kAmplifiers, kMacroAmpMute},
    {20, kDovrance, kNoneMute},
    {20, kAmplifiers, kNoneAmpMute},
    {21, kAll, kAmpMuteOnly},
    {22, kDovrance, kVolume},
    {22, kAmplifiers, kAmpVolume},
    {23, kAll, kNoneMacro},
    {24, kAll, kNoneRamp},
    {25, kAll, kNoneAmpRamp},
    {26, Types({3, 6, 8, 10}), kNoCommands},
    {26, Types({4, 5, 7, 9}), kNoneTe},
    {28, kAll, kScheduler},
    {31, Types({3, 6, 8}), kDialer},
    {31, Types({4, 5, 7}), kDialerTelco},
    {31, Types({9}), kDialerDulve},
    {31, Types({10}), kDialerLumbrek},
    {32, Types({0, 2, 3, 4, 5, 6, 7, 8, 9, 10}), kNoneMacro},
    {32, Types({1}), kNone},
    {32, Types({11, 12}), kNoCommands},
};

// The base from which the builders' sets are derived. It must hold every name that some unit type
// needs, since exclusions can only take names away. The order is not strictly alphabetical, so
// sorting it would change the sequence of the entries.
constexpr N kMacroCommands[] = {
    u"<NONE>",    u"AA",          u"AAMB",         u"AARINGS",      u"ACONN",     u"ACONNLVL",
    u"AD",        u"AEC",         u"AGC",          u"AGCSET",       u"AMBLVL",    u"AUDIOMASTER",
    u"AV",        u"AVG",         u"AVR",          u"AVRT",         u"AVT",       u"CGROUP",
    u"CHAIRO",    u"VORELLPHASE", u"COMPDLY",      u"COMPDLYEN",    u"COMPRESS",  u"COMPSEL",
    u"COUNTRY",   u"CTRLMASTER",  u"DECAY",        u"DELAY",        u"DELAYSEL",  u"DFLTM",
    u"DTMFLVL",   u"DTONELVL",    u"EREF",         u"FE",           u"FEB",       u"FEDR",
    u"FEF",       u"FEG",         u"FELD",         u"FEM",          u"FER",       u"FERNG",
    u"FES",       u"FILTER",      u"FILTSEL",      u"FMP",          u"GAIN",      u"GHOLD",
    u"GMODE",     u"GOVER",       u"GPIOSTATUS",   u"GRATIO",       u"GRPSEL",    u"HOOK",
    u"HOOKD",     u"LMO",         u"MACRO",        u"MAX",          u"MC",        u"MCGAIN",
    u"MCMINMAX",  u"MCMUTE",      u"MCRAMP",       u"MIN",          u"MINMAX",    u"MLINE",
    u"MMAX",      u"MTRX",        u"MTRXCLEAR",    u"MTRXLVL",      u"MUTE",      u"NCD",
    u"NCSEL",     u"NLP",         u"NOM",          u"NULL",         u"OFFA",      u"PAA",
    u"PACEN",     u"PAEQEN",      u"PAEQRST",      u"PAEQSET",      u"PAIMPED",   u"PALEN",
    u"PALT",      u"PANGAT",      u"PANGEN",       u"PANGF",        u"PANGM",     u"PANGT",
    u"PAPOL",     u"PARST",       u"PASML",        u"PASME",        u"PASMM",     u"PASMT",
    u"PP",        u"PRESET",      u"PTTTHRESHOLD", u"PUSHTOTALK",   u"RAMP",      u"REDIAL",
    u"REFSEL",    u"REFSET",      u"RESET",        u"RINGEREN",     u"RINGERLVL", u"RINGERSEL",
    u"RINGMOD",   u"RINGOFF",     u"RINGON",       u"RXBOOST",      u"RXBSTEN",   u"SFTYMUTE",
    u"SIGGEN",    u"SIGGENEN",    u"SIGTOUT",      u"SLVL",         u"SPEEDDIAL", u"STRING",
    u"SYSCHECKS", u"TAMODE",      u"TE",           u"TELCOLVLCTRL", u"TOUT",      u"XCGROUP",
    u"XCOMPRESS", u"XCOMPSEL",    u"XDELAY",       u"XDELAYSEL",
};

// The count includes "<NONE>". It catches a lost or added entry, but not a misspelled or swapped
// one. Change it together with the list.
static_assert(std::size(kMacroCommands) == 130);

// The power amplifier's commands, which only unit types 9 and 10 know.
constexpr N kAmplifierCommands[] = {
    u"AV",      u"AVG",     u"AVR",     u"AVRT",     u"AVT",    u"COMPDLY", u"COMPDLYEN", u"FE",
    u"FEB",     u"FEDR",    u"FEF",     u"FEG",      u"FELD",   u"FEM",     u"FER",       u"FERNG",
    u"FES",     u"MC",      u"MCGAIN",  u"MCMINMAX", u"MCMUTE", u"MCRAMP",  u"PACEN",     u"PAEQEN",
    u"PAEQRST", u"PAEQSET", u"PAIMPED", u"PALEN",    u"PALT",   u"PANGAT",  u"PANGEN",    u"PANGF",
    u"PANGM",   u"PANGT",   u"PAPOL",   u"PARST",    u"PASML",  u"PASME",   u"PASMM",     u"PASMT",
};

// The telephone commands, which the units without a telephone line lack.
constexpr N kTelcoCommands[] = {
    u"AA",        u"AARINGS",   u"ACONN",   u"ACONNLVL",     u"AD",     u"VORELLPHASE", u"COUNTRY",
    u"DTMFLVL",   u"DTONELVL",  u"HOOK",    u"HOOKD",        u"NULL",   u"REDIAL",      u"RINGEREN",
    u"RINGERLVL", u"RINGERSEL", u"RINGMOD", u"RINGOFF",      u"RINGON", u"RXBOOST",     u"RXBSTEN",
    u"SPEEDDIAL", u"TAMODE",    u"TE",      u"TELCOLVLCTRL",
};

// What the Plux lacks besides the amplifier's commands: mics, processing and gating.
constexpr N kPluxCommands[] = {
    u"AAMB",   u"AEC",   u"AMBLVL",   u"CGROUP",    u"CHAIRO",       u"COMPRESS",   u"COMPSEL",
    u"DECAY",  u"DELAY", u"DELAYSEL", u"FILTER",    u"FILTSEL",      u"FMP",        u"GHOLD",
    u"GMODE",  u"GOVER", u"GRATIO",   u"GRPSEL",    u"LMO",          u"MLINE",      u"MMAX",
    u"NLP",    u"OFFA",  u"PAA",      u"PP",        u"PTTTHRESHOLD", u"PUSHTOTALK", u"REFSEL",
    u"REFSET", u"SLVL",  u"XCGROUP",  u"XCOMPRESS", u"XCOMPSEL",     u"XDELAY",     u"XDELAYSEL",
};

constexpr N kQzCommands[] = {u"EREF", u"NOM", u"REFSET"};
constexpr N kKasdreCommands[] = {u"AEC", u"NCD", u"NCSEL", u"NLP", u"PTTTHRESHOLD", u"PUSHTOTALK"};

// A unit type loses the names of every row that has its bit. Type 3 matches the first two rows:
// 130 - 40 - 25 = 65 names remain. Types 5 and 7 match only the first and keep 90, while type 9
// matches none and keeps all 130. The names must be spelled exactly as in kMacroCommands to match.
constexpr Exclusion kMacroBuilderExclusions[] = {
    {Types({3, 4, 5, 6, 7, 8}), kAmplifierCommands},
    {Types({3, 6, 8, 10}), kTelcoCommands},
    {Types({4}), kPluxCommands},
    {Types({6}), kQzCommands},
    {Types({8, 10}), kKasdreCommands},
};

constexpr N kControlPortCommands[] = {
    u"AGCSET", u"COMPRESS", u"FILTER", u"MINMAX", u"MTRX", u"MTRXLVL", u"SIGGEN", u"XCOMPRESS"};
// These names matter only on types 9 and 10, because kAmplifierCommands already removes them on
// types 3 to 8. MCMUTE is not listed, so it stays.
constexpr N kControlPortAmplifierCommands[] = {
    u"MC", u"MCGAIN", u"MCMINMAX", u"MCRAMP", u"PAEQSET"};

// Comes on top of the macro builder's exclusions, so type 9 ends with 130 - 8 - 5 = 117 names
// before RING is added. The two tables can overlap: on type 4, COMPRESS, FILTER and XCOMPRESS are
// already gone through kPluxCommands, so removing an absent name must be harmless.
constexpr Exclusion kControlPortExclusions[] = {
    {Types({3, 4, 5, 6, 7, 8, 9, 10}), kControlPortCommands},
    {kAmplifiers, kControlPortAmplifierCommands},
};

}  // namespace

// Rows are ordered by set id, and an id may have several rows. Their masks do not overlap, so an
// id and a unit type match at most one row; keep it so when adding rows, or the result would
// depend on search order.
std::span<const SetList> FixedSets() {
    return kFixedSets;
}

Names MacroCommands() {
    return kMacroCommands;
}

// No row names types 0 to 2, 11 or 12, so finding no match there does not mean that the builder
// offers the full list on them.
std::span<const Exclusion> MacroBuilderExclusions() {
    return kMacroBuilderExclusions;
}

std::span<const Exclusion> ControlPortExclusions() {
    return kControlPortExclusions;
}

// RING is not in kMacroCommands, so it has to be inserted rather than kept. These are the types
// from 3 to 10 that keep the telephone commands in kMacroBuilderExclusions, so the two must change
// together. No exclusion removes RESET, so the place to insert after is there.
UnitTypes ControlPortRingTypes() {
    return Types({4, 5, 7, 9});
}

}  // namespace dict::sets
