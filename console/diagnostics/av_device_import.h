#pragma once

#include <QString>
#include <vector>

#include "console/diagnostics/av_device_file.h"

namespace diagnostics {

class DeviceStore;

// The duplicate prompt's answers: the low byte of its result; the high byte is 1 when
// "Apply to all" was checked.
enum class DuplicateAction { Overwrite = 1, Rename = 2, Ignore = 3, Cancel = 4 };

struct DuplicateAnswer {
    DuplicateAction action = DuplicateAction::Cancel;
    bool applyToAll = false;
};

DuplicateAnswer DecodeDuplicateResult(int result);

int EncodeDuplicateResult(DuplicateAnswer answer);

// The two questions an import asks: the duplicate prompt (its 16-bit result) and the rename
// dialog (the accepted name, empty when cancelled). GUI thread.
class ImportQuestions {
  public:
    virtual ~ImportQuestions() = default;
    virtual int AskDuplicate(const QString& caption,
                             const QString& message,
                             bool offerApplyAll) = 0;
    virtual QString AskRename(const QString& name) = 0;
};

// Why the rename dialog refuses `name`: blank, or a device of that name without regard to
// case; empty when the name is free.
QString RenameRefusal(const DeviceStore& store, const QString& name);

// What an import will do once every question is answered: nothing is deleted or inserted
// before the whole file has been resolved.
struct ImportPlan {
    enum class Outcome { Import, Cancelled, AllIgnored };
    Outcome outcome = Outcome::Import;
    std::vector<qint64> deletions;      // stored rows the file's rows overwrite
    std::vector<DeviceRow> insertions;  // in file order
};

// Resolves the file's devices against the stored ones, from the last line toward the first: a
// device equal to the stored one of its name (without regard to case and dp_id) is dropped;
// a differing one is asked about unless an earlier answer applies to all.
ImportPlan PlanImport(const DeviceFile& file,
                      const DeviceStore& store,
                      ImportQuestions& questions,
                      bool wholeLibrary);

}  // namespace diagnostics
