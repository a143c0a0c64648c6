#include "Sources/Reply/ReplyCalendarQuery.h"

#include "APPKit/Reply/ReplyContext.h"
#include "APPKit/Reply/ReplyQualityGuard.h"
#include "APPKit/Support/Text.h"
#include "Sources/Reply/ReplyDateDetector.h"

#include <algorithm>

namespace Reply {

namespace {

using Support::Text::Regex;

constexpr double hour = 3600;
constexpr double longest = 4 * hour;
constexpr double shortest = 15 * 60;

// The leading run of ASCII digits of a match, as an integer.
std::optional<int> leadingNumber(const QString &text)
{
    qsizetype n = 0;
    while (n < text.size() && text[n] >= QLatin1Char('0') && text[n] <= QLatin1Char('9'))
        ++n;
    bool ok = false;
    const int value = text.left(n).toInt(&ok);
    return n > 0 && ok ? std::optional(value) : std::nullopt;
}

double clampedLength(double seconds)
{
    return std::max(std::min(seconds, longest), shortest);
}

} // namespace

double ReplyCalendarQuery::requestedDuration(const QString &lowered)
{
    // Lengths with a fraction or with minutes after the hours are read whole
    // before the rules below would take their first number alone.
    static const Regex fractionalHours(QStringLiteral("\\b(\\d{1,2}\\.\\d{1,3})\\s*(?:hours?|hrs?)\\b"));
    if (const auto m = fractionalHours.firstMatch(lowered)) {
        bool ok = false;
        const double hours = m->groups[1].toDouble(&ok);
        if (ok)
            return clampedLength(hours * hour);
    }
    static const Regex hoursAndMinutes(QStringLiteral(
        "\\b(\\d{1,2})\\s*(?:hours?|hrs?)\\s*(?:and\\s+)?(\\d{1,3})\\s*(?:m|min|mins|minutes)\\b"));
    if (const auto m = hoursAndMinutes.firstMatch(lowered))
        return clampedLength(m->groups[1].toInt() * hour + m->groups[2].toInt() * 60.0);

    static const Regex halfHour(QStringLiteral("\\b(?:half\\s+an?\\s+hour|30\\s*(?:m|min|mins|minutes))\\b"));
    if (halfHour.contains(lowered))
        return 1800;
    static const Regex hours(QStringLiteral("\\b\\d{1,2}\\s*(?:hours?|hrs?)\\b"));
    if (const auto m = hours.firstMatch(lowered)) {
        if (const auto h = leadingNumber(m->groups[0]))
            return clampedLength(*h * hour);
    }
    static const Regex minutes(QStringLiteral("\\b\\d{1,3}\\s*(?:m|min|mins|minutes)\\b"));
    if (const auto m = minutes.firstMatch(lowered)) {
        if (const auto n = leadingNumber(m->groups[0]))
            return std::max(std::min(*n, 180), 15) * 60.0;
    }
    static const Regex oneHour(QStringLiteral("\\b(?:an?|one)\\s+hour\\b"));
    return oneHour.contains(lowered) ? hour : defaultDuration;
}

std::optional<ReplyCalendarQuery> ReplyCalendarQuery::detect(const ReplyContext &context, const QDateTime &now,
                                                            const Support::Calendar &calendar)
{
    const QList<ReplyTurn> block = ReplyQualityGuard::latestIncomingBlock(context);
    if (block.isEmpty())
        return std::nullopt;
    QStringList texts;
    for (const ReplyTurn &turn : block)
        texts.append(turn.text);
    return detect(texts.join(QLatin1Char(' ')), now, calendar);
}

std::optional<ReplyCalendarQuery> ReplyCalendarQuery::detect(const QString &incoming, const QDateTime &now,
                                                            const Support::Calendar &calendar)
{
    const QString lowered = Support::Text::lowercased(incoming);
    static const Regex gate(QStringLiteral(
        "\\b(meet(?:ing)?|call|chat|catch\\s+up|free|available|availability|schedule|suit|works?|time)\\b"));
    if (!gate.contains(lowered))
        return std::nullopt;
    const double duration = requestedDuration(lowered);

    if (const auto mention = ReplyDateDetector::firstMention(incoming, now, calendar)) {
        const QDateTime dayStart = calendar.startOfDay(mention->date);
        const auto dayEnd = calendar.addingDays(dayStart, 1);
        if (!dayEnd)
            return std::nullopt;
        const QString said = Support::Text::lowercased(mention->text);
        QDateTime start = dayStart;
        QDateTime end = *dayEnd;
        const auto part = [&](int from, int to) {
            start = dayStart.addSecs(from * 3600);
            end = dayStart.addSecs(to * 3600);
        };
        if (said.contains(QStringLiteral("morning")))
            part(8, 12);
        else if (said.contains(QStringLiteral("afternoon")) || said.contains(QStringLiteral("arvo")))
            part(12, 17);
        else if (said.contains(QStringLiteral("evening")) || said.contains(QStringLiteral("tonight")))
            part(17, 20);
        static const Regex clock(
            QStringLiteral("\\b(?:[0-2]?\\d(?::[0-5]\\d)?\\s*(?:am|pm)|noon|midday|midnight)\\b"));
        std::optional<QDateTime> requested;
        if (clock.contains(said))
            requested = mention->date;
        return ReplyCalendarQuery{DateInterval(start, end), requested, duration};
    }

    const QDateTime today = calendar.startOfDay(now);
    static const Regex nextWeek(QStringLiteral("\\bnext\\s+week\\b"));
    if (nextWeek.contains(lowered)) {
        const auto start = calendar.addingDays(calendar.startOfWeek(today), 7);
        const auto end = start ? calendar.addingDays(*start, 7) : std::nullopt;
        if (start && end)
            return ReplyCalendarQuery{DateInterval(*start, *end), std::nullopt, duration};
    }
    static const Regex thisWeek(QStringLiteral("\\bthis\\s+week\\b"));
    if (thisWeek.contains(lowered)) {
        if (const auto end = calendar.addingDays(calendar.startOfWeek(today), 7))
            return ReplyCalendarQuery{DateInterval(now, *end), std::nullopt, duration};
    }
    static const Regex weekend(QStringLiteral("\\b(?:this\\s+|next\\s+)?weekend\\b"));
    if (weekend.contains(lowered)) {
        const Support::DateParts p = calendar.parts(today);
        const auto saturday = calendar.date(p.year, p.month, p.day + (7 - p.weekday));
        const auto end = saturday ? calendar.addingDays(*saturday, 2) : std::nullopt;
        if (!saturday || !end)
            return std::nullopt;
        return ReplyCalendarQuery{DateInterval(*saturday, *end), std::nullopt, duration};
    }
    return std::nullopt;
}

} // namespace Reply
