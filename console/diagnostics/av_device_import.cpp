/*
 * Decides what importing a device file would do to the library, without changing the store.
 * PlanImport walks the file's rows from last to first and compares each name, case folded, with
 * the rows already planned and then with the stored devices. Equal devices are dropped, and a
 * conflict is settled through ImportQuestions or by an answer given for all. The result is a plan
 * of ids to delete and rows to insert. A cancelled import returns an empty plan, whatever was
 * decided before.
 */
#include "console/diagnostics/av_device_import.h"

#include <algorithm>
#include <optional>

#include "console/diagnostics/device_store.h"

namespace diagnostics {

namespace {

// Whether the file's row equals the stored one in every column the file carries but dp_id.
bool SameDevice(const DeviceFile& file, const DeviceRow& fileRow, const DeviceRow& stored) {
    const std::span<const DeviceColumn> table = DeviceColumns();
    // Values are compared in their file form, so a difference the file cannot carry, such as one
    // beyond 15 significant digits, does not count. The id is skipped because it is null in a row
    // read from a file.
    return std::all_of(file.columns.begin(), file.columns.end(), [&](int column) {
        const auto i = static_cast<std::size_t>(column);
        return column == kColId || DeviceFileValue(table[i].kind, fileRow[i]) ==
                                       DeviceFileValue(table[i].kind, stored[i]);
    });
}

}  // namespace

DuplicateAnswer DecodeDuplicateResult(int result) {
    // 0x0102 decodes to Rename for all. An action outside 1 to 4, such as 0, counts as Cancel.
    const int action = result & 0xFF;
    DuplicateAnswer answer;
    answer.action =
        action >= 1 && action <= 4 ? static_cast<DuplicateAction>(action) : DuplicateAction::Cancel;
    answer.applyToAll = ((result >> 8) & 0xFF) == 1;
    return answer;
}

// The inverse of DecodeDuplicateResult: Overwrite for all gives 0x101.
int EncodeDuplicateResult(DuplicateAnswer answer) {
    return static_cast<int>(answer.action) | (answer.applyToAll ? 0x100 : 0);
}

// Looks only at stored devices; a clash with another row of the file is found when PlanImport
// checks the new name.
QString RenameRefusal(const DeviceStore& store, const QString& name) {
    if (name.isEmpty()) {
        return QStringLiteral("Name cannot be blank");
    }
    if (store.FindByName(name)) {
        return QStringLiteral("Record name \"%1\" exists. Try a different name.").arg(name);
    }
    return {};
}

ImportPlan PlanImport(const DeviceFile& file,
                      const DeviceStore& store,
                      ImportQuestions& questions,
                      bool wholeLibrary) {
    ImportPlan plan;
    // Dropped rows become empty slots instead of being erased, so the indexes held in `planned`
    // stay valid.
    std::vector<std::optional<DeviceRow>> kept(file.rows.begin(), file.rows.end());
    std::optional<DuplicateAnswer> forAll;
    // Counts the rows not dropped, including those not visited yet, so it can reach 0 only at the
    // first row of the file.
    auto remaining = static_cast<std::ptrdiff_t>(kept.size());
    const QHash<QString, qint64> storedIds = store.IdsByFoldedName();
    // The folded names the rows already visited (later in the file) will import under, each
    // with its row: two rows of one name would be two devices the library cannot tell apart.
    QHash<QString, std::size_t> planned;
    for (std::size_t index = kept.size(); index-- > 0;) {
        std::optional<DeviceRow>& line = kept[index];
        // Until the row's name is free, or the row is dropped; a renamed row is checked again.
        while (line) {
            DeviceRow& row = *line;
            const QString name = row[kColName].toString();
            const QString folded = name.toCaseFolded();
            const auto later = planned.constFind(folded);
            const auto storedId = storedIds.constFind(folded);
            std::optional<DeviceRow> other;
            // A planned row goes before the stored one, because it is what the library would hold
            // under that name after the import.
            if (later != planned.constEnd()) {
                other = kept[*later];
            } else if (storedId != storedIds.constEnd()) {
                other = store.Row(*storedId);
            } else {
                planned.insert(folded, index);
                break;
            }
            // Without a row to compare, the conflict is treated as a difference and goes to the
            // question.
            if (other && SameDevice(file, row, *other)) {
                line.reset();
                --remaining;
                break;
            }
            DuplicateAnswer answer;
            if (forAll) {
                answer = *forAll;
            } else {
                answer = DecodeDuplicateResult(
                    questions.AskDuplicate(QStringLiteral("Duplicate Record Resolution"),
                                           QStringLiteral("Record \"%1\" Exists").arg(name),
                                           wholeLibrary));
                if (answer.applyToAll) {
                    forAll = answer;
                }
            }
            switch (answer.action) {
                case DuplicateAction::Overwrite:
                    // When a later row holds the name, any stored device of that name is already
                    // in `deletions`, so only the later row is dropped here.
                    if (later != planned.constEnd()) {
                        kept[*later].reset();
                        --remaining;
                    } else {
                        plan.deletions.push_back(*storedId);
                    }
                    // Replaces the entry for this name. `later` is used before this point because
                    // an insert can invalidate the iterator.
                    planned.insert(folded, index);
                    break;
                case DuplicateAction::Rename: {
                    // Asked for each row, even when Rename was chosen for all, since every device
                    // needs its own name.
                    const QString renamed = questions.AskRename(name);
                    if (renamed.isEmpty()) {
                        line.reset();
                        --remaining;
                    } else {
                        row[kColName] = renamed;
                        // Goes back to the while loop, where the new name is checked against
                        // planned and stored names and may raise a question again.
                        continue;
                    }
                    break;
                }
                case DuplicateAction::Ignore:
                    line.reset();
                    if (--remaining == 0) {
                        return ImportPlan{ImportPlan::Outcome::AllIgnored, {}, {}};
                    }
                    break;
                case DuplicateAction::Cancel:
                    return ImportPlan{ImportPlan::Outcome::Cancelled, {}, {}};
            }
            // The breaks above leave only the switch; this one ends the loop for a row that is
            // settled.
            break;
        }
    }
    // Walking forward puts the insertions back in file order after the backward pass.
    for (std::optional<DeviceRow>& row : kept) {
        if (row) {
            plan.insertions.push_back(std::move(*row));
        }
    }
    return plan;
}

}  // namespace diagnostics
