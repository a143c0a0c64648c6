#include "APPKit/Reply/ReplySource.h"

#include "APPKit/Support/Json.h"
#include "APPKit/Support/OptionalText.h"
#include "APPKit/Support/Text.h"

namespace Reply {

QJsonObject ReplySource::toJson() const
{
    using namespace Support::Json;
    QJsonObject o;
    o.insert(QStringLiteral("appName"), appName);
    o.insert(QStringLiteral("bundleID"), bundleID);
    o.insert(QStringLiteral("adapterID"), adapterID);
    put(o, QStringLiteral("iconName"), iconName);
    if (deepLink)
        o.insert(QStringLiteral("deepLink"), QString::fromUtf8(deepLink->toEncoded()));
    return o;
}

ReplySource ReplySource::fromJson(const QJsonValue &value)
{
    using namespace Support::Json;
    const QJsonObject o = asObject(value);
    ReplySource source;
    source.appName = requireString(o, QStringLiteral("appName"));
    source.bundleID = requireString(o, QStringLiteral("bundleID"));
    source.adapterID = requireString(o, QStringLiteral("adapterID"));
    source.iconName = optionalString(o, QStringLiteral("iconName"));
    if (const auto link = optionalString(o, QStringLiteral("deepLink"))) {
        const QUrl url(*link, QUrl::StrictMode);
        if (url.isEmpty() || !url.isValid())
            throw DecodeError("\"deepLink\": expected a URL");
        source.deepLink = url;
    }
    return source;
}

bool operator==(const ReplySource &a, const ReplySource &b)
{
    using Support::Text::canonicallyEqual;
    return canonicallyEqual(a.appName, b.appName) && canonicallyEqual(a.bundleID, b.bundleID)
        && canonicallyEqual(a.adapterID, b.adapterID) && canonicallyEqual(a.iconName, b.iconName)
        && a.deepLink == b.deepLink;
}

} // namespace Reply
