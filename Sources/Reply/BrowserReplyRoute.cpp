#include "Sources/Reply/BrowserReplyRoute.h"

#include "APPKit/Support/Text.h"
#include "Sources/App/AppConfig.h"

#include <QUrlQuery>

namespace Reply {

namespace {

const QString launchDemoItem = QStringLiteral("crayoned-launch-demo");
const QString practiceItem = QStringLiteral("crayoned-practice");
const QString surfaceItem = QStringLiteral("surface");
const QString practicePath = QStringLiteral("/practice");

bool hasItem(const QUrl &url, const QString &name, const QString &value)
{
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    return std::any_of(items.begin(), items.end(),
                       [&](const auto &item) { return item.first == name && item.second == value; });
}

std::optional<QString> firstItem(const QUrl &url, const QString &name)
{
    const QUrlQuery query(url);
    if (!query.hasQueryItem(name))
        return std::nullopt;
    const QString value = query.queryItemValue(name, QUrl::FullyDecoded);
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

QString scheme(const QUrl &url)
{
    return url.scheme().toLower();
}

QString host(const QUrl &url)
{
    return url.host(QUrl::FullyDecoded).toLower();
}

QString path(const QUrl &url)
{
    return url.path(QUrl::FullyDecoded);
}

bool isLaunchDemonstration(const QUrl &url)
{
    const QString s = scheme(url);
    return (s == QLatin1String("http") || s == QLatin1String("https"))
        && BrowserReplyRoute::loopbackHosts().contains(host(url)) && hasItem(url, launchDemoItem, QStringLiteral("1"));
}

bool isPractice(const QUrl &url)
{
    return scheme(url) == QLatin1String("https") && BrowserReplyRoute::websiteHosts().contains(host(url))
        && path(url) == practicePath && hasItem(url, practiceItem, QStringLiteral("1"));
}

std::optional<QUrl> components(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace

const QString BrowserReplyRoute::gmailHost = QStringLiteral("mail.google.com");
const QString BrowserReplyRoute::gmailMailDomain = QStringLiteral("gmail.com");
const QString BrowserReplyRoute::linkedInWebDomain = QStringLiteral("linkedin.com");

QString BrowserReplyRoute::rawValue(Value route)
{
    return route == gmail ? QStringLiteral("gmail") : QStringLiteral("linkedIn");
}

const QSet<QString> &BrowserReplyRoute::linkedInHosts()
{
    static const QSet<QString> hosts{QStringLiteral("linkedin.com"), QStringLiteral("www.linkedin.com")};
    return hosts;
}

const QSet<QString> &BrowserReplyRoute::loopbackHosts()
{
    static const QSet<QString> hosts{QStringLiteral("127.0.0.1"), QStringLiteral("localhost")};
    return hosts;
}

QSet<QString> BrowserReplyRoute::websiteHosts()
{
    static const Support::Text::Regex bareHost(
        QStringLiteral("[a-z0-9](?:[a-z0-9-]*[a-z0-9])?(?:\\.[a-z0-9](?:[a-z0-9-]*[a-z0-9])?)*"));
    const auto configured = AppConfig::websiteHost();
    if (!configured)
        return {};
    const QString host = configured->toLower();
    if (!bareHost.matchesEntirely(host))
        return {};
    return {host, QStringLiteral("www.") + host};
}

const QSet<QString> &BrowserReplyRoute::supportedBrowserIDs()
{
    static const QSet<QString> ids{QStringLiteral("com.apple.Safari"), QStringLiteral("com.google.Chrome")};
    return ids;
}

bool BrowserReplyRoute::isExplicitFixture(const QUrl &url)
{
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    return isLaunchDemonstration(url) || isPractice(url);
}

bool BrowserReplyRoute::isProductionPractice(const QUrl &url)
{
    return url.isValid() && !url.scheme().isEmpty() && isPractice(url);
}

std::optional<BrowserReplyRoute::Value> BrowserReplyRoute::route(const std::optional<QString> &documentURL,
                                                                 const QString &applicationID)
{
    if (!supportedBrowserIDs().contains(applicationID) || !documentURL)
        return std::nullopt;
    const auto url = components(*documentURL);
    if (!url)
        return std::nullopt;

    if (isExplicitFixture(*url)) {
        const auto surface = firstItem(*url, surfaceItem);
        const QString p = path(*url);
        if (p == practicePath || p == QLatin1String("/gmail") || surface == QLatin1String("gmail"))
            return gmail;
        if (p == QLatin1String("/linkedin") || surface == QLatin1String("linkedin"))
            return linkedIn;
        return std::nullopt;
    }

    if (scheme(*url) != QLatin1String("https") || host(*url).isEmpty())
        return std::nullopt;
    const QString h = host(*url);
    if (h == gmailHost) {
        const QString p = path(*url);
        if (p == QLatin1String("/mail") || p.startsWith(QLatin1String("/mail/")))
            return gmail;
        return std::nullopt;
    }
    if (linkedInHosts().contains(h))
        return linkedIn;
    return std::nullopt;
}

} // namespace Reply
