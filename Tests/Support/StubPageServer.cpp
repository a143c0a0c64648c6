#include "Tests/Support/StubPageServer.h"

#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QUrl>

namespace TestSupport {

namespace {
QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(CRAYONED_SUPPORT_FIXTURES "/%1").arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

StubPageServer::StubPageServer(QObject *parent) : QObject(parent), m_server(new QSslServer(this))
{
    const QSslCertificate certificate(fixture("page-server.crt"));
    const QSslKey key(fixture("page-server.key"), QSsl::Rsa);
    if (certificate.isNull() || key.isNull())
        return;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server->setSslConfiguration(configuration);
    connect(m_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (auto *socket = qobject_cast<QSslSocket *>(m_server->nextPendingConnection()))
            serve(socket);
    });
    m_server->listen(QHostAddress::LocalHost, 0);
}

StubPageServer::~StubPageServer() = default;

bool StubPageServer::isListening() const
{
    return m_server->isListening();
}

quint16 StubPageServer::port() const
{
    return m_server->serverPort();
}

void StubPageServer::setPage(const QString &path, const QByteArray &html)
{
    m_pages[path] = html;
}

void StubPageServer::serve(QSslSocket *socket)
{
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
        *buffer += socket->readAll();
        if (!buffer->contains("\r\n\r\n"))
            return;
        ++m_requests;
        const QList<QByteArray> requestLine = buffer->left(buffer->indexOf("\r\n")).split(' ');
        const QString path = requestLine.size() > 1 ? QUrl(QString::fromLatin1(requestLine[1])).path() : QString();
        QByteArray status = "200 OK", type = "text/html; charset=utf-8", body;
        if (path == QLatin1String("/state")) {
            type = "text/plain";
            body = m_state.toUtf8();
        } else if (m_pages.contains(path)) {
            body = m_pages.value(path);
        } else {
            status = "404 Not Found";
            body = "not found";
        }
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nCache-Control: no-store\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    });
}

} // namespace TestSupport
