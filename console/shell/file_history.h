#pragma once

#include <QString>
#include <QStringList>

#include "platform/registry/registry.h"

namespace shell {

// The last four documents, newest first: "File_1" to "File_4" in the subkey "File History"
// of the console's key. Paths compare exactly: two names that differ in case are two files.
class TFileHistory {
  public:
    static constexpr int kEntries = 4;

    explicit TFileHistory(platform::registry::Key consoleKey);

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
    platform::registry::Key m_key;
};

}  // namespace shell
