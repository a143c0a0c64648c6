#include "APPKit/Cards/CardSource.h"

#include "APPKit/Support/Json.h"
#include "APPKit/Support/OptionalText.h"
#include "APPKit/Support/Text.h"

namespace Cards {

namespace {

const QString separator = QStringLiteral(" \u2014 ");

bool presentAndNotEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

QString CardSource::displayLine() const
{
    if (presentAndNotEmpty(threadHint))
        return appName + separator + *threadHint;
    if (presentAndNotEmpty(windowTitle) && !Support::Text::canonicallyEqual(*windowTitle, appName))
        return appName + separator + *windowTitle;
    return appName;
}

QJsonObject CardSource::toJson() const
{
    using namespace Support::Json;
    QJsonObject o;
    o.insert(QStringLiteral("appName"), appName);
    put(o, QStringLiteral("bundleID"), bundleID);
    put(o, QStringLiteral("providerIconName"), providerIconName);
    put(o, QStringLiteral("windowTitle"), windowTitle);
    put(o, QStringLiteral("threadHint"), threadHint);
    put(o, QStringLiteral("conversationID"), conversationID);
    if (deepLink)
        o.insert(QStringLiteral("deepLink"), QString::fromUtf8(deepLink->toEncoded()));
    o.insert(QStringLiteral("capturedAt"), formatDate(capturedAt));
    o.insert(QStringLiteral("hasText"), hasText);
    return o;
}

namespace {
template <typename Value>
CardSource readSource(const Value &value)
{
    using namespace Support::Json;
    const auto o = asObject(value);
    CardSource source;
    source.appName = requireString(o, QStringLiteral("appName"));
    source.bundleID = optionalString(o, QStringLiteral("bundleID"));
    source.providerIconName = optionalString(o, QStringLiteral("providerIconName"));
    source.windowTitle = optionalString(o, QStringLiteral("windowTitle"));
    source.threadHint = optionalString(o, QStringLiteral("threadHint"));
    source.conversationID = optionalString(o, QStringLiteral("conversationID"));
    if (const auto link = optionalString(o, QStringLiteral("deepLink"))) {
        // Tolerant parsing: a link written by another installation is kept
        // unless it cannot be a URL at all.
        const QUrl url(*link);
        if (url.isEmpty() || !url.isValid())
            throw DecodeError("\"deepLink\": expected a URL");
        source.deepLink = url;
    }
    source.capturedAt = requireDate(o, QStringLiteral("capturedAt"));
    source.hasText = requireBool(o, QStringLiteral("hasText"));
    return source;
}
} // namespace

CardSource CardSource::fromJson(const QJsonValue &value)
{
    return readSource(value);
}

CardSource CardSource::fromJson(const Support::Json::TreeValue &value)
{
    return readSource(value);
}

bool operator==(const CardSource &a, const CardSource &b)
{
    using Support::Text::canonicallyEqual;
    return canonicallyEqual(a.appName, b.appName) && canonicallyEqual(a.bundleID, b.bundleID)
        && canonicallyEqual(a.providerIconName, b.providerIconName)
        && canonicallyEqual(a.windowTitle, b.windowTitle) && canonicallyEqual(a.threadHint, b.threadHint)
        && canonicallyEqual(a.conversationID, b.conversationID) && a.deepLink == b.deepLink
        && a.capturedAt == b.capturedAt && a.hasText == b.hasText;
}

size_t CardSource::hash(size_t seed) const
{
    using Support::Text::canonicalHash;
    return qHashMulti(seed, canonicalHash(appName), canonicalHash(bundleID), canonicalHash(providerIconName),
                      canonicalHash(windowTitle), canonicalHash(threadHint), canonicalHash(conversationID),
                      deepLink ? qHash(*deepLink) : size_t(0x5eed), capturedAt.toMSecsSinceEpoch(), hasText);
}

} // namespace Cards
