#include "platform/instancechannel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QUrl>
#include <algorithm>

#include "platform/instancelock.h"

namespace platform {

namespace {

// A message is the paths, each ended by a NUL, and one more NUL; the instance answers one byte once
// it has them. Bounds keep a stray or hostile client from growing the program's memory.
constexpr qsizetype kMaxMessage = 1 << 20;
constexpr std::size_t kMaxFiles = 4096;
constexpr char kAck = 0x06;

QString socketPath(const std::string& name) { return QString::fromStdString(instanceFile(name, ".sock")); }

}  // namespace

InstanceChannel::InstanceChannel() = default;
InstanceChannel::~InstanceChannel() = default;

bool InstanceChannel::listen(const std::string& name,
                             std::function<void(const std::vector<std::string>&)> onFiles) {
    m_onFiles = std::move(onFiles);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString path = socketPath(name);
    // Whoever holds the lock owns the name: a socket left by an instance that died is stale.
    QLocalServer::removeServer(path);
    if (!m_server->listen(path)) return false;
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] {
        while (QLocalSocket* client = m_server->nextPendingConnection()) {
            QObject::connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(client, &QLocalSocket::readyRead, client, [this, client, buffer] {
                buffer->append(client->readAll());
                if (buffer->size() > kMaxMessage) {
                    client->abort();
                    return;
                }
                if (!buffer->endsWith(QByteArray(2, '\0')) && *buffer != QByteArray(1, '\0')) return;
                std::vector<std::string> paths;
                for (const QByteArray& part : buffer->split('\0')) {
                    if (!part.isEmpty() && part.startsWith('/') && paths.size() < kMaxFiles)
                        paths.push_back(part.toStdString());
                }
                buffer->clear();
                client->write(&kAck, 1);
                client->flush();
                if (m_onFiles && !paths.empty()) m_onFiles(paths);
            });
        }
    });
    return true;
}

bool sendToInstance(const std::string& name, const std::vector<std::string>& paths, int timeoutMs) {
    QByteArray message;
    for (const std::string& p : paths) {
        message.append(p.data(), static_cast<qsizetype>(p.size()));
        message.append('\0');
    }
    message.append('\0');
    if (message.size() > kMaxMessage) return false;

    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    // The instance may hold its lock but not listen yet: try again until the deadline.
    while (true) {
        socket.connectToServer(socketPath(name));
        if (socket.waitForConnected(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) break;
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);
    }
    socket.write(message);
    if (!socket.waitForBytesWritten(static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))))
        return false;
    while (socket.bytesAvailable() < 1) {
        if (deadline.hasExpired() ||
            !socket.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime()))))
            return false;
    }
    char ack = 0;
    return socket.read(&ack, 1) == 1 && ack == kAck;
}

std::vector<std::string> filesFromArguments(const std::vector<std::string>& arguments) {
    std::vector<std::string> files;
    for (const std::string& a : arguments) {
        if (a.empty() || a[0] == '-') continue;
        QString path = QString::fromStdString(a);
        if (path.startsWith(QStringLiteral("file:"))) {
            const QUrl url(path);
            if (!url.isLocalFile()) continue;
            path = url.toLocalFile();
        }
        files.push_back(QDir::cleanPath(QDir::current().absoluteFilePath(path)).toStdString());
    }
    return files;
}

}  // namespace platform
