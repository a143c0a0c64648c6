#include "Sources/Reply/ReplyDateDetector.h"

#include "APPKit/Support/Text.h"

#include <QDate>
#include <array>

namespace Reply::ReplyDateDetector {

namespace {

using Support::Text::Regex;

// Not followed by a letter or digit: ends a word even after a final ".".
#define WORD_END "(?![\\p{L}\\p{N}])"
// Groups: 1 hour (12-hour), 2 minute, 3 marker letter, 4 hour (24-hour),
// 5 minute, 6 named time.
#define CLOCK "(?:(1[0-2]|0?[1-9])(?::([0-5]\\d))?\\s*([ap])\\.?m\\.?|([01]?\\d|2[0-3]):([0-5]\\d)|(noon|midday|midnight))" WORD_END
#define MONTHS "(september|february|november|december|january|october|august|march|april|june|july|sept|may|jan|feb|mar|apr|jun|jul|aug|sep|oct|nov|dec)"
#define YEAR "(?:,?\\s+(\\d{4})" WORD_END ")?"

enum Kind { relative, weekday, monthDay, dayMonth, iso, clock, kindCount };

const Regex &pattern(Kind kind)
{
    static const Regex patterns[kindCount] = {
        Regex(QStringLiteral("\\b(today|tonight|tomorrow)" WORD_END), Regex::CaseInsensitive),
        Regex(QStringLiteral("\\b(?:(this|next|on)\\s+)?(sunday|monday|tuesday|wednesday|thursday|friday|saturday"
                             "|sun|mon|tues|tue|wed|thurs|thur|thu|fri|sat)" WORD_END),
              Regex::CaseInsensitive),
        Regex(QStringLiteral("\\b" MONTHS "\\.?\\s+(\\d{1,2})(?:st|nd|rd|th)?" WORD_END YEAR), Regex::CaseInsensitive),
        Regex(QStringLiteral("\\b(\\d{1,2})(?:st|nd|rd|th)?\\s+(?:of\\s+)?" MONTHS WORD_END YEAR), Regex::CaseInsensitive),
        Regex(QStringLiteral("\\b(\\d{4})-(\\d{2})-(\\d{2})" WORD_END), Regex::CaseInsensitive),
        Regex(QStringLiteral("\\b" CLOCK), Regex::CaseInsensitive),
    };
    return patterns[kind];
}

// What may follow a day: a part of day, then a clock time.
const Regex &partOfDayAfter()
{
    static const Regex re(QStringLiteral("^\\s*(?:in\\s+the\\s+)?(morning|afternoon|evening|night|arvo)" WORD_END),
                          Regex::CaseInsensitive);
    return re;
}

const Regex &clockAfter()
{
    static const Regex re(QStringLiteral("^\\s*,?\\s*(?:(?:at|around)\\s+|@\\s*)?" CLOCK), Regex::CaseInsensitive);
    return re;
}

// What may stand between a clock time and the day after it ("3pm on Friday").
const Regex &clockToDay()
{
    static const Regex re(QStringLiteral("^\\s*,?\\s+(?:on\\s+)?$"), Regex::CaseInsensitive);
    return re;
}

#undef WORD_END
#undef CLOCK
#undef MONTHS
#undef YEAR

struct Clock {
    int hour = 12;
    int minute = 0;
};

// The clock groups start at `first` in a match of a pattern that embeds CLOCK.
std::optional<Clock> clockOf(const Regex::Match &m, int first)
{
    const auto group = [&](int i) { return m.groups.value(first + i - 1); };
    bool ok = true;
    if (!group(6).isNull()) {
        const QString named = Support::Text::lowercased(group(6));
        return named == QStringLiteral("midnight") ? Clock{0, 0} : Clock{12, 0};
    }
    if (!group(4).isNull()) {
        bool okMinute = true;
        const Clock c{group(4).toInt(&ok), group(5).toInt(&okMinute)};
        return ok && okMinute ? std::optional(c) : std::nullopt;
    }
    if (group(1).isNull())
        return std::nullopt;
    int hour = group(1).toInt(&ok) % 12;
    const int minute = group(2).isNull() ? 0 : group(2).toInt();
    if (Support::Text::lowercased(group(3)) == QStringLiteral("p"))
        hour += 12;
    return ok ? std::optional(Clock{hour, minute}) : std::nullopt;
}

int monthNumber(const QString &name)
{
    static const QStringList prefixes = {QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                         QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                         QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                         QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    return int(prefixes.indexOf(Support::Text::lowercased(name).left(3))) + 1;
}

int weekdayNumber(const QString &name)
{
    static const QStringList prefixes = {QStringLiteral("sun"), QStringLiteral("mon"), QStringLiteral("tue"),
                                         QStringLiteral("wed"), QStringLiteral("thu"), QStringLiteral("fri"),
                                         QStringLiteral("sat")};
    return int(prefixes.indexOf(Support::Text::lowercased(name).left(3))) + 1;
}

struct Day {
    int year = 0;
    int month = 0;
    int day = 0; // may run past the month's end; the calendar carries it over
};

Day offsetFrom(const Support::DateParts &today, int days)
{
    return {today.year, today.month, today.day + days};
}

// The first date on or after today with this month and day (none when the
// date never exists, such as 31 June).
std::optional<Day> nextDate(const Support::DateParts &today, int month, int day)
{
    for (int year = today.year; year < today.year + 8; ++year) {
        if (!QDate(year, month, day).isValid())
            continue;
        if (year > today.year || month > today.month || (month == today.month && day >= today.day))
            return Day{year, month, day};
    }
    return std::nullopt;
}

// The day a date match names, when it names one that exists.
std::optional<Day> dayOf(Kind kind, const Regex::Match &m, const Support::DateParts &today)
{
    const QStringList &g = m.groups;
    switch (kind) {
    case relative:
        return offsetFrom(today, Support::Text::lowercased(g[1]) == QStringLiteral("tomorrow") ? 1 : 0);
    case weekday: {
        const int target = weekdayNumber(g[2]);
        if (target < 1)
            return std::nullopt;
        int ahead = (target - today.weekday + 7) % 7;
        if (ahead == 0 && Support::Text::lowercased(g[1]) == QStringLiteral("next"))
            ahead = 7;
        return offsetFrom(today, ahead);
    }
    case monthDay:
    case dayMonth: {
        const int month = monthNumber(kind == monthDay ? g[1] : g[2]);
        const int day = (kind == monthDay ? g[2] : g[1]).toInt();
        if (month < 1)
            return std::nullopt;
        if (!g.value(3).isNull()) {
            const int year = g[3].toInt();
            return QDate(year, month, day).isValid() ? std::optional(Day{year, month, day}) : std::nullopt;
        }
        return nextDate(today, month, day);
    }
    case iso: {
        const Day d{g[1].toInt(), g[2].toInt(), g[3].toInt()};
        return QDate(d.year, d.month, d.day).isValid() ? std::optional(d) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<Mention> firstMention(const QString &text, const QDateTime &now, const Support::Calendar &calendar)
{
    const Support::DateParts today = calendar.parts(now);

    // The next match of every kind at or after `from`, searched again only
    // when passed, so a long text is read once per kind.
    std::array<std::optional<Regex::Match>, kindCount> next;
    std::array<qsizetype, kindCount> searchedFrom;
    searchedFrom.fill(-1);
    const auto matchOf = [&](int kind, qsizetype from) -> const std::optional<Regex::Match> & {
        if (searchedFrom[kind] < 0 || (next[kind] && next[kind]->start < from)) {
            next[kind] = pattern(Kind(kind)).firstMatch(text, from);
            searchedFrom[kind] = from;
        }
        return next[kind];
    };
    const auto earliestDay = [&](qsizetype from) -> std::pair<int, const Regex::Match *> {
        int best = -1;
        for (int kind = 0; kind < clock; ++kind) {
            const auto &m = matchOf(kind, from);
            if (m && (best < 0 || m->start < next[best]->start
                      || (m->start == next[best]->start && m->length > next[best]->length)))
                best = kind;
        }
        return {best, best < 0 ? nullptr : &*next[best]};
    };

    qsizetype from = 0;
    while (from <= text.size()) {
        auto [kind, day] = earliestDay(from);
        const auto &clockMatch = matchOf(clock, from);
        std::optional<Clock> time;
        qsizetype start = 0;

        if (clockMatch && (!day || clockMatch->start < day->start)) {
            // A clock time first: it belongs to a day named right after it,
            // else it means today.
            const qsizetype clockEnd = clockMatch->start + clockMatch->length;
            time = clockOf(*clockMatch, 1);
            start = clockMatch->start;
            if (!time) {
                from = clockMatch->start + 1;
                continue;
            }
            if (!day || !clockToDay().matchesEntirely(text.mid(clockEnd, day->start - clockEnd))
                || !dayOf(Kind(kind), *day, today)) {
                const auto date = calendar.date(today.year, today.month, today.day, time->hour, time->minute);
                if (!date)
                    return std::nullopt;
                return Mention{*date, start, clockMatch->length, text.mid(start, clockMatch->length)};
            }
        } else if (!day) {
            return std::nullopt;
        } else {
            start = day->start;
        }

        const std::optional<Day> resolved = dayOf(Kind(kind), *day, today);
        if (!resolved) {
            from = day->start + 1;
            continue;
        }

        // Take in a part of day and a clock time that follow the day.
        qsizetype end = day->start + day->length;
        const auto extend = [&](const Regex &re) -> std::optional<Regex::Match> {
            auto m = re.firstMatch(text.mid(end, 80));
            if (m)
                end += m->length;
            return m;
        };
        const bool partOfDay = extend(partOfDayAfter()).has_value();
        if (const auto after = extend(clockAfter()); after && !time)
            time = clockOf(*after, 1);
        if (!partOfDay)
            extend(partOfDayAfter());

        const Clock at = time.value_or(Clock{});
        const auto date = calendar.date(resolved->year, resolved->month, resolved->day, at.hour, at.minute);
        if (!date)
            return std::nullopt;
        return Mention{*date, start, end - start, text.mid(start, end - start)};
    }
    return std::nullopt;
}

} // namespace Reply::ReplyDateDetector
