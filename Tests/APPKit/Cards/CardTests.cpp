#include "APPKit/Cards/Card.h"
#include "APPKit/Support/Json.h"

#include "CardFixtures.h"

#include <gtest/gtest.h>

using namespace CardFixtures;
using Cards::Card;
using Cards::CardSource;
using Cards::DueDate;

TEST(Card, DetailLineShowsTheDueDayThenTheNextAction)
{
    struct Case {
        std::optional<DueDate> due;
        std::optional<QString> nextAction;
        const char *locale;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {DueDate{"2025-03-14", std::nullopt, "Europe/Berlin"}, "Draft", "en_US", "Due Fri, Mar 14"},
        {DueDate{"2025-03-14", "17:30", "Europe/Berlin"}, std::nullopt, "en_US", "Due Fri, Mar 14 5:30\u202fPM"},
        {DueDate{"2025-03-14", "17:30", "Europe/Berlin"}, std::nullopt, "de_DE", "Due Fr., 14. M\u00e4rz 17:30"},
        {DueDate{"2025-03-14", "17:30", "Europe/Berlin"}, std::nullopt, "en_GB", "Due Fri, 14 Mar 17:30"},
        {DueDate{"2025-13", std::nullopt, "UTC"}, "Draft", "en_US", "Draft"},
        {DueDate{"2025-03-14", "", "UTC"}, "Draft", "en_US", "Draft"},
        {std::nullopt, "Draft", "en_US", "Draft"},
        {std::nullopt, "", "en_US", std::nullopt},
        {std::nullopt, std::nullopt, "en_US", std::nullopt},
    };
    // The due date resolves in its own zone; the text is in the display zone.
    const Support::Calendar user("America/New_York");
    const Support::Calendar display("Europe/Berlin");
    for (const Case &c : cases)
        EXPECT_EQ(card(c.due, Card::Status::open, c.nextAction).detailLine(user, display, c.locale), c.expected) << c.locale;

    // The plain form formats with the device's locale and zone.
    const Card due = card(DueDate{"2025-03-14", std::nullopt, "UTC"});
    EXPECT_EQ(due.detailLine(user),
              due.detailLine(user, Support::Calendar::current(), Support::currentLocaleName()));
}

TEST(Card, ComputedPropertiesAndStatusJson)
{
    Card c = card(std::nullopt);
    EXPECT_TRUE(c.isOpen());
    EXPECT_FALSE(c.hasSource());
    EXPECT_FALSE(c.hasDeepLink());
    EXPECT_FALSE(c.wasHandedOff());
    c.source = CardSource{"Mail", {}, {}, {}, {}, {}, std::nullopt, utc(2025, 1, 1), false};
    EXPECT_TRUE(c.hasSource());
    EXPECT_FALSE(c.hasDeepLink());
    c.source->deepLink = QUrl("imessage://");
    EXPECT_TRUE(c.hasDeepLink());
    c.handoffs.append(Card::Handoff{"chat", utc(2025, 1, 1)});
    EXPECT_TRUE(c.wasHandedOff());
    c.status = Card::Status::closed;
    EXPECT_FALSE(c.isOpen());

    EXPECT_EQ(Card::statusToJson(Card::Status::open), "open");
    EXPECT_EQ(Card::statusToJson(Card::Status::closed), "closed");
    EXPECT_EQ(Card::statusFromJson("closed"), Card::Status::closed);
    EXPECT_EQ(Card::statusFromJson("open"), Card::Status::open);
    for (const QJsonValue &bad : {QJsonValue("Open"), QJsonValue("done"), QJsonValue(1), QJsonValue()})
        EXPECT_THROW(Card::statusFromJson(bad), Support::Json::DecodeError);
}
