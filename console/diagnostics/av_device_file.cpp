/*
 * Turns device rows into the text of an export file and back, working only on memory. Writing
 * formats each value by its column's kind, joins the values with commas and converts line by line
 * to the 8-bit code page. Reading reverses this: the bytes are cut into lines, each line is
 * decoded and split into fields, and each field is converted by the kind of the column the header
 * assigns to its position. The first error ends the reading, and the rows collected so far are
 * dropped with it. PlanImport also uses the value formatting to compare devices.
 */
#include "console/diagnostics/av_device_file.h"

#include <cmath>
#include <limits>

#include "platform/text/code_page.h"

namespace diagnostics {

namespace {

constexpr int kValueLimit = 512;
constexpr std::string_view kLineEnd = "\r\n";

// Prints four decimals, then strips what is not needed: 12.5 goes from "12.5000" to "12.5", and 3
// from "3.0000" through "3." to "3".
QString CurrencyText(double value) {
    // Rounding comes before the zero test so that an amount such as -0.00001 gives "0" and not
    // "-0.0000".
    const double rounded = std::round(value * 10000.0) / 10000.0;
    if (rounded == 0) {
        return QStringLiteral("0");
    }
    QString text = QString::number(rounded, 'f', 4);
    // The decimal point stops this loop, so 100 is cut to "100." and keeps its own zeros.
    while (text.endsWith(QLatin1Char('0'))) {
        text.chop(1);
    }
    if (text.endsWith(QLatin1Char('.'))) {
        text.chop(1);
    }
    return text;
}

QString FloatText(double value) {
    // Negative zero also equals 0, so it is written without a sign.
    return value == 0 ? QStringLiteral("0") : QString::number(value, 'g', 15);
}

// The text a"b is written as "a""b", which SplitFields turns back into a"b.
QString QuotedText(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Adds the line end after every line, the last one included.
void AppendLine(std::string& out, const QString& line) {
    out += WideToAnsi(std::u16string_view(reinterpret_cast<const char16_t*>(line.utf16()),
                                          static_cast<std::size_t>(line.size())));
    out += kLineEnd;
}

QString FromAnsi(std::string_view bytes) {
    const std::u16string wide = AnsiToWide(bytes);
    return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

// Remembers the quotes after they are stripped, because Converted needs them to tell an empty text
// from a null.
struct Field {
    QString text;
    bool quoted = false;
};

// Splits one line at the commas outside quotes; false when a quote is left open or text
// follows a closing quote.
bool SplitFields(const QString& line, std::vector<Field>& fields) {
    fields.clear();
    qsizetype i = 0;
    const qsizetype n = line.size();
    // Each pass starts at the beginning of a field and leaves i on the comma behind it or at the
    // end of the line. Thus "a,,b" gives three fields, "a," gives two with the last one empty, and
    // an empty line gives one empty field.
    while (true) {
        Field field;
        if (i < n && line[i] == QLatin1Char('"')) {
            field.quoted = true;
            ++i;
            while (true) {
                if (i >= n) {
                    return false;
                }
                if (line[i] == QLatin1Char('"')) {
                    // Two quotes in a row stand for one quote inside the value; a single one
                    // closes it.
                    if (i + 1 < n && line[i + 1] == QLatin1Char('"')) {
                        field.text += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field.text += line[i++];
            }
            if (i < n && line[i] != QLatin1Char(',')) {
                return false;
            }
        } else {
            // An unquoted field runs to the next comma, and a quote inside it is an ordinary
            // character.
            const qsizetype comma = line.indexOf(QLatin1Char(','), i);
            const qsizetype end = comma < 0 ? n : comma;
            field.text = line.mid(i, end - i);
            i = end;
        }
        fields.push_back(std::move(field));
        if (i >= n) {
            return true;
        }
        ++i;  // the comma
    }
}

// The result has two levels: nullopt means the text does not fit the column and the file is
// refused, while an invalid QVariant inside the optional is a valid null.
std::optional<QVariant> Converted(const DeviceColumn& column, const Field& field) {
    const QString text = field.text.left(kValueLimit);
    if (column.kind == ColumnKind::Text) {
        // Nothing between the commas is null, but a quoted "" is an empty text, matching what
        // DeviceFileValue writes for the two.
        if (!field.quoted && text.isEmpty()) {
            return QVariant();
        }
        return QVariant(text);
    }
    // Only text columns may be quoted, so "5" in quotes is refused for a number.
    if (field.quoted) {
        return std::nullopt;
    }
    const QString trimmed = text.trimmed();
    // An unquoted dp_id is read as null whatever it says, so an imported row never carries the id
    // from its file.
    if (trimmed.isEmpty() || column.kind == ColumnKind::AutoIncrement) {
        return QVariant();
    }
    bool ok = false;
    switch (column.kind) {
        case ColumnKind::Boolean:
            if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
                return QVariant(true);
            }
            if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
                return QVariant(false);
            }
            return std::nullopt;
        case ColumnKind::Word: {
            // Parsed wider than 16 bits and then checked, so 65535 passes and 65536 is refused. A
            // minus sign already fails in toUInt.
            const uint value = trimmed.toUInt(&ok);
            if (!ok || value > std::numeric_limits<std::uint16_t>::max()) {
                return std::nullopt;
            }
            return QVariant(static_cast<int>(value));
        }
        case ColumnKind::Integer: {
            const int value = trimmed.toInt(&ok);
            return ok ? std::optional<QVariant>(value) : std::nullopt;
        }
        case ColumnKind::Float:
        case ColumnKind::Currency: {
            double value = trimmed.toDouble(&ok);
            if (!ok || !std::isfinite(value)) {
                return std::nullopt;
            }
            if (column.kind == ColumnKind::Currency) {
                // The same rounding as in CurrencyText: 1.23456 becomes 1.2346 and is written back
                // as that.
                value = std::round(value * 10000.0) / 10000.0;
            }
            return QVariant(value);
        }
        case ColumnKind::AutoIncrement:
        case ColumnKind::Text:
            break;
    }
    return std::nullopt;
}

// The views point into `bytes`, which must outlive them. Both LF and CR LF end a line, and a line
// end at the very end adds no empty line: "a\r\nb\r\n" gives two lines.
std::vector<std::string_view> SplitLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        std::string_view line = bytes.substr(0, end);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        if (end == std::string_view::npos) {
            break;
        }
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace

// Null gives an empty string without quotes, whatever the kind.
QString DeviceFileValue(ColumnKind kind, const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        return {};
    }
    switch (kind) {
        case ColumnKind::Text:
            return QuotedText(value.toString());
        case ColumnKind::Boolean:
            return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        case ColumnKind::AutoIncrement:
        case ColumnKind::Word:
        case ColumnKind::Integer:
            return QString::number(value.toLongLong());
        case ColumnKind::Float:
            return FloatText(value.toDouble());
        case ColumnKind::Currency:
            return CurrencyText(value.toDouble());
    }
    return {};
}

std::string WriteDeviceFile(const std::vector<DeviceRow>& rows,
                            const std::function<void(std::size_t)>& rowWritten) {
    const std::span<const DeviceColumn> columns = DeviceColumns();
    QStringList header;
    for (const DeviceColumn& column : columns) {
        header << QLatin1String(column.name);
    }
    std::string out;
    AppendLine(out, header.join(QLatin1Char(',')));
    for (const DeviceRow& row : rows) {
        QStringList values;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            // A row shorter than the table is filled up with nulls, so each line has as many
            // values as the header.
            values << DeviceFileValue(columns[i].kind, i < row.size() ? row[i] : QVariant());
        }
        AppendLine(out, values.join(QLatin1Char(',')));
        if (rowWritten) {
            // `row` refers to an element of `rows`, so the pointer difference is its index; adding
            // 1 reports 1 after the first row.
            rowWritten(static_cast<std::size_t>(&row - rows.data()) + 1);
        }
    }
    return out;
}

QString DeviceFileError::Text() const {
    if (column.isEmpty()) {
        return QStringLiteral("Line %1: %2").arg(line).arg(reason);
    }
    // The two-argument arg fills both places in one pass, so a percent sequence in a column name
    // taken from the file is not replaced by the reason.
    return QStringLiteral("Line %1, column %2: %3").arg(line).arg(column, reason);
}

std::variant<DeviceFile, DeviceFileError> ReadDeviceFile(std::string_view bytes) {
    const std::vector<std::string_view> lines = SplitLines(bytes);
    if (lines.empty() || lines.front().empty()) {
        return DeviceFileError{1, {}, QStringLiteral("the file has no header line")};
    }
    const std::span<const DeviceColumn> table = DeviceColumns();
    DeviceFile file;
    std::vector<Field> fields;
    SplitFields(FromAnsi(lines.front()), fields);
    for (const Field& field : fields) {
        const QString name = field.text.trimmed();
        const std::optional<int> index = DeviceColumnIndex(name);
        if (!index) {
            return DeviceFileError{1, name, QStringLiteral("the table has no such column")};
        }
        // From here on, position f in a line belongs to table column file.columns[f].
        file.columns.push_back(*index);
    }
    const std::optional<int> nameAt = [&]() -> std::optional<int> {
        for (std::size_t i = 0; i < file.columns.size(); ++i) {
            if (file.columns[i] == kColName) {
                return static_cast<int>(i);
            }
        }
        return std::nullopt;
    }();
    // Devices are matched by name during an import, so a file without that column is of no use.
    if (!nameAt) {
        return DeviceFileError{
            1, QStringLiteral("dp_name"), QStringLiteral("the column is missing")};
    }
    for (std::size_t l = 1; l < lines.size(); ++l) {
        const int lineNumber = static_cast<int>(l) + 1;
        if (lines[l].empty()) {
            continue;
        }
        if (!SplitFields(FromAnsi(lines[l]), fields)) {
            return DeviceFileError{lineNumber, {}, QStringLiteral("a quoted value is not closed")};
        }
        // Also keeps f within file.columns below. Fewer values than the header names are accepted,
        // and the missing ones stay null.
        if (fields.size() > file.columns.size()) {
            return DeviceFileError{
                lineNumber, {}, QStringLiteral("more values than the header names")};
        }
        // Starts with every column null, so that only those the line supplies get a value.
        DeviceRow row(table.size());
        for (std::size_t f = 0; f < fields.size(); ++f) {
            const DeviceColumn& column = table[static_cast<std::size_t>(file.columns[f])];
            const QString columnName = QLatin1String(column.name);
            std::optional<QVariant> value = Converted(column, fields[f]);
            if (!value) {
                return DeviceFileError{lineNumber,
                                       columnName,
                                       QStringLiteral("\"%1\" is not a valid value")
                                           .arg(fields[f].text.left(kValueLimit))};
            }
            // Measured on the decoded text; a null counts as length 0.
            if (column.kind == ColumnKind::Text && value->toString().size() > column.length) {
                return DeviceFileError{
                    lineNumber,
                    columnName,
                    QStringLiteral("the text is longer than %1 characters").arg(column.length)};
            }
            row[static_cast<std::size_t>(file.columns[f])] = *value;
        }
        // Catches a null name as well as a quoted empty one, since both convert to an empty
        // string.
        if (row[kColName].toString().isEmpty()) {
            return DeviceFileError{
                lineNumber, QStringLiteral("dp_name"), QStringLiteral("the name is empty")};
        }
        file.rows.push_back(std::move(row));
    }
    return file;
}

}  // namespace diagnostics
