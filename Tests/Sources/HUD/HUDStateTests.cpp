#include "Sources/App/HUDState.h"
#include "Sources/App/Navigation.h"

#include <gtest/gtest.h>

namespace {

using S = HUDState;

TEST(HUDState, EqualityFieldByField)
{
    const QUuid id = QUuid::createUuid();
    const QString composed = QString::fromUtf8("caf\xC3\xA9");
    const QString decomposed = QStringLiteral("cafe") + QChar(0x0301);
    struct Pair { const char *name; HUDState a; HUDState b; bool equal; };
    const Pair pairs[] = {
        {"latched differs", S::listening(false), S::listening(true), false},
        {"same case, no payload", S::hidden(), S::hidden(), true},
        {"different cases", S::hidden(), S::inserting(), false},
        {"canonically equivalent", S::toast(composed), S::toast(decomposed), true},
        {"case matters", S::toast("Done"), S::toast("done"), false},
        {"held absent vs empty", S::card(id, "p", std::nullopt), S::card(id, "p", QString("")), false},
        {"held equivalent", S::card(id, "p", composed), S::card(id, "p", decomposed), true},
        {"card ids differ", S::card(id, "p", std::nullopt), S::card(QUuid::createUuid(), "p", std::nullopt), false},
        {"grounding order", S::reply("a", "b", "t", std::nullopt, {"x", "y"}), S::reply("a", "b", "t", std::nullopt, {"y", "x"}), false},
        {"guidance absent vs empty", S::reply("a", "b", "t", std::nullopt, {}), S::reply("a", "b", "t", QString(""), {}), false},
        {"reply equal", S::reply("a", "b", "t", "g", {"x"}), S::reply("a", "b", "t", "g", {"x"}), true},
        {"event detail", S::calendarEvent("1", "t", "d"), S::calendarEvent("1", "t", "e"), false},
        {"listening bundle", S::replyListening("a", "b", true), S::replyListening("a", "c", true), false},
        {"toast vs trouble", S::toast("x"), S::trouble("x"), false},
    };
    for (const Pair &p : pairs)
        EXPECT_EQ(p.a == p.b, p.equal) << p.name;
}

TEST(Navigation, WeeksCompareByInstant)
{
    const QDateTime monday(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);
    Navigation a(monday);
    Navigation b(monday);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.pane, Navigation::Pane::vedizuvizor);
    b.week = WeekFocus(monday.addDays(1)); // same week, other instant
    EXPECT_NE(a, b);
    b = a;
    b.settingsSection = Navigation::SettingsSection::general;
    EXPECT_NE(a, b);
    b = a;
    b.selectedCardID = QUuid::createUuid();
    EXPECT_NE(a, b);
}

} // namespace
