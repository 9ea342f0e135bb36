#include "console/shell/unwritten_events.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <span>
#include <system_error>
#include <vector>

#include "platform/file/atomic_write.h"
#include "platform/file/regular_file.h"

namespace shell {

namespace {

// Far more than the rows a run keeps while the database is held (a few hundred bytes each).
constexpr std::uint64_t kMaxBytes = 4ull << 20;

const QString kTimestamp = QStringLiteral("Timestamp");
const QString kMessage = QStringLiteral("Message");
const QString kEventCode = QStringLiteral("EventCode");
const QString kExtraData = QStringLiteral("ExtraData");

std::optional<LogRow> RowOf(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    const QJsonValue extraData = object.value(kExtraData);
    if (!value.isObject() || !object.value(kTimestamp).isString() ||
        !object.value(kMessage).isString() || !object.value(kEventCode).isDouble() ||
        !(extraData.isString() || extraData.isNull() || extraData.isUndefined())) {
        return std::nullopt;
    }
    return LogRow{object.value(kTimestamp).toString(),
                  object.value(kMessage).toString(),
                  object.value(kEventCode).toInt(),
                  extraData.isString() ? QVariant(extraData.toString()) : QVariant()};
}

}  // namespace

UnwrittenEvents ReadUnwrittenEvents(const std::filesystem::path& file) {
    std::vector<std::uint8_t> bytes;
    if (const std::error_code error = platform::file::ReadWholeFile(file, bytes, kMaxBytes)) {
        if (error == std::errc::no_such_file_or_directory) {
            return {};
        }
        return {{}, error.message()};
    }
    QJsonParseError parse{};
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                           static_cast<qsizetype>(bytes.size())),
                                &parse);
    if (!document.isArray()) {
        return {{},
                parse.error != QJsonParseError::NoError ? parse.errorString().toStdString()
                                                        : "not a list of events"};
    }
    UnwrittenEvents events;
    for (const QJsonValue& value : document.array()) {
        const std::optional<LogRow> row = RowOf(value);
        if (!row) {
            return {{}, "event " + std::to_string(events.rows.size() + 1) + " is not one"};
        }
        events.rows.push_back(*row);
    }
    return events;
}

std::optional<std::string> WriteUnwrittenEvents(const std::filesystem::path& file,
                                                const std::deque<LogRow>& rows) {
    QJsonArray array;
    for (const LogRow& row : rows) {
        array.append(QJsonObject{
            {kTimestamp, row.timestamp},
            {kMessage, row.message},
            {kEventCode, row.eventCode},
            {kExtraData, row.extraData.isNull() ? QJsonValue() : row.extraData.toString()}});
    }
    const QByteArray text = QJsonDocument(array).toJson();
    return platform::file::WriteAtomicallyOrSayWhy(
        file,
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()),
                  static_cast<std::size_t>(text.size())),
        platform::file::Access::OwnerOnly);
}

}  // namespace shell
