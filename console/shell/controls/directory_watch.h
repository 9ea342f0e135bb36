#pragma once

#include <QFlags>
#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

class QSocketNotifier;

namespace controls {

class ConsoleTimer;
class TimerSource;

// What a watcher reports: names of files and of folders made, deleted or moved, attribute
// and security changes, and writes (size and last write).
enum class TNotifyFilter {
    nfFilename = 0x001,
    nfDirname = 0x002,
    nfAttrib = 0x004,
    nfSize = 0x008,
    nfLastWrite = 0x010,
    nfSecurity = 0x100
};
Q_DECLARE_FLAGS(TNotifyFilters, TNotifyFilter)
Q_DECLARE_OPERATORS_FOR_FLAGS(TNotifyFilters)

// "Invalid Directory: " and the folder refused.
class InvalidDirectory : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Watches one folder (and, when asked, its sub-folders, also those made while it runs) and
// reports each burst of changes once, 10 ms of the timer source's clock after its last change,
// through OnChange. The folder itself removed or moved away is such a change; the watcher then
// stays on and waits for a folder of that name to be made again (watching the nearest folder
// above it that exists): from then on it watches that folder, which is one more change. It
// reads the kernel's change notices on its owner's thread as they arrive, so it has no worker
// and nothing to lock. Owner's (GUI) thread only.
class TDirectoryWatch final {
  public:
    explicit TDirectoryWatch(TimerSource& timers);
    ~TDirectoryWatch();

    TDirectoryWatch(const TDirectoryWatch&) = delete;
    TDirectoryWatch& operator=(const TDirectoryWatch&) = delete;

    // The folder, with a trailing '/'; empty at creation.
    QString Directory() const { return m_directory; }

    // An empty value switches the watcher off and clears the folder; the same folder (with or
    // without '/') changes nothing; a folder that does not exist throws InvalidDirectory and
    // keeps the old one. A running watcher moves to the new folder without restarting.
    void SetDirectory(const QString& value);

    bool WatchSubDirs() const { return m_watchSubDirs; }

    void SetWatchSubDirs(bool value);

    TNotifyFilters NotifyFilters() const { return m_filters; }

    void SetNotifyFilters(TNotifyFilters value);

    bool Active() const { return m_notifier != nullptr; }

    // On checks that the folder exists (else stays off and throws InvalidDirectory) and throws
    // std::system_error ("Cannot watch " and the folder) when the system gives no watch.
    void SetActive(bool value);

    // Whether the folder itself is watched: on, and the folder is there to be watched (not
    // waiting for it to be made again).
    bool Watching() const { return m_rootWatch >= 0; }

    // Whether a change waits for its quiet time to pass.
    bool ChangePending() const;

    // Once per burst of changes.
    std::function<void()> OnChange;

  private:
    void Start();
    void Stop();
    void WatchFolders();
    void RemoveWatches();
    // The folder gone: watches the nearest folder above it for its return, or watches it again
    // when it is already back (a change).
    void AwaitReturn();
    // The watch of `folder` (and of its sub-folders when they are watched); negative when the
    // folder cannot be watched.
    int AddWatch(const QString& folder, uint32_t extraEvents = 0);
    void ReadEvents();

    QString m_directory;
    bool m_watchSubDirs = false;
    TNotifyFilters m_filters{
        TNotifyFilter::nfFilename, TNotifyFilter::nfDirname, TNotifyFilter::nfLastWrite};
    int m_fd = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QHash<int, QString> m_watches;
    int m_rootWatch = -1;
    // The watch of the folder above, while the folder is gone; negative otherwise.
    int m_returnWatch = -1;
    std::unique_ptr<ConsoleTimer> m_quiet;
};

}  // namespace controls
