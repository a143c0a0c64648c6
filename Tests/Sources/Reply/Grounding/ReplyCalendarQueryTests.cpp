#include "Sources/Reply/ReplyCalendarQuery.h"
#include "Sources/Reply/ReplyDateDetector.h"

#include "APPKit/Reply/ReplyContext.h"
#include "Support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QUuid>

using Reply::ReplyCalendarQuery;

namespace {

const Support::Calendar newYork = Support::Calendar(QStringLiteral("America/New_York")).withFirstWeekday(1);

// Wall time in New York.
QDateTime ny(int month, int day, int hour = 0, int minute = 0)
{
    return *newYork.date(2026, month, day, hour, minute);
}

// Tuesday 2 June 2026, 10:00 in New York.
const QDateTime tuesday = ny(6, 2, 10);

struct Expected {
    QDateTime start;
    QDateTime end;
    std::optional<QDateTime> requested;
};

} // namespace

TEST(ReplyCalendarQuery, FindsTheRequestedSpan)
{
    const struct {
        const char *text;
        std::optional<Expected> expected;
    } cases[] = {
        {"Can we meet tomorrow at 3pm?", Expected{ny(6, 3), ny(6, 4), ny(6, 3, 15)}},
        {"Can we meet tomorrow morning?", Expected{ny(6, 3, 8), ny(6, 3, 12), std::nullopt}},
        {"Free tomorrow afternoon?", Expected{ny(6, 3, 12), ny(6, 3, 17), std::nullopt}},
        {"Does tomorrow evening at 7pm work?", Expected{ny(6, 3, 17), ny(6, 3, 20), ny(6, 3, 19)}},
        {"Are you free tonight?", Expected{ny(6, 2, 17), ny(6, 2, 20), std::nullopt}},
        {"Can we meet Thursday at 3pm?", Expected{ny(6, 4), ny(6, 5), ny(6, 4, 15)}},
        {"Call on Tue?", Expected{ny(6, 2), ny(6, 3), std::nullopt}},
        {"Call next Tuesday?", Expected{ny(6, 9), ny(6, 10), std::nullopt}},
        {"Call next Wednesday?", Expected{ny(6, 3), ny(6, 4), std::nullopt}},
        {"Are you available June 3rd, 2026 at noon?", Expected{ny(6, 3), ny(6, 4), ny(6, 3, 12)}},
        {"Meet on the 5th of June?", Expected{ny(6, 5), ny(6, 6), std::nullopt}},
        {"Meeting on 1 June?", Expected{*newYork.date(2027, 6, 1), *newYork.date(2027, 6, 2), std::nullopt}},
        {"Is 2026-06-05 in the afternoon free?", Expected{ny(6, 5, 12), ny(6, 5, 17), std::nullopt}},
        {"Does 3:30 pm work?", Expected{ny(6, 2), ny(6, 3), ny(6, 2, 15, 30)}},
        {"Does 3pm on Friday work?", Expected{ny(6, 5), ny(6, 6), ny(6, 5, 15)}},
        // A 24-hour time is a time of the day but no proposed start.
        {"Does 15:00 tomorrow work?", Expected{ny(6, 3), ny(6, 4), std::nullopt}},
        // A day beats a week phrase; next week beats this week beats the weekend.
        {"Free next week, or tomorrow?", Expected{ny(6, 3), ny(6, 4), std::nullopt}},
        {"Are you free this week?", Expected{tuesday, ny(6, 7), std::nullopt}},
        {"Chat this week or next week?", Expected{ny(6, 7), ny(6, 14), std::nullopt}},
        {"Catch up this weekend?", Expected{ny(6, 6), ny(6, 8), std::nullopt}},
        // No scheduling word, no day, a day that doesn't exist.
        {"Are you around tomorrow?", std::nullopt},
        {"Can we meet soon?", std::nullopt},
        {"Meet on June 31?", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto query = ReplyCalendarQuery::detect(QString::fromUtf8(c.text), tuesday, newYork);
        ASSERT_EQ(query.has_value(), c.expected.has_value());
        if (!query)
            continue;
        EXPECT_EQ(query->window.start, c.expected->start);
        EXPECT_EQ(query->window.end, c.expected->end);
        EXPECT_EQ(query->requestedStart, c.expected->requested);
        EXPECT_EQ(query->duration, 1800);
    }
}

TEST(ReplyCalendarQuery, WeeksFollowTheCalendar)
{
    // Monday-first weeks move next week's window; the weekend is asked on a
    // Saturday (that weekend) and on a Sunday (the next one).
    const Support::Calendar monday = newYork.withFirstWeekday(2);
    const auto nextWeek = ReplyCalendarQuery::detect(QStringLiteral("free next week?"), tuesday, monday);
    ASSERT_TRUE(nextWeek);
    EXPECT_EQ(nextWeek->window, DateInterval(ny(6, 8), ny(6, 15)));

    const auto saturday = ReplyCalendarQuery::detect(QStringLiteral("free this weekend?"), ny(6, 6, 9), newYork);
    ASSERT_TRUE(saturday);
    EXPECT_EQ(saturday->window, DateInterval(ny(6, 6), ny(6, 8)));
    const auto sunday = ReplyCalendarQuery::detect(QStringLiteral("free next weekend?"), ny(6, 7, 9), newYork);
    ASSERT_TRUE(sunday);
    EXPECT_EQ(sunday->window, DateInterval(ny(6, 13), ny(6, 15)));
}

TEST(ReplyCalendarQuery, ReadsTheRequestedLength)
{
    const struct {
        const char *text;
        double seconds;
    } cases[] = {
        {"half an hour", 1800}, {"30 mins", 1800}, {"2 hours", 7200}, {"12 hours", 14400},
        {"90 minutes", 5400}, {"10 min", 900}, {"300 minutes", 10800}, {"an hour", 3600},
        {"a quick chat", 1800}, {"1.5 hours", 5400}, {"2 hours 30 mins", 9000},
        {"1 hour and 15 minutes", 4500}, {"0 hours", 900}, {"0.1 hours", 900}, {"6.5 hours", 14400},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReplyCalendarQuery::requestedDuration(QString::fromUtf8(c.text)), c.seconds) << c.text;
}

TEST(ReplyCalendarQuery, ReadsOnlyTheUnansweredIncomingBlock)
{
    const auto turn = [](Reply::ReplySpeaker speaker, const char *text) {
        return Reply::ReplyTurn{QUuid::createUuid(), speaker, QString::fromUtf8(text)};
    };
    using Reply::ReplySpeaker;
    Reply::ReplyContext context;
    context.turns = {turn(ReplySpeaker::counterpart, "Can we meet tomorrow"),
                     turn(ReplySpeaker::counterpart, "at 3pm?")};
    const auto query = ReplyCalendarQuery::detect(context, tuesday, newYork);
    ASSERT_TRUE(query);
    EXPECT_EQ(query->requestedStart, ny(6, 3, 15));

    context.turns.append(turn(ReplySpeaker::user, "Let me check"));
    EXPECT_FALSE(ReplyCalendarQuery::detect(context, tuesday, newYork));
}

TEST(ReplyDateDetector, MatchedTextSpansDayPartAndClock)
{
    const QString text = QStringLiteral("Sounds good. Could we meet Thursday in the afternoon at 3:30 p.m. instead?");
    const auto mention = Reply::ReplyDateDetector::firstMention(text, tuesday, newYork);
    ASSERT_TRUE(mention);
    EXPECT_EQ(mention->text, QStringLiteral("Thursday in the afternoon at 3:30 p.m."));
    EXPECT_EQ(mention->start, text.indexOf(QStringLiteral("Thursday")));
    EXPECT_EQ(mention->date, ny(6, 4, 15, 30));

    // Long texts without a mention are read once, without a match.
    EXPECT_FALSE(Reply::ReplyDateDetector::firstMention(QString(100000, QLatin1Char('7')), tuesday, newYork));
    EXPECT_FALSE(Reply::ReplyDateDetector::firstMention(QStringLiteral("June 31 ").repeated(5000), tuesday, newYork));
}
