#include "Sources/DesignSystem/Artwork.h"
#include "Sources/DesignSystem/Banner.h"
#include "Sources/DesignSystem/Tactile.h"

#include "APPKit/Support/UserDefaults.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {

GradedBanner::Content content(std::optional<QString> key)
{
    GradedBanner::Content c;
    c.headline = "Hand a card to your AI";
    c.message = "Send the brief to an assistant.";
    c.dismissKey = std::move(key);
    return c;
}

class Banners : public ::testing::Test {
protected:
    void SetUp() override { Support::UserDefaults::standard().reset(); }
    void TearDown() override { Support::UserDefaults::standard().reset(); }
};

} // namespace

TEST_F(Banners, DismissalIsStoredAndShared)
{
    GradedBanner keyless(content(std::nullopt));
    EXPECT_EQ(keyless.closeButton(), nullptr);
    keyless.show();
    EXPECT_FALSE(keyless.isDismissed());

    GradedBanner first(content("banner.handoff.dismissed"));
    first.setReduceMotion(true);
    first.show();
    ASSERT_NE(first.closeButton(), nullptr);
    EXPECT_EQ(first.closeButton()->accessibleName(), "Dismiss");
    QTest::mouseClick(first.closeButton(), Qt::LeftButton);
    EXPECT_TRUE(first.isDismissed());
    EXPECT_FALSE(first.isVisible());
    const QVariant stored = Support::UserDefaults::standard().object("banner.handoff.dismissed");
    EXPECT_EQ(stored.typeId(), QMetaType::Bool);
    EXPECT_TRUE(stored.toBool());

    // A second banner with the same key goes as it comes on screen.
    GradedBanner second(content("banner.handoff.dismissed"));
    second.setReduceMotion(true);
    EXPECT_FALSE(second.isDismissed());
    second.show();
    EXPECT_TRUE(second.isDismissed());
}

TEST_F(Banners, OnlyAStoredTrueBoolDismisses)
{
    Support::UserDefaults::standard().setValue("banner.other", QStringLiteral("true"));
    EXPECT_FALSE(GradedBanner::storedDismissal("banner.other"));
    Support::UserDefaults::standard().setValue("banner.other", 1);
    EXPECT_FALSE(GradedBanner::storedDismissal("banner.other"));
    EXPECT_FALSE(GradedBanner::storedDismissal("banner.none"));
    Support::UserDefaults::standard().setValue("banner.other", true);
    EXPECT_TRUE(GradedBanner::storedDismissal("banner.other"));
}

TEST_F(Banners, ActionsRowNeedsTitleAndAction)
{
    struct Case { bool ctaTitle, ctaAction, secondaryTitle, secondaryAction; bool cta, secondary, secondaryEnabled; };
    const Case cases[] = {
        {true, true, true, true, true, true, true},
        {true, true, true, false, true, true, false},
        {true, false, true, true, false, false, false},
        {false, true, true, true, false, false, false},
        {true, true, false, true, true, false, false},
    };
    for (const Case &c : cases) {
        auto bc = content(std::nullopt);
        if (c.ctaTitle) bc.ctaTitle = "Try it";
        if (c.ctaAction) bc.ctaAction = [] {};
        if (c.secondaryTitle) bc.secondaryTitle = "Later";
        if (c.secondaryAction) bc.secondaryAction = [] {};
        bc.ctaAppBundleID = "org.example.Absent";
        bc.secondaryIcon = "claude";
        GradedBanner banner(bc);
        EXPECT_EQ(banner.ctaButton() != nullptr, c.cta);
        EXPECT_EQ(banner.secondaryButton() != nullptr, c.secondary);
        if (banner.secondaryButton()) {
            EXPECT_EQ(banner.secondaryButton()->isEnabled(), c.secondaryEnabled);
        }
    }
}

// The board's banner (two lines, no buttons) and the week's (four lines and
// two buttons): on pages as wide as the window's narrowest, the text column
// takes its full width, no text is squeezed below its height (the message's
// counts its line spacing), and the column stays centred inside the fixed
// height, reaching into its margins when it must.
TEST_F(Banners, TextsFitTheFixedHeight)
{
    auto board = content("banner.fit");
    board.headline = QStringLiteral("Hand a card to the AI you already use.");
    board.message = QStringLiteral("One click turns a card into Markdown \u2014 copy it, open your assistant prefilled, "
                                   "or run your local CLI. Crayoned never sends anything itself.");
    auto week = content(std::nullopt);
    week.headline = QStringLiteral("Your week, with the free time showing.");
    week.message = QStringLiteral(
        "Connect a calendar and the Week shows where your time actually is \u2014 and a promise with a deadline can "
        "place a tentative hold that carries its card. Holds go in a calendar of Crayoned's own; your existing events "
        "are never changed.");
    week.ctaTitle = QStringLiteral("Connect your calendar");
    week.ctaAction = [] {};
    week.ctaAppBundleID = QStringLiteral("org.example.Calendar");
    week.secondaryTitle = QStringLiteral("Connect Google Calendar");
    week.secondaryIcon = QStringLiteral("google-calendar");
    week.height = 176;
    struct Case {
        const char *name;
        GradedBanner::Content content;
        int width;
    };
    for (const Case &c : {Case{"board", board, 1100}, Case{"week", week, 840}}) {
        SCOPED_TRACE(c.name);
        GradedBanner banner(c.content);
        banner.resize(c.width, int(c.content.height));
        banner.show();
        QApplication::processEvents();
        const auto labels = banner.findChildren<QLabel *>();
        ASSERT_EQ(labels.size(), 2);
        QList<QWidget *> parts(labels.cbegin(), labels.cend());
        if (banner.ctaButton())
            parts << banner.ctaButton();
        for (QWidget *part : parts) {
            auto *label = qobject_cast<QLabel *>(part);
            const std::string name = label ? label->text().toStdString() : "actions";
            const QRect r(part->mapTo(&banner, QPoint(0, 0)), part->size());
            if (label) {
                EXPECT_EQ(label->width(), 480) << name;
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << name;
            }
            EXPECT_GE(r.top(), 0) << name;
            EXPECT_LT(r.bottom(), banner.height()) << name;
        }
        // Centred: the column reaches into the margins equally, when it must.
        const int above = parts.first()->mapTo(&banner, QPoint(0, 0)).y();
        const int below = banner.height() - (parts.last()->mapTo(&banner, QPoint(0, 0)).y() + parts.last()->height());
        EXPECT_LE(std::abs(above - below), 1) << above << " above, " << below << " below";
    }
}

TEST(GroundTreatment, ImageOrPlainWell)
{
    GroundTreatment::clearCache();
    const auto graded = GroundTreatment::renderUncached({400, 100}, true, T::Appearance::light);
    ASSERT_TRUE(graded) << "mineral-abstract ships in the resources";
    EXPECT_EQ(graded->size(), QSize(400, 100));
    // Graded: nearly solid page colour at the leading edge, photograph at the trailing one.
    const QColor lead = graded->pixelColor(2, 50), trail = graded->pixelColor(397, 50);
    const QColor ground = T::ground().resolved(T::Appearance::light);
    auto distance = [](QColor a, QColor b) { return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()); };
    EXPECT_LT(distance(lead, ground) * 3, distance(trail, ground) + 3);
    EXPECT_EQ(GroundTreatment::render({400, 100}, true, T::Appearance::light)->size(), QSize(400, 100));
    // The same size again comes from the cache.
    EXPECT_EQ(GroundTreatment::render({400, 100}, true, T::Appearance::light)->cacheKey(),
              GroundTreatment::render({400, 100}, true, T::Appearance::light)->cacheKey());
}
