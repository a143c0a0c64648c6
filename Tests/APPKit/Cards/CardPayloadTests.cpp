#include "APPKit/Cards/CardPayload.h"
#include "APPKit/Support/JsonDecode.h"

#include "CardFixtures.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QRegularExpression>

using namespace CardFixtures;
using Cards::Card;
using Cards::CardEvent;
using Cards::CardPayload;
using Cards::DueDate;

namespace {

const QDateTime t0 = utc(2025, 3, 14, 8);

QDateTime at(int minutes)
{
    return t0.addSecs(minutes * 60);
}

// The ids of the log, in held order, as their last hexadecimal digits.
QStringList ids(const CardPayload &payload)
{
    QStringList out;
    for (const CardEvent &e : payload.ordered())
        out.append(e.id.toString(QUuid::WithoutBraces).section(u'-', -1).remove(QRegularExpression("^0+")));
    return out;
}

QStringList list(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *item : items)
        out.append(QString::fromLatin1(item));
    return out;
}

// A log held exactly as given, the way a stored one is read.
CardPayload stored(const QList<CardEvent> &events, qint64 v = 1)
{
    QJsonArray array;
    for (const CardEvent &e : events)
        array.append(e.toJson());
    return CardPayload::fromJson(QJsonObject{{"v", v}, {"events", array}});
}

Card reduced(const QList<CardEvent> &events)
{
    const auto card = stored(events).reduce(uuid("ca7d"));
    EXPECT_TRUE(card.has_value());
    return card.value_or(Card{});
}

} // namespace

TEST(CardPayload, KeepsItsLogInCanonicalOrder)
{
    // Earlier first; equal times by id text; the 16 bytes compare unsigned.
    const CardPayload sorted({event("3", at(2), CardEvent::Closed{}), event("b", at(1), CardEvent::Closed{}),
                              event("a", at(1), CardEvent::Closed{}), event("f0", at(1), CardEvent::Closed{}),
                              event("1", at(0), CardEvent::Closed{})},
                             3);
    EXPECT_EQ(ids(sorted), list({"1", "a", "b", "f0", "3"}));
    EXPECT_EQ(sorted.v(), 3);

    const CardEvent high{QUuid("{f0000000-0000-4000-8000-000000000000}"), at(0), CardEvent::Actor::mac(), CardEvent::Closed{}};
    const CardEvent low{QUuid("{10000000-0000-4000-8000-000000000000}"), at(0), CardEvent::Actor::mac(), CardEvent::Closed{}};
    EXPECT_TRUE(CardPayload::canonicallyBefore(low, high));
    EXPECT_FALSE(CardPayload::canonicallyBefore(high, low));

    const CardPayload one = CardPayload::created(event("9", at(5), CardEvent::Closed{}));
    EXPECT_EQ(one.v(), CardPayload::currentVersion);
    EXPECT_EQ(ids(one), list({"9"}));
}

TEST(CardPayload, AppendInsertsAtTheCanonicalPlaceOnce)
{
    CardPayload log({created("1", at(0), "p"), event("5", at(10), CardEvent::Closed{}),
                     event("7", at(10), CardEvent::Closed{}), event("9", at(20), CardEvent::Closed{})});

    log.append(event("6", at(10), CardEvent::Reopened{}));
    EXPECT_EQ(ids(log), list({"1", "5", "6", "7", "9"}));
    log.append(event("2", at(30), CardEvent::Reopened{}));
    EXPECT_EQ(ids(log), list({"1", "5", "6", "7", "9", "2"}));

    const CardPayload before = log;
    log.append(event("5", at(99), CardEvent::HandedOff{"other"})); // same id, other content
    EXPECT_EQ(log, before);

    // A log held out of order is not re-sorted: the event goes before the first later one.
    CardPayload unordered = stored({event("1", at(5), CardEvent::Closed{}), event("2", at(1), CardEvent::Closed{})});
    unordered.append(event("3", at(3), CardEvent::Closed{}));
    EXPECT_EQ(ids(unordered), list({"3", "1", "2"}));
}

TEST(CardPayload, MergeIsAUnionByIdWithTheReceiverWinning)
{
    const CardPayload local({created("1", at(0), "local"), event("3", at(2), CardEvent::Closed{})}, 1);
    const CardPayload remote({created("1", at(0), "remote"), event("2", at(1), CardEvent::HoldPlaced{"E"}),
                              event("4", at(3), CardEvent::Reopened{})},
                             2);

    const CardPayload merged = local.merged(remote);
    EXPECT_EQ(ids(merged), list({"1", "2", "3", "4"}));
    EXPECT_EQ(merged.v(), 2);
    EXPECT_EQ(merged.reduce(uuid("c"))->promise, "local");
    EXPECT_EQ(remote.merged(local).v(), 2);
    EXPECT_EQ(remote.merged(local).reduce(uuid("c"))->promise, "remote");

    EXPECT_EQ(local.merged(local), local);
    // Within the other log the first copy of an id wins.
    const CardPayload twice = stored({event("8", at(9), CardEvent::HandedOff{"first"}),
                                      event("8", at(1), CardEvent::HandedOff{"second"})});
    const CardPayload union_ = CardPayload().merged(twice);
    ASSERT_EQ(union_.ordered().size(), 1);
    EXPECT_EQ(union_.ordered()[0].payload, CardEvent::Payload(CardEvent::HandedOff{"first"}));
}

TEST(CardPayload, ContainsAsksForEveryIdOfTheArgument)
{
    const CardPayload empty;
    const CardPayload ab({created("a", at(0), "p"), event("b", at(1), CardEvent::Closed{})});
    const CardPayload b({event("b", at(7), CardEvent::Reopened{})});
    const CardPayload bc({event("b", at(1), CardEvent::Closed{}), event("c", at(2), CardEvent::Closed{})});
    struct Case {
        const CardPayload &receiver;
        const CardPayload &argument;
        bool expected;
    };
    const Case cases[] = {
        {empty, empty, true}, {ab, empty, true}, {empty, b, false}, {ab, b, true}, {ab, bc, false}, {b, ab, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.receiver.contains(c.argument), c.expected) << ids(c.receiver).join(',').toStdString() << " ⊇ "
                                                               << ids(c.argument).join(',').toStdString();
}

TEST(CardPayload, ReduceFoldsTheLogInHeldOrder)
{
    EXPECT_FALSE(CardPayload().reduce(uuid("1")));
    EXPECT_FALSE(CardPayload({event("1", at(0), CardEvent::NextActionSet{"x"})}).reduce(uuid("1")));

    const CardEvent::Detection detection{0.91, "commitment@1", std::nullopt};
    const Card card = reduced({
        event("1", at(0), CardEvent::Created{"Send the deck", "dictated", uuid("40"), std::nullopt, detection}),
        event("2", at(1), CardEvent::Created{"Other", "other", std::nullopt, std::nullopt, std::nullopt}),
        event("3", at(2), CardEvent::NextActionSet{"Draft"}),
        event("4", at(3), CardEvent::DueSet{DueDate{"2025-03-20", std::nullopt, "UTC"}}),
        event("5", at(4), CardEvent::HoldPlaced{"H1"}),
        event("6", at(5), CardEvent::HoldPlaced{"H2"}),
        event("7", at(6), CardEvent::HoldRemoved{"H1"}),
        event("8", at(7), CardEvent::HandedOff{"chat"}),
        event("9", at(8), CardEvent::HandedOff{"chat"}),
        event("a", at(9), CardEvent::SourceVisited{"deeplink"}),
        event("b", at(10), CardEvent::SourceVisited{"app_switch_heuristic"}),
        event("c", at(11), CardEvent::Reopened{}),
        event("d", at(12), CardEvent::Closed{}),
        event("e", at(13), CardEvent::Closed{}),
        event("f", at(14), CardEvent::Unknown{"snoozed", Cards::JSONValue()}),
    });
    const Card expected{uuid("ca7d"), at(0), "Send the deck", "dictated", uuid("40"), std::nullopt, "Draft",
                        DueDate{"2025-03-20", std::nullopt, "UTC"}, Card::Status::closed, at(13), 0, "H2",
                        {Card::Handoff{"chat", at(7)}, Card::Handoff{"chat", at(8)}}, 2, detection, at(14)};
    EXPECT_EQ(card, expected);
    EXPECT_FALSE(card.isOpen());
    EXPECT_FALSE(card.hasSource());
    EXPECT_TRUE(card.wasHandedOff());
}

TEST(CardPayload, ReduceStateTransitions)
{
    const CardEvent create = created("0", at(0), "p");
    struct Case {
        const char *name;
        QList<CardEvent> events;
        Card::Status status;
        std::optional<QDateTime> closedAt;
        qint64 reopenedCount;
        std::optional<QString> hold;
        std::optional<QString> nextAction;
        std::optional<DueDate> due;
    };
    const DueDate due{"2025-03-20", "10:00", "UTC"};
    const Case cases[] = {
        {"reopen an open card", {create, event("1", at(1), CardEvent::Reopened{})}, Card::Status::open,
         std::nullopt, 0, std::nullopt, std::nullopt, std::nullopt},
        {"close, reopen twice",
         {create, event("1", at(1), CardEvent::Closed{}), event("2", at(2), CardEvent::Reopened{}),
          event("3", at(3), CardEvent::Closed{}), event("4", at(4), CardEvent::Reopened{})},
         Card::Status::open, std::nullopt, 2, std::nullopt, std::nullopt, std::nullopt},
        {"closed twice keeps the later time",
         {create, event("1", at(1), CardEvent::Closed{}), event("2", at(2), CardEvent::Closed{})},
         Card::Status::closed, at(2), 0, std::nullopt, std::nullopt, std::nullopt},
        {"removing another hold", {create, event("1", at(1), CardEvent::HoldPlaced{"A"}), event("2", at(2), CardEvent::HoldRemoved{"B"})},
         Card::Status::open, std::nullopt, 0, "A", std::nullopt, std::nullopt},
        {"removing the hold", {create, event("1", at(1), CardEvent::HoldPlaced{"A"}), event("2", at(2), CardEvent::HoldRemoved{"A"})},
         Card::Status::open, std::nullopt, 0, std::nullopt, std::nullopt, std::nullopt},
        {"removing without a hold", {create, event("2", at(2), CardEvent::HoldRemoved{"A"})}, Card::Status::open,
         std::nullopt, 0, std::nullopt, std::nullopt, std::nullopt},
        {"next action and due cleared",
         {create, event("1", at(1), CardEvent::NextActionSet{"x"}), event("2", at(2), CardEvent::NextActionSet{}),
          event("3", at(3), CardEvent::DueSet{due}), event("4", at(4), CardEvent::DueSet{})},
         Card::Status::open, std::nullopt, 0, std::nullopt, std::nullopt, std::nullopt},
        {"empty next action is kept", {create, event("1", at(1), CardEvent::NextActionSet{""}), event("3", at(3), CardEvent::DueSet{due})},
         Card::Status::open, std::nullopt, 0, std::nullopt, QString(""), due},
    };
    for (const Case &c : cases) {
        const Card card = reduced(c.events);
        EXPECT_EQ(card.status, c.status) << c.name;
        EXPECT_EQ(card.closedAt, c.closedAt) << c.name;
        EXPECT_EQ(card.reopenedCount, c.reopenedCount) << c.name;
        EXPECT_EQ(card.holdEventID, c.hold) << c.name;
        EXPECT_EQ(card.nextAction, c.nextAction) << c.name;
        EXPECT_EQ(card.due, c.due) << c.name;
    }
}

TEST(CardPayload, LastEventTimesOfALogHeldOutOfOrder)
{
    const CardPayload log = stored({created("1", at(0), "p"), event("2", at(30), CardEvent::Closed{}),
                                    event("3", at(10), CardEvent::Unknown{"x", Cards::JSONValue()})});
    EXPECT_EQ(log.lastEventAt(), at(30));
    const Card card = *log.reduce(uuid("1"));
    EXPECT_EQ(card.lastEventAt, at(10));
    EXPECT_EQ(card.closedAt, at(30));
    EXPECT_FALSE(CardPayload().lastEventAt());
}

TEST(CardPayload, JsonKeepsVersionAndStoredOrder)
{
    const QJsonObject json = object(R"({"v":7,"events":[
        {"id":"00000000-0000-4000-8000-000000000002","at":"2025-03-14T09:00:00Z","actor":{"kind":"user"},"type":"closed"},
        {"id":"00000000-0000-4000-8000-000000000001","at":"2025-03-14T08:00:00Z","actor":{"kind":"user"},"type":"created","data":{"promise":"p"}},
        {"id":"00000000-0000-4000-8000-000000000003","at":"2025-03-14T08:00:00Z","actor":{"kind":"user"},"type":"FutureKind","data":{"a":1}}]})");
    const auto payload = Support::Json::tryDecode<CardPayload>(json);
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->v(), 7);
    EXPECT_EQ(ids(*payload), list({"2", "1", "3"}));
    const QJsonObject written = payload->toJson();
    EXPECT_EQ(written.value("v"), 7);
    EXPECT_EQ(written.value("events").toArray().at(2).toObject().value("data").toObject(), object(R"({"a":1})"));
    EXPECT_EQ(Support::Json::tryDecode<CardPayload>(written), payload);

    const char *failing[] = {
        R"({"events":[]})",
        R"({"v":1})",
        R"({"v":null,"events":[]})",
        R"({"v":1.5,"events":[]})",
        R"({"v":"1","events":[]})",
        R"({"v":1,"events":{}})",
        R"({"v":1,"events":[{"id":"00000000-0000-4000-8000-000000000001","at":"2025-03-14T08:00:00Z","actor":{"kind":"user"},"type":"hold_placed"}]})",
    };
    for (const char *text : failing)
        EXPECT_FALSE(Support::Json::tryDecode<CardPayload>(object(text))) << text;

    const auto big = Support::Json::tryDecode<CardPayload>(object(R"({"v":9007199254740993,"events":[]})"));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->toJson().value("v").toInteger(), 9007199254740993);
}

TEST(CardPayload, EventsOfOneSecondKeepOneOrderInMemoryOnDiskAndAfterAMerge)
{
    // Two next actions set within one second: the later one by the clock has
    // the smaller id.
    CardPayload log = CardPayload::created(created("1", at(0), "p"));
    log.append(event("f", at(1).addMSecs(100), CardEvent::NextActionSet{QStringLiteral("first")}));
    log.append(event("a", at(1).addMSecs(900), CardEvent::NextActionSet{QStringLiteral("second")}));
    const CardPayload read = *Support::Json::tryDecode<CardPayload>(log.toJson());
    const CardPayload viaAnotherDevice = CardPayload(read.events()).merged(log);

    for (const CardPayload *copy : std::initializer_list<const CardPayload *>{&log, &read, &viaAnotherDevice}) {
        EXPECT_EQ(ids(*copy), list({"1", "a", "f"}));
        EXPECT_EQ(copy->reduce(uuid("1"))->nextAction, QStringLiteral("first"));
        EXPECT_EQ(copy->events().at(1).at, at(1)) << "held in whole seconds";
    }
    EXPECT_EQ(read, log);
}
