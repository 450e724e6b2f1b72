// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/instancechannel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QSocketNotifier>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/instancelock.h"

// A plain local socket with a notifier on the event loop: the program needs no network library to
// start (loading one and its dependencies costs more than the rest of the channel).
namespace platform {

namespace {

// A message is the paths, each ended by a NUL, and one more NUL; the instance answers one byte once
// it has them. Bounds keep a stray or hostile client from growing the program's memory.
constexpr std::size_t kMaxMessage = 1 << 20;
constexpr std::size_t kMaxFiles = 4096;
constexpr std::size_t kMaxClients = 64;
constexpr char kAck = 0x06;

bool socketAddress(const std::string& name, sockaddr_un& address) {
    const std::string path = instanceFile(name, ".sock");
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

// Waits until `fd` is ready for `events` or the deadline passes.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    while (true) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
        if (r > 0) return true;
        if (r == 0 || errno != EINTR) return false;
    }
}

}  // namespace

struct InstanceChannel::Server {
    struct Client {
        int fd = -1;
        std::unique_ptr<QSocketNotifier> notifier;
        std::string buffer;
    };

    int fd = -1;
    std::unique_ptr<QSocketNotifier> notifier;
    std::vector<std::unique_ptr<Client>> clients;
    std::function<void(const std::vector<std::string>&)> onFiles;

    ~Server() {
        for (auto& c : clients) ::close(c->fd);
        if (fd >= 0) ::close(fd);
    }

    void accept() {
        while (true) {
            const int c = ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (c < 0) {
                if (errno == EINTR) continue;
                return;
            }
#ifdef SO_PEERCRED
            // Only this user's own starts may hand files over.
            ucred peer{};
            socklen_t size = sizeof peer;
            if (::getsockopt(c, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
                ::close(c);
                continue;
            }
#endif
            if (clients.size() >= kMaxClients) {
                ::close(c);
                continue;
            }
            auto client = std::make_unique<Client>();
            client->fd = c;
            client->notifier = std::make_unique<QSocketNotifier>(c, QSocketNotifier::Read);
            Client* raw = client.get();
            QObject::connect(client->notifier.get(), &QSocketNotifier::activated, client->notifier.get(),
                             [this, raw] { read(raw); });
            clients.push_back(std::move(client));
        }
    }

    void drop(Client* client) {
        client->notifier->setEnabled(false);
        ::close(client->fd);
        const auto it = std::find_if(clients.begin(), clients.end(),
                                     [client](const auto& c) { return c.get() == client; });
        if (it == clients.end()) return;
        // The notifier is the sender of the signal being handled: delete it from the event loop.
        it->get()->notifier.release()->deleteLater();
        clients.erase(it);
    }

    void read(Client* client) {
        char chunk[4096];
        while (true) {
            const ssize_t n = ::recv(client->fd, chunk, sizeof chunk, 0);
            if (n > 0) {
                client->buffer.append(chunk, static_cast<std::size_t>(n));
                if (client->buffer.size() > kMaxMessage) return drop(client);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
            return drop(client);  // the other end closed, or an error
        }
        const std::string& b = client->buffer;
        const bool complete = b == std::string(1, '\0') ||
                              (b.size() >= 2 && b.compare(b.size() - 2, 2, std::string(2, '\0')) == 0);
        if (!complete) return;
        std::vector<std::string> paths;
        std::size_t from = 0;
        while (from < b.size()) {
            const std::size_t end = b.find('\0', from);
            const std::string part = b.substr(from, end - from);
            if (!part.empty() && part[0] == '/' && paths.size() < kMaxFiles) paths.push_back(part);
            from = end + 1;
        }
        client->buffer.clear();
        if (::send(client->fd, &kAck, 1, MSG_NOSIGNAL) != 1) return drop(client);
        // The handler may run a nested event loop; the client stays listed until it hangs up.
        if (onFiles && !paths.empty()) onFiles(paths);
    }
};

InstanceChannel::InstanceChannel() = default;
InstanceChannel::~InstanceChannel() = default;

bool InstanceChannel::listen(const std::string& name,
                             std::function<void(const std::vector<std::string>&)> onFiles) {
    m_server.reset();
    sockaddr_un address;
    if (!socketAddress(name, address)) return false;
    auto server = std::make_unique<Server>();
    server->onFiles = std::move(onFiles);
    server->fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (server->fd < 0) return false;
    // Whoever holds the lock owns the name: a socket left by an instance that died is stale.
    ::unlink(address.sun_path);
    if (::bind(server->fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return false;
    // For this user only (the peer's user is checked too).
    ::chmod(address.sun_path, S_IRUSR | S_IWUSR);
    if (::listen(server->fd, 16) != 0) return false;
    server->notifier = std::make_unique<QSocketNotifier>(server->fd, QSocketNotifier::Read);
    Server* raw = server.get();
    QObject::connect(server->notifier.get(), &QSocketNotifier::activated, server->notifier.get(),
                     [raw] { raw->accept(); });
    m_server = std::move(server);
    return true;
}

bool sendToInstance(const std::string& name, const std::vector<std::string>& paths, int timeoutMs) {
    std::string message;
    for (const std::string& p : paths) {
        message += p;
        message += '\0';
    }
    message += '\0';
    if (message.size() > kMaxMessage) return false;
    sockaddr_un address;
    if (!socketAddress(name, address)) return false;

    const QDeadlineTimer deadline(timeoutMs);
    int fd = -1;
    // The instance may hold its lock but not listen yet: try again until the deadline.
    while (true) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) break;
        ::close(fd);
        if (deadline.hasExpired()) return false;
        QThread::msleep(50);
    }
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    bool ok = true;
    for (std::size_t sent = 0; ok && sent < message.size();) {
        const ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n > 0)
            sent += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            ok = waitFor(fd, POLLOUT, deadline);
        else
            ok = false;
    }
    char ack = 0;
    while (ok) {
        const ssize_t n = ::recv(fd, &ack, 1, 0);
        if (n == 1) break;
        if (n < 0 && errno == EINTR) continue;
        ok = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd, POLLIN, deadline);
    }
    ::close(fd);
    return ok && ack == kAck;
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
