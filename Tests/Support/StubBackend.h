#pragma once
// The maker's backend for tests: a real HTTP/1.1 server on 127.0.0.1 (a free
// port) inside the test process. Each path answers from a queue of scripted
// answers (status, body, delay), else from a handler, else 404. Every request
// is logged with its method, path, headers and JSON body. An auth module
// serves the session endpoints ("api/auth/...") and can guard paths so that
// only tokens it issued and has not revoked get through.
//
//   TestSupport::StubBackend backend;
//   TestSupport::InfoOverride info({{"APPAPIBaseURL", backend.baseURL().toString()}});
//   backend.script("api/cleanup", StubBackend::Answer::json(200, {{"text", "Hi"}}));
//
// Later suites add routes for their endpoints with on(); the server needs the
// event loop to run (QCoro::waitFor on the client's task does that).

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <chrono>
#include <deque>
#include <functional>
#include <map>

class QTcpServer;
class QTcpSocket;

namespace TestSupport {

class StubBackend : public QObject {
    Q_OBJECT
public:
    struct Request {
        QByteArray method;
        QString path;   // without the leading slash: "api/cleanup"
        QString query;  // without "?"
        QList<QPair<QByteArray, QByteArray>> headers; // as received
        QByteArray body;
        QJsonObject json; // the body when it is a JSON object
        bool bodyIsJsonObject = false;

        // Case-insensitive; empty when absent.
        QByteArray header(const QByteArray &name) const;
        bool hasHeader(const QByteArray &name) const;
        // The token after "Bearer ", or empty.
        QString bearer() const;
    };

    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        QList<QPair<QByteArray, QByteArray>> headers;
        std::chrono::milliseconds delay{0};
        bool dropConnection = false; // close without answering

        static Answer json(int status, const QJsonObject &object);
        static Answer json(int status, const QJsonArray &array);
        static Answer raw(int status, const QByteArray &body, const QByteArray &contentType = "text/plain");
        static Answer empty(int status);
        static Answer error(int status, const QString &code); // {"error": code}
        static Answer disconnect();
        Answer after(std::chrono::milliseconds wait) const;
        Answer withHeader(const QByteArray &name, const QByteArray &value) const;
    };

    using Handler = std::function<Answer(const Request &)>;

    // The auth module: session and sign-in endpoints and token checks.
    class Auth {
    public:
        // Every request to `path` must carry an issued, unrevoked bearer;
        // others get 401 {"error":"unauthorized"}.
        void protect(const QString &path);
        void revoke(const QString &token);
        // Makes `token` valid without issuing it through a session call.
        void accept(const QString &token);
        bool isValid(const QString &token) const;
        // Tokens issued so far: "t1", "t2", ... in order.
        QStringList issuedTokens() const { return m_issued; }
        // The tokens that came from an upgrade (Apple, Google, e-mail code).
        QStringList linkedTokens() const { return m_linked; }
        // The "deviceID" of every anonymous-session request, in order.
        QStringList deviceIDs() const { return m_deviceIDs; }
        // The address that the Google and e-mail upgrades answer.
        void setEmail(const QString &email) { m_email = email; }
        QString issue(bool linked);

    private:
        friend class StubBackend;
        std::optional<Answer> guard(const Request &request) const;
        QStringList m_issued;
        QStringList m_linked;
        QStringList m_deviceIDs;
        QSet<QString> m_valid;
        QSet<QString> m_protected;
        QString m_email = QStringLiteral("ann@example.com");
    };

    explicit StubBackend(QObject *parent = nullptr);
    ~StubBackend() override;

    // "http://127.0.0.1:<port>"
    QUrl baseURL() const;
    quint16 port() const;

    // Queues one answer for the next request to `path` (any method unless
    // given); queued answers are used in order and win over handlers.
    void script(const QString &path, const Answer &answer);
    void script(const QByteArray &method, const QString &path, const Answer &answer);
    // Answers every request to `path` (any method unless given) with `handler`.
    void on(const QString &path, Handler handler);
    void on(const QByteArray &method, const QString &path, Handler handler);

    QList<Request> requests() const { return m_log; }
    QList<Request> requests(const QString &path) const;
    // "METHOD path" of every request, in order.
    QStringList requestLines() const;
    void clearLog() { m_log.clear(); }

    Auth &auth() { return m_auth; }

private:
    void accept();
    void readFrom(QTcpSocket *socket);
    Answer answerFor(const Request &request);
    void respond(QTcpSocket *socket, const Answer &answer);
    static QString routeKey(const QByteArray &method, const QString &path);

    QTcpServer *m_server = nullptr;
    std::map<QTcpSocket *, QByteArray> m_buffers;
    std::map<QString, std::deque<Answer>> m_scripts;
    std::map<QString, Handler> m_handlers;
    QList<Request> m_log;
    Auth m_auth;
};

} // namespace TestSupport
