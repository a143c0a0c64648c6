#pragma once
// One HTTP exchange with the backend over the process-wide network session:
// the answer's status and bytes (any status), or the transport error when no
// answer came. Redirects are followed only within the same origin, so headers
// such as the bearer never reach another host. Main thread only.

#include "APPKit/Support/Cancellation.h"
#include "Sources/Services/APIError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QUrl>
#include <QCoroTask>
#include <variant>

class QNetworkAccessManager;

namespace BackendHTTP {

struct Answer {
    int status = 0; // 0 when the answer was not HTTP
    QByteArray body;
};

using Outcome = std::variant<Answer, URLError>;

struct Request {
    QUrl url;
    QByteArray method = "POST";
    QList<QPair<QByteArray, QByteArray>> headers;
    std::optional<QByteArray> body; // none: no body at all
    double timeoutSeconds = 60;

    void addHeader(const QByteArray &name, const QByteArray &value) { headers.append(qMakePair(name, value)); }
};

// The shared session; connections are reused between calls.
QNetworkAccessManager &session();

// `base` with `path` appended as path components: a base with a path prefix
// keeps it ("https://h/v2" + "api/cleanup" = "https://h/v2/api/cleanup").
QUrl endpointURL(const QUrl &base, const QString &path);

QCoro::Task<Outcome> send(Request request, Support::CancelToken cancel = {});

// A JSON object of key-value pairs: fields("a", 1, "b", "x"). Coroutines build
// their bodies with it, because g++ 12 rejects braced lists of Qt values
// inside coroutine bodies.
inline void addFields(QJsonObject &) {}
template <typename Value, typename... Rest>
void addFields(QJsonObject &object, const QString &key, const Value &value, const Rest &...rest)
{
    object.insert(key, QJsonValue(value));
    addFields(object, rest...);
}
template <typename... Args>
QJsonObject fields(const Args &...args)
{
    QJsonObject object;
    addFields(object, args...);
    return object;
}

// The "error" text of a JSON error body; absent when the body is not a JSON
// object or "error" is missing, null or not a text.
std::optional<QString> errorCode(const QByteArray &body);

} // namespace BackendHTTP
