#pragma once

#include <sys/types.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariantList>
#include <filesystem>
#include <optional>
#include <stdexcept>

namespace shell {

// A statement the database refused, with the database's text; or a refusal of the console's own
// (a file it will not open, a definition it will not run), which names what it refused.
class SqlError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;

    // The database's refusal; `systemError` the system's error (errno) known to be behind it, 0
    // when none is. Behind an I/O failure (SQLITE_IOERR) the system's words stand for SQLite's
    // "disk I/O error", which does not say what failed ("File too large" past the file-size
    // limit).
    explicit SqlError(const QSqlError& error, int systemError = 0);

    // Another connection held the database for longer than the busy time-out.
    bool Busy() const;

    // SQLite's primary result code (5 SQLITE_BUSY, 13 SQLITE_FULL, ...); 0 for a refusal of the
    // console's own.
    int Code() const { return m_code; }

    // The database's own words ("database or disk is full"), without the driver's, or the
    // system's behind an I/O failure; what() for a refusal of the console's own.
    std::string Reason() const { return m_reason.empty() ? what() : m_reason; }

    // The system's error known to be behind an I/O failure (EFBIG); 0 for any other refusal.
    int SystemError() const { return m_systemError; }

  private:
    int m_code = 0;
    int m_systemError = 0;
    std::string m_reason;
};

// One named connection of Qt SQL's SQLite driver to a file, closed and removed with the object.
// Every statement binds its values. GUI thread.
class SqliteConnection {
  public:
    // How long a statement waits for another connection's write to end, unless told otherwise.
    static constexpr int kBusyTimeoutMs = 5'000;

    // Opens `file` (made when missing, owner-only) with a busy time-out; with `writeAhead` in
    // WAL mode. Throws SqlError, naming the file and why, when it cannot be opened: also when a
    // symbolic link on its way, or at the name of one of its journals beside it (-journal, -wal,
    // -shm), is one that the platform's atomic write does not follow (another user's, in a
    // shared sticky folder; the link is named), and when its way cannot be walked to judge that.
    SqliteConnection(const QString& name,
                     const std::filesystem::path& file,
                     bool writeAhead,
                     int busyTimeoutMs = kBusyTimeoutMs);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    QSqlDatabase& Database() { return m_db; }

    // Runs one statement with `values` bound in order; throws SqlError, with EFBIG as the
    // system's error where an I/O failure met the file-size limit (known only where Qt's driver
    // runs on the system's SQLite library).
    void Exec(const QString& statement, const QVariantList& values = {});

    // The first column of the first row, or an invalid value without a row; throws SqlError.
    QVariant Value(const QString& statement, const QVariantList& values = {});

    // Whether `schema` ("main", "shipped", ...) has a table of that name.
    bool HasTable(const QString& schema, const QString& table);

  private:
    void Close();

    QString m_name;
    QSqlDatabase m_db;
    // Qt's driver runs on the SQLite library this program calls, which alone tells the system's
    // error behind a refusal; checked once, as the file is opened.
    bool m_sameLibrary = false;
};

// A file CreateOwnerOnly made, as the system knows it.
struct MadeFile {
    dev_t device = 0;
    ino_t inode = 0;
};

// Makes `file` empty, readable and writable by its owner only, unless it exists; a symbolic
// link on the way is followed only as the platform's atomic write follows one. The file it made;
// none where it existed or could not be made.
std::optional<MadeFile> CreateOwnerOnly(const std::filesystem::path& file);

// Removes what `file` leads to (as CreateOwnerOnly follows it) where that is still the file
// `made` and empty: a file made and never filled. False only where that file stays: the system
// refused its removal, or the way to it could not be walked.
bool RemoveIfStillEmpty(const std::filesystem::path& file, const MadeFile& made);

// `name` as an SQL identifier, quoted.
QString QuotedName(QString name);

}  // namespace shell
