#include "console/shell/sqlite_connection.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <cerrno>
#include <cstring>

#include "platform/file/descriptor.h"
#include "platform/file/regular_file.h"
#include "platform/file/write_target.h"

namespace shell {

namespace {

// SQLite's primary result code of its extended one; 0 without one.
int PrimaryCode(const QSqlError& error) {
    bool number = false;
    const int code = error.nativeErrorCode().toInt(&number) & 0xff;
    return number ? code : 0;
}

// Whether Qt's driver runs on the SQLite library this program calls: only then may this program
// call it on the driver's connection. A driver that carries its own SQLite answers with the
// source of its own; each side's is read through its own path, never one through the other's.
bool SameLibrary(const QSqlDatabase& db) {
    QSqlQuery query(db);
    return query.exec(QStringLiteral("SELECT sqlite_source_id()")) && query.next() &&
           query.value(0).toString() == QString::fromUtf8(sqlite3_sourceid());
}

// SQLite's own connection behind `db`; none without an open one.
sqlite3* Connection(const QSqlDatabase& db) {
    const QVariant handle = db.driver() != nullptr ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || std::strcmp(handle.typeName(), "sqlite3*") != 0) {
        return nullptr;
    }
    return *static_cast<sqlite3* const*>(handle.constData());
}

// The last error of the system that `file` met; 0 when none is noted, it is not open, or it is
// no file of the system (a journal held in memory).
int LastErrno(sqlite3_file* file) {
    int error = 0;
    if (file != nullptr && file->pMethods != nullptr && file->pMethods->xFileControl != nullptr) {
        file->pMethods->xFileControl(file, SQLITE_FCNTL_LAST_ERRNO, &error);
    }
    return error;
}

// Whether an I/O failure of SQLite's on `db`'s connection met the file-size limit (EFBIG). Each
// file notes its own last error (the database's files and their journals, the temporary ones
// too), and the connection the system's error at the moment it failed, which may be that of a
// call after the failing one. Only EFBIG is taken from them: the file-size limit alone gives it,
// where another error noted may not be the failure's.
bool PastTheSizeLimit(const QSqlDatabase& db) {
    sqlite3* const connection = Connection(db);
    if (connection == nullptr) {
        return false;
    }
    if (sqlite3_system_errno(connection) == EFBIG) {
        return true;
    }
    for (const char* schema : {"main", "temp"}) {
        int error = 0;
        sqlite3_file* journal = nullptr;
        if ((sqlite3_file_control(connection, schema, SQLITE_FCNTL_LAST_ERRNO, &error) ==
                 SQLITE_OK &&
             error == EFBIG) ||
            (sqlite3_file_control(connection, schema, SQLITE_FCNTL_JOURNAL_POINTER, &journal) ==
                 SQLITE_OK &&
             LastErrno(journal) == EFBIG)) {
            return true;
        }
    }
    return false;
}

// The refusal of `query` on `db`. SQLite's words for an I/O failure say only that the system
// refused; the file-size limit is named where it is the cause, and known to be only where the
// driver runs on this program's SQLite (`sameLibrary`).
SqlError Refusal(const QSqlDatabase& db, bool sameLibrary, const QSqlQuery& query) {
    const QSqlError error = query.lastError();
    return SqlError(
        error,
        PrimaryCode(error) == SQLITE_IOERR && sameLibrary && PastTheSizeLimit(db) ? EFBIG : 0);
}

QSqlQuery Run(QSqlDatabase& db,
              bool sameLibrary,
              const QString& statement,
              const QVariantList& values) {
    QSqlQuery query(db);
    if (!query.prepare(statement)) {
        throw Refusal(db, sameLibrary, query);
    }
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    if (!query.exec()) {
        throw Refusal(db, sameLibrary, query);
    }
    return query;
}

std::string CannotOpen(const std::filesystem::path& file) {
    return file.string() + " cannot be opened: ";
}

// The name SQLite is given for `file`. SQLite follows the symbolic links of a name itself, where
// the system's rule for shared folders never sees them: it gets the name they lead to, found
// under that rule. Beside it SQLite makes its journals by name (-journal, -wal and -shm), and
// opens them as they stand: a link planted at one of those names must pass the same rule. A name
// whose links cannot be judged is not opened.
std::filesystem::path JudgedTarget(const std::filesystem::path& file) {
    std::filesystem::path target = file;
    std::filesystem::path refused;
    std::error_code error = platform::file::FollowLinksToWrite(target, &refused);
    if (error == platform::file::LinkRefusedError()) {
        throw SqlError(CannotOpen(file) + platform::file::WriteErrorText(error, refused));
    }
    if (error) {
        throw SqlError(CannotOpen(file) +
                       "the links of its path cannot be checked: " + error.message());
    }
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::filesystem::path journal = target;
        journal += suffix;
        platform::file::WriteTarget found;
        error = platform::file::FindWriteTarget(journal, found);
        if (error == platform::file::LinkRefusedError()) {
            throw SqlError(CannotOpen(file) +
                           platform::file::WriteErrorText(error, found.refusedLink));
        }
        if (error) {
            throw SqlError(CannotOpen(file) + "the links of " + journal.string() +
                           " cannot be checked: " + error.message());
        }
    }
    return target;
}

// The reason of a refusal: the database's words; the driver's where the database had none (the
// driver refuses a text of several statements itself, while SQLite's last words are its "not an
// error").
std::string ReasonOf(const QSqlError& error) {
    const QString words = error.databaseText();
    return (words == QLatin1String("not an error") ? error.driverText() : words).toStdString();
}

}  // namespace

SqlError::SqlError(const QSqlError& error, int systemError)
    : std::runtime_error(error.text().toStdString()),
      m_code(PrimaryCode(error)),
      m_systemError(m_code == SQLITE_IOERR ? systemError : 0),
      m_reason(m_systemError != 0 ? std::strerror(m_systemError) : ReasonOf(error)) {}

bool SqlError::Busy() const {
    // SQLITE_BUSY and SQLITE_LOCKED.
    return m_code == 5 || m_code == 6;
}

SqliteConnection::SqliteConnection(const QString& name,
                                   const std::filesystem::path& file,
                                   bool writeAhead,
                                   int busyTimeoutMs)
    : m_name(name), m_db(QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name)) {
    CreateOwnerOnly(file);
    std::filesystem::path target;
    try {
        target = JudgedTarget(file);
    } catch (const SqlError&) {
        Close();
        throw;
    }
    m_db.setDatabaseName(QString::fromStdString(target.string()));
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs));
    if (!m_db.open()) {
        const SqlError error(m_db.lastError());
        Close();
        throw error;
    }
    m_sameLibrary = SameLibrary(m_db);
    if (writeAhead) {
        Exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    }
}

SqliteConnection::~SqliteConnection() {
    Close();
}

void SqliteConnection::Close() {
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

void SqliteConnection::Exec(const QString& statement, const QVariantList& values) {
    Run(m_db, m_sameLibrary, statement, values);
}

QVariant SqliteConnection::Value(const QString& statement, const QVariantList& values) {
    QSqlQuery query = Run(m_db, m_sameLibrary, statement, values);
    return query.next() ? query.value(0) : QVariant();
}

bool SqliteConnection::HasTable(const QString& schema, const QString& table) {
    return Value(QStringLiteral("SELECT count(*) FROM %1.sqlite_master WHERE type = 'table' AND "
                                "name = ?")
                     .arg(QuotedName(schema)),
                 {table})
               .toInt() > 0;
}

std::optional<MadeFile> CreateOwnerOnly(const std::filesystem::path& file) {
    const platform::file::Descriptor fd(
        platform::file::OpenRegularFileToWrite(file, O_WRONLY | O_CREAT | O_EXCL, 0600));

    struct stat status {};

    if (fd.Get() < 0 || fstat(fd.Get(), &status) != 0) {
        return std::nullopt;
    }
    return MadeFile{status.st_dev, status.st_ino};
}

bool RemoveIfStillEmpty(const std::filesystem::path& file, const MadeFile& made) {
    platform::file::WriteTarget target;
    if (const std::error_code error = platform::file::FindWriteTarget(file, target)) {
        return error == std::errc::no_such_file_or_directory;
    }

    struct stat status {};

    if (fstatat(target.folder.Get(), target.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT;
    }
    if (status.st_dev != made.device || status.st_ino != made.inode || status.st_size != 0) {
        return true;
    }
    return unlinkat(target.folder.Get(), target.name.c_str(), 0) == 0;
}

QString QuotedName(QString name) {
    name.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

}  // namespace shell
