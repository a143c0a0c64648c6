#include "Sources/DesignSystem/Brand.h"
#include "Sources/DesignSystem/Keycap.h"
#include "Sources/DesignSystem/Surface.h"
#include "Sources/DesignSystem/Tactile.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

TEST(Tactile, LookFollowsPressHoverAndReduceMotion)
{
    using Tactile::Depth;
    const Tactile::Style control{Depth::control, 6, true};
    struct Case {
        Tactile::Style style;
        bool pressed, hovered, reduceMotion;
        std::optional<double> fill;
        double scale, opacity;
    };
    const Case cases[] = {
        {control, false, false, false, std::nullopt, 1, 1},
        {control, false, true, false, 0.6, 1, 1},
        {control, true, false, false, 1.0, 0.975, 0.86},
        {control, true, true, false, 1.0, 0.975, 0.86},
        {{Depth::control, std::nullopt, true}, true, true, false, std::nullopt, 0.975, 0.86},
        {{Depth::control, 6, false}, true, true, false, std::nullopt, 0.975, 0.86},
        {{Depth::tap, 6, true}, true, false, false, 1.0, 0.94, 0.86},
        {{Depth::surface, 6, true}, true, false, false, 1.0, 0.992, 0.86},
        {control, true, false, true, 1.0, 1, 0.86},
    };
    for (const Case &c : cases) {
        const Tactile::Look look = Tactile::look(c.style, c.pressed, c.hovered, c.reduceMotion);
        EXPECT_EQ(look.fillOpacity, c.fill);
        EXPECT_DOUBLE_EQ(look.scale, c.scale);
        EXPECT_DOUBLE_EQ(look.opacity, c.opacity);
    }
    // Hover fades over 0.13 s; with reduce motion it switches at once and the
    // press is a plain 0.09 s ease-out both ways.
    const auto hovered = Tactile::look(control, false, true, false);
    ASSERT_TRUE(hovered.hoverAnimation);
    EXPECT_DOUBLE_EQ(T::Motion::duration(*hovered.hoverAnimation), 0.13);
    for (bool pressed : {true, false}) {
        const auto reduced = Tactile::look(control, pressed, true, true);
        EXPECT_FALSE(reduced.hoverAnimation);
        ASSERT_TRUE(std::holds_alternative<T::Motion::TimingCurve>(reduced.pressAnimation));
        EXPECT_DOUBLE_EQ(std::get<T::Motion::TimingCurve>(reduced.pressAnimation).duration, 0.09);
    }
    // The release springs back without overshoot.
    const auto released = Tactile::look(control, false, false, false);
    ASSERT_TRUE(std::holds_alternative<T::Motion::Spring>(released.pressAnimation));
    for (double t = 0; t < 1; t += 0.005)
        ASSERT_LE(T::Motion::value(released.pressAnimation, t), 1.0);
}

TEST(Tactile, ButtonPressRunsToItsLookAndClicks)
{
    TactileButton button("Open");
    button.setReduceMotion(true);
    button.resize(80, 28);
    button.show();
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&] { ++clicks; });
    QTest::mousePress(&button, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(button.currentLook().scale, 1.0);
    EXPECT_DOUBLE_EQ(button.currentLook().opacity, 0.86);
    QTest::mouseRelease(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_DOUBLE_EQ(button.currentLook().opacity, 1.0);
}

TEST(Keycap, MeasuresFollowTheLegendSize)
{
    const KeycapMetrics key = KeycapMetrics::of("A", 18);
    EXPECT_NEAR(key.lip, 3.24, 1e-9);
    EXPECT_NEAR(key.top, 6.12, 1e-9);
    EXPECT_NEAR(key.bottom, 7.2, 1e-9);
    EXPECT_NEAR(key.sides, 14.04, 1e-9);
    EXPECT_NEAR(KeycapMetrics::of("Esc", 18).sides, 11.16, 1e-9);
    EXPECT_NEAR(KeycapMetrics::of("", 18).sides, 14.04, 1e-9);
    // One user-perceived character, however many code units.
    EXPECT_NEAR(KeycapMetrics::of(QString::fromUtf8("e\u0301"), 18).sides, 14.04, 1e-9);
    EXPECT_TRUE(KeycapMetrics::of("fn", 18).symbol);
    EXPECT_FALSE(KeycapMetrics::of("Fn", 18).symbol);
    EXPECT_FALSE(KeycapMetrics::of("FN", 18).symbol);

    EXPECT_EQ(KeycapView("Right Ctrl", 13).accessibleName(), "Right Ctrl key");
    EXPECT_EQ(KeycapView("", 13).accessibleName(), " key");
}

TEST(Brand, LockupLaysOutMarkSpacingAndWordmark)
{
    CrayonedLockup lockup(20);
    EXPECT_DOUBLE_EQ(lockup.markSize().width(), 20);
    EXPECT_NEAR(lockup.spacing(), 5.6, 1e-9);
    EXPECT_NEAR(lockup.wordmarkSize().height(), 10.4, 1e-9);
    EXPECT_NEAR(lockup.wordmarkSize().width(), 47.08, 0.01);
    EXPECT_EQ(lockup.accessibleName(), "Crayoned");
    EXPECT_EQ(CrayonedMark(18).accessibleName(), "Crayoned");
    EXPECT_TRUE(CrayonedWordmark(10).accessibleName().isEmpty());
    ASSERT_TRUE(Brand::markPath());
    ASSERT_TRUE(Brand::wordmarkPath());
}

TEST(Brand, ArtworkTakesTheForegroundColour)
{
    CrayonedMark mark(32);
    mark.resize(32, 32);
    mark.setColor(QColor(200, 30, 40));
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    mark.render(&image, {}, {}, QWidget::DrawChildren);
    int inked = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 255) {
                ++inked;
                EXPECT_EQ(c.rgb(), QColor(200, 30, 40).rgb());
            }
        }
    EXPECT_GT(inked, 40);
}

// Line spacing puts its extra space between the lines of wrapped text: with
// 5 more of it, three lines are 10 taller and the last is drawn 10 lower.
TEST(TokenLabel, LineSpacingBetweenWrappedLines)
{
    const QString text = QStringLiteral("first line\nsecond line\nthird line");
    auto lastInkRow = [](TokenLabel &label) {
        QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        label.render(&image, {}, {}, QWidget::DrawChildren);
        for (int y = image.height() - 1; y >= 0; --y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 128)
                    return y;
        return -1;
    };
    TokenLabel tight(text, T::system(13, QFont::Normal), T::ink());
    TokenLabel spaced(text, T::system(13, QFont::Normal), T::ink());
    for (TokenLabel *label : {&tight, &spaced}) {
        label->setWrapping(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    tight.setLineSpacing(1);
    spaced.setLineSpacing(6);
    const int tightHeight = tight.heightForWidth(300), spacedHeight = spaced.heightForWidth(300);
    EXPECT_NEAR(spacedHeight - tightHeight, 10, 1);
    tight.resize(300, spacedHeight);
    spaced.resize(300, spacedHeight);
    EXPECT_NEAR(lastInkRow(spaced) - lastInkRow(tight), 10, 1);
}
