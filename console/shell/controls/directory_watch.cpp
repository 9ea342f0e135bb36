/*
 * Turns the kernel's inotify events for a folder into one OnChange call per burst. Start opens the
 * descriptor, a socket notifier calls ReadEvents when it is readable, and reported events start
 * the m_quiet timer, whose end calls OnChange. m_watches maps watch descriptors to folder paths;
 * m_rootWatch and m_returnWatch say whether the folder itself is watched or its return is awaited.
 * Events whose descriptor is in none of these are skipped, which lets watches be replaced while
 * old events are still queued.
 */
#include "console/shell/controls/directory_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <cerrno>
#include <system_error>

#include "console/shell/controls/timer_source.h"

namespace controls {

namespace {

// A burst ends when this long passes without another change.
constexpr platform::sync::Tick kQuietMs = 10;

constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t kWriteEvents = IN_MODIFY | IN_CLOSE_WRITE;
// The watched folder itself removed or moved away (a moved folder's watch would follow it).
constexpr uint32_t kGoneEvents = IN_DELETE_SELF | IN_MOVE_SELF;
// A folder above the gone one: a folder made or moved into it, or it gone too.
constexpr uint32_t kReturnEvents = IN_ONLYDIR | IN_CREATE | IN_MOVED_TO | kGoneEvents;

bool Any(TNotifyFilters filters, TNotifyFilters of) {
    return (filters & of) != TNotifyFilters();
}

uint32_t KernelMask(TNotifyFilters filters, bool subDirs) {
    uint32_t mask = IN_ONLYDIR;
    // With sub-folders watched, name events are requested even when the filters leave them out;
    // Reported then keeps the unwanted ones from the owner.
    if (Any(filters, {TNotifyFilter::nfFilename, TNotifyFilter::nfDirname}) || subDirs) {
        mask |= kNameEvents;  // sub-folders made later need watches of their own
    }
    if (Any(filters, {TNotifyFilter::nfAttrib, TNotifyFilter::nfSecurity})) {
        mask |= IN_ATTRIB;
    }
    if (Any(filters, {TNotifyFilter::nfSize, TNotifyFilter::nfLastWrite})) {
        mask |= kWriteEvents;
    }
    return mask;
}

bool Reported(const inotify_event& event, TNotifyFilters filters) {
    // The kernel's queue overflowed and events were lost, so a change is assumed whatever the
    // filters.
    if ((event.mask & IN_Q_OVERFLOW) != 0) {
        return true;
    }
    if ((event.mask & kNameEvents) != 0) {
        // With nfDirname alone, a new file arrives without IN_ISDIR, is tested against nfFilename
        // and is not reported.
        return filters.testFlag((event.mask & IN_ISDIR) != 0 ? TNotifyFilter::nfDirname
                                                             : TNotifyFilter::nfFilename);
    }
    if ((event.mask & IN_ATTRIB) != 0) {
        return Any(filters, {TNotifyFilter::nfAttrib, TNotifyFilter::nfSecurity});
    }
    if ((event.mask & kWriteEvents) != 0) {
        return Any(filters, {TNotifyFilter::nfSize, TNotifyFilter::nfLastWrite});
    }
    return false;
}

QString WithSlash(const QString& folder) {
    return folder.endsWith('/') ? folder : folder + '/';
}

InvalidDirectory Invalid(const QString& folder) {
    return InvalidDirectory(("Invalid Directory: " + folder).toStdString());
}

}  // namespace

TDirectoryWatch::TDirectoryWatch(TimerSource& timers)
    : m_quiet(timers.CreateTimer(
          [this] {
              if (OnChange) {
                  OnChange();
              }
          },
          true)) {}

TDirectoryWatch::~TDirectoryWatch() {
    Stop();
}

void TDirectoryWatch::SetDirectory(const QString& value) {
    if (value.isEmpty()) {
        SetActive(false);
        m_directory.clear();
        return;
    }
    const QString folder = WithSlash(value);
    if (folder == m_directory) {
        return;
    }
    if (!QFileInfo(folder).isDir()) {
        throw Invalid(value);
    }
    m_directory = folder;
    // The descriptor and the quiet timer are kept, so a change already pending is still reported
    // after the move. Restarting through Stop, as the setters below do, drops it.
    if (Active()) {
        RemoveWatches();
        WatchFolders();
    }
}

void TDirectoryWatch::SetWatchSubDirs(bool value) {
    if (value == m_watchSubDirs) {
        return;
    }
    m_watchSubDirs = value;
    if (Active()) {
        Stop();
        Start();
    }
}

void TDirectoryWatch::SetNotifyFilters(TNotifyFilters value) {
    if (value == m_filters) {
        return;
    }
    m_filters = value;
    if (Active()) {
        Stop();
        Start();
    }
}

void TDirectoryWatch::SetActive(bool value) {
    if (value == Active()) {
        return;
    }
    if (!value) {
        Stop();
        return;
    }
    if (m_directory.isEmpty() || !QFileInfo(m_directory).isDir()) {
        throw Invalid(m_directory);
    }
    Start();
}

bool TDirectoryWatch::ChangePending() const {
    return m_quiet->IsActive();
}

void TDirectoryWatch::Start() {
    // Non-blocking, so that the read loop in ReadEvents ends when the queue is empty instead of
    // halting the GUI thread. On failure no notifier exists yet, and Active stays false.
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0) {
        throw std::system_error(
            errno, std::generic_category(), ("Cannot watch " + m_directory).toStdString());
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    QObject::connect(
        m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { ReadEvents(); });
    WatchFolders();
}

void TDirectoryWatch::Stop() {
    m_quiet->Stop();
    // The notifier goes before its descriptor is closed, so it does not listen on a closed or
    // reused number. Closing the descriptor also frees its watches in the kernel.
    m_notifier.reset();
    m_watches.clear();
    m_rootWatch = -1;
    m_returnWatch = -1;
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
}

void TDirectoryWatch::WatchFolders() {
    m_rootWatch = AddWatch(m_directory, kGoneEvents);
}

// Each removal makes the kernel queue an IN_IGNORED event; with the descriptors forgotten here,
// ReadEvents passes over it.
void TDirectoryWatch::RemoveWatches() {
    for (auto watch = m_watches.cbegin(); watch != m_watches.cend(); ++watch) {
        inotify_rm_watch(m_fd, watch.key());
    }
    m_watches.clear();
    m_rootWatch = -1;
    if (m_returnWatch >= 0) {
        inotify_rm_watch(m_fd, m_returnWatch);
        m_returnWatch = -1;
    }
}

void TDirectoryWatch::AwaitReturn() {
    // A moved folder's watch follows it to its new place, so the old watches go first.
    RemoveWatches();
    if (QFileInfo(m_directory).isDir()) {
        WatchFolders();
        if (Watching()) {
            return;
        }
    }
    // The nearest folder above that exists.
    QString above = QFileInfo(QDir::cleanPath(m_directory)).path();
    // Climbs until a folder exists: for /data/in/ it tries /data, then /. The cleaned path
    // matters, because the path of "/data/in/" with its slash would be /data/in itself.
    while (!QFileInfo(above).isDir()) {
        const QString next = QFileInfo(above).path();
        if (next == above) {
            return;
        }
        above = next;
    }
    m_returnWatch = inotify_add_watch(m_fd, QFile::encodeName(above).constData(), kReturnEvents);
    // Made again before the watch above was in place: nothing more will be told of it.
    if (QFileInfo(m_directory).isDir()) {
        WatchFolders();
        if (Watching() && m_returnWatch >= 0) {
            inotify_rm_watch(m_fd, m_returnWatch);
            m_returnWatch = -1;
        }
    }
}

// A folder that is gone or unreadable gets no watch: the watcher stays on and quiet until it
// is given another folder or switched on again.
int TDirectoryWatch::AddWatch(const QString& folder, uint32_t extraEvents) {
    const int wd = inotify_add_watch(m_fd,
                                     QFile::encodeName(folder).constData(),
                                     KernelMask(m_filters, m_watchSubDirs) | extraEvents);
    if (wd < 0) {
        return wd;
    }
    m_watches.insert(wd, folder);
    if (!m_watchSubDirs) {
        return wd;
    }
    // Listed only after the folder's own watch is set, so a sub-folder made meanwhile still
    // arrives as an event. One met both ways gets the same descriptor from the kernel and keeps a
    // single entry. Links are left out, so the walk cannot circle.
    QDirIterator subFolders(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    while (subFolders.hasNext()) {
        AddWatch(WithSlash(subFolders.next()));
    }
    return wd;
}

void TDirectoryWatch::ReadEvents() {
    alignas(inotify_event) char buffer[16384];
    ssize_t length;
    while ((length = read(m_fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < length;) {
            const auto& event = *reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
            // An overflow event carries descriptor -1, which would equal an unset m_returnWatch
            // without the second test.
            if (event.wd == m_returnWatch && m_returnWatch >= 0 &&
                (event.mask & (kGoneEvents | IN_IGNORED | IN_ISDIR)) != 0) {
                // A step towards the folder's return, or the folder above gone as well: look
                // again from the nearest folder that exists.
                AwaitReturn();
                // Only a step nearer, such as a parent folder made again, is not yet a change for
                // the owner.
                if (Watching()) {
                    m_quiet->Start(kQuietMs);
                }
                continue;
            }
            const auto watch = m_watches.constFind(event.wd);
            if (watch == m_watches.cend() && (event.mask & IN_Q_OVERFLOW) == 0) {
                continue;  // a folder no longer watched
            }
            // Reported whatever the filters. AwaitReturn replaces m_rootWatch, so the IN_IGNORED
            // that follows a deletion does not count again.
            if (event.wd == m_rootWatch && (event.mask & (kGoneEvents | IN_IGNORED)) != 0) {
                AwaitReturn();
                m_quiet->Start(kQuietMs);
                continue;
            }
            if ((event.mask & IN_IGNORED) != 0) {
                m_watches.remove(event.wd);
                continue;
            }
            // Runs before the filter test: the new folder needs its watch even when folder names
            // are not reported. "/data/in/" and "sub" give "/data/in/sub/".
            if (m_watchSubDirs && (event.mask & IN_ISDIR) != 0 &&
                (event.mask & (IN_CREATE | IN_MOVED_TO)) != 0) {
                AddWatch(WithSlash(*watch + QFile::decodeName(event.name)));
            }
            if (Reported(event, m_filters)) {
                // Each reported event starts the wait anew: changes at 0, 4 and 9 ms give one
                // OnChange at about 19 ms.
                m_quiet->Start(kQuietMs);
            }
        }
    }
}

}  // namespace controls
