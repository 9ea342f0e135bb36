/*
 * Turns report rows that have already been read into page layouts, with widths and heights in
 * points. Each public layout function starts from Frame, which supplies the title, orientation,
 * page header and footer, and then appends sections whose bands stand in print order. A table is a
 * vector of columns plus rows of cells matched to them by position, so a change to one list needs
 * the same change in the other. The unit and site reports share AppendUnitSections and differ
 * there by a single flag. Nothing is painted while a layout is built; the header and footer are
 * stored as functions to be called later.
 */
#include "console/diagnostics/report_layouts.h"

#include <QLocale>
#include <QPainter>
#include <QRegularExpression>

#include "console/diagnostics/report_bands.h"

namespace diagnostics {

namespace {

// Two half-inch margins take 72 points off the page: 612 points (8.5 inches) leave 540, and 792
// points (11 inches) leave 720. Tables that fill the page have column widths adding up to one of
// these figures, so widening one column means narrowing another.
constexpr double kPortraitWidth = 540;  // points between half-inch margins
constexpr double kLandscapeWidth = 720;
constexpr int kMorkType = 55;  // units without echo or noise cancellation

// Pass `headings` only when one table runs through the whole report and its headings belong in the
// page header. With an empty vector the header holds just the title, and the caller puts column
// headings into its own sections.
ReportLayout Frame(const QString& title,
                   QPageLayout::Orientation orientation,
                   std::vector<Column> headings,
                   const QDateTime& printed) {
    ReportLayout layout;
    layout.title = title;
    layout.orientation = orientation;
    const double width = orientation == QPageLayout::Landscape ? kLandscapeWidth : kPortraitWidth;
    Band titleBand = TextBand(title, 14, true, width);
    // Without headings this band has no paint function, and the header function below tests for
    // that before calling it.
    Band headingBand = headings.empty() ? Band{} : ColumnHeadingsBand(headings);
    // The 6 extra points are the 4 between the title and the headings plus 2 below them. They are
    // added even when there are no headings, which leaves a small gap under the title.
    layout.pageHeader = {
        titleBand.height + headingBand.height + 6,
        [titleBand, headingBand](QPainter& painter, const QRectF& rect) {
            // Both bands are captured by value because this function runs after Frame has returned
            // and its locals are gone. The title is given only its own height, not the whole
            // header rectangle, so that it stays clear of the headings.
            titleBand.paint(painter, {rect.topLeft(), QSizeF(rect.width(), titleBand.height)});
            if (headingBand.paint) {
                headingBand.paint(painter,
                                  {rect.left(),
                                   rect.top() + titleBand.height + 4,
                                   rect.width(),
                                   headingBand.height});
            }
        }};
    layout.footerHeight = 18;
    // The time becomes text once, while the layout is being built, and the function keeps that
    // string. Every page therefore shows the same time, however long the drawing takes; only the
    // page number and count arrive with each call.
    layout.paintFooter = [time = FooterTime(printed)](
                             QPainter& painter, const QRectF& rect, int page, int count) {
        PaintFooter(painter, rect, time, page, count);
    };
    return layout;
}

Cell Text(const QString& text) {
    return {.text = text};
}

// Integers widen to double on the way in, so whole numbers and fractions share the one formatter,
// Plain.
Cell Number(double value) {
    return {.text = Plain(value)};
}

// `isCheck` gives the kind of cell and `checked` its state, so false yields an unchecked cell and
// not an empty text cell.
Cell Check(bool checked) {
    Cell cell;
    cell.isCheck = true;
    cell.checked = checked;
    return cell;
}

// A missing value gives a blank cell, which keeps it distinct from a real 0: an empty optional
// prints nothing, while one holding 0 goes through Plain.
Cell Optional(const std::optional<double>& value) {
    return {.text = value ? Plain(*value) : QString()};
}

// Marks the cell instead of removing it, so the row keeps its cell count and the cells after it
// stay under their own columns.
Cell Hidden(Cell cell, bool hidden) {
    cell.hidden = hidden;
    return cell;
}

// A unit section: its heading, the blocks over its columns, its headings and rows.
Section TableSection(const QString& heading,
                     const std::vector<HeadingBlock>& blocks,
                     const std::vector<Column>& columns,
                     std::vector<std::vector<Cell>> rows,
                     double width) {
    Section section;
    // The whole table is one section, so this flag covers the heading, the column headings and the
    // rows together.
    section.keepTogether = true;
    section.bands.push_back(TextBand(heading, 9, true, width));
    // Tables without grouped columns pass no blocks, and then get no block band at all rather than
    // an empty one.
    if (!blocks.empty()) {
        section.bands.push_back(HeadingBlocksBand(blocks));
    }
    section.bands.push_back(ColumnHeadingsBand(columns));
    // The loop variable is a non-const reference so that the cells can be moved out. `rows` is
    // this function's own parameter, taken by value, so emptying it does not touch the caller's
    // data.
    for (auto& row : rows) {
        section.bands.push_back(RowBand(columns, std::move(row)));
    }
    // A band with a height and no paint function is blank space, here 6 points between this table
    // and the next section.
    section.bands.push_back({6, {}});
    return section;
}

// A point is 1/72 inch, so 1.6667 inches come to about 120 points.
double Inches(double inches) {
    return inches * 72;
}

// The table has exactly one row, built from the unit's header. Its columns add up to 630 of the
// 720 points across the page.
Section UnitPropertiesSection(const UnitHeaderRow& h, bool withCaption) {
    const std::vector<Column> columns{{QStringLiteral("Unit Name"), 200},
                                      {QStringLiteral("Audio Master"), 70},
                                      {QStringLiteral("IP Address"), 90},
                                      {QStringLiteral("DHCP"), 40},
                                      {QStringLiteral("Telco Country Code"), 100},
                                      {QStringLiteral("Baud Rate"), 60},
                                      {QStringLiteral("Flow Control"), 70}};
    Section section = TableSection(QStringLiteral("Unit Properties"),
                                   {},
                                   columns,
                                   {{Text(h.deviceFullName),
                                     Text(h.audioMaster),
                                     Text(h.ipAddress),
                                     Check(h.dhcp),
                                     Text(h.telcoCountryCode),
                                     Number(h.baudRate),
                                     Text(h.flowControl)}},
                                   kLandscapeWidth);
    if (withCaption) {
        // The caption goes in front of the "Unit Properties" heading but inside the same section,
        // so the section's keepTogether flag covers it too. A separate section would leave the
        // unit's name outside that flag.
        section.bands.insert(section.bands.begin(),
                             TextBand(h.deviceFullName, 11, true, kLandscapeWidth));
    }
    return section;
}

// Lays out 22 columns that fill the 720 points exactly: 120 for the channel, name and two gains,
// 152 for the five AEC and NC columns, and 448 for the thirteen gain and gating columns, all
// rounded. A unit of kMorkType keeps the same grid with the middle five columns blank.
Section MicSection(const UnitReport& unit) {
    const bool mork = unit.header.typeId == kMorkType;
    // Returns an empty heading for a kMorkType unit instead of dropping the column, so that one
    // column list and one row shape serve every unit type.
    const auto aec = [mork](const char* heading) {
        return mork ? QString() : QString::fromLatin1(heading);
    };
    const double narrow = 22;  // the gains
    const double channelWidth = 28;
    // The five columns share the span from 1.6667 to 3.7813 inches: about 272.25 less 120 points,
    // divided by 5, or 30.45 points each.
    const double aecWidth = (Inches(3.7813) - Inches(1.6667)) / 5;  // the five AEC and NC columns
    // What is left to the right of 3.7813 inches, about 447.75 points, is divided by 13, or 34.44
    // points each.
    const double w = (kLandscapeWidth - Inches(3.7813)) / 13;       // the gain and gating columns
    // The blocks have to end where their columns end. Without the two middle blocks, the first one
    // stretches from 120 to 272.25 points to cover their space; otherwise "Automatic Gain" and
    // "Gating" would slide left, away from their columns.
    std::vector<HeadingBlock> blocks{{QString(), mork ? Inches(3.7813) : Inches(1.6667), true}};
    if (!mork) {
        blocks.push_back({QStringLiteral("AEC Settings"), 3 * aecWidth, true});
        blocks.push_back({QStringLiteral("Noise Cancelation"), 2 * aecWidth, true});
    }
    blocks.push_back({QStringLiteral("Automatic Gain"), 5 * w, true});
    blocks.push_back({QStringLiteral("Gating"), 8 * w, true});
    // The name takes what the channel and the two gains leave of the first 120 points: 120 - 28 -
    // 2 * 22 = 48.
    const double nameWidth = Inches(1.6667) - channelWidth - 2 * narrow;
    const std::vector<Column> columns{{QStringLiteral("Channel"), channelWidth},
                                      {QStringLiteral("Channel Name"), nameWidth},
                                      {QStringLiteral("Coarse Gain"), narrow},
                                      {QStringLiteral("Fine Gain"), narrow},
                                      {aec("Enabled"), aecWidth},
                                      {aec("NLP"), aecWidth},
                                      {aec("Reference"), aecWidth},
                                      {aec("NC"), aecWidth},
                                      {aec("Depth"), aecWidth},
                                      {QStringLiteral("Type"), w},
                                      {QStringLiteral("Max Gain"), w},
                                      {QStringLiteral("Target"), w},
                                      {QStringLiteral("Response Time"), w},
                                      {QStringLiteral("Thres- hold"), w},
                                      {QStringLiteral("Type"), w},
                                      {QStringLiteral("Ratio"), w},
                                      {QStringLiteral("Hold  Time"), w},
                                      {QStringLiteral("Off Attn"), w},
                                      {QStringLiteral("Decay Rate"), w},
                                      {QStringLiteral("Chair Man"), w},
                                      {QStringLiteral("Adapt Ambient Mode"), w},
                                      {QStringLiteral("Adapt Level"), w}};
    std::vector<std::vector<Cell>> rows;
    for (const UnitMicRow& m : unit.mics) {
        // The rows go by the type stored in each microphone row, while the headings above go by
        // the type in the unit header. Both have to carry the same type for blank headings to
        // stand over hidden cells.
        const bool hide = m.typeId == kMorkType;
        // One cell per column, 22 in all, in the order of `columns`. The four automatic gain
        // figures are optional and can print blank, whereas the gating figures are plain values
        // that are printed as they are.
        rows.push_back({Number(m.channelNumber),
                        Text(m.channelName),
                        Number(m.gainCoarse),
                        Text(OneDecimal(m.gainFine)),
                        Hidden(Check(m.aecState), hide),
                        Hidden(Text(m.aecNlp), hide),
                        Hidden(Text(m.aecReference), hide),
                        Hidden(Check(m.noiseCancellation), hide),
                        Hidden(Text(Decibels(m.noiseCancellationDistance)), hide),
                        Text(m.automaticGainType),
                        Optional(m.automaticGainMaxGain),
                        Optional(m.automaticGainTarget),
                        Optional(m.automaticGainResponseTime),
                        Optional(m.automaticGainThreshold),
                        Text(m.gatingType),
                        Number(m.gatingGateRatio),
                        Text(TwoDecimals(m.gatingHoldTime)),
                        Number(m.gatingOffAttenuation),
                        Text(m.gatingDecayRate),
                        Check(m.gatingChairman),
                        Text(m.gatingAdaptiveAmbientMode),
                        Number(m.gatingAdaptiveLevel)});
    }
    return TableSection(
        QStringLiteral("Microphone Channels"), blocks, columns, std::move(rows), kLandscapeWidth);
}

// `withAgcColumn` has to be honoured in three places: the column list, the width of the "Automatic
// Gain" block and the cells of each row. If one of them disagreed, everything to the right of
// "Mute" would shift.
Section InputSection(const UnitReport& unit, bool withAgcColumn) {
    std::vector<Column> columns{{QStringLiteral("Channel"), 40},
                                {QStringLiteral("Channel Name"), 120},
                                {QStringLiteral("Gain"), 40},
                                {QStringLiteral("Mute"), 40}};
    if (withAgcColumn) {
        columns.push_back({QStringLiteral("AGC"), 40});
    }
    for (const char* heading : {"Target", "Max Gain", "Threshold", "Response Time"}) {
        columns.push_back({QString::fromLatin1(heading), 50});
    }
    // The block spans the optional 40-point AGC column and the four 50-point ones: 240 points with
    // AGC, 200 without. The block before it is 240 wide, the sum of the first four columns (40 +
    // 120 + 40 + 40).
    const double agcWidth = (withAgcColumn ? 40 : 0) + 4 * 50;
    std::vector<std::vector<Cell>> rows;
    for (const UnitInputRow& r : unit.inputs) {
        std::vector<Cell> row{Number(r.channelNumber),
                              Text(r.channelName),
                              Text(OneDecimal(r.fineGain)),
                              Check(r.mute)};
        if (withAgcColumn) {
            row.push_back(Check(r.agc));
        }
        // The values follow the order of the headings in the loop above. A braced list must have a
        // single element type, so the response time is converted to double to match the others.
        for (const double value : {r.target, r.maxGain, r.threshold, double(r.responseTime)}) {
            row.push_back(Number(value));
        }
        rows.push_back(std::move(row));
    }
    return TableSection(
        QStringLiteral("Input Channels"),
        {{QString(), 240, false}, {QStringLiteral("Automatic Gain"), agcWidth, true}},
        columns,
        std::move(rows),
        kLandscapeWidth);
}

Section TelcoRxSection(const UnitReport& unit) {
    // The name and twenty narrow columns across the page.
    const double nameWidth = 80;
    // With 80 points for the name, each of the twenty other columns gets (720 - 80) / 20 = 32
    // points.
    const double w = (kLandscapeWidth - nameWidth) / 20;
    std::vector<Column> columns{{QStringLiteral("Channel"), w},
                                {QStringLiteral("Channel Name"), nameWidth},
                                {QStringLiteral("Rx Boost Enabled"), w},
                                {QStringLiteral("Rx Boost"), w},
                                {QStringLiteral("Vorell Phase"), w},
                                {QStringLiteral("ALC"), w},
                                {QStringLiteral("Mute"), w},
                                {QStringLiteral("Gain"), w},
                                {QStringLiteral("NC"), w},
                                {QStringLiteral("Depth"), w}};
    // These eleven columns are the ones under the "Telco Settings" block, whose width is given as
    // 11 * w below; adding a heading here changes that figure and the divisor 20 above.
    for (const char* heading : {"Auto Answer",
                                "Auto Disconnect",
                                "Ring Type",
                                "Telco Adaption",
                                "Hook Flash",
                                "DTMF Level",
                                "Audible Ring",
                                "Ring Level",
                                "Audible Hook",
                                "Hook Level",
                                "Dial Tone Level"}) {
        columns.push_back({QString::fromLatin1(heading), w});
    }
    std::vector<std::vector<Cell>> rows;
    for (const UnitTelcoRxRow& r : unit.telcoRx) {
        // Twenty-one cells, in column order. The "ALC" column is filled from `receiveAgc`, so the
        // heading and the field go by different names.
        rows.push_back({Number(r.channelNumber),
                        Text(r.channelName),
                        Check(r.boostEnabled),
                        Number(r.receiveBoost),
                        Check(r.vorellphase),
                        Check(r.receiveAgc),
                        Check(r.mute),
                        Text(OneDecimal(r.fineGain)),
                        Check(r.noiseCancellation),
                        Number(r.noiseCancellationDepth),
                        Text(r.autoAnswer),
                        Text(r.autoDisconnect),
                        Number(r.ringType),
                        Text(r.telcoAdaption),
                        Number(r.hookFlash),
                        Number(r.dtmfLevel),
                        Check(r.audibleRingIndication),
                        Number(r.audibleRingLevel),
                        Check(r.audibleHookIndication),
                        Number(r.audibleHookLevel),
                        Number(r.dialToneLevel)});
    }
    // The first block covers the name and seven narrow columns, 80 + 7 * 32 = 304 points. Noise
    // cancellation adds 64 and the telco settings 352, which brings the blocks to the full 720.
    return TableSection(QStringLiteral("Telco Rx Channels"),
                        {{QString(), nameWidth + 7 * w, false},
                         {QStringLiteral("Noise Cancelation"), 2 * w, true},
                         {QStringLiteral("Telco Settings"), 11 * w, true}},
                        columns,
                        std::move(rows),
                        kLandscapeWidth);
}

// A plain table of 280 points without grouped columns. The gain comes before NOM and mute here,
// unlike in the Telco Tx table.
Section OutputSection(const UnitReport& unit) {
    const std::vector<Column> columns{{QStringLiteral("Chnl"), 40},
                                      {QStringLiteral("Channel Name"), 120},
                                      {QStringLiteral("Gain"), 40},
                                      {QStringLiteral("NOM"), 40},
                                      {QStringLiteral("Mute"), 40}};
    std::vector<std::vector<Cell>> rows;
    for (const UnitOutputRow& r : unit.outputs) {
        rows.push_back({Number(r.channelNumber),
                        Text(r.channelName),
                        Text(OneDecimal(r.fineGain)),
                        Check(r.nom),
                        Check(r.mute)});
    }
    return TableSection(
        QStringLiteral("Output Channels"), {}, columns, std::move(rows), kLandscapeWidth);
}

Section TelcoTxSection(const UnitReport& unit) {
    const std::vector<Column> columns{{QStringLiteral("Chnl"), 40},
                                      {QStringLiteral("Channel Name"), 120},
                                      {QStringLiteral("NOM"), 40},
                                      {QStringLiteral("Mute"), 40},
                                      {QStringLiteral("Gain"), 40}};
    std::vector<std::vector<Cell>> rows;
    for (const UnitTelcoTxRow& r : unit.telcoTx) {
        // The gain is the last cell here, after NOM and mute, so this row cannot be swapped with
        // the one in OutputSection even though both tables have the same five headings.
        rows.push_back({Number(r.channelNumber),
                        Text(r.channelName),
                        Check(r.nom),
                        Check(r.mute),
                        Text(OneDecimal(r.fineGain))});
    }
    return TableSection(
        QStringLiteral("Telco Tx Channels"), {}, columns, std::move(rows), kLandscapeWidth);
}

// Thirteen columns, twelve of 45 points and a name of 120, which make 660 of the 720 points
// available.
Section ProcessingSection(const UnitReport& unit) {
    const double w = 45;
    std::vector<Column> columns{{QStringLiteral("Channel"), w},
                                {QStringLiteral("Channel Name"), 120},
                                {QStringLiteral("Gain"), w},
                                {QStringLiteral("Mute"), w}};
    // "Enabled" appears twice on purpose: the first seven headings belong to the compressor and
    // the last two to the delay, and only the blocks above the columns tell them apart.
    for (const char* heading : {"Enabled",
                                "Group",
                                "Post Compressor Gain",
                                "Threshold",
                                "Attack",
                                "Ratio",
                                "Release",
                                "Enabled",
                                "Delay"}) {
        columns.push_back({QString::fromLatin1(heading), w});
    }
    std::vector<std::vector<Cell>> rows;
    for (const UnitProcessingRow& r : unit.processing) {
        // `compSelect` fills the compressor's "Enabled" column and `enable` the delay's. Both are
        // check cells, so exchanging them would compile and still look plausible on the page.
        rows.push_back({Number(r.channelNumber),
                        Text(r.channelName),
                        Text(OneDecimal(r.fineGain)),
                        Check(r.mute),
                        Check(r.compSelect),
                        Text(r.compressorGroup),
                        Number(r.postCompressorGain),
                        Number(r.threshold),
                        Number(r.attack),
                        Text(r.ratio),
                        Number(r.release),
                        Check(r.enable),
                        Text(TwoDecimals(r.delay))});
    }
    // The blocks are 120 + 3 * 45 = 255, 7 * 45 = 315 and 2 * 45 = 90 points wide, matching the
    // four channel columns, the seven compressor columns and the two delay columns.
    return TableSection(QStringLiteral("Processing Channels"),
                        {{QString(), 120 + 3 * w, false},
                         {QStringLiteral("Compressor"), 7 * w, true},
                         {QStringLiteral("Delay"), 2 * w, true}},
                        columns,
                        std::move(rows),
                        kLandscapeWidth);
}

// The columns and cells are the same as the first four of the input table; faders have nothing
// further to show.
Section FaderSection(const UnitReport& unit) {
    const std::vector<Column> columns{{QStringLiteral("Chnl"), 40},
                                      {QStringLiteral("Channel Name"), 120},
                                      {QStringLiteral("Gain"), 40},
                                      {QStringLiteral("Mute"), 40}};
    std::vector<std::vector<Cell>> rows;
    for (const UnitFaderRow& r : unit.faders) {
        rows.push_back({Number(r.channelNumber),
                        Text(r.channelName),
                        Text(OneDecimal(r.fineGain)),
                        Check(r.mute)});
    }
    return TableSection(
        QStringLiteral("Fader Channels"), {}, columns, std::move(rows), kLandscapeWidth);
}

// A channel section prints only when the unit has channels of its kind.
void AppendUnitSections(ReportLayout& layout, const UnitReport& unit, bool inSite) {
    // The properties come first and print for every unit, even one without channels. `inSite` adds
    // the unit's caption, which tells the units of a site report apart, and further down it leaves
    // out the AGC column of the inputs.
    layout.sections.push_back(UnitPropertiesSection(unit.header, inSite));
    // The section is an argument, so it is built before `any` is tested, and for an empty channel
    // list the finished table is simply dropped. The section functions must therefore cope with
    // empty lists.
    const auto add = [&](bool any, Section section) {
        if (any) {
            layout.sections.push_back(std::move(section));
        }
    };
    add(!unit.mics.empty(), MicSection(unit));
    add(!unit.inputs.empty(), InputSection(unit, !inSite));
    add(!unit.telcoRx.empty(), TelcoRxSection(unit));
    add(!unit.outputs.empty(), OutputSection(unit));
    add(!unit.telcoTx.empty(), TelcoTxSection(unit));
    add(!unit.processing.empty(), ProcessingSection(unit));
    add(!unit.faders.empty(), FaderSection(unit));
}

}  // namespace

// The C locale keeps the text independent of the user's settings. With AP in the format the hour
// runs on a 12-hour clock: 5 March 2024 at 14:07:09 gives "3/5/24 2:07:09 PM".
QString FooterTime(const QDateTime& printed) {
    return QLocale::c().toString(printed, QStringLiteral("M/d/yy h:mm:ss AP"));
}

ReportLayout DeviceListLayout(const std::vector<DeviceReportRow>& rows, const QDateTime& printed) {
    ReportLayout layout =
        Frame(QStringLiteral("Audio Visual Device Report"), QPageLayout::Portrait, {}, printed);
    const std::vector<Column> columns{{QStringLiteral("Name"), 150},
                                      {QStringLiteral("Type"), 100},
                                      {QStringLiteral("Manufacturer"), 110},
                                      {QStringLiteral("Model"), 110},
                                      {QStringLiteral("Price"), 70}};
    // One pass makes one section per run of equal types. `i` is advanced only by the inner loop,
    // which takes at least one row because `type` comes from rows[i] itself, so the outer loop
    // always ends. No rows means no sections.
    for (std::size_t i = 0; i < rows.size();) {
        Section group;
        // The first row of the run names the group, and the column headings are repeated under
        // each name, which is why Frame was given none.
        group.bands.push_back(TextBand(rows[i].typeName, 10, true, kPortraitWidth));
        group.bands.push_back(ColumnHeadingsBand(columns));
        const int type = rows[i].type;
        // Only neighbouring rows are compared, so the rows must arrive with equal types side by
        // side. Types 3, 3, 7 give two groups, but 3, 7, 3 would give three, with type 3 headed
        // twice.
        for (; i < rows.size() && rows[i].type == type; ++i) {
            const DeviceReportRow& r = rows[i];
            group.bands.push_back(RowBand(columns,
                                          {Text(r.name),
                                           Text(r.category),
                                           Text(r.manufacturer),
                                           Text(r.model),
                                           Text(r.price)}));
        }
        group.bands.push_back({6, {}});
        layout.sections.push_back(std::move(group));
    }
    return layout;
}

ReportLayout EventLogLayout(const std::vector<EventLogRow>& rows, const QDateTime& printed) {
    const std::vector<Column> columns{{QStringLiteral("Time Stamp"), 120},
                                      {QStringLiteral("Event Code"), 60},
                                      {QStringLiteral("Message"), 300},
                                      {QStringLiteral("Extra Data"), 240}};
    // The same `columns` go to the page header and to the rows, which keeps the headings aligned
    // with the text below. Their widths add up to the landscape 720 points: 120 + 60 + 300 + 240.
    ReportLayout layout =
        Frame(QStringLiteral("Event Log Report"), QPageLayout::Landscape, columns, printed);
    Section details;
    for (const EventLogRow& r : rows) {
        details.bands.push_back(
            RowBand(columns,
                    {Text(r.timeStamp), Text(r.eventCode), Text(r.message), Text(r.extraData)},
                    true));
    }
    // The section is added even for an empty log; it then has no bands, and the report consists of
    // its page header and footer.
    layout.sections.push_back(std::move(details));
    return layout;
}

ReportLayout MacroDetailLayout(const std::vector<MacroDetailRow>& rows, const QDateTime& printed) {
    ReportLayout layout =
        Frame(QStringLiteral("Macro Detail Report"), QPageLayout::Portrait, {}, printed);
    // The unit and macro details are repeated in the rows, so the first row stands for them all.
    // For a macro without rows a default-constructed row takes its place, as front() must not be
    // called on an empty vector.
    const MacroDetailRow first = rows.empty() ? MacroDetailRow{} : rows.front();
    Section header;
    header.bands.push_back(LabelValueBand(QStringLiteral("Unit Name"), first.unitName, 100));
    header.bands.push_back(LabelValueBand(QStringLiteral("Unit ID"), first.unitId, 100));
    header.bands.push_back(LabelValueBand(QStringLiteral("Macro Name"), first.macroName, 100));
    header.bands.push_back(
        LabelValueBand(QStringLiteral("Macro Number"), QString::number(first.macroNumber), 100));
    // The label gets an empty value because the description follows as a band of its own, with the
    // full page width for longer text.
    header.bands.push_back(LabelValueBand(QStringLiteral("Description"), QString(), 100));
    header.bands.push_back(TextBand(first.description, 8, false, kPortraitWidth));
    header.bands.push_back(TextBand(QStringLiteral("Macro Commands"), 10, true, kPortraitWidth));
    const std::vector<Column> columns{{QStringLiteral("Line"), 40},
                                      {QStringLiteral("Type"), 40},
                                      {QStringLiteral("Device"), 50},
                                      {QStringLiteral("Command"), 410}};
    header.bands.push_back(ColumnHeadingsBand(columns));
    // The command rows join the same section as the details above them, so this report is a single
    // section in spite of the variable's name.
    for (const MacroDetailRow& r : rows) {
        header.bands.push_back(RowBand(columns,
                                       {Number(r.lineNumber),
                                        Text(r.lineDeviceType),
                                        Text(r.lineDeviceId),
                                        Text(r.lineCommand)},
                                       true));
    }
    layout.sections.push_back(std::move(header));
    return layout;
}

ReportLayout ChannelRouteLayout(const ChannelRoutingReport& report, const QDateTime& printed) {
    ReportLayout layout =
        Frame(QStringLiteral("Channel Route Report"), QPageLayout::Portrait, {}, printed);
    Section body;
    body.bands.push_back(LabelValueBand(QStringLiteral("Unit Name"), report.unitName, 100));
    body.bands.push_back(LabelValueBand(QStringLiteral("Channel Name"), report.channelName, 100));
    body.bands.push_back(LabelValueBand(QStringLiteral("Channel Type"), report.channelType, 100));
    body.bands.push_back(LabelValueBand(QStringLiteral("Mute"), report.mute, 100));
    // The four widths fill the portrait page: 160 + 140 + 140 + 100 = 540. The headings print even
    // when the channel has no routes.
    const std::vector<Column> columns{{QStringLiteral("Unit Name"), 160},
                                      {QStringLiteral("Channel Name"), 140},
                                      {QStringLiteral("Channel Type"), 140},
                                      {QStringLiteral("Mute Status"), 100}};
    body.bands.push_back(ColumnHeadingsBand(columns));
    for (const ChannelRoutingRow& r : report.rows) {
        body.bands.push_back(RowBand(columns,
                                     {Text(r.toUnitNameId),
                                      Text(r.toChannelName),
                                      Text(r.toChannelType),
                                      Text(r.toMuteStatus)}));
    }
    layout.sections.push_back(std::move(body));
    return layout;
}

ReportLayout UnitReportLayout(const UnitReport& unit, const QDateTime& printed) {
    ReportLayout layout =
        Frame(QStringLiteral("Dovrance Unit Report"), QPageLayout::Landscape, {}, printed);
    // Passing false leaves out the caption above the properties, since the report covers a single
    // unit, and keeps the AGC column in the input table.
    AppendUnitSections(layout, unit, false);
    return layout;
}

ReportLayout SiteReportLayout(const SiteReport& site, const QDateTime& printed) {
    // Frame gets an empty title so that no title text repeats in the page headers; the large title
    // is a band on the first page instead. Setting `layout.title` afterwards does not bring it
    // back, because Frame has already built the header band from the empty string.
    ReportLayout layout = Frame(QString(), QPageLayout::Landscape, {}, printed);
    layout.title = QStringLiteral("Site Report");
    const SiteReportHeader& h = site.header;
    Section title;
    // Ends the page after the site's details, so that the first unit starts on a new one.
    title.pageBreakAfter = true;
    title.bands.push_back(
        TextBand(QStringLiteral("Dovrance Site Report"), 16, true, kLandscapeWidth));
    // Printed in this order. An empty field still prints its label, so each site report has the
    // same thirteen lines.
    const std::pair<const char*, QString> values[] = {{"Site Name", h.siteName},
                                                      {"Company", h.company},
                                                      {"Building", h.building},
                                                      {"City", h.city},
                                                      {"State", h.state},
                                                      {"Country", h.country},
                                                      {"Region", h.region},
                                                      {"Control Master Unit", h.controlMasterUnit},
                                                      {"SNMP Manager IP", h.snmpManagerIp},
                                                      {"SMTP Server IP", h.smtpServerIp},
                                                      {"Email Notification", h.emailNotification},
                                                      {"Time Server 1", h.timeServer1},
                                                      {"Time Server 2", h.timeServer2}};
    for (const auto& [label, value] : values) {
        title.bands.push_back(LabelValueBand(QString::fromLatin1(label), value, 140));
    }
    layout.sections.push_back(std::move(title));
    // The units keep the order they have in the report, and each one adds its properties followed
    // by the tables for which it has channels.
    for (const UnitReport& unit : site.units) {
        AppendUnitSections(layout, unit, true);
    }
    return layout;
}

ReportLayout ConversionLogLayout(const QString& lines, const QDateTime& printed) {
    ReportLayout layout =
        Frame(QStringLiteral("Conversion Log"), QPageLayout::Portrait, {}, printed);
    Section memo;
    // Accepts both Windows and Unix line breaks and keeps empty parts, so blank lines in the log
    // remain as spacing. "a\r\nb\n" gives three bands: "a", "b" and an empty one after the last
    // break.
    for (const QString& line : lines.split(QRegularExpression(QStringLiteral("\r?\n")))) {
        memo.bands.push_back(TextBand(line, 8, false, kPortraitWidth));
    }
    layout.sections.push_back(std::move(memo));
    return layout;
}

}  // namespace diagnostics
