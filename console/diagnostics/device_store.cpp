/*
 * Reads and writes the device tables through one database connection. Statements go through Run,
 * which turns a failed prepare or execution into SqlError. Device rows are vectors in the order of
 * DeviceColumns: ColumnList selects in that order and RowOf reads back by the same index, while
 * Insert and Update take the indexes of the columns to write. Values pass Normalised on the way in
 * and Bound on the way out. Changes that belong together are run inside InTransaction.
 */
#include "console/diagnostics/device_store.h"

#include <QSqlError>
#include <QSqlQuery>

#include "console/shell/sqlite_connection.h"

namespace diagnostics {

namespace {

QSqlQuery Run(QSqlDatabase& db, const QString& statement, const QVariantList& values = {}) {
    QSqlQuery query(db);
    // Set before prepare, as Qt requires; rows are then not cached, so callers may only step with
    // next().
    query.setForwardOnly(true);
    if (!query.prepare(statement)) {
        throw shell::SqlError(query.lastError().text().toStdString());
    }
    // Binding is by position: the values must come in the order of the question marks. The
    // returned query stands before its first row, so next() comes before value().
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        throw shell::SqlError(query.lastError().text().toStdString());
    }
    return query;
}

// SQLite may hold another type in a column than the declared one, so the column's kind decides the
// type. NULL becomes an invalid variant and stays distinct from 0, false or empty text.
QVariant Normalised(ColumnKind kind, const QVariant& value) {
    if (value.isNull()) {
        return {};
    }
    switch (kind) {
        case ColumnKind::Boolean:
            return value.toBool();
        case ColumnKind::Word:
        case ColumnKind::Integer:
            return value.toInt();
        case ColumnKind::AutoIncrement:
            return value.toLongLong();
        case ColumnKind::Float:
        case ColumnKind::Currency:
            return value.toDouble();
        case ColumnKind::Text:
            return value.toString();
    }
    return value;
}

// The reverse of Normalised for writing: true is stored as 1 and false as 0. The null test comes
// first, since a null Boolean would otherwise be written as 0 instead of NULL.
QVariant Bound(ColumnKind kind, const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        return QVariant(value.metaType());
    }
    return kind == ColumnKind::Boolean ? QVariant(value.toBool() ? 1 : 0) : value;
}

QString ColumnList() {
    QStringList names;
    for (const DeviceColumn& column : DeviceColumns()) {
        names << QLatin1String(column.name);
    }
    return names.join(QLatin1Char(','));
}

DeviceRow RowOf(const QSqlQuery& query) {
    const std::span<const DeviceColumn> columns = DeviceColumns();
    DeviceRow row(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        row[i] = Normalised(columns[i].kind, query.value(static_cast<int>(i)));
    }
    return row;
}

std::vector<DeviceCode> Codes(QSqlQuery query) {
    std::vector<DeviceCode> codes;
    while (query.next()) {
        codes.push_back({query.value(0).toInt(), query.value(1).toString()});
    }
    return codes;
}

}  // namespace

std::vector<DeviceCode> DeviceStore::Types() const {
    return Codes(
        Run(m_db, QStringLiteral("SELECT dt_type, dt_name FROM DEVICE_TYPES ORDER BY dt_type")));
}

std::vector<DeviceCode> DeviceStore::Categories(int type) const {
    return Codes(Run(m_db,
                     QStringLiteral("SELECT ds_subtype, ds_name FROM DEVICE_SUBTYPES "
                                    "WHERE ds_type = ? ORDER BY ds_subtype"),
                     {type}));
}

std::vector<DeviceRow> DeviceStore::Rows() const {
    QSqlQuery query = Run(m_db,
                          QStringLiteral("SELECT %1 FROM DEVICE_PROPERTIES "
                                         "ORDER BY dp_type, dp_subtype, dp_id")
                              .arg(ColumnList()));
    std::vector<DeviceRow> rows;
    while (query.next()) {
        rows.push_back(RowOf(query));
    }
    return rows;
}

std::optional<DeviceRow> DeviceStore::Row(qint64 id) const {
    QSqlQuery query =
        Run(m_db,
            QStringLiteral("SELECT %1 FROM DEVICE_PROPERTIES WHERE dp_id = ?").arg(ColumnList()),
            {id});
    if (!query.next()) {
        return std::nullopt;
    }
    return RowOf(query);
}

// Compares in Qt because SQLite's own case-insensitive comparison folds only ASCII letters. An
// empty `except` equals no id, so every row is considered; with 7, row 7 is skipped and a device
// does not clash with its own name.
std::optional<qint64> DeviceStore::FindByName(const QString& name,
                                              std::optional<qint64> except) const {
    QSqlQuery query = Run(m_db, QStringLiteral("SELECT dp_id, dp_name FROM DEVICE_PROPERTIES"));
    while (query.next()) {
        const qint64 id = query.value(0).toLongLong();
        if (id != except && query.value(1).toString().compare(name, Qt::CaseInsensitive) == 0) {
            return id;
        }
    }
    return std::nullopt;
}

QHash<QString, qint64> DeviceStore::IdsByFoldedName() const {
    QHash<QString, qint64> ids;
    QSqlQuery query =
        Run(m_db, QStringLiteral("SELECT dp_id, dp_name FROM DEVICE_PROPERTIES ORDER BY dp_id"));
    while (query.next()) {
        const QString name = query.value(1).toString().toCaseFolded();
        // Rows come by ascending id and the first one stays: with 3 "Mic" and 9 "MIC", the key
        // "mic" gives 3. Lookups must fold their name with toCaseFolded too.
        if (!ids.contains(name)) {
            ids.insert(name, query.value(0).toLongLong());
        }
    }
    return ids;
}

// `columns` holds indexes valid for both `row` and the column table. The id is skipped so that the
// database assigns it, and at least one other column is needed, as empty lists are not valid SQL.
qint64 DeviceStore::Insert(const DeviceRow& row, const std::vector<int>& columns) {
    const std::span<const DeviceColumn> table = DeviceColumns();
    QStringList names;
    QStringList marks;
    QVariantList values;
    for (const int column : columns) {
        if (column == kColId) {
            continue;
        }
        const auto i = static_cast<std::size_t>(column);
        names << QLatin1String(table[i].name);
        marks << QStringLiteral("?");
        values << Bound(table[i].kind, row[i]);
    }
    const QSqlQuery query =
        Run(m_db,
            QStringLiteral("INSERT INTO DEVICE_PROPERTIES (%1) VALUES (%2)")
                .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
            values);
    return query.lastInsertId().toLongLong();
}

void DeviceStore::Update(qint64 id, const DeviceRow& row, const std::vector<int>& columns) {
    const std::span<const DeviceColumn> table = DeviceColumns();
    QStringList sets;
    QVariantList values;
    for (const int column : columns) {
        if (column == kColId) {
            continue;
        }
        const auto i = static_cast<std::size_t>(column);
        sets << QStringLiteral("%1 = ?").arg(QLatin1String(table[i].name));
        values << Bound(table[i].kind, row[i]);
    }
    // The id is bound last because the WHERE placeholder follows those of the SET list. An id that
    // matches no row changes nothing and raises no error.
    values << id;
    Run(m_db,
        QStringLiteral("UPDATE DEVICE_PROPERTIES SET %1 WHERE dp_id = ?")
            .arg(sets.join(QLatin1Char(','))),
        values);
}

void DeviceStore::Delete(qint64 id) {
    Run(m_db, QStringLiteral("DELETE FROM DEVICE_PROPERTIES WHERE dp_id = ?"), {id});
}

// An exception from `work` undoes its changes and reaches the caller unchanged. Calls cannot be
// nested, since SQLite refuses to begin a transaction inside another.
void DeviceStore::InTransaction(const std::function<void()>& work) {
    if (!m_db.transaction()) {
        throw shell::SqlError(m_db.lastError().text().toStdString());
    }
    try {
        work();
    } catch (...) {
        m_db.rollback();
        throw;
    }
    if (!m_db.commit()) {
        // The reason is copied before the rollback, which may replace the connection's last error.
        const std::string reason = m_db.lastError().text().toStdString();
        m_db.rollback();
        throw shell::SqlError(reason);
    }
}

}  // namespace diagnostics
