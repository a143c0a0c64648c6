#include "Sources/DesignSystem/Theme.h"
#include "Sources/HUD/HUDContent.h"
#include "Sources/HUD/HUDLayout.h"
#include "Sources/HUD/HUDSource.h"
#include "Sources/HUD/HUDView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

const QString legend = QStringLiteral("Right Ctrl");

struct Expect {
    HUDState state;
    QStringList texts;
    QStringList symbols;
    QString label;
};

} // namespace

TEST(HUDContent, EveryStateShowsItsTextsSymbolsAndLabel)
{
    const QUuid card = QUuid::fromString(QStringLiteral("{6f1b1d36-0d0c-4d0e-9d0a-3f6b2c7d8e9f}"));
    const Expect cases[] = {
        {HUDState::listening(false), {"Listening"}, {}, "Listening"},
        {HUDState::listening(true), {"tap Right Ctrl to end"}, {"lock.fill"}, "tap Right Ctrl to end"},
        {HUDState::replyPreparing("Messages", "com.apple.MobileSMS"), {}, {}, "Crayoned is preparing a reply in Messages"},
        {HUDState::replyListening("Slack", "com.tinyspeck.slackmacgap", false), {"Tell Crayoned what you want"}, {},
         "Listening for how to change the reply in Slack"},
        {HUDState::replyListening("Slack", "x", true), {"Tell Crayoned what you want", "tap Right Ctrl to finish"},
         {"lock.fill"}, "Listening for how to change the reply in Slack"},
        {HUDState::reply("Messages", "com.apple.MobileSMS", "Works for me", std::nullopt, {"Visible thread"}),
         {"Messages", "Visible thread", "Tab", "insert", "Works for me"}, {"link"},
         "Suggested reply in Messages: Works for me. Additional sources: Visible thread. Press Tab to insert, or hold "
         "Right Ctrl to change the outcome."},
        {HUDState::reply("Mail", "m", "Sure.", QString("REVISED"), {"Visible thread", "Calendar"}),
         {"Mail", "REVISED", "Visible thread · Calendar", "Tab", "insert", "Sure."}, {"link"},
         "Suggested reply in Mail: Sure.. Additional sources: Visible thread, Calendar. Press Tab to insert, or hold "
         "Right Ctrl to change the outcome."},
        {HUDState::reply("Mail", "m", "Hi", std::nullopt, {}), {"Mail", "Tab", "insert", "Hi"}, {},
         "Suggested reply in Mail: Hi. It uses the visible conversation only. Press Tab to insert, or hold Right Ctrl "
         "to change the outcome."},
        {HUDState::replyInserting("Messages"), {QString::fromUtf8("Inserting in Messages…")}, {},
         QString::fromUtf8("Inserting in Messages…")},
        {HUDState::question("Which day?"), {"Which day?", "hold Right Ctrl to answer"}, {"questionmark.bubble.fill"},
         "Which day?, hold Right Ctrl to answer"},
        {HUDState::toast("Copied"), {"Copied"}, {}, "Copied"},
        {HUDState::calendarEvent("e1", "Lunch", "Fri 12:30"), {QString::fromUtf8("Added to Calendar · Lunch"), "Undo", "Fri 12:30"},
         {"calendar.badge.checkmark"}, "Added Lunch to Calendar, Fri 12:30. Undo"},
        {HUDState::card(card, "Send Dana the draft", QString("Fri")), {"Send Dana the draft", "Fri", QString::fromUtf8("open ›")},
         {}, QString::fromUtf8("Send Dana the draft, Fri, open ›")},
        {HUDState::card(card, "Send Dana the draft", std::nullopt), {"Send Dana the draft", QString::fromUtf8("open ›")}, {},
         QString::fromUtf8("Send Dana the draft, open ›")},
        {HUDState::trouble("No microphone"), {"No microphone"}, {"exclamationmark.triangle.fill"}, "No microphone"},
        {HUDState::hidden(), {}, {}, ""},
        {HUDState::inserting(), {QString::fromUtf8("Writing…")}, {}, QString::fromUtf8("Writing…")},
        {HUDState::crayoning(), {QString::fromUtf8("Crayoning in…")}, {}, QString::fromUtf8("Crayoning in…")},
    };
    for (const Expect &e : cases) {
        const HUDContent c = HUDDescription::floating(e.state, legend);
        EXPECT_EQ(c.texts(), e.texts) << int(e.state.kind());
        EXPECT_EQ(c.symbols(), e.symbols) << int(e.state.kind());
        EXPECT_EQ(c.accessibleLabel(), e.label) << int(e.state.kind());
    }
}

TEST(HUDContent, ReplyLabelDoesNotAskForTabWhereItCantInsert)
{
    const HUDState reply = HUDState::reply("Mail", "m", "Hi", std::nullopt, {});
    const QString wayland = QStringLiteral("Suggested reply in Mail: Hi. It uses the visible conversation only. Tab "
                                           "can't insert it on this desktop; hold Right Ctrl to change the outcome.");
    EXPECT_EQ(HUDDescription::floating(reply, legend, false).accessibleLabel(), wayland);
    EXPECT_EQ(HUDDescription::notched(reply, legend, false).accessibleLabel(), wayland);

    // The view asks when its content is built, so the spoken name follows.
    HUDSource source;
    HUDView view(&source, HUDLayout::fallbackNotch, false);
    view.setReduceMotion([] { return true; });
    bool tabInsertion = false;
    view.setTabInsertion([&] { return tabInsertion; });
    source.setState(reply);
    EXPECT_EQ(view.accessibleName(), wayland);
    tabInsertion = true;
    source.setState(reply);
    EXPECT_TRUE(view.accessibleName().endsWith(QStringLiteral("Press Tab to insert, or hold Right Ctrl to change the "
                                                              "outcome.")))
        << view.accessibleName().toStdString();
}

TEST(HUDContent, FontsColoursAndLineLimits)
{
    const HUDContent reply = HUDDescription::floating(
        HUDState::reply("Messages", "b", "text", QString("GUIDED"), {"Visible thread"}), legend);
    ASSERT_EQ(reply.rows.size(), 2u);
    const HUDItem &body = reply.rows[1].items[0];
    EXPECT_EQ(body.fontSize, 12.5);
    EXPECT_EQ(body.weight, QFont::Medium);
    EXPECT_EQ(body.maxLines, 2);
    EXPECT_EQ(body.lineSpacing, 2);
    const HUDItem &tag = reply.rows[0].items[2];
    EXPECT_EQ(tag.text, "GUIDED");
    EXPECT_EQ(tag.weight, QFont::Bold);
    EXPECT_EQ(tag.tracking, 0.55);
    EXPECT_EQ(tag.color.rgb(), T::HUD::amber().rgb());

    const HUDContent trouble = HUDDescription::floating(HUDState::trouble("x"), legend);
    EXPECT_EQ(trouble.rows[0].items[0].color, QColor::fromRgbF(1.0f, 0.8f, 0.0f));
    EXPECT_EQ(trouble.rows[0].items[1].maxLines, 1);
    EXPECT_EQ(trouble.rows[0].spacing, 7);
}

TEST(HUDContent, CardCutsThePromiseFirstThenTheHeldTextAndKeepsOpen)
{
    const HUDContent c = HUDDescription::floating(
        HUDState::card(QUuid::createUuid(), QString(200, 'p'), QString(40, 'h')), legend);
    const HUDRow &row = c.rows[0];
    const auto natural = [&](size_t i) { return row.items[i].naturalSize().width(); };
    // Room for everything but part of the promise.
    std::vector<qreal> widths = HUDDescription::layoutRow(row, 400);
    EXPECT_LT(widths[1], natural(1));
    EXPECT_DOUBLE_EQ(widths[2], natural(2));
    EXPECT_DOUBLE_EQ(widths[4], natural(4));
    // Less room than the held text and "open ›" with the fixed parts: the
    // promise is gone, the held text gives way, "open ›" stays whole.
    widths = HUDDescription::layoutRow(row, 12 + 4 + natural(4) + 4 * 8 + natural(2) / 2);
    EXPECT_DOUBLE_EQ(widths[1], 0);
    EXPECT_LT(widths[2], natural(2));
    EXPECT_DOUBLE_EQ(widths[4], natural(4));
}

namespace {

QImage render(HUDView &view)
{
    QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    view.paintFrame(painter);
    return image;
}

QRect inked(const QImage &image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

TEST(HUDView, ShapeSpansTheLayoutSizeAndHiddenPaintsNothing)
{
    HUDSource source;
    HUDView view(&source, HUDLayout::fallbackNotch, false);
    view.setReduceMotion([] { return true; });
    const HUDState states[] = {
        HUDState::listening(false), HUDState::replyPreparing("Messages", "b"),
        HUDState::reply("Messages", "b", "Works for me", std::nullopt, {"Visible thread"}),
        HUDState::card(QUuid::createUuid(), "Send Dana the draft", QString("Fri")),
        HUDState::calendarEvent("e", "Lunch", "Fri 12:30"), HUDState::trouble("No microphone"),
    };
    for (const HUDState &state : states) {
        source.setState(state);
        const QSizeF size = HUDLayout::size(state, HUDLayout::fallbackNotch, false);
        const QImage image = render(view);
        const QRect box = inked(image);
        // Below the flares the ground is exactly the layout's width; the
        // flares reach further out along the top.
        const QRect middle = inked(image.copy(0, int(size.height() / 2), image.width(), 1));
        EXPECT_NEAR(middle.width(), size.width(), 1) << int(state.kind());
        EXPECT_GT(box.width(), size.width() + 4) << int(state.kind());
        EXPECT_NEAR(box.height(), size.height(), 1) << int(state.kind());
        EXPECT_NEAR(box.center().x(), view.width() / 2.0, 1);
        EXPECT_EQ(box.top(), 0);
    }
    source.setState(HUDState::hidden());
    EXPECT_TRUE(inked(render(view)).isNull());
    EXPECT_EQ(view.accessibleName(), QString());
}

TEST(HUDView, SizeFollowsTheSpringUnlessReduceMotion)
{
    HUDSource source;
    bool reduce = false;
    HUDView view(&source, HUDLayout::fallbackNotch, false);
    view.setReduceMotion([&] { return reduce; });
    source.setState(HUDState::listening(false));
    const QSizeF target = HUDLayout::size(HUDState::listening(false), HUDLayout::fallbackNotch, false);
    EXPECT_NE(view.shapeRect().size(), target); // still on its way
    reduce = true;
    source.setState(HUDState::inserting());
    EXPECT_EQ(view.shapeRect().size(), HUDLayout::size(HUDState::inserting(), HUDLayout::fallbackNotch, false));
}

TEST(HUDView, ProgressGlyphTicksOnlyWhileShownAndMoving)
{
    HUDSource source;
    bool reduce = false;
    HUDView view(&source, HUDLayout::fallbackNotch, false);
    view.setReduceMotion([&] { return reduce; });
    source.setState(HUDState::inserting());
    EXPECT_FALSE(view.progressTicking()); // hidden
    view.show();
    EXPECT_TRUE(view.progressTicking());
    source.setState(HUDState::toast("Copied"));
    EXPECT_FALSE(view.progressTicking());
    reduce = true;
    source.setState(HUDState::crayoning());
    EXPECT_FALSE(view.progressTicking());
}

TEST(HUDNotchWings, ReplyWingsShareTheRoomBesideTheNotch)
{
    const QSizeF notch(204, 32);
    const HUDState reply = HUDState::reply("Messages", "b", "ok", std::nullopt, {});
    EXPECT_EQ(HUDLayout::size(reply, notch, true).width(), 430);
    HUDSource source;
    source.setState(reply);
    HUDView view(&source, notch, true);
    view.setReduceMotion([] { return true; });
    source.setState(reply);
    EXPECT_EQ(view.shapeRect().width(), 430);
    EXPECT_EQ((view.shapeRect().width() - notch.width() - 26) / 2, 100);

    const HUDContent c = HUDDescription::notched(reply, legend);
    ASSERT_TRUE(c.wings);
    EXPECT_EQ(c.left.items[1].text, "Messages");
    EXPECT_EQ(c.right.items[0].text, "Tab");
    const HUDContent listening = HUDDescription::notched(HUDState::replyListening("Slack", "s", false), legend);
    EXPECT_EQ(listening.right.items[0].text, "hold Right Ctrl");
    const HUDContent latched = HUDDescription::notched(HUDState::replyListening("Slack", "s", true), legend);
    EXPECT_EQ(latched.symbols(), QStringList{"lock.fill"});
    EXPECT_EQ(latched.right.items[1].text, "tap Right Ctrl to finish");
    EXPECT_EQ(HUDDescription::notched(HUDState::replyInserting("Mail"), legend).rows[0].items[0].text,
              QString::fromUtf8("Inserting reply…"));
    // Other states keep their floating content, moved under the notch.
    EXPECT_FALSE(HUDDescription::notched(HUDState::toast("x"), legend).wings);
    const QImage image = render(view);
    EXPECT_FALSE(inked(image).isNull());
}
