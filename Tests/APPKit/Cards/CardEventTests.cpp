#include "APPKit/Cards/CardEvent.h"
#include "APPKit/Support/Json.h"
#include "APPKit/Support/JsonDecode.h"

#include "CardFixtures.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

using namespace CardFixtures;
using Cards::CardEvent;
using Cards::CardSource;
using Cards::DueDate;

namespace {

const QDateTime at = utc(2025, 3, 14, 8, 0, 0);

std::optional<CardEvent> read(const QJsonObject &o, QString *error = nullptr)
{
    return Support::Json::tryDecode<CardEvent>(o, error);
}

// An event object with the given type and, unless null, the given "data".
QJsonObject eventJson(const QString &type, const char *data = nullptr, const char *actor = R"({"kind":"user"})")
{
    QJsonObject o = object(R"({"id":"a3c2e1f0-0000-4000-8000-00000000000b","at":"2025-03-14T08:00:00Z"})");
    o.insert("actor", object(actor));
    o.insert("type", type);
    if (data)
        o.insert("data", QJsonDocument::fromJson(QByteArray("[") + data + "]").array().at(0));
    return o;
}

CardSource fullSource()
{
    return CardSource{"Mail", "com.apple.mail", "gmail", "Inbox", "Dana", "conv-1",
                      QUrl("https://mail.google.com/mail/u/0/#inbox/abc"), utc(2025, 3, 14, 7, 59, 30), true};
}

} // namespace

TEST(CardEvent, EachKindWritesItsTagAndDataAndReadsBackEqual)
{
    struct Case {
        CardEvent::Payload payload;
        const char *type;
        const char *data;
    };
    const Case cases[] = {
        {CardEvent::Created{"Send the deck", std::nullopt, std::nullopt, std::nullopt, std::nullopt}, "created",
         R"({"promise":"Send the deck"})"},
        {CardEvent::Created{"Send the deck", "I'll send the deck", uuid("ab"), std::nullopt,
                            CardEvent::Detection{0.9, "commitment@1", "deliverable"}},
         "created",
         R"({"promise":"Send the deck","dictation":"I'll send the deck","noteID":"00000000-0000-4000-8000-0000000000AB",
             "detection":{"confidence":0.9,"classifier":"commitment@1","kind":"deliverable"}})"},
        {CardEvent::NextActionSet{"Draft it"}, "next_action_set", R"({"value":"Draft it"})"},
        {CardEvent::NextActionSet{}, "next_action_set", "{}"},
        {CardEvent::DueSet{DueDate{"2025-03-14", "17:30", "Europe/Berlin"}}, "due_set",
         R"({"value":{"date":"2025-03-14","time":"17:30","timeZone":"Europe/Berlin"}})"},
        {CardEvent::DueSet{}, "due_set", "{}"},
        {CardEvent::HoldPlaced{"EV1"}, "hold_placed", R"({"eventID":"EV1"})"},
        {CardEvent::HoldRemoved{"EV1"}, "hold_removed", R"({"eventID":"EV1"})"},
        {CardEvent::HandedOff{"claude-web"}, "handed_off", R"({"target":"claude-web"})"},
        {CardEvent::SourceVisited{"deeplink"}, "source_visited", R"({"via":"deeplink"})"},
        {CardEvent::Closed{}, "closed", "{}"},
        {CardEvent::Reopened{}, "reopened", "{}"},
        {CardEvent::Unknown{"snoozed", Cards::JSONValue::parse(R"({"until":"tomorrow","n":[1,2]})")}, "snoozed",
         R"({"until":"tomorrow","n":[1,2]})"},
    };
    for (const Case &c : cases) {
        const CardEvent e{uuid("1f"), at, CardEvent::Actor::system(), c.payload};
        EXPECT_EQ(e.payload.type(), c.type);
        const QJsonObject o = e.toJson();
        EXPECT_EQ(o.value("id"), "00000000-0000-4000-8000-00000000001F");
        EXPECT_EQ(o.value("at"), "2025-03-14T08:00:00Z");
        EXPECT_EQ(o.value("actor").toObject(), object(R"({"kind":"system"})"));
        EXPECT_EQ(o.value("type"), c.type);
        EXPECT_EQ(o.value("data"), QJsonDocument::fromJson(QByteArray("[") + c.data + "]").array().at(0)) << c.type;
        EXPECT_EQ(read(o), e) << c.type;
    }
}

TEST(CardEvent, CreatedCarriesItsSourceThroughJson)
{
    const CardEvent e{uuid("2"), at, CardEvent::Actor::channel("messages"),
                      CardEvent::Created{"Call Dana", std::nullopt, std::nullopt, fullSource(), std::nullopt}};
    const QJsonObject data = e.toJson().value("data").toObject();
    EXPECT_EQ(data.value("source").toObject(), fullSource().toJson());
    EXPECT_EQ(read(e.toJson()), e);
}

TEST(CardEvent, ReadingAcceptsWhatTheFormatAllowsAndRejectsTheRest)
{
    struct Case {
        const char *name;
        QJsonObject json;
        std::optional<CardEvent::Payload> payload; // absent: the event fails
    };
    QJsonObject noId = eventJson("closed");
    noId.remove("id");
    QJsonObject badId = eventJson("closed");
    badId.insert("id", "not-a-uuid");
    QJsonObject badAt = eventJson("closed");
    badAt.insert("at", "14/03/2025");
    QJsonObject nullType = eventJson("closed");
    nullType.insert("type", QJsonValue::Null);
    QJsonObject nullData = eventJson("next_action_set");
    nullData.insert("data", QJsonValue::Null);

    const Case cases[] = {
        {"closed without data", eventJson("closed"), CardEvent::Closed{}},
        {"closed with odd data", eventJson("closed", "[1,\"x\"]"), CardEvent::Closed{}},
        {"reopened with a number", eventJson("reopened", "3"), CardEvent::Reopened{}},
        {"next action without data", eventJson("next_action_set"), CardEvent::NextActionSet{}},
        {"next action with null data", nullData, CardEvent::NextActionSet{}},
        {"next action with empty data", eventJson("next_action_set", "{}"), CardEvent::NextActionSet{}},
        {"next action with null value", eventJson("next_action_set", R"({"value":null})"), CardEvent::NextActionSet{}},
        {"next action with a number", eventJson("next_action_set", R"({"value":4})"), std::nullopt},
        {"next action data not an object", eventJson("next_action_set", R"("x")"), std::nullopt},
        {"due without data", eventJson("due_set"), CardEvent::DueSet{}},
        {"due without zone", eventJson("due_set", R"({"value":{"date":"2025-03-14"}})"), std::nullopt},
        {"hold without data", eventJson("hold_placed"), std::nullopt},
        {"hold without eventID", eventJson("hold_placed", "{}"), std::nullopt},
        {"hold removed", eventJson("hold_removed", R"({"eventID":"E"})"), CardEvent::HoldRemoved{"E"}},
        {"handed off without target", eventJson("handed_off", "{}"), std::nullopt},
        {"visit without via", eventJson("source_visited", R"({"via":null})"), std::nullopt},
        {"created without promise", eventJson("created", R"({"dictation":"x"})"), std::nullopt},
        {"created without data", eventJson("created"), std::nullopt},
        {"created with promise only", eventJson("created", R"({"promise":"p"})"),
         CardEvent::Created{"p", std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        {"created with bad noteID", eventJson("created", R"({"promise":"p","noteID":"xyz"})"), std::nullopt},
        {"created with lower-case noteID",
         eventJson("created", R"({"promise":"p","noteID":"00000000-0000-4000-8000-0000000000ab"})"),
         CardEvent::Created{"p", std::nullopt, uuid("ab"), std::nullopt, std::nullopt}},
        {"detection without kind",
         eventJson("created", R"({"promise":"p","detection":{"confidence":1,"classifier":"commitment@1"}})"),
         CardEvent::Created{"p", std::nullopt, std::nullopt, std::nullopt,
                            CardEvent::Detection{1, "commitment@1", std::nullopt}}},
        {"detection without classifier", eventJson("created", R"({"promise":"p","detection":{"confidence":1}})"),
         std::nullopt},
        {"source without hasText",
         eventJson("created", R"({"promise":"p","source":{"appName":"Mail","capturedAt":"2025-03-14T08:00:00Z"}})"),
         std::nullopt},
        {"actor without kind", eventJson("closed", nullptr, R"({"detail":"mac"})"), std::nullopt},
        {"actor with numeric detail", eventJson("closed", nullptr, R"({"kind":"user","detail":1})"), std::nullopt},
        {"missing id", noId, std::nullopt},
        {"malformed id", badId, std::nullopt},
        {"malformed date", badAt, std::nullopt},
        {"null type", nullType, std::nullopt},
        {"unknown tag with data", eventJson("later_kind", "[1]"), CardEvent::Unknown{"later_kind", Cards::JSONValue::parse("[1]")}},
    };
    for (const Case &c : cases) {
        QString error;
        const auto e = read(c.json, &error);
        if (!c.payload) {
            EXPECT_FALSE(e.has_value()) << c.name;
            EXPECT_FALSE(error.isEmpty()) << c.name;
            continue;
        }
        ASSERT_TRUE(e.has_value()) << c.name << ": " << error.toStdString();
        EXPECT_EQ(e->payload, *c.payload) << c.name;
    }

    QJsonObject inf = eventJson("later_kind");
    inf.insert("data", QJsonArray{qInf()});
    QString error;
    EXPECT_FALSE(read(inf, &error));
    EXPECT_EQ(error, "Unrepresentable JSON value");
}

TEST(CardEvent, UnknownTagsAreKeptVerbatim)
{
    // Tags compare with letter case: "Closed" is not a closed event.
    const auto upper = read(eventJson("Closed"));
    ASSERT_TRUE(upper);
    EXPECT_EQ(upper->payload.type(), "Closed");
    ASSERT_TRUE(upper->payload.as<CardEvent::Unknown>());
    const QJsonObject written = upper->toJson();
    EXPECT_EQ(written.value("data"), QJsonValue(QJsonValue::Null));
    EXPECT_EQ(written.value("id"), "A3C2E1F0-0000-4000-8000-00000000000B");
    EXPECT_EQ(written.value("type"), "Closed");
    EXPECT_EQ(read(written), upper);

    const QJsonObject withData = eventJson("pinned", R"({"by":"phone","at":[1,2.5,{"x":null}]})",
                                           R"({"kind":"user","detail":"iphone"})");
    const auto pinned = read(withData);
    ASSERT_TRUE(pinned);
    EXPECT_EQ(pinned->actor, CardEvent::Actor::iphone());
    QJsonObject expected = withData;
    expected.insert("id", "A3C2E1F0-0000-4000-8000-00000000000B");
    EXPECT_EQ(pinned->toJson(), expected);
}

TEST(CardEvent, ActorsRoundTripAndFixedActorsHaveTheirValues)
{
    struct Case {
        CardEvent::Actor actor;
        const char *json;
    };
    const Case cases[] = {
        {CardEvent::Actor::mac(), R"({"kind":"user","detail":"mac"})"},
        {CardEvent::Actor::iphone(), R"({"kind":"user","detail":"iphone"})"},
        {CardEvent::Actor::system(), R"({"kind":"system"})"},
        {CardEvent::Actor::channel("messages"), R"({"kind":"channel","detail":"messages"})"},
        {CardEvent::Actor{"robot", "R2 — ünit"}, R"({"kind":"robot","detail":"R2 — ünit"})"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.actor.toJson(), object(c.json)) << c.json;
        EXPECT_EQ(CardEvent::Actor::fromJson(object(c.json)), c.actor) << c.json;
    }
    EXPECT_NE(CardEvent::Actor::system(), (CardEvent::Actor{"system", ""}));
    EXPECT_NE(qHash(CardEvent::Actor::system()), qHash(CardEvent::Actor{"system", ""}));
}

TEST(CardEvent, TimesAreWrittenInWholeSeconds)
{
    const CardEvent whole = event("5", utc(2025, 3, 14, 8, 0, 1), CardEvent::Closed{});
    EXPECT_EQ(read(whole.toJson()), whole);

    CardEvent fractional = whole;
    fractional.at = whole.at.addMSecs(750);
    EXPECT_EQ(fractional.toJson().value("at"), "2025-03-14T08:00:01Z");
    const auto back = read(fractional.toJson());
    ASSERT_TRUE(back);
    EXPECT_NE(*back, fractional);
    EXPECT_EQ(*back, whole);

    // Readers also accept a fraction and an offset.
    QJsonObject offset = eventJson("closed");
    offset.insert("at", "2025-03-14T09:00:00.250+01:00");
    EXPECT_EQ(read(offset)->at, utc(2025, 3, 14, 8).addMSecs(250));
}

TEST(CardEvent, EqualityComparesTextsAsCanonicallyEquivalent)
{
    const CardEvent precomposed = event("6", at, CardEvent::HandedOff{"caf\u00e9"});
    const CardEvent decomposed = event("6", at, CardEvent::HandedOff{"cafe\u0301"});
    EXPECT_EQ(precomposed, decomposed);
    EXPECT_NE(precomposed, event("6", at, CardEvent::SourceVisited{"caf\u00e9"}));
    EXPECT_NE(precomposed, event("7", at, CardEvent::HandedOff{"caf\u00e9"}));
    EXPECT_NE(precomposed, event("6", at, CardEvent::HandedOff{"caf\u00e9"}, CardEvent::Actor::system()));

    const CardEvent::Detection d{0.0, "commitment@1", std::nullopt};
    const CardEvent::Detection negativeZero{-0.0, "commitment@1", std::nullopt};
    EXPECT_EQ(d, negativeZero);
    EXPECT_EQ(qHash(d), qHash(negativeZero));
}
