#include "Sources/Services/BrainDumpResolver.h"

#include "Tests/Support/Await.h"
#include "Tests/Support/BackendSession.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <algorithm>
#include <map>

using TestSupport::await;
using TestSupport::BackendSession;
using Answer = TestSupport::StubBackend::Answer;

namespace {

const Support::Calendar berlin(QStringLiteral("Europe/Berlin"));
// 2025-06-03 14:05:09 in Berlin (UTC+2).
const QDateTime now(QDate(2025, 6, 3), QTime(12, 5, 9, 500), Qt::UTC);

QDateTime utc(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

QJsonObject event(const QString &title, const QString &date, const QJsonValue &startTime = {},
                  const QJsonValue &durationMinutes = {})
{
    QJsonObject e{{"title", title}, {"date", date}};
    if (!startTime.isUndefined())
        e.insert("startTime", startTime);
    if (!durationMinutes.isUndefined())
        e.insert("durationMinutes", durationMinutes);
    return e;
}

APIResult<BrainDumpResolver::Extraction> extract(BackendSession &session, const QJsonObject &answer,
                                                 std::optional<QString> context = std::nullopt)
{
    session.backend.script("api/braindump", Answer::json(200, answer));
    BrainDumpResolver resolver(session.client());
    return await(resolver.extractViaServer("crayon in lunch with Ana at two", now, berlin, context));
}

TEST(BrainDumpResolver, EventsTasksAndQuestions)
{
    BackendSession session;
    const auto result = extract(session, QJsonObject{
        {"events", QJsonArray{event("A", "2025-06-03", "14:05", 45), event("B", "2025-06-03", "24:00"),
                              event("C", "2025-06-03", QJsonValue::Null, QJsonValue::Null)}},
        {"tasks", QJsonArray{QJsonObject{{"title", "Buy milk"}, {"due", "tomorrow"}}, QJsonObject{{"title", "Call Bo"}}}},
        {"questions", QJsonArray{"Which room?"}},
        {"extra", "ignored"},
    });
    ASSERT_TRUE(result.ok());
    const auto &events = result->events;
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].title, "A");
    EXPECT_EQ(events[0].start, utc(2025, 6, 3, 12, 5));
    EXPECT_EQ(events[0].duration, 2700.0);
    EXPECT_TRUE(events[0].included);
    for (const auto &later : {events[1], events[2]}) {
        EXPECT_EQ(later.start, utc(2025, 6, 3, 7, 0));
        EXPECT_EQ(later.duration, 3600.0);
    }
    EXPECT_NE(events[0].id, events[1].id);
    EXPECT_EQ(result->tasks, (QStringList{"Buy milk", "Call Bo"}));
    EXPECT_EQ(result->questions, QStringList{"Which room?"});

    const auto requests = session.backend.requests("api/braindump");
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_FALSE(requests[0].bearer().isEmpty());
    EXPECT_EQ(requests[0].json, (QJsonObject{{"transcript", "crayon in lunch with Ana at two"},
                                             {"timeZone", "Europe/Berlin"},
                                             {"now", "2025-06-03T14:05:09"}}));
}

TEST(BrainDumpResolver, ContextIsSentOnlyWhenGiven)
{
    BackendSession session;
    const QJsonObject empty{{"events", QJsonArray{}}, {"tasks", QJsonArray{}}};
    ASSERT_TRUE(extract(session, empty, QString("")).ok());
    ASSERT_TRUE(extract(session, empty, QString("Mail to Bo")).ok());
    ASSERT_TRUE(extract(session, empty).ok());
    const auto requests = session.backend.requests("api/braindump");
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests[0].json.value("context"), QJsonValue(""));
    EXPECT_EQ(requests[1].json.value("context"), QJsonValue("Mail to Bo"));
    EXPECT_FALSE(requests[2].json.contains("context"));
}

TEST(BrainDumpResolver, ReadsDaysAndTimesLeniently)
{
    struct Case {
        QJsonObject event;
        std::optional<QDateTime> start; // none: left out
        double duration = 3600;
    };
    const std::map<QString, Case> cases{
        {"seconds in the time", {event("", "2025-06-03", "14:05:09"), utc(2025, 6, 3, 7, 0)}},
        {"am/pm time", {event("", "2025-06-03", "2pm"), utc(2025, 6, 3, 7, 0)}},
        {"minute 60", {event("", "2025-06-03", "10:60"), utc(2025, 6, 3, 7, 0)}},
        {"negative hour", {event("", "2025-06-03", "-1:30"), utc(2025, 6, 3, 7, 0)}},
        {"empty pieces of a time", {event("", "2025-06-03", ":10::30:"), utc(2025, 6, 3, 8, 30)}},
        {"date with a time part", {event("", "2025-06-03T10:00", "10:00"), std::nullopt}},
        {"slashed date", {event("", "06/03/2025"), std::nullopt}},
        {"two numbers", {event("", "2025-06"), std::nullopt}},
        {"a piece that is no number", {event("", "2025-06-x-03"), utc(2025, 6, 3, 7, 0)}},
        {"empty pieces of a date", {event("", "2025--06-03"), utc(2025, 6, 3, 7, 0)}},
        {"signed pieces", {event("", "+2025-+06-03"), utc(2025, 6, 3, 7, 0)}},
        {"day past the month's end", {event("", "2025-02-30"), utc(2025, 3, 2, 8, 0)}},
        {"year beyond 64 bits", {event("", "99999999999999999999-06-03"), std::nullopt}},
        {"in the skipped hour", {event("", "2025-03-30", "02:30"), utc(2025, 3, 30, 1, 0)}},
        {"in the repeated hour", {event("", "2025-10-26", "02:30"), utc(2025, 10, 26, 0, 30)}},
        {"zero minutes", {event("", "2025-06-03", "10:00", 0), utc(2025, 6, 3, 8, 0), 0}},
        {"negative minutes", {event("", "2025-06-03", "10:00", -30), utc(2025, 6, 3, 8, 0), -1800}},
        {"seconds beyond 64 bits", {event("", "2025-06-03", "10:00", qint64(153722867280912931)), std::nullopt}},
    };
    QJsonArray events;
    for (const auto &[name, c] : cases) {
        QJsonObject e = c.event;
        e.insert("title", name);
        events.append(e);
    }
    BackendSession session;
    const auto result = extract(session, QJsonObject{{"events", events}, {"tasks", QJsonArray{}}});
    ASSERT_TRUE(result.ok());
    std::map<QString, ParsedItem> made;
    for (const ParsedItem &item : result->events)
        made.emplace(item.title, item);
    for (const auto &[name, c] : cases) {
        SCOPED_TRACE(name.toStdString());
        const auto found = made.find(name);
        ASSERT_EQ(found != made.end(), c.start.has_value());
        if (c.start) {
            EXPECT_EQ(found->second.start, *c.start);
            EXPECT_EQ(found->second.duration, c.duration);
        }
    }
    const auto leftOut = std::count_if(cases.begin(), cases.end(), [](const auto &c) { return !c.second.start; });
    EXPECT_EQ(result->eventsLeftOut, leftOut);
    EXPECT_FALSE(result->keepsNothing());
}

TEST(BrainDumpResolver, AnAnswerOfOnlyUnusableEventsKeepsNothing)
{
    const QJsonArray unusable{event("Lunch", "06/03/2025"), event("Call", "2025-06-03", "10:00", qint64(153722867280912931))};
    const struct {
        const char *name;
        QJsonObject answer;
        int leftOut;
        bool keepsNothing;
    } cases[] = {
        {"only unusable events", {{"events", unusable}, {"tasks", QJsonArray{}}}, 2, true},
        {"a task beside them", {{"events", unusable}, {"tasks", QJsonArray{QJsonObject{{"title", "Buy milk"}}}}}, 2, false},
        {"a question beside them", {{"events", unusable}, {"tasks", QJsonArray{}}, {"questions", QJsonArray{"When?"}}}, 2, false},
        {"nothing sent at all", {{"events", QJsonArray{}}, {"tasks", QJsonArray{}}}, 0, false},
    };
    BackendSession session;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = extract(session, c.answer);
        ASSERT_TRUE(result.ok());
        EXPECT_TRUE(result->events.empty());
        EXPECT_EQ(result->eventsLeftOut, c.leftOut);
        EXPECT_EQ(result->keepsNothing(), c.keepsNothing);
    }
}

TEST(BrainDumpResolver, AnswersThatDoNotDecodeFailTheCall)
{
    const QJsonArray noEvents;
    const std::pair<const char *, QJsonObject> cases[] = {
        {"no tasks", QJsonObject{{"events", noEvents}}},
        {"no events", QJsonObject{{"tasks", QJsonArray{}}}},
        {"event without a date", QJsonObject{{"events", QJsonArray{QJsonObject{{"title", "A"}}}}, {"tasks", QJsonArray{}}}},
        {"null title", QJsonObject{{"events", QJsonArray{event("", "2025-06-03")}}, {"tasks", QJsonArray{QJsonObject{{"title", QJsonValue::Null}}}}}},
        {"fractional minutes", QJsonObject{{"events", QJsonArray{event("A", "2025-06-03", "10:00", 1.5)}}, {"tasks", QJsonArray{}}}},
        {"minutes as text", QJsonObject{{"events", QJsonArray{event("A", "2025-06-03", "10:00", "45")}}, {"tasks", QJsonArray{}}}},
        {"a question that is no text", QJsonObject{{"events", noEvents}, {"tasks", QJsonArray{}}, {"questions", QJsonArray{3}}}},
    };
    BackendSession session;
    for (const auto &[name, answer] : cases) {
        SCOPED_TRACE(name);
        const auto result = extract(session, answer);
        ASSERT_FALSE(result.ok());
        EXPECT_NE(result.decodingError(), nullptr);
    }

    const auto empty = extract(session, QJsonObject{{"events", noEvents}, {"tasks", QJsonArray{}}, {"questions", QJsonValue::Null}});
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->events.empty());
    EXPECT_TRUE(empty->tasks.isEmpty());
    EXPECT_TRUE(empty->questions.isEmpty());
}

TEST(BrainDumpResolver, BackendFailuresPassThrough)
{
    BackendSession session;
    session.backend.script("api/braindump", Answer::error(500, "busy"));
    BrainDumpResolver resolver(session.client());
    const auto busy = await(resolver.extractViaServer("crayon in", now, berlin));
    ASSERT_NE(busy.apiError(), nullptr);
    EXPECT_EQ(*busy.apiError(), (APIError{500, QString("busy")}));

    BrainDumpResolver unconfigured{APIClient(std::nullopt)};
    const auto none = await(unconfigured.extractViaServer("crayon in", now, berlin));
    ASSERT_NE(none.urlError(), nullptr);
    EXPECT_EQ(none.urlError()->code, URLError::Code::UserAuthenticationRequired);
    EXPECT_EQ(session.backend.requests("api/braindump").size(), 1);
}

} // namespace
