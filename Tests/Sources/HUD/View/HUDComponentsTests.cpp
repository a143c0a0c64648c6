#include "Sources/HUD/HUDComponents.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(NotchShape, FlaresAndRoundsThroughThePoints)
{
    const QPainterPath path = NotchShape::path(QRectF(0, 0, 354, 70), 15, 9);
    ASSERT_GE(path.elementCount(), 9);
    QList<QPointF> ends;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        if (e.type == QPainterPath::MoveToElement || e.type == QPainterPath::LineToElement
            || (e.type == QPainterPath::CurveToDataElement && (i + 1 == path.elementCount()
                                                                || path.elementAt(i + 1).type != QPainterPath::CurveToDataElement)))
            ends << QPointF(e);
    }
    for (QPointF expected : {QPointF(-9, 0), QPointF(0, 9), QPointF(15, 70), QPointF(354, 9), QPointF(363, 0)})
        EXPECT_TRUE(ends.contains(expected)) << expected.x() << "," << expected.y();
    EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(-9, 0));
}

TEST(CrayonProgress, StillWithReduceMotionAndAWaveOtherwise)
{
    for (int bar = 0; bar < 3; ++bar) {
        const double v = CrayonProgress::value(bar, 123.4, true);
        EXPECT_NEAR(CrayonProgress::barHeight(v), 8.6, 1e-9);
        EXPECT_NEAR(CrayonProgress::barOpacity(v), 0.714, 1e-9);
    }
    // Each bar runs 0.9 rad behind its left neighbour.
    EXPECT_NEAR(CrayonProgress::value(1, 1.0, false), CrayonProgress::value(0, 0.1, false), 1e-12);
    const QDateTime reference(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    EXPECT_NEAR(CrayonProgress::phase(reference.addSecs(10)), 52.0, 1e-9);
}

TEST(LiveWaveform, HeightsFollowLevelAndPeak)
{
    EXPECT_NEAR(LiveWaveform::height(0, 0, 0), 3.282, 1e-9);
    EXPECT_NEAR(LiveWaveform::height(6, 0, 0), 3.282, 1e-9);
    EXPECT_NEAR(LiveWaveform::height(2, 1, 0), 13.488, 1e-9);
    EXPECT_NEAR(LiveWaveform::height(2, 1, 1), 15.0, 1e-9);
    // −40 dB: loudness 20/52.
    EXPECT_NEAR(LiveWaveform::height(2, 0.01, 0), 2.4 + 12.6 * std::max(0.88 * std::pow(20.0 / 52, 0.88), 0.07), 1e-9);
    // Bad input is clamped, NaN read as 0: no bar gets a NaN height.
    for (double bad : {std::nan(""), -3.0, 7.0})
        for (int bar = 0; bar < 7; ++bar)
            ASSERT_TRUE(std::isfinite(LiveWaveform::height(bar, bad, bad)));
    EXPECT_EQ(LiveWaveform::height(2, 7, 0), LiveWaveform::height(2, 1, 0));
    EXPECT_EQ(LiveWaveform::peak({0.2f, std::nanf(""), 3.0f}), 1.0);
    EXPECT_EQ(LiveWaveform::peak({}), 0.0);
}

TEST(HUDKeycap, SpokenAsItsLabelAndKey)
{
    EXPECT_EQ(HUDKeycap::accessibleLabel("Tab"), "Tab key");
    EXPECT_GT(HUDKeycap::size("Tab").width(), 12);
}
