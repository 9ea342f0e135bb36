// The console's connection to an SQLite file: what it tells of a refusal.

#include "console/shell/sqlite_connection.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <optional>

#include "tests/support/file_faults.h"
#include "tests/support/temp_dir.h"

namespace shell {
namespace {

// Every SQLite connection opened for the life of the object answers another source for
// sqlite_source_id(), as a driver carrying an SQLite library of its own would.
class DriverOnAnotherLibrary {
  public:
    DriverOnAnotherLibrary() { sqlite3_auto_extension(Entry()); }

    ~DriverOnAnotherLibrary() { sqlite3_cancel_auto_extension(Entry()); }

    DriverOnAnotherLibrary(const DriverOnAnotherLibrary&) = delete;
    DriverOnAnotherLibrary& operator=(const DriverOnAnotherLibrary&) = delete;

  private:
    static void (*Entry())() { return reinterpret_cast<void (*)()>(&Register); }

    static int Register(sqlite3* db, char**, const sqlite3_api_routines*) {
        return sqlite3_create_function(
            db, "sqlite_source_id", 0, SQLITE_UTF8, nullptr, &Answer, nullptr, nullptr);
    }

    static void Answer(sqlite3_context* context, int, sqlite3_value**) {
        sqlite3_result_text(context, "another SQLite library", -1, SQLITE_STATIC);
    }
};

// A write past the file-size limit fails in SQLite as "disk I/O error". The system's error behind
// it, "File too large", is read from the driver's connection only where the driver runs on the
// SQLite library this program calls; on a driver with a library of its own SQLite's words stand.
TEST(SqliteConnection, WritePastTheFileSizeLimit_SystemErrorReadOnlyOnTheSameLibrary) {
    const struct {
        const char* name;
        bool otherLibrary;
        int systemError;
        const char* reason;
    } cases[] = {
        {"the driver on this program's library", false, EFBIG, "File too large"},
        {"the driver on a library of its own", true, 0, "disk I/O error"},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDir folder;
        std::optional<DriverOnAnotherLibrary> other;
        if (c.otherLibrary) {
            other.emplace();
        }
        SqliteConnection db(QStringLiteral("limit"), folder.Path() / "limit.db", false);
        db.Exec(QStringLiteral("CREATE TABLE t (v BLOB)"));
        const test::FileSizeLimit limit(32 * 1024);
        if (!limit.Limits()) {
            GTEST_SKIP() << "no file-size limit can be set here";
        }
        try {
            db.Exec(QStringLiteral("INSERT INTO t VALUES (zeroblob(100000))"));
            ADD_FAILURE() << "written past the limit";
        } catch (const SqlError& error) {
            EXPECT_EQ(error.Code(), SQLITE_IOERR);
            EXPECT_EQ(error.SystemError(), c.systemError);
            EXPECT_EQ(error.Reason(), c.reason);
        }
    }
}

}  // namespace
}  // namespace shell
