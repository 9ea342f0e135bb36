#include "console/shell/file_history.h"

#include <string>

namespace shell {

namespace {

constexpr char kSubKey[] = "File History";

std::string EntryName(int number) {
    return "File_" + std::to_string(number);
}

QString ReadEntry(const platform::registry::Key& key, int number) {
    const auto value = key.QueryString(EntryName(number));
    return value ? QString::fromStdString(value.Value()) : QString();
}

void WriteEntry(const platform::registry::Key& key, int number, const QString& path) {
    key.SetString(EntryName(number), path.toStdString());
}

}  // namespace

TFileHistory::TFileHistory(platform::registry::Key consoleKey) : m_key(std::move(consoleKey)) {}

void TFileHistory::AddToFileHistory(const QString& path) const {
    const auto key = m_key.CreateKey(kSubKey);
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
    const auto key = m_key.OpenKey(kSubKey);
    return key ? ReadEntry(key.Value(), number) : QString();
}

void TFileHistory::RemoveEntry(int number) const {
    const auto key = m_key.OpenKey(kSubKey);
    if (!key || ReadEntry(key.Value(), number).isEmpty()) {
        return;
    }
    key.Value().DeleteValue(EntryName(number));
    for (int n = number; n < kEntries; ++n) {
        WriteEntry(key.Value(), n, ReadEntry(key.Value(), n + 1));
    }
    WriteEntry(key.Value(), kEntries, QString());
}

}  // namespace shell
