#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

#include "service/idl/object_types.h"

namespace shell::unit_picture {

// What a picture reports for an operator's edit or click: five fields of one command text.
struct TQVXFlashDataItem {
    std::int32_t Group = grp_UNKNOWN;
    std::int32_t Channel = 0;
    std::int32_t Item = 0;
    std::int32_t PropId = 0;
    QString Text;

    bool operator==(const TQVXFlashDataItem&) const = default;
};

struct TQVXMatrixDataItem {
    std::int32_t SrcGroup = grp_UNKNOWN;
    std::int32_t SrcChannel = 0;
    std::int32_t DestGroup = grp_UNKNOWN;
    std::int32_t DestChannel = 0;

    bool operator==(const TQVXMatrixDataItem&) const = default;
};

// The letter of group 1 to 20 in the picture's texts; "?" for any other group.
QString GroupLetter(std::int32_t group);
// The group of a text's first character; 0 for an empty text or an unknown letter.
std::int32_t GroupOfLetter(QStringView text);

QString FlashBool(bool value);
// "true", "True", "TRUE", "1" and "TGL_ON" are true; any other text is false.
bool StrToFlashBool(QStringView text);

// A gain as the picture shows it: one decimal, C locale.
QString FlashGain(double gain);
// "0x" and the colour value in eight upper-case hexadecimal digits.
QString FlashColor(std::uint32_t color);
// A point as fractions of the control's size, two decimals each, joined by "|".
QString FlashFraction(double x, double y);

// The five fields of "UserCallback", "UserClick", "UserRollout" and "UserRollover": PropId,
// group letter, channel, item, text. Fields past the fifth are ignored, missing ones stay 0 or
// empty; nullopt when a numeric field is not a whole number.
std::optional<TQVXFlashDataItem> ParseDataItem(QStringView args);
// The four fields of "MatrixClick"; nullopt when a channel is not a whole number.
std::optional<TQVXMatrixDataItem> ParseMatrixItem(QStringView args);

}  // namespace shell::unit_picture
