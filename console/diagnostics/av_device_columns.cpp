/*
 * Keeps the layout of the device table in one constant array and derives the rest from it. A
 * column's position in that array is its index everywhere: in a DeviceRow, in the kCol constants
 * of the header and in the column lists of a file read back. Callers turn a name into an index,
 * walk the columns through a span, or ask for a fresh row whose values follow each column's kind.
 * Grid labels come from a second, shorter table, then from name endings, and last from the column
 * name itself. Nothing here changes at run time.
 */
#include "console/diagnostics/av_device_columns.h"

#include <array>

namespace diagnostics {

namespace {

using K = ColumnKind;

// The order is a contract: moving or inserting an entry shifts the index of the columns behind it,
// and the kCol constants must follow. The array size must be changed together with the entries,
// because a size too large still compiles and leaves entries with a null name. Text columns give
// their length as the third value; the other kinds keep 0.
constexpr std::array<DeviceColumn, 54> kColumns{{
    {"dp_id", K::AutoIncrement},
    {"dp_readonly", K::Boolean},
    {"dp_type", K::Word},
    {"dp_subtype", K::Word},
    {"dp_name", K::Text, kDeviceTextLength},
    {"dp_manufacturer", K::Text, kDeviceTextLength},
    {"dp_model", K::Text, kDeviceTextLength},
    {"dp_price", K::Currency},
    {"dp_input_gain", K::Float},
    {"dp_coarse_gain", K::Float},
    {"dp_fine_gain", K::Float},
    {"dp_output_gain", K::Float},
    {"dp_stereo_input", K::Boolean},
    {"dp_stereo_output", K::Boolean},
    {"dp_channels", K::Word},
    {"dp_use_filter1", K::Boolean},
    {"dp_filter1_type", K::Word},
    {"dp_filter1_frequency", K::Float},
    {"dp_filter1_gain", K::Float},
    {"dp_filter1_bandwidth", K::Float},
    {"dp_use_filter2", K::Boolean},
    {"dp_filter2_type", K::Word},
    {"dp_filter2_frequency", K::Float},
    {"dp_filter2_gain", K::Float},
    {"dp_filter2_bandwidth", K::Float},
    {"dp_use_filter3", K::Boolean},
    {"dp_filter3_type", K::Word},
    {"dp_filter3_frequency", K::Float},
    {"dp_filter3_gain", K::Float},
    {"dp_filter3_bandwidth", K::Float},
    {"dp_use_filter4", K::Boolean},
    {"dp_filter4_type", K::Word},
    {"dp_filter4_frequency", K::Float},
    {"dp_filter4_gain", K::Float},
    {"dp_filter4_bandwidth", K::Float},
    {"dp_mic_offset1", K::Float},
    {"dp_mic_offset2", K::Float},
    {"dp_mic_offset3", K::Float},
    {"dp_ceiling_to_table_distance", K::Word},
    {"dp_phantom_power", K::Boolean},
    {"dp_ptt_mode", K::Boolean},
    {"dp_ptt_threshold", K::Integer},
    {"dp_gain_use1", K::Boolean},
    {"dp_gain_fine1", K::Integer},
    {"dp_gain_course1", K::Integer},
    {"dp_gain_use3", K::Boolean},
    {"dp_gain_fine3", K::Integer},
    {"dp_gain_course3", K::Integer},
    {"dp_gain_use6", K::Boolean},
    {"dp_gain_fine6", K::Integer},
    {"dp_gain_course6", K::Integer},
    {"dp_gain_use9", K::Boolean},
    {"dp_gain_fine9", K::Integer},
    {"dp_gain_course9", K::Integer},
}};

struct Label {
    const char* column;
    const char* label;
};

// Joined to kColumns by exact column name, not by position, so the order here is free. A column
// without an entry, such as dp_type, goes on to the rules in DeviceColumnLabel.
constexpr std::array<Label, 21> kLabels{{
    {"dp_name", "Name"},
    {"dp_manufacturer", "Manufacturer"},
    {"dp_model", "Model"},
    {"dp_price", "Price"},
    {"dp_input_gain", "Input Gain"},
    {"dp_coarse_gain", "Coarse Gain"},
    {"dp_output_gain", "Output Gain"},
    {"dp_stereo_input", "Stereo Input"},
    {"dp_stereo_output", "Stereo Output"},
    {"dp_channels", "Channels"},
    {"dp_use_filter1", "Use Filter 1"},
    {"dp_use_filter2", "Use Filter 2"},
    {"dp_use_filter3", "Use Filter 3"},
    {"dp_use_filter4", "Use Filter 4"},
    {"dp_mic_offset1", "Mic Offset 1"},
    {"dp_mic_offset2", "Mic Offset 2"},
    {"dp_mic_offset3", "Mic Offset 3"},
    {"dp_ceiling_to_table_distance", "Ceiling to Table distance"},
    {"dp_phantom_power", "Phantom Power"},
    {"dp_ptt_mode", "PTT Mode"},
    {"dp_ptt_threshold", "PTT Threshold"},
}};

}  // namespace

// The span views a constant with static lifetime, so callers may keep it.
std::span<const DeviceColumn> DeviceColumns() {
    return kColumns;
}

// Tries the columns in order and returns the first match; the result can index kColumns and a full
// DeviceRow directly.
std::optional<int> DeviceColumnIndex(const QString& name) {
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        if (name.compare(QLatin1String(kColumns[i].name), Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

// Adds exactly one value per column, so that row[i] belongs to kColumns[i]. A new ColumnKind needs
// a case here, or the values after it would slip to the wrong index.
DeviceRow ClearedDeviceRow() {
    DeviceRow row;
    row.reserve(kColumns.size());
    for (const DeviceColumn& column : kColumns) {
        switch (column.kind) {
            case K::AutoIncrement:
                // An invalid QVariant, which stands for null.
                row.emplace_back();
                break;
            case K::Boolean:
                row.emplace_back(false);
                break;
            case K::Word:
            case K::Integer:
                row.emplace_back(0);
                break;
            case K::Float:
            case K::Currency:
                row.emplace_back(0.0);
                break;
            case K::Text:
                row.emplace_back(QString());
                break;
        }
    }
    return row;
}

// The index must lie within the table, since it is used without a check. Exact labels are tried
// before the name endings, so an entry in kLabels wins.
QString DeviceColumnLabel(int column) {
    const QLatin1String name(kColumns[static_cast<std::size_t>(column)].name);
    for (const Label& label : kLabels) {
        if (name == QLatin1String(label.column)) {
            return QString::fromLatin1(label.label);
        }
    }
    if (name.endsWith(QLatin1String("_frequency"))) {
        return QStringLiteral("Frequency");
    }
    // The prefix is needed because dp_input_gain and dp_output_gain end the same way:
    // dp_filter2_gain becomes "Gain", while those two have labels of their own.
    if (name.endsWith(QLatin1String("_gain")) && name.startsWith(QLatin1String("dp_filter"))) {
        return QStringLiteral("Gain");
    }
    if (name.endsWith(QLatin1String("_bandwidth"))) {
        return QStringLiteral("Bandwidth");
    }
    return name;
}

}  // namespace diagnostics
