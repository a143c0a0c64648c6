#include "Platform/Linux/LinuxAnalyticsClient.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>

namespace Platform {

namespace {

constexpr int batchTimeoutMS = 10000;

QJsonObject toJson(const AnalyticsProperties &properties)
{
    QJsonObject object;
    for (const auto &[key, value] : properties) {
        if (const auto *s = std::get_if<QString>(&value))
            object.insert(key, *s);
        else if (const auto *i = std::get_if<qint64>(&value))
            object.insert(key, *i);
        else
            object.insert(key, std::get<bool>(value));
    }
    return object;
}

QUrl endpoint(const QUrl &host, const QString &path)
{
    QUrl url = host;
    QString prefix = url.path();
    if (!prefix.endsWith(QLatin1Char('/')))
        prefix += QLatin1Char('/');
    url.setPath(prefix + path);
    return url;
}

QNetworkRequest jsonRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    request.setTransferTimeout(batchTimeoutMS);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}

} // namespace

LinuxAnalyticsClient::LinuxAnalyticsClient()
{
    if (QCoreApplication::instance() && thread() != QCoreApplication::instance()->thread())
        moveToThread(QCoreApplication::instance()->thread());
}

LinuxAnalyticsClient::~LinuxAnalyticsClient() = default;

QNetworkAccessManager &LinuxAnalyticsClient::network()
{
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    return *m_network;
}

void LinuxAnalyticsClient::setup(const AnalyticsConfiguration &configuration)
{
    QMutexLocker lock(&m_mutex);
    m_configuration = configuration;
    m_configured = true;
    // Events captured before the setup are kept only when they may be sent.
    if (!m_configuration.host || m_configuration.optOut)
        m_queue.clear();
    else if (!m_queue.empty())
        scheduleFlush();
}

void LinuxAnalyticsClient::capture(const QString &event, const AnalyticsProperties &properties)
{
    QMutexLocker lock(&m_mutex);
    if (m_configured && (!m_configuration.host || m_configuration.optOut))
        return;
    QJsonObject entry;
    entry.insert(QStringLiteral("event"), event);
    entry.insert(QStringLiteral("properties"), toJson(properties));
    entry.insert(QStringLiteral("timestamp"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    m_queue.push_back(entry);
    if (m_configured)
        scheduleFlush();
}

void LinuxAnalyticsClient::optIn()
{
    QMutexLocker lock(&m_mutex);
    m_configuration.optOut = false;
}

void LinuxAnalyticsClient::optOut()
{
    QMutexLocker lock(&m_mutex);
    m_configuration.optOut = true;
    m_queue.clear();
}

void LinuxAnalyticsClient::scheduleFlush()
{
    // Called with the mutex held.
    if (m_flushScheduled)
        return;
    m_flushScheduled = true;
    QMetaObject::invokeMethod(this, [this] { flush(); }, Qt::QueuedConnection);
}

void LinuxAnalyticsClient::flush()
{
    std::vector<QJsonObject> batch;
    std::optional<QUrl> host;
    QString token;
    {
        QMutexLocker lock(&m_mutex);
        m_flushScheduled = false;
        if (!m_configuration.host || m_configuration.optOut) {
            m_queue.clear();
            return;
        }
        batch.swap(m_queue);
        host = m_configuration.host;
        token = m_configuration.projectToken;
    }
    if (batch.empty())
        return;
    QJsonArray events;
    for (const QJsonObject &entry : batch)
        events.append(entry);
    QJsonObject body;
    body.insert(QStringLiteral("token"), token);
    body.insert(QStringLiteral("events"), events);
    QNetworkReply *reply = network().post(jsonRequest(endpoint(*host, QStringLiteral("v1/events"))),
                                          QJsonDocument(body).toJson(QJsonDocument::Compact));
    connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
}

void LinuxAnalyticsClient::reloadFeatureFlags(std::function<void()> completion)
{
    std::optional<QUrl> host;
    QString token;
    {
        QMutexLocker lock(&m_mutex);
        host = m_configuration.host;
        token = m_configuration.projectToken;
    }
    if (!host) {
        if (completion)
            completion();
        return;
    }
    QMetaObject::invokeMethod(this, [this, host, token, completion = std::move(completion)] {
        QJsonObject body;
        body.insert(QStringLiteral("token"), token);
        QNetworkReply *reply = network().post(jsonRequest(endpoint(*host, QStringLiteral("v1/flags"))),
                                              QJsonDocument(body).toJson(QJsonDocument::Compact));
        connect(reply, &QNetworkReply::finished, this, [this, reply, completion] {
            reply->deleteLater();
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            if (reply->error() == QNetworkReply::NoError && status == 200) {
                const QJsonObject flags = QJsonDocument::fromJson(reply->readAll()).object()
                                              .value(QStringLiteral("flags")).toObject();
                QMutexLocker lock(&m_mutex);
                m_flags = flags.toVariantMap();
            }
            if (completion)
                completion();
        });
    }, Qt::QueuedConnection);
}

QVariant LinuxAnalyticsClient::featureFlag(const QString &key) const
{
    QMutexLocker lock(&m_mutex);
    return m_flags.value(key);
}

} // namespace Platform
