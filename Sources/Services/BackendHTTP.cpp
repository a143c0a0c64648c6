#include "Sources/Services/BackendHTTP.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QCoroNetworkReply>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace BackendHTTP {

namespace {

struct ReplyDeleter {
    void operator()(QNetworkReply *reply) const { reply->deleteLater(); }
};

URLError transportError(const QNetworkReply &reply)
{
    using Code = URLError::Code;
    Code code = Code::Other;
    switch (reply.error()) {
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // the transfer timeout aborts this way
        code = Code::TimedOut;
        break;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
        code = Code::CannotConnect;
        break;
    case QNetworkReply::HostNotFoundError:
        code = Code::HostNotFound;
        break;
    case QNetworkReply::SslHandshakeFailedError:
        code = Code::SecureConnectionFailed;
        break;
    default:
        break;
    }
    return URLError{code, reply.errorString()};
}

} // namespace

namespace {
QPointer<QNetworkAccessManager> sharedManager;

// The manager's worker thread delivers events through the application
// object, so the manager must go while the application is still whole: as
// a post routine, which runs first thing in the application's destructor,
// not as one of its children, which go last.
void deleteSharedManager()
{
    delete sharedManager.data();
}
} // namespace

QNetworkAccessManager &session()
{
    if (!sharedManager) {
        sharedManager = new QNetworkAccessManager(QCoreApplication::instance());
        qAddPostRoutine(deleteSharedManager);
    }
    return *sharedManager;
}

QUrl endpointURL(const QUrl &base, const QString &path)
{
    QUrl url = base;
    QString joined = url.path(QUrl::FullyEncoded);
    while (joined.endsWith(QLatin1Char('/')))
        joined.chop(1);
    for (const QString &component : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        joined += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(component));
    url.setPath(joined, QUrl::TolerantMode);
    return url;
}

QCoro::Task<Outcome> send(Request request, Support::CancelToken cancel)
{
    if (cancel.isCancelled())
        co_return URLError{URLError::Code::Cancelled, u"cancelled"_s};

    QNetworkRequest networkRequest(request.url);
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    networkRequest.setTransferTimeout(int(request.timeoutSeconds * 1000));
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);

    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(
        request.body ? session().sendCustomRequest(networkRequest, request.method, *request.body)
                     : session().sendCustomRequest(networkRequest, request.method));
    bool cancelled = false;
    QNetworkReply *raw = reply.get();
    const QMetaObject::Connection onCancel = cancel.onCancel(raw, [raw, &cancelled] {
        cancelled = true;
        raw->abort();
    });

    co_await qCoro(raw).waitForFinished();
    QObject::disconnect(onCancel);

    if (cancelled)
        co_return URLError{URLError::Code::Cancelled, u"cancelled"_s};
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        co_return Answer{status.toInt(), raw->readAll()};
    co_return transportError(*raw);
}

std::optional<QString> errorCode(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue code = document.object().value(u"error"_s);
    if (!code.isString())
        return std::nullopt;
    return code.toString();
}

} // namespace BackendHTTP
