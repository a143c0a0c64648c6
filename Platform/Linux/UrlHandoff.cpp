#include "Platform/Linux/UrlHandoff.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <sys/socket.h>
#include <unistd.h>

namespace Platform {

namespace {
const char *const countProperty = "crayoned.handoff.count";

// Whether the process at the other end of a connected socket runs as this
// user. The socket's file mode keeps other users from connecting to us, but
// not from taking the name first where the folder is shared.
bool peerIsThisUser(const QLocalSocket &socket)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    const qintptr descriptor = socket.socketDescriptor();
    return descriptor >= 0 && ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0
        && size == sizeof credentials && credentials.uid == ::geteuid();
}
} // namespace

QString UrlHandoff::defaultServerName()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/crayoned-%1.handoff").arg(::getuid());
}

UrlHandoff::UrlHandoff(QString serverName, QObject *parent) : QObject(parent), m_serverName(std::move(serverName)) {}

UrlHandoff::~UrlHandoff() = default;

bool UrlHandoff::isListening() const
{
    return m_server && m_server->isListening();
}

bool UrlHandoff::listen()
{
    if (isListening())
        return true;
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &UrlHandoff::accept);
    }
    // Someone answers: another instance runs. Nobody answers: whatever is
    // at the name is a leftover of an instance that died, and goes.
    QLocalSocket probe;
    probe.connectToServer(m_serverName);
    if (probe.waitForConnected(500)) {
        probe.abort();
        return false;
    }
    QLocalServer::removeServer(m_serverName);
    return m_server->listen(m_serverName);
}

void UrlHandoff::accept()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        read(socket);
    }
}

void UrlHandoff::read(QLocalSocket *socket)
{
    while (socket->canReadLine()) {
        const QByteArray raw = socket->readLine(maximumLineLength + 2);
        // A line cut at the bound is not an address: the peer goes.
        if (!raw.endsWith('\n')) {
            socket->abort();
            return;
        }
        const QByteArray line = raw.trimmed();
        if (line.isEmpty()) {
            socket->write("ok\n");
            socket->flush();
            socket->disconnectFromServer();
            return;
        }
        const int count = socket->property(countProperty).toInt() + 1;
        socket->setProperty(countProperty, count);
        if (count > maximumAddresses) {
            socket->abort();
            return;
        }
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty())
            emit urlReceived(url);
    }
    // A line longer than the bound never ends: give up on the peer.
    if (socket->bytesAvailable() > maximumLineLength)
        socket->abort();
}

bool UrlHandoff::send(const QList<QUrl> &urls, const QString &serverName, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // The addresses may carry a sign-in's token: only this user's instance gets them.
    if (!peerIsThisUser(socket)) {
        socket.abort();
        return false;
    }
    QByteArray message;
    for (const QUrl &url : urls)
        message += url.toEncoded() + '\n';
    message += '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
        answer += socket.readAll();
    }
    return answer.startsWith("ok");
}

} // namespace Platform
