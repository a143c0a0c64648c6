#pragma once
// Web pages over TLS on 127.0.0.1 (port 0) for browser tests: each path
// serves the page the test set for it, with the fixture certificate in
// Tests/Support/Fixtures (the browser is started to ignore certificate
// errors and to map the real host names to this server). "/state" answers
// the current state text, which a page's script can poll to change itself
// when the test says so.

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QString>

class QSslServer;
class QSslSocket;

namespace TestSupport {

class StubPageServer : public QObject {
    Q_OBJECT
public:
    explicit StubPageServer(QObject *parent = nullptr);
    ~StubPageServer() override;

    // False when the certificate could not be read or no port was free.
    bool isListening() const;
    quint16 port() const;

    // The page served at `path` (without query or fragment).
    void setPage(const QString &path, const QByteArray &html);
    // What "/state" answers.
    void setState(const QString &state) { m_state = state; }
    int requestCount() const { return m_requests; }

private:
    void serve(QSslSocket *socket);

    QSslServer *m_server = nullptr;
    QMap<QString, QByteArray> m_pages;
    QString m_state = QStringLiteral("initial");
    int m_requests = 0;
};

} // namespace TestSupport
