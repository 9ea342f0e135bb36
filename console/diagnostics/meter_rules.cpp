/*
 * Decides which meters a unit type offers, how each is labelled, which list row a stored meter
 * returns to and what range its bar gets, all from constant tables. No state is kept, so each
 * result depends on the arguments alone. The position of an entry in the list from MeterListFor is
 * the index RestoredTypeIndex gives back, so reordering blocks moves the rows as well. A pair
 * added to a block also needs a row in the label table, or MeterLabel answers with its fallback
 * text.
 */
#include "console/diagnostics/meter_rules.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace diagnostics {

namespace {

struct LabelRow {
    eGroup group;
    eMeterType type;
    const char* label;
};

constexpr std::array kLabels{
    LabelRow{grp_I, MT_INPUT, "(I) Input Pre Gain"},
    LabelRow{grp_I, MT_POSTGAIN, "(I) Input Post Gain"},
    LabelRow{grp_I, MT_AGC, "(I) AGC"},
    LabelRow{grp_I, MT_PREAGC, "(I) Pre AGC"},
    LabelRow{grp_I, MT_POSTAGC, "(I) Post AGC"},
    LabelRow{grp_O, MT_INPUT, "(O) Output Level"},
    LabelRow{grp_O, MT_POSTGAIN, "(O) Output Post Gain"},
    LabelRow{grp_M, MT_NONGATED, "(M) Post Process"},
    LabelRow{grp_M, MT_GATED, "(M) Post Gate"},
    LabelRow{grp_M, MT_ERL, "(M) ERL"},
    LabelRow{grp_M, MT_ERLE, "(M) ERLE"},
    LabelRow{grp_M, MT_ERL_ERLE, "(M) Mic TER"},
    LabelRow{grp_P, MT_INPUT, "(P) Cmprs Input"},
    LabelRow{grp_P, MT_POSTGAIN, "(P) Compression"},
    LabelRow{grp_P, MT_NONGATED, "(P) Processing"},
    LabelRow{grp_F, MT_POSTGAIN, "(F) Fader Post Gain"},
    LabelRow{grp_TELCOTX, MT_INPUT, "(T) Telco Tx Gain"},
    LabelRow{grp_TELCOTX, MT_POSTGAIN, "(T) Telco Tx Post Gain"},
    LabelRow{grp_TELCORX, MT_INPUT, "(R) Telco Rx Gain"},
    LabelRow{grp_TELCORX, MT_POSTGAIN, "(R) Telco Rx Post Gain"},
    LabelRow{grp_TELCORX, MT_ERL, "(R) Telco ERL"},
    LabelRow{grp_TELCORX, MT_ERLE, "(R) Telco ERLE"},
    LabelRow{grp_TELCORX, MT_ERL_ERLE, "(R) Telco TER"},
};

using Block = std::initializer_list<MeterEntry>;

// The blocks are views of arrays with static storage, so they can be copied freely and stay valid
// for the whole run.
constexpr Block kInputs{{grp_I, MT_INPUT},
                        {grp_I, MT_POSTGAIN},
                        {grp_I, MT_AGC},
                        {grp_I, MT_PREAGC},
                        {grp_I, MT_POSTAGC}};
constexpr Block kMics5{{grp_M, MT_NONGATED},
                       {grp_M, MT_GATED},
                       {grp_M, MT_ERL},
                       {grp_M, MT_ERLE},
                       {grp_M, MT_ERL_ERLE}};
constexpr Block kMics2{{grp_M, MT_NONGATED}, {grp_M, MT_GATED}};
constexpr Block kOutputs{{grp_O, MT_POSTGAIN}};
constexpr Block kTelco{{grp_TELCOTX, MT_INPUT},
                       {grp_TELCOTX, MT_POSTGAIN},
                       {grp_TELCORX, MT_INPUT},
                       {grp_TELCORX, MT_POSTGAIN},
                       {grp_TELCORX, MT_ERL},
                       {grp_TELCORX, MT_ERLE},
                       {grp_TELCORX, MT_ERL_ERLE}};
constexpr Block kProcessing{{grp_P, MT_INPUT}, {grp_P, MT_POSTGAIN}, {grp_P, MT_NONGATED}};
constexpr Block kFaders{{grp_F, MT_POSTGAIN}};

// Appends the blocks in argument order, which becomes the order of the list. For example kInputs,
// kOutputs and kTelco give 5 + 1 + 7 = 13 entries, with the output meter at index 5.
std::vector<MeterEntry> Join(std::initializer_list<Block> blocks) {
    std::vector<MeterEntry> list;
    for (const Block& block : blocks) {
        list.insert(list.end(), block.begin(), block.end());
    }
    return list;
}

// Top of the bar at each of a microphone's coarse-gain settings; the bottom lies 50 dB below.
constexpr std::array kCoarseGains{0, 7, 14, 21, 28, 35, 41, 50, 56};

// Microphone channels above this one get the default scale for an input meter, whatever their
// coarse gain.
constexpr int kLastCoarseGainChannel = 8;

}  // namespace

std::vector<MeterEntry> MeterListFor(int unitType) {
    switch (unitType) {
        case ID_QVXTykUnit:
        case ID_DovranceSarnUnit:
            return Join({kInputs, kMics5, kOutputs, kTelco, kProcessing, kFaders});
        case ID_QVXQarUnit:
            return Join({kInputs, kMics5, kOutputs, kProcessing, kFaders});
        case ID_QVXPluxUnit:
            return Join({kInputs, kOutputs, kTelco});
        case ID_DovranceQZUnit:
            return Join({kInputs, kMics5, kProcessing, kFaders});
        case ID_DovranceMorkUnit:
            return Join({kInputs, kMics2, kOutputs, kProcessing, kFaders});
        default:
            return {};
    }
}

QString MeterLabel(int group, int meterType) {
    for (const LabelRow& row : kLabels) {
        if (row.group == group && row.type == meterType) {
            return QString::fromLatin1(row.label);
        }
    }
    return QStringLiteral("Invalid Meter");
}

int RestoredTypeIndex(const std::vector<MeterEntry>& list, int parentGroup, int meterType) {
    // The lists have no grp_L entries, and their grp_M entries do not cover the input and
    // post-gain types, so both parents may also match a grp_I entry. A stored grp_M with
    // MT_POSTGAIN therefore lands on index 1 of a list that starts with kInputs.
    const bool inputChannel = parentGroup == grp_M || parentGroup == grp_L;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const MeterEntry& entry = list[i];
        if (entry.type == meterType &&
            (entry.group == parentGroup || (inputChannel && entry.group == grp_I))) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QString MeterChannelText(int group, int number) {
    if (group == grp_P) {
        // Numbers start at 1: 64 + 1 is 65, the code of "A", so block 3 reads "C".
        return QString(QChar(64 + number));
    }
    return QString::number(number);
}

MeterScale ScaleFor(int group, int channel, int meterType, int coarseGain, MeterScale current) {
    if (group == grp_M && channel <= kLastCoarseGainChannel && meterType == MT_INPUT) {
        // Only an exact match counts. Any other gain hands back the caller's scale, so the bar
        // keeps its present range.
        if (std::find(kCoarseGains.begin(), kCoarseGains.end(), coarseGain) == kCoarseGains.end()) {
            return current;
        }
        // Both ends shift down by the gain, so the span stays 50 dB: a gain of 28 gives 20 - 28 =
        // -8 at the top and -30 - 28 = -58 at the bottom.
        return {kDefaultMeterScale.top - coarseGain, kDefaultMeterScale.bottom - coarseGain, false};
    }
    if (group == grp_P && meterType == MT_POSTGAIN) {
        // This is the one scale here that sets the reversed flag.
        return {0, -40, true};
    }
    if ((group == grp_M || group == grp_TELCORX) && meterType == MT_ERL_ERLE) {
        return {0, -50, false};
    }
    if (group == grp_I && meterType == MT_AGC) {
        return {18, -18, false};
    }
    return kDefaultMeterScale;
}

}  // namespace diagnostics
