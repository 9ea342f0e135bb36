// Builds the console's shipped database from SQL scripts, at build time:
//   make_console_database <output.db> <stamp> <script.sql>...
// Each statement of a script ends with a semicolon at the end of a line; lines starting with
// "--" are comments. The stamp goes into PRAGMA user_version. A failure removes the output.

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <iostream>

namespace {

// Works by whole lines, not by parsing SQL. Lines whose trimmed text starts with "--" are dropped
// even in the middle of a statement, and a semicolon ends a statement only as the last character
// of the trimmed line, so two statements on one line stay one entry.
QStringList Statements(const QString& script) {
    QStringList statements;
    QString current;
    for (const QString& line : script.split(QLatin1Char('\n'))) {
        if (line.trimmed().startsWith(QLatin1String("--"))) {
            continue;
        }
        current += line + QLatin1Char('\n');
        if (line.trimmed().endsWith(QLatin1Char(';'))) {
            statements << current.trimmed();
            current.clear();
        }
    }
    // A last statement without its semicolon is still returned, while blank lines at the end of a
    // script add no empty entry.
    if (!current.trimmed().isEmpty()) {
        statements << current.trimmed();
    }
    return statements;
}

bool Run(QSqlDatabase& db, const QString& statement) {
    QSqlQuery query(db);
    if (!query.exec(statement)) {
        std::cerr << "make_console_database: " << query.lastError().text().toStdString()
                  << "\n  in " << statement.left(200).toStdString() << '\n';
        return false;
    }
    return true;
}

bool Build(const QString& output, int stamp, const QStringList& scripts) {
    // main drops the connection by this same name once Build has returned, so the two literals
    // must stay equal.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("build"));
    db.setDatabaseName(output);
    if (!db.open()) {
        std::cerr << "make_console_database: " << db.lastError().text().toStdString() << '\n';
        return false;
    }
    // One transaction spans all scripts and the stamp, so nothing is committed unless each step
    // before COMMIT succeeded.
    bool ok = Run(db, QStringLiteral("BEGIN"));
    for (const QString& path : scripts) {
        QFile file(path);
        if (!ok || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::cerr << "make_console_database: cannot read " << path.toStdString() << '\n';
            ok = false;
            break;
        }
        for (const QString& statement : Statements(QString::fromUtf8(file.readAll()))) {
            // After the first failure the && keeps the remaining statements from running, and the
            // test at the next script leaves the loop.
            ok = ok && Run(db, statement);
        }
    }
    ok = ok && Run(db, QStringLiteral("PRAGMA user_version = %1").arg(stamp)) &&
         Run(db, QStringLiteral("COMMIT"));
    db.close();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The arguments include the program's own name, so 4 means an output, a stamp and at least one
    // script.
    if (args.size() < 4) {
        std::cerr << "usage: make_console_database <output.db> <stamp> <script.sql>...\n";
        return 2;
    }
    const QString output = args[1];
    // SQLite would open an existing file and keep its tables, so the build starts from none.
    QFile::remove(output);
    bool ok = false;
    { ok = Build(output, args[2].toInt(), args.mid(3)); }
    // Qt wants no QSqlDatabase handle of a connection left when it is removed; the one in Build
    // ended with its return.
    QSqlDatabase::removeDatabase(QStringLiteral("build"));
    if (!ok) {
        QFile::remove(output);
        return 1;
    }
    return 0;
}
