#pragma once

#include <QString>
#include <QVariant>
#include <optional>
#include <span>
#include <vector>

namespace diagnostics {

// How a column of DEVICE_PROPERTIES is stored and carried in export files.
enum class ColumnKind { AutoIncrement, Boolean, Word, Integer, Float, Currency, Text };

struct DeviceColumn {
    const char* name;
    ColumnKind kind;
    int length = 0;  // characters, for text columns
};

// Every column of DEVICE_PROPERTIES in storage order, from dp_id to dp_gain_course9.
std::span<const DeviceColumn> DeviceColumns();

// The index of the column named `name`, compared without regard to case; none when the table
// lacks it.
std::optional<int> DeviceColumnIndex(const QString& name);

// Indexes of the columns the page names most.
inline constexpr int kColId = 0;
inline constexpr int kColReadOnly = 1;
inline constexpr int kColType = 2;
inline constexpr int kColSubtype = 3;
inline constexpr int kColName = 4;
inline constexpr int kColManufacturer = 5;
inline constexpr int kColModel = 6;
inline constexpr int kColPrice = 7;

// The longest name, manufacturer and model, in characters of the service's code page.
inline constexpr int kDeviceTextLength = 16;

// One row of DEVICE_PROPERTIES: one value per column in storage order; an invalid QVariant is
// a null value.
using DeviceRow = std::vector<QVariant>;

// A row with every field cleared, as a new device starts: texts empty, numbers 0, booleans
// false; dp_id null (the table numbers the row).
DeviceRow ClearedDeviceRow();

// The grid's field label of a column; the column name where none is given.
QString DeviceColumnLabel(int column);

}  // namespace diagnostics
