#pragma once
// The streaming speech service for tests: a WebSocket server on 127.0.0.1
// (a free port), plain or over TLS with a given certificate. It records the
// query of each connection, the binary frames and the text messages it gets,
// and the close code of the client; tests script what it answers.
//
//   TestSupport::StubSpeechServer server;
//   server.onForceEndpoint = {StubSpeechServer::turn(0, "Hello.", true, true)};
//   ... engine with serviceURL = server.url() ...
//   server.sendText(StubSpeechServer::turn(0, "hello"));
//
// Needs the event loop to run; the wait helpers run it until a condition
// holds or a time limit passes.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include <chrono>
#include <functional>
#include <optional>

class QWebSocket;
class QWebSocketServer;

namespace TestSupport {

class StubSpeechServer : public QObject {
    Q_OBJECT
public:
    // Plain "ws://"; with `tls`, "wss://" serving its certificate.
    explicit StubSpeechServer(std::optional<QSslConfiguration> tls = std::nullopt, QObject *parent = nullptr);
    ~StubSpeechServer() override;

    // The service address to configure: "ws[s]://127.0.0.1:<port>/v3/ws".
    QUrl url() const;

    // A "Turn" message.
    static QString turn(int order, const QString &transcript, bool endOfTurn = false, bool formatted = false);

    // Answers to ForceEndpoint: these texts, after `forceEndpointDelay`; none
    // when empty (a silent service).
    QStringList onForceEndpoint;
    std::chrono::milliseconds forceEndpointDelay{0};
    // Whether a Terminate is answered with {"type":"Termination"}.
    bool answerTerminate = true;

    // To the current client.
    void sendText(const QString &text);
    void sendBinary(const QByteArray &data);
    // Drops the connection without a closing handshake.
    void dropConnection();

    // Recorded.
    QList<QUrlQuery> queries;   // one per connection
    QList<QString> requestPaths;
    QList<QByteArray> frames;   // binary messages, in order
    QStringList texts;          // text messages, in order
    std::optional<int> closeCode; // of the last client that closed
    QList<qint64> textTimesMs;  // when each text arrived (steady clock)
    std::optional<qint64> closeTimeMs;
    qsizetype connectionCount() const { return queries.size(); }
    qsizetype frameSampleCount() const;

    // Runs the event loop until `condition` holds; false after `limit`.
    static bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit = std::chrono::seconds(10));

private:
    void onNewConnection();
    QWebSocketServer *m_server = nullptr;
    QWebSocket *m_client = nullptr;
};

} // namespace TestSupport
