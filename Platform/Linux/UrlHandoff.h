#pragma once
// One running instance per user: a second instance started with addresses
// (the browser coming back from a sign-in, a "crayoned:" link) hands them to
// the running one over a local socket and exits.
//
// The socket lives in the user's runtime folder and only the user may
// connect; each side also checks that the other runs as this user, so a
// name taken by someone else in a shared folder gets nothing. The exchange: one address per line (UTF-8), an empty line to end,
// then the running instance answers "ok". Lines are bounded; anything that
// is not an absolute address is dropped.

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class QLocalServer;
class QLocalSocket;

namespace Platform {

class UrlHandoff : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype maximumLineLength = 16 * 1024;
    static constexpr int maximumAddresses = 16;

    // XDG_RUNTIME_DIR (else the temporary folder) + "/crayoned-<user id>.handoff".
    static QString defaultServerName();

    explicit UrlHandoff(QString serverName = defaultServerName(), QObject *parent = nullptr);
    ~UrlHandoff() override;

    // In the first instance. False when another instance already listens
    // (a socket left by an instance that died is replaced).
    bool listen();
    bool isListening() const;

    // In a second instance: true when the running instance took the addresses.
    static bool send(const QList<QUrl> &urls, const QString &serverName = defaultServerName(), int timeoutMs = 3000);

signals:
    void urlReceived(const QUrl &url);

private:
    void accept();
    void read(QLocalSocket *socket);

    QString m_serverName;
    QLocalServer *m_server = nullptr;
};

} // namespace Platform
