#pragma once

#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "console/diagnostics/av_device_columns.h"

namespace diagnostics {

// The export files of the device library (".qpt" one device, ".qdf" the whole table): a header
// naming every column in storage order, then one line per row, comma separated, CR LF after
// every line, in the service's 8-bit code page. Pure functions, any thread.

// One value as the file carries it: texts quoted with inner quotes doubled, True or False,
// integers in decimal, floating point in at most 15 significant digits, currency with at most
// four decimals (both "." and without trailing zeros, "0" for zero), null as nothing.
QString DeviceFileValue(ColumnKind kind, const QVariant& value);

// The whole file: the header and one line per row; `rowWritten` hears the count of rows done.
std::string WriteDeviceFile(const std::vector<DeviceRow>& rows,
                            const std::function<void(std::size_t)>& rowWritten = {});

// A file read back: the columns its header names (indexes into DeviceColumns()), in the
// file's order, and its rows, each a full DeviceRow whose columns the header lacks are null.
struct DeviceFile {
    std::vector<int> columns;
    std::vector<DeviceRow> rows;
};

// Why a file was refused, with the 1-based line and the column it concerns.
struct DeviceFileError {
    int line = 0;
    QString column;
    QString reason;

    QString Text() const;
};

// Reads a file: columns by the header's names (any order, without regard to case), every value
// cut to 512 characters before conversion. Refuses a header name the table lacks, a text longer
// than its column, an empty name, a line of more values than the header, and a value that does
// not convert.
std::variant<DeviceFile, DeviceFileError> ReadDeviceFile(std::string_view bytes);

}  // namespace diagnostics
