#include "APPKit/Cards/Card.h"

#include "APPKit/Support/Json.h"
#include "APPKit/Support/OptionalText.h"
#include "APPKit/Support/Text.h"

namespace Cards {

using Support::Text::canonicallyEqual;

bool operator==(const Card::Handoff &a, const Card::Handoff &b)
{
    return canonicallyEqual(a.target, b.target) && a.at == b.at;
}

std::optional<QString> Card::detailLine(const Support::Calendar &calendar) const
{
    return detailLine(calendar, Support::Calendar::current(), Support::currentLocaleName());
}

std::optional<QString> Card::detailLine(const Support::Calendar &calendar, const Support::Calendar &display,
                                        const QString &localeName) const
{
    if (due) {
        if (const auto instant = due->resolve(calendar)) {
            const QString day = display.format(*instant, QStringLiteral("EEEdMMM"), localeName);
            if (due->hasTime())
                return QStringLiteral("Due ") + day + u' ' + display.format(*instant, QStringLiteral("jm"), localeName);
            return QStringLiteral("Due ") + day;
        }
    }
    if (nextAction && !nextAction->isEmpty())
        return nextAction;
    return std::nullopt;
}

QString Card::statusRawValue(Status status)
{
    return status == Status::open ? QStringLiteral("open") : QStringLiteral("closed");
}

QJsonValue Card::statusToJson(Status status)
{
    return statusRawValue(status);
}

Card::Status Card::statusFromJson(const QJsonValue &value)
{
    const QString text = value.toString();
    if (value.isString() && text == QLatin1String("open"))
        return Status::open;
    if (value.isString() && text == QLatin1String("closed"))
        return Status::closed;
    throw Support::Json::DecodeError("expected a card status, \"open\" or \"closed\"");
}

bool operator==(const Card &a, const Card &b)
{
    return a.id == b.id && a.createdAt == b.createdAt && canonicallyEqual(a.promise, b.promise)
        && canonicallyEqual(a.dictation, b.dictation) && a.noteID == b.noteID && a.source == b.source
        && canonicallyEqual(a.nextAction, b.nextAction) && a.due == b.due && a.status == b.status
        && a.closedAt == b.closedAt && a.reopenedCount == b.reopenedCount
        && canonicallyEqual(a.holdEventID, b.holdEventID) && a.handoffs == b.handoffs
        && a.sourceVisits == b.sourceVisits && a.detection == b.detection && a.lastEventAt == b.lastEventAt;
}

} // namespace Cards
