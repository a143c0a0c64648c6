#include "Sources/App/AppConfig.h"

#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcConfig, "com.larkspur.vellum.mac.config", QtInfoMsg)

namespace AppConfig {

namespace {

QJsonObject readList(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcConfig) << "information list not readable:" << path;
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcConfig) << "information list is not a JSON object:" << path;
        return {};
    }
    return document.object();
}

std::optional<QString> nonEmptyText(const QString &key)
{
    const QJsonValue value = information().value(key);
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

std::optional<QString> anyText(const QString &key)
{
    const QJsonValue value = information().value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

bool isLoopback(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

QJsonObject information()
{
    const QString path = qEnvironmentVariable(overrideVariable);
    return readList(path.isEmpty() ? QStringLiteral(":/Info.json") : path);
}

std::optional<QUrl> serviceURL(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() || url.hasQuery() || url.hasFragment()
        || !url.userInfo().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return url;
    if (scheme == QLatin1String("http") && isLoopback(url.host()))
        return url;
    return std::nullopt;
}

std::optional<QUrl> apiBaseURL()
{
    const auto text = nonEmptyText(QStringLiteral("APPAPIBaseURL"));
    return text ? serviceURL(*text) : std::nullopt;
}

std::optional<QUrl> speechStreamingURL()
{
    const auto text = nonEmptyText(QStringLiteral("APPSpeechStreamingURL"));
    if (!text)
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty() || url.hasQuery() || url.hasFragment()
        || !url.userInfo().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("wss") || (scheme == QLatin1String("ws") && isLoopback(url.host())))
        return url;
    return std::nullopt;
}

bool replyLayerDefaultEnabled()
{
    const QJsonValue value = information().value(QStringLiteral("APPReplyLayerDefaultEnabled"));
    return value.isBool() && value.toBool();
}

std::optional<QString> appleServicesID()
{
    return nonEmptyText(QStringLiteral("APPAppleServicesID"));
}

std::optional<QString> googleClientID()
{
    return nonEmptyText(QStringLiteral("APPGoogleClientID"));
}

std::optional<QString> websiteHost()
{
    return nonEmptyText(QStringLiteral("APPWebsiteHost"));
}

std::optional<QString> applicationVersion()
{
    return anyText(QStringLiteral("APPVersion"));
}

std::optional<QString> applicationBuild()
{
    return anyText(QStringLiteral("APPBuild"));
}

std::optional<QUrl> analyticsHost()
{
    const auto text = nonEmptyText(QStringLiteral("APPAnalyticsHost"));
    return text ? serviceURL(*text) : std::nullopt;
}

QString analyticsProjectToken()
{
    return nonEmptyText(QStringLiteral("APPAnalyticsToken")).value_or(QString());
}

} // namespace AppConfig
