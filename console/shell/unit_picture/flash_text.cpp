/*
 * Converts between C++ values and the text forms used for the unit picture: group letters,
 * booleans, numbers and records with fields split by '|'. The two record parsers share the same
 * helpers, and reject a record when one of its numbers is malformed.
 */
#include "console/shell/unit_picture/flash_text.h"

#include <QList>
#include <array>

namespace shell::unit_picture {

namespace {

// The letters of groups 1 to 20, in group order.
constexpr std::array<char, 20> kGroupLetters{'I', 'O', 'M', 'G', 'P', 'E', 'L', 'A', 'U', 'Y',
                                             'X', 'F', 'S', 'C', 'N', 'T', 'R', 'D', 'B', 'V'};

// Splits at '|' and keeps the first `count` fields (absent ones empty).
QList<QStringView> Fields(QStringView args, qsizetype count) {
    QList<QStringView> fields = args.split(u'|');
    // Pads as well as cuts: "5|M" read as five fields ends in three empty ones.
    fields.resize(count);
    return fields;
}

// An empty field is 0; any other text must be a whole number.
std::optional<std::int32_t> WholeNumber(QStringView field) {
    if (field.isEmpty()) {
        return 0;
    }
    bool ok = false;
    // Also fails for a number beyond the range of int.
    const int value = field.toInt(&ok);
    return ok ? std::optional<std::int32_t>(value) : std::nullopt;
}

}  // namespace

QString GroupLetter(std::int32_t group) {
    // Groups count from 1: 3 gives "M", while 0 and 21 give "?".
    if (group < 1 || group > static_cast<std::int32_t>(kGroupLetters.size())) {
        return QStringLiteral("?");
    }
    return QString(QChar::fromLatin1(kGroupLetters[static_cast<std::size_t>(group - 1)]));
}

std::int32_t GroupOfLetter(QStringView text) {
    if (text.isEmpty()) {
        return grp_UNKNOWN;
    }
    for (std::size_t i = 0; i < kGroupLetters.size(); ++i) {
        // Only the first character counts, and its case matters: "Mic" gives 3, "m" the unknown
        // group.
        if (text.front() == QLatin1Char(kGroupLetters[i])) {
            return static_cast<std::int32_t>(i + 1);
        }
    }
    return grp_UNKNOWN;
}

QString FlashBool(bool value) {
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

bool StrToFlashBool(QStringView text) {
    // These spellings alone are true; anything else, such as "tRUE", is false.
    return text == u"true" || text == u"True" || text == u"TRUE" || text == u"1" ||
           text == u"TGL_ON";
}

QString FlashGain(double gain) {
    return QString::asprintf("%3.1f", gain);
}

QString FlashColor(std::uint32_t color) {
    // Padded with zeros to eight digits: 255 becomes 0x000000FF.
    return QString::asprintf("0x%8.8X", color);
}

QString FlashFraction(double x, double y) {
    return QString::asprintf("%.2f|%.2f", x, y);
}

std::optional<TQVXFlashDataItem> ParseDataItem(QStringView args) {
    const QList<QStringView> fields = Fields(args, 5);
    const auto propId = WholeNumber(fields[0]);
    const auto channel = WholeNumber(fields[2]);
    const auto item = WholeNumber(fields[3]);
    if (!propId || !channel || !item) {
        return std::nullopt;
    }
    // "12|M|3||x" gives group 3, channel 3, item 0, property 12 and the text "x". An unknown
    // letter does not reject the record. The text is copied, so the result does not depend on
    // `args`.
    return TQVXFlashDataItem{
        GroupOfLetter(fields[1]), *channel, *item, *propId, fields[4].toString()};
}

std::optional<TQVXMatrixDataItem> ParseMatrixItem(QStringView args) {
    const QList<QStringView> fields = Fields(args, 4);
    const auto srcChannel = WholeNumber(fields[1]);
    const auto destChannel = WholeNumber(fields[3]);
    if (!srcChannel || !destChannel) {
        return std::nullopt;
    }
    // Source comes before destination: "M|2|O|1" leads from group 3, channel 2 to group 2, channel
    // 1.
    return TQVXMatrixDataItem{
        GroupOfLetter(fields[0]), *srcChannel, GroupOfLetter(fields[2]), *destChannel};
}

}  // namespace shell::unit_picture
