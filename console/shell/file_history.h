#pragma once

#include <QString>
#include <QStringList>

#include "console/shell/console_registry.h"
#include "platform/registry/registry.h"

namespace shell {

// The last four documents, newest first: "File_1" to "File_4" in the subkey "File History"
// of the console's key, which each call opens anew: where the hive was found damaged and
// started empty since, a change makes the keys again. Paths compare exactly: two names that
// differ in case are two files. A hive found damaged is told by the registry itself, and the
// call goes on with the hive that starts empty.
class TFileHistory {
  public:
    static constexpr int kEntries = 4;

    explicit TFileHistory(ConsoleRegistry registry);

    // `path` becomes "File_1"; an entry of the same path moves up instead of being repeated;
    // the oldest of five falls out.
    void AddToFileHistory(const QString& path) const;

    // The entries from "File_1" up to the first empty one.
    QStringList Entries() const;

    // Entry `number` (1 to 4); empty when there is none.
    QString Entry(int number) const;

    // Removes entry `number`; the later ones move up.
    void RemoveEntry(int number) const;

  private:
    QString ReadEntry(const platform::registry::Key& key, int number) const;
    void WriteEntry(const platform::registry::Key& key, int number, const QString& path) const;
    platform::registry::Result<platform::registry::Key> HistoryKey(bool create) const;

    ConsoleRegistry m_registry;
};

}  // namespace shell
