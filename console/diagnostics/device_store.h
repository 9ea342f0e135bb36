#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "console/diagnostics/av_device_columns.h"

namespace diagnostics {

// A device type or a microphone category: its code and display name.
struct DeviceCode {
    int code = 0;
    QString name;
};

// The device library's three tables on the console's working database. Rows are read into
// lists (devices by type, category, then dp_id); every write is one statement by dp_id with
// bound values. Errors of the database throw shell::SqlError with its text. GUI thread.
class DeviceStore {
  public:
    explicit DeviceStore(QSqlDatabase& database) : m_db(database) {}

    // DEVICE_TYPES by type code.
    std::vector<DeviceCode> Types() const;

    // The categories of `type` by their code.
    std::vector<DeviceCode> Categories(int type) const;

    // Every device, by type, category and dp_id.
    std::vector<DeviceRow> Rows() const;

    std::optional<DeviceRow> Row(qint64 id) const;

    // The dp_id of a device named `name` without regard to case, leaving out `except`.
    std::optional<qint64> FindByName(const QString& name,
                                     std::optional<qint64> except = std::nullopt) const;

    // Every device's dp_id by its name folded to one case (QString::toCaseFolded); of equal
    // names the first in dp_id order. One read for many lookups, as FindByName reads the table.
    QHash<QString, qint64> IdsByFoldedName() const;

    // Appends a row with the values of `columns` (dp_id never); the new dp_id.
    qint64 Insert(const DeviceRow& row, const std::vector<int>& columns);

    // Writes the values of `columns` into the row `id`.
    void Update(qint64 id, const DeviceRow& row, const std::vector<int>& columns);

    void Delete(qint64 id);

    // Runs `work` in one transaction: committed when it returns, rolled back when it throws
    // (the exception goes on).
    void InTransaction(const std::function<void()>& work);

  private:
    QSqlDatabase& m_db;
};

}  // namespace diagnostics
