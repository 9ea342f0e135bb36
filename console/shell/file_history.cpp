/*
 * Keeps a short list of recent paths in numbered registry values, shifting them so that the list
 * stays free of gaps. A missing value and an empty one read alike, and both mark the end of the
 * list.
 */
#include "console/shell/file_history.h"

#include <string>

namespace shell {

namespace {

constexpr char kSubKey[] = "File History";

std::string EntryName(int number) {
    return "File_" + std::to_string(number);
}

}  // namespace

TFileHistory::TFileHistory(ConsoleRegistry registry) : m_registry(std::move(registry)) {}

QString TFileHistory::ReadEntry(const platform::registry::Key& key, int number) const {
    const auto value = key.QueryString(EntryName(number));
    return value ? QString::fromStdString(value.Value()) : QString();
}

void TFileHistory::WriteEntry(const platform::registry::Key& key,
                              int number,
                              const QString& path) const {
    const std::string text = path.toStdString();
    key.SetString(EntryName(number), text);
}

// Reading and removing pass false, so that only adding a path creates the keys.
platform::registry::Result<platform::registry::Key> TFileHistory::HistoryKey(bool create) const {
    const auto consoleKey = create ? m_registry.MakeKey() : m_registry.OpenKey();
    if (!consoleKey) {
        return consoleKey;
    }
    return create ? consoleKey.Value().CreateKey(kSubKey) : consoleKey.Value().OpenKey(kSubKey);
}

// With A, B, C, D stored, adding C stops at 3 and gives C, A, B, D. Adding E runs to 4, where D is
// overwritten. A match in the last place needs no test, since that value is replaced anyway.
void TFileHistory::AddToFileHistory(const QString& path) const {
    const auto key = HistoryKey(true);
    if (!key) {
        return;
    }
    int stop = 1;
    while (stop < kEntries) {
        const QString entry = ReadEntry(key.Value(), stop);
        if (entry.isEmpty()) {
            break;
        }
        if (entry == path) {
            key.Value().DeleteValue(EntryName(stop));
            break;
        }
        ++stop;
    }
    // Runs downwards so that each value is copied before it is overwritten.
    for (int n = stop; n >= 2; --n) {
        WriteEntry(key.Value(), n, ReadEntry(key.Value(), n - 1));
    }
    WriteEntry(key.Value(), 1, path);
}

QStringList TFileHistory::Entries() const {
    QStringList entries;
    for (int n = 1; n <= kEntries; ++n) {
        const QString entry = Entry(n);
        if (entry.isEmpty()) {
            break;
        }
        entries.append(entry);
    }
    return entries;
}

QString TFileHistory::Entry(int number) const {
    const auto key = HistoryKey(false);
    return key ? ReadEntry(key.Value(), number) : QString();
}

void TFileHistory::RemoveEntry(int number) const {
    const auto key = HistoryKey(false);
    if (!key || ReadEntry(key.Value(), number).isEmpty()) {
        return;
    }
    key.Value().DeleteValue(EntryName(number));
    // Runs upwards for the same reason: removing 2 from A, B, C, D gives A, C, D and an empty
    // fourth value.
    for (int n = number; n < kEntries; ++n) {
        WriteEntry(key.Value(), n, ReadEntry(key.Value(), n + 1));
    }
    WriteEntry(key.Value(), kEntries, QString());
}

}  // namespace shell
