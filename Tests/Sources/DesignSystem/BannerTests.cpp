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

// The text column takes its full width on a wide banner, so the two lines
// of a long message fit the fixed height instead of running past it.
TEST_F(Banners, TextsFitTheFixedHeight)
{
    auto bc = content("banner.fit");
    bc.headline = QStringLiteral("Hand a card to the AI you already use.");
    bc.message = QStringLiteral("One click turns a card into Markdown \u2014 copy it, open your assistant prefilled, "
                                "or run your local CLI. Crayoned never sends anything itself.");
    GradedBanner banner(bc);
    banner.resize(1100, 118);
    banner.show();
    QApplication::processEvents();
    const auto labels = banner.findChildren<QLabel *>();
    ASSERT_EQ(labels.size(), 2);
    for (QLabel *label : labels) {
        const QRect r(label->mapTo(&banner, QPoint(0, 0)), label->size());
        EXPECT_EQ(label->width(), 480) << label->text().toStdString();
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        EXPECT_LE(r.bottom(), banner.height() - 18) << label->text().toStdString();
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
