/*
 * Holds the argument tables of the filter, matrix, reference, mic-limit and meter commands as
 * compile-time constants and hands them out as read-only spans. Small constexpr helpers assemble
 * the rows: Str and Float make a value, while Filter and Object fill a row through WithValues. Two
 * further tables, kMatrixFits and kRefRules, hold no arguments; they name rows by code and say on
 * which unit types and for which letters a row applies, so a code changed in one place must change
 * in the other. Static assertions check row counts and text lengths during the build.
 */
#include "dictionary/command_object_rows.h"

namespace dict::rows {
namespace {

// Copies the values into the leading slots and takes the count from the same list, so the two
// cannot disagree. The other slots stay empty, as the caller left them. The tables are constant
// expressions, so a sixth value would index past the five slots and stop the build instead of
// overwriting memory.
template <typename RowType>
constexpr RowType WithValues(RowType row, std::initializer_list<ValueSpec> values) {
    row.valueCount = static_cast<std::uint8_t>(values.size());
    std::size_t i = 0;
    for (const ValueSpec& v : values) {
        row.values[i++] = v;
    }
    return row;
}

constexpr ValueSpec Str(std::u16string_view values, std::u16string_view label) {
    return Combo().Type(cmdArgTypeStr).Values(values).Label(label);
}

constexpr ValueSpec Float(double resolution,
                          std::u16string_view values,
                          std::u16string_view label) {
    return Spin(resolution).Type(cmdArgTypeFloat).Values(values).Label(label);
}

// Filter arguments.
constexpr ValueSpec kNodeMJ = Str(u"1|4,*", u"Node");
constexpr ValueSpec kNodeP = Str(u"1|15,*", u"Node");
// Only the choices offered for the Type value differ between group M and groups J and P; the rows
// have the same type ranges in all three groups.
constexpr ValueSpec kTypeM = Str(u"0|3,6,11", u"Type");
constexpr ValueSpec kTypeJP = Str(u"0|11", u"Type");
constexpr ValueSpec kFrequency = Float(1, u"20.0|20000.0", u"Frequency");
// Used for filter type 7 alone, in place of the 20 to 20000 band.
constexpr ValueSpec kHornFrequency = Float(1, u"500.0|5000.0", u"Frequency");
constexpr ValueSpec kGain = Float(0.5, u"-15.0|15.0", u"Gain").Help(u"Gain in dB.");
// 0.05 to 5 octaves, as the service's command data and the filter pages take them.
constexpr ValueSpec kBandwidth =
    Float(0.05, u"0.05|5.0", u"Bandwidth").Help(u"Bandwidth in octaves.");
// Filter types 8 and 9 offer a slope of 18 and type 10 does not, so they cannot share a row.
constexpr ValueSpec kSlope3 = Str(u"12,18,24", u"Slope").Help(u"Slope in dB per octave.");
constexpr ValueSpec kSlope2 = Str(u"12,24", u"Slope").Help(u"Slope in dB per octave.");
constexpr ValueSpec kSubtype = Str(u"2,3", u"Subtype").Help(u"Crossover subtype.");
constexpr ValueSpec kFiltSelValue = Str(u"0,1,2", u"Value");

// The type bounds are inclusive, and the filter lookup matches against them. The zero count and
// the empty slots hold only until WithValues fills them.
constexpr FilterRow Filter(std::uint16_t code,
                           std::u16string_view name,
                           std::u16string_view group,
                           std::int32_t minType,
                           std::int32_t maxType,
                           std::initializer_list<ValueSpec> values) {
    return WithValues(FilterRow{code, name, group, minType, maxType, 0, {}}, values);
}

// Three FILTSEL rows plus eight FILTER rows for each of three groups: 3 + 3 * 8 = 27. One row more
// than this number fails to compile, but too large a number would leave blank rows at the end,
// which Fits accepts, so keep it exact.
constexpr std::size_t kFilterRowCount = 27;
using FilterRows27 = std::array<FilterRow, kFilterRowCount>;

// The eight FILTER rows of a group, one per filter-type range.
constexpr void AddFilterRows(FilterRows27& rows,
                             std::size_t& n,
                             std::uint16_t first,
                             std::u16string_view group,
                             ValueSpec node,
                             ValueSpec type) {
    // The ranges 0, 1-3, 4-5, 6, 7, 8-9, 10 and 11 cover types 0 to 11 without gap or overlap, so
    // a type finds one row in a group. They part where the arguments change: type 5 takes
    // frequency and gain, type 6 a bandwidth as well.
    rows[n++] = Filter(first, u"FILTER", group, 0, 0, {node, type});
    rows[n++] = Filter(first + 1, u"FILTER", group, 1, 3, {node, type, kFrequency});
    rows[n++] = Filter(first + 2, u"FILTER", group, 4, 5, {node, type, kFrequency, kGain});
    rows[n++] =
        Filter(first + 3, u"FILTER", group, 6, 6, {node, type, kFrequency, kGain, kBandwidth});
    rows[n++] = Filter(first + 4, u"FILTER", group, 7, 7, {node, type, kHornFrequency});
    rows[n++] =
        Filter(first + 5, u"FILTER", group, 8, 9, {node, type, kFrequency, kSlope3, kSubtype});
    rows[n++] =
        Filter(first + 6, u"FILTER", group, 10, 10, {node, type, kFrequency, kSlope2, kSubtype});
    rows[n++] = Filter(first + 7, u"FILTER", group, 11, 11, {node, type, kFrequency, kBandwidth});
}

// FILTSEL of each group, then the FILTER rows of the groups M, J and P. Row codes 100 to 126.
constexpr FilterRows27 BuildFilterRows() {
    FilterRows27 rows{};
    std::size_t n = 0;
    // FILTSEL has the type range 0 to 0, so a lookup must pass filter type 0 to find it.
    rows[n++] = Filter(100, u"FILTSEL", u"M", 0, 0, {kNodeMJ, kFiltSelValue});
    rows[n++] = Filter(101, u"FILTSEL", u"J", 0, 0, {kNodeMJ, kFiltSelValue});
    rows[n++] = Filter(102, u"FILTSEL", u"P", 0, 0, {kNodeP, kFiltSelValue});
    // Each call continues at n and uses eight codes, so the first codes must lie eight apart: 103
    // to 110, 111 to 118, 119 to 126.
    AddFilterRows(rows, n, 103, u"M", kNodeMJ, kTypeM);
    AddFilterRows(rows, n, 111, u"J", kNodeMJ, kTypeJP);
    AddFilterRows(rows, n, 119, u"P", kNodeP, kTypeJP);
    return rows;
}

constexpr FilterRows27 kFilterRows = BuildFilterRows();

constexpr ObjectRow Object(std::uint16_t code,
                           std::u16string_view name,
                           std::u16string_view groups,
                           std::initializer_list<ValueSpec> values) {
    return WithValues(ObjectRow{code, name, groups, 0, {}}, values);
}

constexpr ValueSpec kRouteOnOff = Str(u"0,1,2", u"Value");
constexpr ValueSpec kRouteMic =
    Str(u"0,3,4,5", u"Value").Help(u"0 off, 3 gated, 4 not gated, 5 before the echo canceller.");
// Rows 315 and 317 use this list, for the mics of unit types 10 and 8; it lacks the 5 of
// kRouteMic.
constexpr ValueSpec kRouteMicNoAec = Str(u"0,3,4", u"Value").Help(u"0 off, 3 gated, 4 not gated.");

constexpr ObjectRow Route(std::uint16_t code, std::u16string_view destinations, ValueSpec value) {
    return Object(code, u"MTRX", destinations, {value});
}

// The code has to lie within 350 to 355, the range by which the matrix lookup recognises a level
// row and skips its source check.
constexpr ObjectRow Level(std::uint16_t code, std::u16string_view destinations) {
    return Object(code,
                  u"MTRXLVL",
                  destinations,
                  {Float(0.5, u"-60.0|12.0", u"Value"), Str(u"A,R", u"Abs/Rel")});
}

// Rows with equal arguments and destinations can carry different codes, as 301 and 303 do, because
// kMatrixFits ties each code to its own unit types and sources. The lookup takes the first fit
// from the top, so order would decide if two rows fitted the same source.
constexpr ObjectRow kMatrixRows[] = {
    Route(301, u"B,E,F,O,P", kRouteOnOff),
    Route(314, u"B,E,H,J,O,P", kRouteOnOff),
    Route(303, u"B,E,F,O,P", kRouteOnOff),
    Route(316, u"B,E,H,J,O,P", kRouteOnOff),
    Route(302, u"B,E,F,O,P", kRouteMic),
    Route(315, u"B,E,H,J,O,P", kRouteMicNoAec),
    Route(304, u"E,O,T", kRouteOnOff),
    Route(305, u"B,E,F,O,P,T", kRouteOnOff),
    Route(311, u"B,E,H,J,O,P,T", kRouteOnOff),
    Route(306, u"B,E,F,O,P,T", kRouteMic),
    Route(312, u"B,E,H,J,O,P,T", kRouteMic),
    Route(307, u"B,E,F,O,P,T", kRouteOnOff),
    Route(313, u"B,E,H,J,O,P,T", kRouteOnOff),
    Route(308, u"E,F,P", kRouteOnOff),
    Route(309, u"E,F,P", kRouteMic),
    Route(310, u"E,F,P", kRouteOnOff),
    Route(317, u"B,E,F,O,P", kRouteMicNoAec),
    Level(350, u"E,F,O,P"),
    Level(351, u"E,O,T"),
    Level(352, u"E,F,O,P,T,"),
    Level(353, u"E,F,P"),
    Level(354, u"E,J,O,P,T"),
    Level(355, u"E,J,O,P"),
};

// The group list serves twice, as the row's groups and as the choices of its Ref Group value.
// Group comes before channel here, while ERef has the reverse order; both are string views, so
// swapped arguments would still compile.
constexpr ObjectRow RefSel(std::uint16_t code,
                           std::u16string_view groups,
                           std::u16string_view channels) {
    return Object(code, u"REFSEL", groups, {Str(groups, u"Ref Group"), Str(channels, u"Ref Chnl")});
}

// Some rows differ only in their code. On unit types 9 and 10, kRefRules picks 460 for A and E but
// 470 for O, though both offer channels 1 to 8.
constexpr ObjectRow kRefSelRows[] = {
    RefSel(400, u"A,B,E,O", u"1|8"),
    RefSel(440, u"A,E", u"1|8"),
    RefSel(460, u"A,B,E,H,J,O", u"1|8"),
    RefSel(410, u"A,B,E,O", u"1|4"),
    RefSel(480, u"A,B,E,H,J,O", u"1|4"),
    RefSel(420, u"A,B,E,O", u"1|12"),
    RefSel(430, u"A,B,E,O", u"1|9"),
    RefSel(450, u"A,B,E,O", u"1|13"),
    RefSel(470, u"A,B,E,H,J,O", u"1|8"),
    RefSel(490, u"A,B,E,H,J,O", u"1|4"),
};

// There is no group argument here; O only fills the row's group list.
constexpr ObjectRow RefSet(std::uint16_t code, std::u16string_view channels) {
    return Object(code, u"REFSET", u"O", {Str(channels, u"Ref Chnl")});
}

constexpr ObjectRow kRefSetRows[] = {
    RefSet(600, u"0|9"),
    RefSet(610, u"0|12"),
    RefSet(620, u"0|13"),
    RefSet(630, u"0|8"),
};

constexpr ObjectRow ERef(std::uint16_t code,
                         std::u16string_view channels,
                         std::u16string_view groups) {
    return Object(code, u"EREF", groups, {Str(channels, u"Ref Chnl"), Str(groups, u"Ref Group")});
}

// Rows 710, 740 and 780 offer channel 0 alone; kRefRules picks them for the letter N.
constexpr ObjectRow kERefRows[] = {
    ERef(700, u"1|4", u"B,N,O"),
    ERef(710, u"0", u"B,N,O"),
    ERef(720, u"1|12", u"B,N,O"),
    ERef(730, u"1|9", u"B,N,O"),
    ERef(740, u"0", u"N,O"),
    ERef(750, u"1,2", u"N,O"),
    ERef(760, u"1|13", u"B,N,O"),
    ERef(770, u"1|4", u"B,H,J,N,O"),
    ERef(780, u"0", u"B,H,J,N,O"),
    ERef(790, u"1|8", u"B,H,J,N,O"),
    ERef(800, u"1|4", u"B,H,J,N,O"),
};

// Codes 900 and 910 recur in kLMORows because one lookup serves both tables, so a code identifies
// a row only together with its table.
constexpr ObjectRow kMMaxRows[] = {
    Object(900, u"MMAX", u"G", {Str(u"0|4", u"Value").Help(u"Mics on at most, 0 for no limit.")}),
    Object(910, u"MMAX", u"G", {Str(u"0|8", u"Value").Help(u"Mics on at most, 0 for no limit.")}),
};

constexpr ObjectRow kLMORows[] = {
    Object(900, u"LMO", u"G", {Str(u"0|4,*", u"Value").Help(u"Mic that stays on, 0 for off.")}),
    Object(910, u"LMO", u"G", {Str(u"0|8,*", u"Value").Help(u"Mic that stays on, 0 for off.")}),
};

// Within one command name no group letter occurs in two rows, so a group finds a single row. Codes
// must stay within 500 to 510, since the meter lookup passes over others.
constexpr MeterRow kMeterRows[] = {
    {500, u"DFLTM", u"M", u"A,G,I,N"},
    {501, u"DFLTM", u"I,J,O,T,R,L", u"A,I"},
    {502, u"DFLTM", u"F", u"A"},
    {503, u"DFLTM", u"P", u"A,I,N"},
    {504, u"LVLREPORT", u"M", u"A,B,C,D,E,G,I,L,N,R,T,Y,Z"},
    {505, u"LVLREPORT", u"I,L", u"A,C,I,Y,Z"},
    {510, u"LVLREPORT", u"J", u"A,I"},
    {506, u"LVLREPORT", u"O,T", u"A,I"},
    {507, u"LVLREPORT", u"P", u"A,I,N"},
    {508, u"LVLREPORT", u"R", u"A,E,I,R,T"},
    {509, u"LVLREPORT", u"F", u"A"},
};

// A letter used in a meter row needs an entry here, or its line is left out of the joined text.
// The order here has no effect on that text.
constexpr MeterTypeText kMeterTypeTexts[] = {
    {u'A', u"Level after gain adjustment"},
    {u'B', u"Ambient level"},
    {u'C', u"AGC gain"},
    {u'D', u"Echo tail time"},
    {u'E', u"Echo return loss enhancement"},
    {u'G', u"Gated level"},
    {u'I', u"Input level"},
    {u'L', u"Room loss"},
    {u'N', u"Non-gated level"},
    {u'R', u"Echo return loss"},
    {u'T', u"Echo return loss and enhancement"},
    {u'Y', u"Level before AGC"},
    {u'Z', u"Level after AGC"},
};

constexpr std::u16string_view kMics = u"1,2,3,4,5,6,7,8";
constexpr std::u16string_view kLines = u"9,10,11,12";

constexpr MatrixFit kMatrixFits[] = {
    // Unit type 8's mics route through row 317, without the echo canceller's value.
    {Types({3, 8}), 301, u"E,F,P", u""},
    {Types({3}), 302, u"I,M", kMics},
    {Types({8}), 317, u"I,M", kMics},
    {Types({3, 8}), 303, u"I,L", kLines},
    {Types({3, 8}), 350, u"E,F,I,L,M,P", u""},
    {Types({4}), 304, u"E,I,L,R", u""},
    {Types({4}), 351, u"E,I,L,R", u""},
    {Types({5, 7}), 305, u"E,F,P,R", u""},
    {Types({5}), 306, u"I,M", u"1,2,3,4"},
    {Types({5}), 307, u"I,L", u"5,6,7,8"},
    {Types({7}), 306, u"I,M", kMics},
    {Types({7}), 307, u"I,L", kLines},
    {Types({5, 7}), 352, u"E,F,I,L,M,P,R", u""},
    {Types({6}), 308, u"E,F,P", u""},
    {Types({6}), 309, u"I,M", kMics},
    {Types({6}), 310, u"I,L", kLines},
    {Types({6}), 353, u"E,F,I,L,M,P", u""},
    {Types({9}), 311, u"E,F,P,R", u""},
    {Types({9}), 312, u"I,M", kMics},
    {Types({9}), 313, u"I,L", kLines},
    {Types({9}), 354, u"E,F,I,L,M,P,R", u""},
    {Types({10}), 314, u"E,F,P", u""},
    {Types({10}), 315, u"I,M", kMics},
    {Types({10}), 316, u"I,L", kLines},
    {Types({10}), 355, u"E,F,I,L,M,P", u""},
};

// The codes of a rule belong to different tables, and the table being searched picks out its own:
// on unit types 9 and 10, O gives 470 for REFSEL, 630 for REFSET and 790 for EREF. Shorter lists
// are padded with 0, so no reference row may have code 0.
constexpr RefRule kRefRules[] = {
    {Types({3, 8}), u"AE", {400}},
    {Types({3, 8}), u"B", {410, 700}},
    {Types({3, 8}), u"O", {420, 610, 720}},
    {Types({3, 8}), u"N", {710}},
    {Types({4}), u"O", {750}},
    {Types({4}), u"N", {740}},
    {Types({5}), u"AE", {400}},
    {Types({5}), u"B", {410, 700}},
    {Types({5}), u"O", {430, 600, 730}},
    {Types({5}), u"N", {710}},
    {Types({6}), u"AE", {440}},
    {Types({7}), u"AE", {400}},
    {Types({7}), u"B", {410, 700}},
    {Types({7}), u"O", {450, 620, 760}},
    {Types({7}), u"N", {710}},
    {Types({9, 10}), u"AE", {460}},
    {Types({9, 10}), u"O", {470, 630, 790}},
    {Types({9, 10}), u"N", {780}},
    {Types({9, 10}), u"BH", {480, 770}},
    {Types({9, 10}), u"J", {490, 800}},
};

// Slots past the count must be marked ctrlType_None, so a value stored there is caught as well as
// an overlong text.
template <typename RowType>
constexpr bool Fits(std::span<const RowType> rows) {
    for (const RowType& row : rows) {
        if (row.name.size() > 15 || row.valueCount > 5) {
            return false;
        }
        for (std::size_t i = 0; i < row.values.size(); ++i) {
            const ValueSpec& v = row.values[i];
            if (v.values.size() > 255 || v.label.size() > 255 || v.help.size() > 255 ||
                (i >= row.valueCount && v.ctrl != ctrlType_None)) {
                return false;
            }
        }
    }
    return true;
}

// An edit that adds or drops a row must change its count here: 17 routes and 6 level rows make 23.
static_assert(std::size(kMatrixRows) == 23);
static_assert(std::size(kRefSelRows) == 10 && std::size(kRefSetRows) == 4 &&
              std::size(kERefRows) == 11 && std::size(kMMaxRows) == 2 && std::size(kLMORows) == 2 &&
              std::size(kMeterRows) == 11);
// The row type is spelled out because a span parameter cannot deduce it from an array. Meter rows
// have no value slots, so Fits does not apply to them.
static_assert(Fits<FilterRow>(std::span<const FilterRow>(kFilterRows)) &&
                  Fits<ObjectRow>(kMatrixRows) && Fits<ObjectRow>(kRefSelRows) &&
                  Fits<ObjectRow>(kRefSetRows) && Fits<ObjectRow>(kERefRows) &&
                  Fits<ObjectRow>(kMMaxRows) && Fits<ObjectRow>(kLMORows),
              "names hold 15 characters, texts 255, and at most five values");

}  // namespace

// The spans view constants with static storage, so they and the texts in them stay valid for the
// whole run.
std::span<const FilterRow> FilterRows() {
    return kFilterRows;
}

std::span<const ObjectRow> MatrixRows() {
    return kMatrixRows;
}

std::span<const ObjectRow> RefSelRows() {
    return kRefSelRows;
}

std::span<const ObjectRow> RefSetRows() {
    return kRefSetRows;
}

std::span<const ObjectRow> ERefRows() {
    return kERefRows;
}

std::span<const ObjectRow> MMaxRows() {
    return kMMaxRows;
}

std::span<const ObjectRow> LMORows() {
    return kLMORows;
}

std::span<const MeterRow> MeterRows() {
    return kMeterRows;
}

std::span<const MeterTypeText> MeterTypeTexts() {
    return kMeterTypeTexts;
}

// The row code is the only link between these entries and MatrixRows.
std::span<const MatrixFit> MatrixFits() {
    return kMatrixFits;
}

std::span<const RefRule> RefRules() {
    return kRefRules;
}

}  // namespace dict::rows
