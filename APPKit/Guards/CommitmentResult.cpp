#include "APPKit/Guards/CommitmentResult.h"

#include "APPKit/Guards/PhrasingGuard.h"
#include "APPKit/Support/Json.h"
#include "APPKit/Support/Text.h"

#include <QList>
#include <algorithm>
#include <utility>

using namespace Support;

QJsonObject CommitmentResult::DueWire::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("date"), date);
    Json::put(o, QStringLiteral("time"), time);
    return o;
}

CommitmentResult::DueWire CommitmentResult::DueWire::fromJson(const QJsonValue &value)
{
    const QJsonObject o = Json::asObject(value);
    return DueWire(Json::requireString(o, QStringLiteral("date")),
                   Json::optionalString(o, QStringLiteral("time")));
}

CommitmentResult CommitmentResult::fromJson(const QJsonValue &value)
{
    const QJsonObject o = Json::asObject(value);
    CommitmentResult result(Json::requireBool(o, QStringLiteral("fire")),
                            Json::requireNumber(o, QStringLiteral("confidence")));
    result.promise = Json::optionalString(o, QStringLiteral("promise"));
    result.nextAction = Json::optionalString(o, QStringLiteral("nextAction"));
    if (const auto due = Json::optionalObject(o, QStringLiteral("due")))
        result.due = DueWire::fromJson(*due);
    result.counterpart = Json::optionalString(o, QStringLiteral("counterpart"));
    result.kind = Json::optionalString(o, QStringLiteral("kind"));
    return result;
}

QJsonObject CommitmentResult::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("fire"), fire);
    o.insert(QStringLiteral("confidence"), confidence);
    Json::put(o, QStringLiteral("promise"), promise);
    Json::put(o, QStringLiteral("nextAction"), nextAction);
    if (due)
        o.insert(QStringLiteral("due"), due->toJson());
    Json::put(o, QStringLiteral("counterpart"), counterpart);
    Json::put(o, QStringLiteral("kind"), kind);
    return o;
}

std::optional<Cards::DueDate> CommitmentResult::dueDate(const QString &timeZone) const
{
    if (!due)
        return std::nullopt;
    return Cards::DueDate{due->date, due->time, timeZone};
}

std::optional<QString> CommitmentResult::verifiedPromise(const QString &text) const
{
    if (!fire || !(confidence >= floor))
        return std::nullopt;
    if (!promise || promise->isEmpty())
        return std::nullopt;
    // Tokens in composed form, so canonically equivalent words compare equal.
    const auto composedTokens = [](const QString &words) {
        QStringList tokens = PhrasingGuard::tokenize(words);
        for (QString &token : tokens)
            token = Text::nfc(token);
        return tokens;
    };
    const QStringList wanted = composedTokens(*promise);
    if (wanted.isEmpty())
        return std::nullopt;
    const QStringList said = composedTokens(text);
    if (said.size() < wanted.size())
        return std::nullopt;
    for (qsizetype at = 0; at + wanted.size() <= said.size(); ++at) {
        if (std::equal(wanted.begin(), wanted.end(), said.begin() + at))
            return substring(text, at, at + wanted.size()).value_or(*promise);
    }
    return std::nullopt;
}

std::optional<QString> CommitmentResult::substring(const QString &text, qsizetype lower,
                                                   qsizetype upper)
{
    if (lower < 0 || upper <= lower)
        return std::nullopt;
    const auto spans = PhrasingGuard::tokenSpans(text);
    if (spans.size() < upper)
        return std::nullopt;
    const qsizetype from = spans[lower].first;
    return text.mid(from, spans[upper - 1].second - from);
}
