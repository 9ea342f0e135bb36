// The device library's import of a ".qdf" of 5,000 devices into a table of 5,000, 1,000 of the
// file's devices differing duplicates of stored ones, ignored with "Apply to all": the file
// read, the plan resolved and its 4,000 new rows written in one transaction, as the AV Devices
// page imports once its file is chosen. Beside it, one prepared insert per row in one
// transaction, in the same run. Both report the time per device of the file.

#include <benchmark/benchmark.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <filesystem>
#include <string>

#include "console/diagnostics/av_device_columns.h"
#include "console/diagnostics/av_device_file.h"
#include "console/diagnostics/av_device_import.h"
#include "console/diagnostics/device_store.h"

namespace {

using diagnostics::DeviceRow;

// Device() numbers 0 to kStored - 1 are already in the library, so a file device counts as new
// only when its number is kStored or higher.
constexpr int kStored = 5000;
constexpr int kInFile = 5000;
constexpr int kDuplicates = 1000;

// Answers the planner's duplicate question without a user: the encoded result pairs Ignore with
// true, the "Apply to all" mark.
class IgnoreAll final : public diagnostics::ImportQuestions {
  public:
    int AskDuplicate(const QString&, const QString&, bool) override {
        return diagnostics::EncodeDuplicateResult({diagnostics::DuplicateAction::Ignore, true});
    }

    QString AskRename(const QString&) override { return {}; }
};

// Everything but the manufacturer follows from n, so two calls with the same n and different
// manufacturers give rows that clash without being equal. For n = 5 the subtype is 1 + 5 % 3 = 3
// and the name "Mic 5".
DeviceRow Device(int n, const QString& manufacturer) {
    DeviceRow row = diagnostics::ClearedDeviceRow();
    row[diagnostics::kColType] = 1;
    row[diagnostics::kColSubtype] = 1 + n % 3;
    row[diagnostics::kColName] = QStringLiteral("Mic %1").arg(n);
    row[diagnostics::kColManufacturer] = manufacturer;
    return row;
}

// Lists the columns from kColReadOnly to the end of a row; columns before it are left out of the
// insert. The end is taken from a cleared row, so the list follows the row's size.
std::vector<int> WrittenColumns() {
    std::vector<int> columns;
    for (int column = diagnostics::kColReadOnly;
         column < static_cast<int>(diagnostics::ClearedDeviceRow().size());
         ++column) {
        columns.push_back(column);
    }
    return columns;
}

// A fresh copy of the shipped database holding `kStored` devices, open as `name`.
QSqlDatabase FreshLibrary(const QString& name) {
    // The connection name is part of the file name, so the two benchmarks work on separate copies.
    const std::filesystem::path copy =
        std::filesystem::temp_directory_path() / ("av_import_bench_" + name.toStdString() + ".db");
    std::filesystem::copy_file(
        TESSARYN_SHIPPED_DATABASE, copy, std::filesystem::copy_options::overwrite_existing);
    // copy_file carries the source's permissions over, so a read-only source would give a copy
    // that SQLite cannot write.
    std::filesystem::permissions(
        copy, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(QString::fromStdString(copy.string()));
    db.open();
    diagnostics::DeviceStore store(db);
    const std::vector<int> columns = WrittenColumns();
    // One transaction spares a commit for each of the 5,000 inserts.
    store.InTransaction([&] {
        for (int n = 0; n < kStored; ++n) {
            store.Insert(Device(n, QStringLiteral("Stored")), columns);
        }
    });
    return db;
}

// The name is read first because the handle is emptied before removeDatabase, which expects no
// QSqlDatabase to refer to the connection still.
void Close(QSqlDatabase& db) {
    const QString name = db.connectionName();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

// The file: 1,000 devices named as stored ones but of another manufacturer, 4,000 new ones.
std::string ImportFile() {
    std::vector<DeviceRow> rows;
    for (int n = 0; n < kInFile; ++n) {
        // Numbers 0 to 999 match stored names; from n = 1000 the number is 5000 + n, giving 6000
        // to 9999, beyond the stored 0 to 4999.
        const int number = n < kDuplicates ? n : kStored + n;
        rows.push_back(Device(number, QStringLiteral("Imported")));
    }
    return diagnostics::WriteDeviceFile(rows);
}

void BM_ImportQdf_5000Into5000_1000Ignored(benchmark::State& state) {
    const std::string file = ImportFile();
    IgnoreAll questions;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration needs a new library, since the rows written by the one before would turn
        // the whole file into duplicates.
        QSqlDatabase db = FreshLibrary(QStringLiteral("import"));
        diagnostics::DeviceStore store(db);
        state.ResumeTiming();
        const auto read = diagnostics::ReadDeviceFile(file);
        // std::get throws if the read gave anything but a DeviceFile. The result is a reference
        // into `read`, which has to outlive it.
        const auto& parsed = std::get<diagnostics::DeviceFile>(read);
        const diagnostics::ImportPlan plan =
            diagnostics::PlanImport(parsed, store, questions, true);
        // Deletions go before insertions, and the insertions write the columns the file was read
        // with, not those of WrittenColumns().
        store.InTransaction([&] {
            for (const qint64 id : plan.deletions) {
                store.Delete(id);
            }
            for (const DeviceRow& row : plan.insertions) {
                store.Insert(row, parsed.columns);
            }
        });
        state.PauseTiming();
        // With 1,000 of 5,000 ignored the plan must hold 4,000 insertions; the check runs while
        // the timer is paused.
        if (plan.insertions.size() != static_cast<std::size_t>(kInFile - kDuplicates)) {
            state.SkipWithError("the plan did not ignore the duplicates");
        }
        Close(db);
        state.ResumeTiming();
    }
    // The rate is devices times iterations over time, and kInvert turns it into seconds per
    // device: three iterations taking 0.3 s give 15,000 / 0.3 = 50,000 per second, shown as 20 µs.
    state.counters["per_device"] = benchmark::Counter(
        kInFile, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// All 5,000 rows are new here, numbered 5000 to 9999, so each one is written.
void BM_PreparedInsertPerRow_Baseline(benchmark::State& state) {
    std::vector<DeviceRow> rows;
    for (int n = 0; n < kInFile; ++n) {
        rows.push_back(Device(kStored + n, QStringLiteral("Imported")));
    }
    const DeviceRow& first = rows.front();
    for (auto _ : state) {
        state.PauseTiming();
        QSqlDatabase db = FreshLibrary(QStringLiteral("baseline"));
        state.ResumeTiming();
        db.transaction();
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral(
            "INSERT INTO DEVICE_PROPERTIES (dp_type, dp_subtype, dp_name, dp_manufacturer) "
            "VALUES (?, ?, ?, ?)"));
        for (const DeviceRow& row : rows) {
            // Relies on type, subtype, name and manufacturer being consecutive columns from
            // kColType, in the order of the statement's placeholders.
            for (int column = 0; column < 4; ++column) {
                insert.bindValue(column,
                                 row[static_cast<std::size_t>(diagnostics::kColType + column)]);
            }
            insert.exec();
        }
        db.commit();
        state.PauseTiming();
        // The query is dropped before Close(), because a live statement would keep the connection
        // in use when it is removed.
        insert = QSqlQuery();
        Close(db);
        state.ResumeTiming();
        benchmark::DoNotOptimize(first);
    }
    state.counters["per_device"] = benchmark::Counter(
        kInFile, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The fixed count also bounds the untimed work, as every iteration builds a library of 5,000
// devices.
BENCHMARK(BM_ImportQdf_5000Into5000_1000Ignored)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PreparedInsertPerRow_Baseline)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
