#include "StubBackend.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace TestSupport {

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

QString stringMember(const StubBackend::Request &request, const QString &key)
{
    const QJsonValue value = request.json.value(key);
    return value.isString() ? value.toString() : QString();
}

} // namespace

// Request -------------------------------------------------------------------

QByteArray StubBackend::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool StubBackend::Request::hasHeader(const QByteArray &name) const
{
    for (const auto &entry : headers)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString StubBackend::Request::bearer() const
{
    const QByteArray value = header("Authorization");
    if (!value.startsWith("Bearer "))
        return {};
    return QString::fromUtf8(value.mid(7));
}

// Answer --------------------------------------------------------------------

StubBackend::Answer StubBackend::Answer::json(int status, const QJsonObject &object)
{
    return raw(status, QJsonDocument(object).toJson(QJsonDocument::Compact), "application/json");
}

StubBackend::Answer StubBackend::Answer::json(int status, const QJsonArray &array)
{
    return raw(status, QJsonDocument(array).toJson(QJsonDocument::Compact), "application/json");
}

StubBackend::Answer StubBackend::Answer::raw(int status, const QByteArray &body, const QByteArray &contentType)
{
    Answer answer;
    answer.status = status;
    answer.body = body;
    answer.contentType = contentType;
    return answer;
}

StubBackend::Answer StubBackend::Answer::empty(int status)
{
    return raw(status, {}, {});
}

StubBackend::Answer StubBackend::Answer::error(int status, const QString &code)
{
    return json(status, QJsonObject{{QStringLiteral("error"), code}});
}

StubBackend::Answer StubBackend::Answer::disconnect()
{
    Answer answer;
    answer.dropConnection = true;
    return answer;
}

StubBackend::Answer StubBackend::Answer::after(std::chrono::milliseconds wait) const
{
    Answer copy = *this;
    copy.delay = wait;
    return copy;
}

StubBackend::Answer StubBackend::Answer::withHeader(const QByteArray &name, const QByteArray &value) const
{
    Answer copy = *this;
    copy.headers.append({name, value});
    return copy;
}

// Auth ----------------------------------------------------------------------

void StubBackend::Auth::protect(const QString &path)
{
    m_protected.insert(path);
}

void StubBackend::Auth::revoke(const QString &token)
{
    m_valid.remove(token);
}

void StubBackend::Auth::accept(const QString &token)
{
    m_valid.insert(token);
}

bool StubBackend::Auth::isValid(const QString &token) const
{
    return m_valid.contains(token);
}

QString StubBackend::Auth::issue(bool linked)
{
    const QString token = QStringLiteral("t%1").arg(m_issued.size() + 1);
    m_issued << token;
    m_valid.insert(token);
    if (linked)
        m_linked << token;
    return token;
}

std::optional<StubBackend::Answer> StubBackend::Auth::guard(const Request &request) const
{
    if (!m_protected.contains(request.path) || m_valid.contains(request.bearer()))
        return std::nullopt;
    return Answer::error(401, QStringLiteral("unauthorized"));
}

// Server --------------------------------------------------------------------

StubBackend::StubBackend(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, &StubBackend::accept);
}

StubBackend::~StubBackend() = default;

QUrl StubBackend::baseURL() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

quint16 StubBackend::port() const
{
    return m_server->serverPort();
}

QString StubBackend::routeKey(const QByteArray &method, const QString &path)
{
    return QString::fromLatin1(method) + QLatin1Char(' ') + path;
}

void StubBackend::script(const QString &path, const Answer &answer)
{
    script("*", path, answer);
}

void StubBackend::script(const QByteArray &method, const QString &path, const Answer &answer)
{
    m_scripts[routeKey(method, path)].push_back(answer);
}

void StubBackend::on(const QString &path, Handler handler)
{
    on("*", path, std::move(handler));
}

void StubBackend::on(const QByteArray &method, const QString &path, Handler handler)
{
    m_handlers[routeKey(method, path)] = std::move(handler);
}

QList<StubBackend::Request> StubBackend::requests(const QString &path) const
{
    QList<Request> matching;
    for (const Request &request : m_log)
        if (request.path == path)
            matching << request;
    return matching;
}

QStringList StubBackend::requestLines() const
{
    QStringList lines;
    for (const Request &request : m_log)
        lines << QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path;
    return lines;
}

void StubBackend::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        m_buffers[socket] = {};
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.erase(socket);
            socket->deleteLater();
        });
    }
}

void StubBackend::readFrom(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    for (;;) {
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        Request request;
        request.method = requestLine.value(0);
        QByteArray target = requestLine.value(1);
        const qsizetype question = target.indexOf('?');
        if (question >= 0) {
            request.query = QString::fromUtf8(target.mid(question + 1));
            target = target.left(question);
        }
        request.path = QUrl::fromPercentEncoding(target);
        while (request.path.startsWith(QLatin1Char('/')))
            request.path.remove(0, 1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
        }
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffer.remove(0, headerEnd + 4 + length);
        const QJsonDocument document = QJsonDocument::fromJson(request.body);
        if (document.isObject()) {
            request.json = document.object();
            request.bodyIsJsonObject = true;
        }
        m_log << request;
        respond(socket, answerFor(request));
    }
}

StubBackend::Answer StubBackend::answerFor(const Request &request)
{
    if (auto refused = m_auth.guard(request))
        return *refused;
    for (const QString &key : {routeKey(request.method, request.path), routeKey("*", request.path)}) {
        auto it = m_scripts.find(key);
        if (it != m_scripts.end() && !it->second.empty()) {
            Answer answer = it->second.front();
            it->second.pop_front();
            return answer;
        }
    }
    for (const QString &key : {routeKey(request.method, request.path), routeKey("*", request.path)}) {
        auto it = m_handlers.find(key);
        if (it != m_handlers.end())
            return it->second(request);
    }

    // The session endpoints answer under any base path.
    const qsizetype api = request.path.lastIndexOf(QLatin1String("api/auth/"));
    const QString path = api >= 0 && (api == 0 || request.path.at(api - 1) == QLatin1Char('/')) ? request.path.mid(api) : request.path;
    if (path == QLatin1String("api/auth/anonymous")) {
        const QString deviceID = stringMember(request, QStringLiteral("deviceID"));
        if (deviceID.isEmpty())
            return Answer::error(400, QStringLiteral("missing_device_id"));
        m_auth.m_deviceIDs << deviceID;
        return Answer::json(200, QJsonObject{{QStringLiteral("token"), m_auth.issue(false)}});
    }
    if (path == QLatin1String("api/auth/apple")) {
        if (stringMember(request, QStringLiteral("identityToken")).isEmpty())
            return Answer::error(400, QStringLiteral("missing_identity_token"));
        return Answer::json(200, QJsonObject{{QStringLiteral("token"), m_auth.issue(true)}});
    }
    if (path == QLatin1String("api/auth/google")) {
        if (stringMember(request, QStringLiteral("idToken")).isEmpty())
            return Answer::error(400, QStringLiteral("missing_id_token"));
        return Answer::json(200, QJsonObject{{QStringLiteral("token"), m_auth.issue(true)}, {QStringLiteral("email"), m_auth.m_email}});
    }
    if (path == QLatin1String("api/auth/email/request")) {
        if (stringMember(request, QStringLiteral("email")).isEmpty())
            return Answer::error(400, QStringLiteral("missing_email"));
        return Answer::json(200, QJsonObject{});
    }
    if (path == QLatin1String("api/auth/email/verify")) {
        if (stringMember(request, QStringLiteral("email")).isEmpty() || stringMember(request, QStringLiteral("code")).isEmpty())
            return Answer::error(400, QStringLiteral("missing_code"));
        return Answer::json(200, QJsonObject{{QStringLiteral("token"), m_auth.issue(true)},
                                             {QStringLiteral("email"), stringMember(request, QStringLiteral("email"))}});
    }
    return Answer::error(404, QStringLiteral("not_found"));
}

void StubBackend::respond(QTcpSocket *socket, const Answer &answer)
{
    QPointer<QTcpSocket> target(socket);
    auto send = [target, answer] {
        if (!target)
            return;
        if (answer.dropConnection) {
            target->abort();
            return;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
        if (!answer.contentType.isEmpty())
            out += "Content-Type: " + answer.contentType + "\r\n";
        out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
        for (const auto &[name, value] : answer.headers)
            out += name + ": " + value + "\r\n";
        out += "\r\n" + answer.body;
        target->write(out);
        target->flush();
    };
    if (answer.delay.count() > 0)
        QTimer::singleShot(answer.delay, socket, send);
    else
        send();
}

} // namespace TestSupport
