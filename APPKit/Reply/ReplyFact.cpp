#include "APPKit/Reply/ReplyFact.h"

#include <array>

namespace Reply {

namespace {

constexpr std::array allKinds{ReplyFactKind::availability, ReplyFactKind::commitment, ReplyFactKind::decision,
                              ReplyFactKind::preference, ReplyFactKind::project};

} // namespace

QString rawValue(ReplyFactKind kind)
{
    switch (kind) {
    case ReplyFactKind::availability: return QStringLiteral("availability");
    case ReplyFactKind::commitment: return QStringLiteral("commitment");
    case ReplyFactKind::decision: return QStringLiteral("decision");
    case ReplyFactKind::preference: return QStringLiteral("preference");
    case ReplyFactKind::project: break;
    }
    return QStringLiteral("project");
}

template <>
std::optional<ReplyFactKind> fromRawValue<ReplyFactKind>(const QString &raw)
{
    for (ReplyFactKind kind : allKinds)
        if (rawValue(kind) == raw)
            return kind;
    return std::nullopt;
}

QJsonObject ReplyAvailabilityWindow::toJson() const
{
    using namespace Support::Json;
    QJsonObject o;
    o.insert(QStringLiteral("start"), formatDate(start));
    o.insert(QStringLiteral("end"), formatDate(end));
    o.insert(QStringLiteral("timeZoneIdentifier"), timeZoneIdentifier);
    return o;
}

ReplyAvailabilityWindow ReplyAvailabilityWindow::fromJson(const QJsonValue &value)
{
    using namespace Support::Json;
    const QJsonObject o = asObject(value);
    ReplyAvailabilityWindow window;
    window.start = requireDate(o, QStringLiteral("start"));
    window.end = requireDate(o, QStringLiteral("end"));
    window.timeZoneIdentifier = requireString(o, QStringLiteral("timeZoneIdentifier"));
    return window;
}

bool operator==(const ReplyAvailabilityWindow &a, const ReplyAvailabilityWindow &b)
{
    return a.start == b.start && a.end == b.end
        && Support::Text::canonicallyEqual(a.timeZoneIdentifier, b.timeZoneIdentifier);
}

QJsonObject ReplyFact::toJson() const
{
    using namespace Support::Json;
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("kind"), rawValue(kind));
    o.insert(QStringLiteral("statement"), statement);
    o.insert(QStringLiteral("sourceLabel"), sourceLabel);
    o.insert(QStringLiteral("observedAt"), formatDate(observedAt));
    o.insert(QStringLiteral("verified"), verified);
    if (availabilityWindow)
        o.insert(QStringLiteral("availabilityWindow"), availabilityWindow->toJson());
    return o;
}

ReplyFact ReplyFact::fromJson(const QJsonValue &value)
{
    using namespace Support::Json;
    const QJsonObject o = asObject(value);
    ReplyFact fact;
    fact.id = requireString(o, QStringLiteral("id"));
    fact.kind = requireRawValue<ReplyFactKind>(o, QStringLiteral("kind"));
    fact.statement = requireString(o, QStringLiteral("statement"));
    fact.sourceLabel = requireString(o, QStringLiteral("sourceLabel"));
    fact.observedAt = requireDate(o, QStringLiteral("observedAt"));
    fact.verified = requireBool(o, QStringLiteral("verified"));
    if (const auto window = optionalObject(o, QStringLiteral("availabilityWindow"))) {
        try {
            fact.availabilityWindow = ReplyAvailabilityWindow::fromJson(*window);
        } catch (const DecodeError &e) {
            throw DecodeError(std::string("\"availabilityWindow\": ") + e.what());
        }
    }
    return fact;
}

bool operator==(const ReplyFact &a, const ReplyFact &b)
{
    using Support::Text::canonicallyEqual;
    return canonicallyEqual(a.id, b.id) && a.kind == b.kind && canonicallyEqual(a.statement, b.statement)
        && canonicallyEqual(a.sourceLabel, b.sourceLabel) && a.observedAt == b.observedAt
        && a.verified == b.verified && a.availabilityWindow == b.availabilityWindow;
}

} // namespace Reply
