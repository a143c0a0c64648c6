#include "Sources/Reply/ReplyCalendarClaimGuard.h"

#include "APPKit/Reply/ReplyContext.h"
#include "Support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QUuid>

using namespace Reply;

namespace {

const QString zoneID = QStringLiteral("America/New_York");
const Support::Calendar newYork = Support::Calendar(zoneID);

QDateTime ny(int month, int day, int hour = 0, int minute = 0)
{
    return *newYork.date(2026, month, day, hour, minute);
}

ReplyTurn incoming(const QString &text)
{
    return ReplyTurn{QUuid::createUuid(), ReplySpeaker::counterpart, text};
}

ReplyFact availability(const QString &id, std::optional<ReplyAvailabilityWindow> window)
{
    return ReplyFact{id, ReplyFactKind::availability, QStringLiteral("Verified open slot."),
                     QStringLiteral("Local calendar"), ny(6, 2, 10), true, std::move(window)};
}

// Asked on Tuesday 2 June for a time; the one fact is Wednesday 3 June
// 15:00–15:30 New York time.
ReplyContext askedForATime(const QDateTime &start = ny(6, 3, 15), const QDateTime &end = ny(6, 3, 15, 30),
                           const QString &zone = zoneID)
{
    ReplyContext context;
    context.turns = {incoming(QStringLiteral("Can we meet tomorrow at 3pm?"))};
    context.facts = {availability(QStringLiteral("slot"), ReplyAvailabilityWindow{start, end, zone})};
    context.capturedAt = ny(6, 2, 10);
    return context;
}

bool accepts(const QString &reply, const ReplyContext &context, const QStringList &ids = {QStringLiteral("slot")})
{
    return ReplyCalendarClaimGuard::validate(reply, ids, context, newYork);
}

} // namespace

TEST(ReplyCalendarClaimGuard, ReadsClockTimes)
{
    EXPECT_EQ(ReplyCalendarClaimGuard::timeClaims(
                  QStringLiteral("at 3, 9:30, 3:00 PM, 12 am, 12 pm, 9 a.m., 23:15, Noon, midnight, 3pm")),
              (QList<int>{570, 900, 0, 720, 540, 1395, 720, 0, 900}));
    // The narrow space ICU writes before the marker.
    EXPECT_EQ(ReplyCalendarClaimGuard::timeClaims(QStringLiteral("3:00\u202FPM")), QList<int>{900});
}

TEST(ReplyCalendarClaimGuard, StrictWhenATimeIsAsked)
{
    const ReplyContext context = askedForATime();
    const struct {
        const char *reply;
        bool accepted;
    } cases[] = {
        {"3pm works", true},
        {"How about 3pm or 3:30pm?", true},
        {"15:00 works", true},
        {"Wednesday at 3:00\u202fPM works", true},
        {"tomorrow at 3pm", true},
        {"June 3rd at 3pm", true},
        {"Wed, Jun 3 at 3pm, 2026", true},
        {"3:30pm works", false},
        {"from 3 to 3:30pm", false},
        {"3pm or 4pm", false},
        {"How about 4pm?", false},
        {"Sounds good, see you then", false},
        {"Tuesday at 3pm", false},
        {"today at 3pm", false},
        {"3pm on the 4th", false},
        {"3pm, 3 May", false},
        {"May I suggest 3pm?", false},
        {"3pm on 3 June 2025", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(accepts(QString::fromUtf8(c.reply), context), c.accepted) << c.reply;

    EXPECT_TRUE(accepts(QStringLiteral("May I suggest 3pm?"), askedForATime(ny(5, 20, 15), ny(5, 20, 15, 30))));
}

TEST(ReplyCalendarClaimGuard, StrictNeedsExactlyOneSoundSelectedWindow)
{
    const QString reply = QStringLiteral("3pm works");
    ReplyContext two = askedForATime();
    two.facts.append(availability(QStringLiteral("other"), two.facts[0].availabilityWindow));
    EXPECT_FALSE(accepts(reply, two, {QStringLiteral("slot"), QStringLiteral("other")}));
    EXPECT_TRUE(accepts(reply, two, {QStringLiteral("slot")}));
    EXPECT_FALSE(accepts(reply, two, {}));

    ReplyContext otherKind = askedForATime();
    otherKind.facts[0].kind = ReplyFactKind::commitment;
    EXPECT_FALSE(accepts(reply, otherKind));

    ReplyContext noOpening = askedForATime();
    noOpening.facts[0].availabilityWindow.reset();
    EXPECT_FALSE(accepts(reply, noOpening));

    EXPECT_FALSE(accepts(reply, askedForATime(ny(6, 3, 15), ny(6, 3, 15))));
    EXPECT_FALSE(accepts(reply, askedForATime(ny(6, 3, 15), ny(6, 3, 15, 30), QStringLiteral("Mars/Base"))));
}

TEST(ReplyCalendarClaimGuard, LenientWithoutARequest)
{
    const auto context = [](const char *incomingText, const char *evidence = "") {
        ReplyContext c;
        c.turns = {incoming(QString::fromUtf8(incomingText))};
        c.evidence = {ReplyEvidence{QStringLiteral("e"), ReplyFactKind::commitment, QString::fromUtf8(evidence),
                                    {}, {}, {}, ny(6, 1), ReplyEvidenceState::open}};
        c.capturedAt = ny(6, 2, 10);
        return c;
    };
    const struct {
        const char *reply;
        ReplyContext context;
        bool accepted;
    } cases[] = {
        {"Friday works", context("Lunch on Friday was fun"), true},
        {"Friday works", context("Lunch was fun", "Send the deck by Friday"), true},
        {"Friday works", context("Lunch was fun"), false},
        {"Fridays work", context("Lunch was fun"), true},
        {"Let's say 5pm", context("See you at 17:00"), true},
        {"Let's say 5pm", context("See you at 5 pm"), true},
        {"Let's say 5pm", context("See you there"), false},
        {"This weekend is fine", context("Anything this week?"), false},
        {"This weekend is fine", context("Anything this weekend?"), true},
        {"Tomorrow, then", context("Thanks!"), false},
        {"June 3 works", context("Thanks!"), true},
        {"Sounds great", context("Thanks!"), true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReplyCalendarClaimGuard::validate(QString::fromUtf8(c.reply), {}, c.context, newYork), c.accepted)
            << c.reply << " / " << c.context.turns[0].text.toStdString();
}

TEST(ReplyCalendarClaimGuard, LongTextsAreJudgedWithoutTrouble)
{
    const QString longReply = QStringLiteral("3pm works ") + QStringLiteral("and 9 more minutes ").repeated(5000);
    EXPECT_TRUE(accepts(longReply, askedForATime()));
    EXPECT_FALSE(accepts(longReply + QStringLiteral("4pm"), askedForATime()));
}
