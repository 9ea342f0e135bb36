/*
 * Decides by a file lock whether this is the first copy, and uses a local socket only to pass a
 * message between copies. CheckPreviousInstance tries the lock: the holder goes on to Listen, any
 * other start sends one line to the holder's socket. The lock must be held before listening, since
 * Listen removes whatever socket lies at the path.
 */
#include "console/shell/controls/single_instance.h"

#include <sys/un.h>

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

#include "platform/sync/instance_lock.h"

namespace controls {

namespace {

constexpr std::string_view kActivate = "activate\n";
// How long a later start tries to reach the running copy, which may be between its claim and
// its listening.
constexpr int kConnectTries = 20;
constexpr int kConnectWaitMs = 100;
constexpr int kWriteWaitMs = 2'000;

}  // namespace

SingleInstance::SingleInstance(std::filesystem::path program, std::filesystem::path runtimeDir) {
    const QString name = InstanceName(program, runtimeDir);
    m_socket = runtimeDir / name.toStdString();
    m_lockFile = runtimeDir / (name.toStdString() + ".lock");
}

SingleInstance::~SingleInstance() {
    // The server closes while the lock is still held; in the other order a new copy could be
    // listening on the same path when this one removes its socket.
    m_server.reset();
    m_lock.reset();
}

QString SingleInstance::InstanceName(const std::filesystem::path& program,
                                     const std::filesystem::path& runtimeDir) {
    QString name = QString::fromStdString(program.string());
    name.remove(QLatin1Char('/'));
    // The socket's path, its lock file's name and the terminating zero must fit sun_path.
    constexpr std::size_t kRoom = sizeof(sockaddr_un::sun_path) - sizeof(".lock");
    // The 1 is the slash between folder and name. With a sun_path of 108 bytes the room is 102: a
    // 14-byte folder allows a name of 86 bytes, and one of 87 is replaced by the hashed form.
    if (runtimeDir.string().size() + 1 + static_cast<std::size_t>(name.toUtf8().size()) >= kRoom) {
        const QByteArray hash =
            QCryptographicHash::hash(QByteArray::fromStdString(program.string()),
                                     QCryptographicHash::Sha256)
                .toHex()
                .left(16);
        // The hash covers the whole path, so programs with the same file name in different folders
        // get different names.
        name = QString::fromStdString(program.filename().string()).left(32) + QLatin1Char('-') +
               QString::fromLatin1(hash);
    }
    return name;
}

bool SingleInstance::CheckPreviousInstance() {
    auto lock = std::make_unique<platform::sync::InstanceLock>(m_lockFile);
    // The error is checked before IsHeld, so that a failed lock is not mistaken for one held by
    // another copy.
    if (!lock->Error().empty()) {
        throw SingleInstanceError("Cannot create the single-instance lock: " + lock->Error());
    }
    if (!lock->IsHeld()) {
        AskToComeForward();
        return true;
    }
    // Keeping the lock in the member holds the claim for this object's lifetime.
    m_lock = std::move(lock);
    Listen();
    return false;
}

std::optional<int> SingleInstance::Claim(const std::function<void(const QString& why)>& report) {
    try {
        return CheckPreviousInstance() ? std::optional<int>(0) : std::nullopt;
    } catch (const SingleInstanceError& error) {
        report(QString::fromStdString(error.what()));
        return 1;
    }
}

bool SingleInstance::AskToComeForward() const {
    for (int i = 0; i < kConnectTries; ++i) {
        QLocalSocket socket;
        socket.connectToServer(QString::fromStdString(m_socket.string()));
        if (socket.waitForConnected(kConnectWaitMs)) {
            socket.write(kActivate.data(), static_cast<qint64>(kActivate.size()));
            // Blocks until the line is handed over, as this copy is about to end and its event
            // loop may never run.
            const bool written = socket.waitForBytesWritten(kWriteWaitMs);
            socket.disconnectFromServer();
            return written;
        }
    }
    return false;
}

void SingleInstance::Listen() {
    const QString path = QString::fromStdString(m_socket.string());
    QLocalServer::removeServer(path);
    m_server = std::make_unique<QLocalServer>();
    // Restricts the socket to the same user; it has to be set before listen to take effect.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        // The claim is ours all the same: only no later start can bring this copy forward.
        return;
    }
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                // Data may arrive in pieces, so only whole lines are read; readLine keeps the line
                // feed, which is why the message contains one.
                while (socket->canReadLine()) {
                    if (socket->readLine() == QByteArray(kActivate.data()) && m_onActivate) {
                        m_onActivate();
                    }
                }
            });
        }
    });
}

}  // namespace controls
