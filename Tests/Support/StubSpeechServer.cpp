#include "StubSpeechServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

namespace TestSupport {

namespace {
qint64 steadyMs()
{
    static QElapsedTimer timer = [] { QElapsedTimer t; t.start(); return t; }();
    return timer.elapsed();
}
} // namespace

StubSpeechServer::StubSpeechServer(std::optional<QSslConfiguration> tls, QObject *parent) : QObject(parent)
{
    m_server = new QWebSocketServer(QStringLiteral("stub speech"),
                                    tls ? QWebSocketServer::SecureMode : QWebSocketServer::NonSecureMode, this);
    if (tls)
        m_server->setSslConfiguration(*tls);
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QWebSocketServer::newConnection, this, &StubSpeechServer::onNewConnection);
}

StubSpeechServer::~StubSpeechServer() = default;

QUrl StubSpeechServer::url() const
{
    const bool secure = m_server->secureMode() == QWebSocketServer::SecureMode;
    return QUrl(QStringLiteral("%1://127.0.0.1:%2/v3/ws").arg(secure ? "wss" : "ws").arg(m_server->serverPort()));
}

QString StubSpeechServer::turn(int order, const QString &transcript, bool endOfTurn, bool formatted)
{
    QJsonObject o{{"type", "Turn"}, {"turn_order", order}, {"transcript", transcript}, {"end_of_turn", endOfTurn},
                  {"turn_is_formatted", formatted}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void StubSpeechServer::onNewConnection()
{
    QWebSocket *client = m_server->nextPendingConnection();
    if (!client)
        return;
    client->setParent(this);
    m_client = client;
    queries.append(QUrlQuery(client->requestUrl().query(QUrl::FullyEncoded)));
    requestPaths.append(client->requestUrl().path());
    connect(client, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray &data) { frames.append(data); });
    connect(client, &QWebSocket::textMessageReceived, this, [this, client](const QString &text) {
        texts.append(text);
        textTimesMs.append(steadyMs());
        if (text == QLatin1String(R"({"type":"ForceEndpoint"})") && !onForceEndpoint.isEmpty()) {
            const QStringList answers = onForceEndpoint;
            QTimer::singleShot(forceEndpointDelay, client, [client, answers] {
                for (const QString &answer : answers)
                    client->sendTextMessage(answer);
            });
        } else if (text == QLatin1String(R"({"type":"Terminate"})") && answerTerminate) {
            client->sendTextMessage(QStringLiteral(R"({"type":"Termination","audio_duration_seconds":1})"));
        }
    });
    connect(client, &QWebSocket::disconnected, this, [this, client] {
        closeCode = int(client->closeCode());
        closeTimeMs = steadyMs();
        if (m_client == client)
            m_client = nullptr;
    });
}

void StubSpeechServer::sendText(const QString &text)
{
    if (m_client)
        m_client->sendTextMessage(text);
}

void StubSpeechServer::sendBinary(const QByteArray &data)
{
    if (m_client)
        m_client->sendBinaryMessage(data);
}

void StubSpeechServer::dropConnection()
{
    if (m_client)
        m_client->abort();
}

qsizetype StubSpeechServer::frameSampleCount() const
{
    qsizetype bytes = 0;
    for (const QByteArray &frame : frames)
        bytes += frame.size();
    return bytes / 2;
}

bool StubSpeechServer::waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

} // namespace TestSupport
