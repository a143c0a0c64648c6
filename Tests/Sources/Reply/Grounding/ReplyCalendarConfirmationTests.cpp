#include "Sources/Reply/ReplyCalendarConfirmation.h"

#include "APPKit/Reply/ReplyContext.h"
#include "APPKit/Reply/ReplySuggestion.h"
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

ReplyTurn turn(ReplySpeaker speaker, const QString &text)
{
    return ReplyTurn{QUuid::createUuid(), speaker, text};
}

ReplyFact fact(const QString &id, ReplyFactKind kind, std::optional<ReplyAvailabilityWindow> window)
{
    return ReplyFact{id, kind, QStringLiteral("Verified open slot."), QStringLiteral("Local calendar"),
                     ny(6, 2, 10), true, std::move(window)};
}

ReplyAvailabilityWindow window(const QDateTime &start, const QDateTime &end, const QString &zone = zoneID)
{
    return ReplyAvailabilityWindow{start, end, zone};
}

// Asked on Tuesday 2 June for a time; the fact "slot" is Wednesday 3 June
// 15:00–15:30 New York time.
ReplyContext askedForATime(const QString &incoming = QStringLiteral("Can we meet tomorrow at 3pm?"))
{
    ReplyContext context;
    context.source.appName = QStringLiteral("LinkedIn");
    context.turns = {turn(ReplySpeaker::counterpart, incoming)};
    context.facts = {fact(QStringLiteral("slot"), ReplyFactKind::availability, window(ny(6, 3, 15), ny(6, 3, 15, 30)))};
    context.capturedAt = ny(6, 2, 10);
    return context;
}

ReplySuggestion usingFacts(QStringList ids = {QStringLiteral("slot")})
{
    ReplySuggestion suggestion;
    suggestion.id = QUuid::createUuid();
    suggestion.text = QStringLiteral("3pm works");
    suggestion.factIDs = std::move(ids);
    return suggestion;
}

std::optional<ReplyCalendarConfirmation> plan(const QString &sent, const ReplyContext &context,
                                              const ReplySuggestion &suggestion = usingFacts())
{
    return ReplyCalendarConfirmation::plan(suggestion, context, sent, newYork);
}

// Sets environment variables for one test and puts the old values back.
class ScopedEnvironment {
public:
    void set(const char *name, const QByteArray &value)
    {
        m_saved.append({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }

private:
    struct Saved {
        const char *name;
        bool wasSet;
        QByteArray value;
    };
    QList<Saved> m_saved;
};

} // namespace

TEST(ReplyCalendarConfirmation, PlansOnlyTheAcceptedWindowStart)
{
    ScopedEnvironment environment;
    environment.set("TZ", "America/New_York");
    environment.set("LC_ALL", "en_US.UTF-8");

    const auto accepted = plan(QStringLiteral("3pm works"), askedForATime());
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->start, ny(6, 3, 15));
    EXPECT_EQ(accepted->end, ny(6, 3, 15, 30));
    EXPECT_EQ(accepted->detail, QStringLiteral("Wed 3:00\u202FPM\u20133:30\u202FPM"));
    EXPECT_EQ(accepted->title, QStringLiteral("Confirmed conversation"));

    for (const char *edited : {"3:30pm works", "4pm works", "Sounds good"})
        EXPECT_FALSE(plan(QString::fromUtf8(edited), askedForATime())) << edited;
}

TEST(ReplyCalendarConfirmation, DetailFollowsTheCurrentZoneNotTheWindows)
{
    ScopedEnvironment environment;
    environment.set("TZ", "Europe/Berlin");
    environment.set("LC_ALL", "en_US.UTF-8");
    const auto accepted = plan(QStringLiteral("3pm works"), askedForATime());
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->detail, QStringLiteral("Wed 9:00\u202FPM\u20139:30\u202FPM"));
}

TEST(ReplyCalendarConfirmation, NeedsExactlyOneUsedSoundWindow)
{
    const QString sent = QStringLiteral("3pm works");

    ReplyContext twoEqual = askedForATime();
    twoEqual.facts.append(fact(QStringLiteral("other"), ReplyFactKind::availability, twoEqual.facts[0].availabilityWindow));
    EXPECT_FALSE(plan(sent, twoEqual, usingFacts({QStringLiteral("slot"), QStringLiteral("other")})));

    // Facts of another kind, or without a window, don't count towards the one.
    ReplyContext withOthers = askedForATime();
    withOthers.facts.append(fact(QStringLiteral("promise"), ReplyFactKind::commitment,
                                 window(ny(6, 3, 16), ny(6, 3, 17))));
    withOthers.facts.append(fact(QStringLiteral("none"), ReplyFactKind::availability, std::nullopt));
    EXPECT_TRUE(plan(sent, withOthers,
                     usingFacts({QStringLiteral("slot"), QStringLiteral("promise"), QStringLiteral("none")})));
    EXPECT_FALSE(plan(sent, withOthers, usingFacts({QStringLiteral("promise"), QStringLiteral("none")})));
    EXPECT_FALSE(plan(sent, askedForATime(), usingFacts({})));

    ReplyContext zeroWindow = askedForATime();
    zeroWindow.facts[0].availabilityWindow = window(ny(6, 3, 15), ny(6, 3, 15));
    EXPECT_FALSE(plan(sent, zeroWindow));

    ReplyContext unknownZone = askedForATime();
    unknownZone.facts[0].availabilityWindow->timeZoneIdentifier = QStringLiteral("Mars/Base");
    EXPECT_FALSE(plan(sent, unknownZone));
}

TEST(ReplyCalendarConfirmation, WithoutARequestTheFirstClockTimeStillDecides)
{
    ReplyContext context = askedForATime(QStringLiteral("Friday at 3 pm suits me"));
    EXPECT_TRUE(plan(QStringLiteral("Friday at 3pm works"), context));
    EXPECT_FALSE(plan(QStringLiteral("Friday works"), context));
}

TEST(ReplyCalendarConfirmation, TitleFromSubjectMeetingPhraseOrDefault)
{
    const auto gmail = [](const char *link, const char *incoming = "Can we meet tomorrow at 3pm?") {
        ReplyContext context = askedForATime(QString::fromUtf8(incoming));
        context.source.appName = QStringLiteral("Gmail");
        context.source.deepLink = QUrl(QString::fromUtf8(link));
        return context;
    };
    const auto messages = [](const char *incoming) {
        ReplyContext context = askedForATime(QString::fromUtf8(incoming));
        context.source.appName = QStringLiteral("Messages");
        return context;
    };
    const struct {
        const char *name;
        ReplyContext context;
        const char *title;
    } cases[] = {
        {"subject", gmail("https://mail.google.com/mail/u/0/#search/subject%3A%22Design+review+-+Tuesday%22"),
         "Design review"},
        {"unicode subject", gmail("https://mail.google.com/mail/u/0/#search/subject%3A%22Caf%C3%A9+plan%22"),
         "Caf\u00e9 plan"},
        {"upper-case key", gmail("https://mail.google.com/mail/u/0/#search/Subject%3A%22Design+review%22",
                                 "Are you free for our design review at 3pm tomorrow?"),
         "Our Design Review"},
        {"no subject", gmail("https://mail.google.com/mail/u/0/#inbox/FMfcg", "Can we do our weekly sync call at 3pm tomorrow?"),
         "Our Weekly Sync Call"},
        {"invalid UTF-8", gmail("https://mail.google.com/mail/u/0/#search/subject%3A%22Bad%FF%22"),
         "Confirmed conversation"},
        {"broken escape", gmail("https://mail.google.com/mail/u/0/#search/subject%3A%22Bad%2%22"),
         "Confirmed conversation"},
        {"weekly call", messages("Can we do our weekly sync call tomorrow at 3pm?"), "Our Weekly Sync Call"},
        {"quarter review", messages("let's book the Q3 review, tomorrow at 3pm?"), "The Q3 Review"},
        {"nothing", messages("Can we meet tomorrow at 3pm?"), "Confirmed conversation"},
    };
    for (const auto &c : cases) {
        const auto accepted = plan(QStringLiteral("3pm works"), c.context);
        ASSERT_TRUE(accepted) << c.name;
        EXPECT_EQ(accepted->title, QString::fromUtf8(c.title)) << c.name;
    }
}
