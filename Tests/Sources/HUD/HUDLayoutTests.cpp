#include "Sources/HUD/HUDLayout.h"

#include <gtest/gtest.h>

namespace {

using S = HUDState;

struct Case {
    const char *name;
    HUDState state;
    QSizeF notch;
    bool physical;
    QSizeF size;
};

TEST(HUDLayout, SizesForEachState)
{
    const QSizeF notch{204, 32};
    const QSizeF fallback = HUDLayout::fallbackNotch;
    const QString hundred(100, QLatin1Char('x'));
    const Case cases[] = {
        {"listening, notch", S::listening(false), notch, true, {354, 70}},
        {"listening, fallback", S::listening(true), fallback, false, {335, 36}},
        {"hidden, fallback", S::hidden(), fallback, false, {185, 32}},
        {"hidden, notch", S::hidden(), notch, true, notch},
        {"preparing, fallback", S::replyPreparing("Mail", "m"), fallback, false, {46, 22}},
        {"preparing, notch", S::replyPreparing("Mail", "m"), notch, true, {270, 32}},
        {"reply listening", S::replyListening("a", "b", false), notch, true, {420, 72}},
        {"reply listening, wide notch", S::replyListening("a", "b", false), {300, 30}, false, {510, 40}},
        {"reply, empty", S::reply("a", "b", "", std::nullopt, {}), notch, true, {430, 84}},
        {"reply, 100 characters", S::reply("a", "b", hundred, std::nullopt, {}), notch, true, {590, 84}},
        {"reply, grounded", S::reply("a", "b", "", std::nullopt, {"Visible thread", "x"}), notch, true, {430, 98}},
        // 330 + 4.5 × 40 = 510 from the joined labels
        {"reply, long grounding", S::reply("a", "b", "hi", "g", {QString(20, 'a'), QString(20, 'b')}), fallback, false, {510, 90}},
        {"inserting reply", S::replyInserting("a"), fallback, false, {360, 40}},
        {"question", S::question(QString(60, 'q')), notch, true, {530, 70}},
        {"toast, capped", S::toast(hundred), notch, true, {620, 70}},
        {"toast, short", S::toast(QString(10, 't')), notch, true, {332, 70}},
        {"event", S::calendarEvent("1", QString(40, 't'), QString(20, 'd')), fallback, false, {560, 36}},
        {"card, no hold", S::card(QUuid(), QString(20, 'p'), std::nullopt), fallback, false, {445, 36}},
        {"card, short notch", S::card(QUuid(), QString(20, 'p'), std::nullopt), {50, 20}, false, {334, 24}},
        {"card, held", S::card(QUuid(), QString(20, 'p'), QString(30, 'h')), fallback, false, {514, 36}},
        {"trouble", S::trouble("x"), fallback, false, {395, 36}},
        {"inserting", S::inserting(), notch, true, {332, 70}},
        {"crayoning", S::crayoning(), fallback, false, {335, 36}},
    };
    for (const Case &c : cases) {
        const QSizeF size = HUDLayout::size(c.state, c.notch, c.physical);
        EXPECT_NEAR(size.width(), c.size.width(), 1e-9) << c.name;
        EXPECT_NEAR(size.height(), c.size.height(), 1e-9) << c.name;
    }
}

TEST(HUDLayout, CountsUserPerceivedCharacters)
{
    // 60 family emoji, each one cluster of several code points.
    QString family;
    for (int i = 0; i < 60; ++i)
        family += QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    EXPECT_DOUBLE_EQ(HUDLayout::size(S::question(family), {204, 32}, true).width(), 530);
}

} // namespace
