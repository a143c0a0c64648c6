#include "Sources/Reply/ReplyCalendarClaimGuard.h"

#include "APPKit/Reply/ReplyContext.h"
#include "APPKit/Reply/ReplyQualityGuard.h"
#include "APPKit/Support/Text.h"
#include "Sources/Reply/ReplyCalendarQuery.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace Reply::ReplyCalendarClaimGuard {

namespace {

using Support::Text::Regex;

const QStringList weekdayNames = {QStringLiteral("sunday"),   QStringLiteral("monday"), QStringLiteral("tuesday"),
                                  QStringLiteral("wednesday"), QStringLiteral("thursday"), QStringLiteral("friday"),
                                  QStringLiteral("saturday")};
const QStringList monthNames = {QStringLiteral("january"), QStringLiteral("february"), QStringLiteral("march"),
                                QStringLiteral("april"),   QStringLiteral("may"),      QStringLiteral("june"),
                                QStringLiteral("july"),    QStringLiteral("august"),   QStringLiteral("september"),
                                QStringLiteral("october"), QStringLiteral("november"), QStringLiteral("december")};
const QStringList shortMonthNames = {QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                     QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                     QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                     QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
const QStringList relativeDays = {QStringLiteral("today"), QStringLiteral("tonight"), QStringLiteral("tomorrow")};
const QStringList weekPhrases = {QStringLiteral("this week"), QStringLiteral("next week"),
                                 QStringLiteral("this weekend"), QStringLiteral("next weekend")};

// Whole-word, case-insensitive tests, one compiled pattern per word.
class WordTests {
public:
    explicit WordTests(const QStringList &words)
    {
        for (const QString &word : words)
            m_patterns.push_back(std::make_unique<Regex>(QStringLiteral("\\b\\Q%1\\E\\b").arg(word),
                                                         Regex::CaseInsensitive));
    }
    // Whether the text mentions the word at `index`.
    bool mentions(qsizetype index, const QString &text) const { return m_patterns[size_t(index)]->contains(text); }
    qsizetype size() const { return qsizetype(m_patterns.size()); }

private:
    std::vector<std::unique_ptr<Regex>> m_patterns;
};

const WordTests &weekdayTests()
{
    static const WordTests tests(weekdayNames);
    return tests;
}
const WordTests &monthTests()
{
    static const WordTests tests(monthNames);
    return tests;
}
const WordTests &shortMonthTests()
{
    static const WordTests tests(shortMonthNames);
    return tests;
}
const WordTests &relativeDayTests()
{
    static const WordTests tests(relativeDays);
    return tests;
}

// The texts of every match of a case-insensitive pattern, in order.
QStringList matches(const Regex &pattern, const QString &text)
{
    QStringList out;
    if (!pattern.isValid())
        return out;
    for (const Regex::Match &m : pattern.allMatches(text))
        out.append(m.groups[0]);
    return out;
}

struct DayOfMonth {
    int month;
    int day;
};

// Day-first ("3 June", "3rd jun") then month-first ("June 3rd") mentions.
std::vector<DayOfMonth> dateDayClaims(const QString &text)
{
    static const auto patterns = [] {
        QStringList names = monthNames;
        for (const QString &name : shortMonthNames) {
            if (!names.contains(name))
                names.append(name);
        }
        std::stable_sort(names.begin(), names.end(),
                         [](const QString &a, const QString &b) { return a.size() > b.size(); });
        QStringList escaped;
        for (const QString &name : names)
            escaped.append(QStringLiteral("\\Q%1\\E").arg(name));
        const QString alternation = escaped.join(QLatin1Char('|'));
        return std::pair(
            std::make_shared<Regex>(QStringLiteral("\\b(\\d{1,2})(?:st|nd|rd|th)?\\s+(%1)\\b").arg(alternation),
                                    Regex::CaseInsensitive),
            std::make_shared<Regex>(QStringLiteral("\\b(%1)\\s+(\\d{1,2})(?:st|nd|rd|th)?\\b").arg(alternation),
                                    Regex::CaseInsensitive));
    }();
    std::vector<DayOfMonth> claims;
    const auto read = [&](const Regex &pattern, int dayGroup, int monthGroup) {
        if (!pattern.isValid())
            return;
        for (const Regex::Match &m : pattern.allMatches(text)) {
            QString name = Support::Text::lowercased(m.groups[monthGroup]);
            while (name.startsWith(QLatin1Char('.')))
                name.remove(0, 1);
            while (name.endsWith(QLatin1Char('.')))
                name.chop(1);
            bool ok = false;
            const int day = m.groups[dayGroup].toInt(&ok);
            if (!ok)
                continue;
            qsizetype month = monthNames.indexOf(name);
            if (month < 0)
                month = shortMonthNames.indexOf(name);
            if (month < 0)
                continue;
            claims.push_back({int(month) + 1, day});
        }
    };
    read(*patterns.first, 1, 2);
    read(*patterns.second, 2, 1);
    return claims;
}

// The leading digits of each match as integers; unreadable ones are skipped.
QList<int> numbersOf(const QStringList &texts)
{
    QList<int> out;
    for (const QString &text : texts) {
        qsizetype n = 0;
        while (n < text.size() && text[n].isDigit())
            ++n;
        bool ok = false;
        const int value = text.left(n).toInt(&ok);
        if (ok)
            out.append(value);
    }
    return out;
}

QList<int> ordinalDayClaims(const QString &text)
{
    static const Regex ordinal(QStringLiteral("\\b\\d{1,2}(?:st|nd|rd|th)\\b"), Regex::CaseInsensitive);
    return numbersOf(matches(ordinal, text));
}

QList<int> yearClaims(const QString &text)
{
    static const Regex year(QStringLiteral("\\b(?:19|20)\\d{2}\\b"), Regex::CaseInsensitive);
    return numbersOf(matches(year, text));
}

// Every weekday, relative day, week phrase and clock time of the reply must
// stand in what it was grounded in.
bool hasNoUnsupportedTemporalClaims(const QString &reply, const ReplyContext &context)
{
    QStringList backing;
    for (const ReplyTurn &turn : ReplyQualityGuard::latestIncomingBlock(context))
        backing.append(turn.text);
    for (const ReplyFact &fact : context.facts)
        backing.append(fact.statement);
    for (const ReplyEvidence &item : context.evidence)
        backing.append(item.summary);
    const QString grounded = Support::Text::lowercased(backing.join(QLatin1Char(' ')));
    const QString lowered = Support::Text::lowercased(reply);

    for (const WordTests *tests : {&weekdayTests(), &relativeDayTests()}) {
        for (qsizetype i = 0; i < tests->size(); ++i) {
            if (tests->mentions(i, lowered) && !tests->mentions(i, grounded))
                return false;
        }
    }
    for (const QString &phrase : weekPhrases) {
        if (lowered.contains(phrase) && !grounded.contains(phrase))
            return false;
    }
    const QList<int> supported = timeClaims(grounded);
    const QList<int> claimed = timeClaims(lowered);
    return std::all_of(claimed.begin(), claimed.end(), [&](int t) { return supported.contains(t); });
}

} // namespace

QList<int> timeClaims(const QString &text)
{
    static const Regex clock(QStringLiteral(
        "(?i)\\b(1[0-2]|0?[1-9])(?::([0-5]\\d))?\\s*(a\\.?m\\.?|p\\.?m\\.?)\\b|\\b([01]?\\d|2[0-3]):([0-5]\\d)\\b"
        "|\\b(noon|midday|midnight)\\b"));
    QList<int> claims;
    if (!clock.isValid())
        return claims;
    for (const Regex::Match &m : clock.allMatches(text)) {
        const QStringList &g = m.groups;
        bool ok = true, okMinute = true;
        if (!g.value(6).isNull()) {
            claims.append(Support::Text::lowercased(g[6]) == QStringLiteral("midnight") ? 0 : 720);
        } else if (!g.value(4).isNull()) {
            const int hour = g[4].toInt(&ok);
            const int minute = g[5].toInt(&okMinute);
            if (ok && okMinute)
                claims.append(hour * 60 + minute);
        } else {
            int hour = g[1].toInt(&ok);
            const int minute = g.value(2).isNull() ? 0 : g[2].toInt(&okMinute);
            if (!ok || !okMinute)
                continue;
            hour %= 12;
            if (Support::Text::lowercased(g[3]).startsWith(QLatin1Char('p')))
                hour += 12;
            claims.append(hour * 60 + minute);
        }
    }
    return claims;
}

bool validate(const QString &reply, const QStringList &selectedFactIDs, const ReplyContext &context,
              const Support::Calendar &calendar)
{
    if (!ReplyCalendarQuery::detect(context, context.capturedAt, calendar))
        return hasNoUnsupportedTemporalClaims(reply, context);

    const ReplyAvailabilityWindow *window = nullptr;
    int selected = 0;
    for (const ReplyFact &fact : context.facts) {
        if (fact.kind == ReplyFactKind::availability && fact.availabilityWindow
            && selectedFactIDs.contains(fact.id)) {
            window = &*fact.availabilityWindow;
            ++selected;
        }
    }
    if (selected != 1)
        return false;
    if (!(window->end > window->start) || !Support::Calendar::isKnownZone(window->timeZoneIdentifier))
        return false;

    const Support::Calendar zone = calendar.withTimeZone(window->timeZoneIdentifier);
    const Support::DateParts start = zone.parts(window->start);
    const Support::DateParts end = zone.parts(window->end);
    const int startMinutes = start.hour * 60 + start.minute;
    const int endMinutes = end.hour * 60 + end.minute;

    const QList<int> times = timeClaims(reply);
    if (times.isEmpty() || times.first() != startMinutes)
        return false;
    if (!std::all_of(times.begin(), times.end(), [&](int t) { return t == startMinutes || t == endMinutes; }))
        return false;

    const QString lowered = Support::Text::lowercased(reply);
    for (qsizetype i = 0; i < weekdayTests().size(); ++i) {
        if (weekdayTests().mentions(i, lowered) && i + 1 != start.weekday)
            return false;
    }
    for (const WordTests *tests : {&monthTests(), &shortMonthTests()}) {
        for (qsizetype i = 0; i < tests->size(); ++i) {
            if (tests->mentions(i, lowered) && i + 1 != start.month)
                return false;
        }
    }
    for (const DayOfMonth &claim : dateDayClaims(lowered)) {
        if (claim.month != start.month || claim.day != start.day)
            return false;
    }
    const QList<int> ordinals = ordinalDayClaims(lowered);
    if (!std::all_of(ordinals.begin(), ordinals.end(), [&](int d) { return d == start.day; }))
        return false;
    const QList<int> years = yearClaims(lowered);
    if (!std::all_of(years.begin(), years.end(), [&](int y) { return y == start.year; }))
        return false;

    const QDateTime day = zone.startOfDay(window->start);
    const QDateTime captured = zone.startOfDay(context.capturedAt);
    const bool today = relativeDayTests().mentions(0, lowered) || relativeDayTests().mentions(1, lowered);
    if (today && day != captured)
        return false;
    if (relativeDayTests().mentions(2, lowered)) {
        const auto tomorrow = zone.addingDays(captured, 1);
        if (!tomorrow || day != *tomorrow)
            return false;
    }
    return true;
}

} // namespace Reply::ReplyCalendarClaimGuard
