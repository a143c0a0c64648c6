#include "Sources/DesignSystem/CrayonOutline.h"
#include "Sources/DesignSystem/CrayonStroke.h"
#include "Sources/DesignSystem/CrayonTickShape.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>

namespace {

struct RecordingSink : CrayonStroke::Sink {
    struct Bloom { int points; QColor color; qreal width; qreal blur; };
    struct Segment { QPointF from, to; QColor color; qreal width; };
    struct Speck { QPointF centre; qreal radius; QColor color; };
    QList<Bloom> blooms;
    QList<Segment> segments;
    QList<Speck> specks;
    void bloom(const QList<QPointF> &p, const QColor &c, qreal w, qreal b) override { blooms.append({int(p.size()), c, w, b}); }
    void segment(QPointF f, QPointF t, const QColor &c, qreal w) override { segments.append({f, t, c, w}); }
    void speck(QPointF c, qreal r, const QColor &col) override { specks.append({c, r, col}); }
};

} // namespace

TEST(CrayonGrain, SeedsMixAndDrawLikeTheReference)
{
    const CrayonGrain empty{QString()};
    EXPECT_EQ(empty.state, 0x14650FB0739D0383ULL);
    EXPECT_NEAR(empty.noise(0), 0.321, 1e-9);
    EXPECT_NEAR(empty.noise(-1), -0.308, 1e-9);
    EXPECT_NEAR(empty.noise(-2), -0.209, 1e-9);
    // 64-bit wrap-around of the lane and index products.
    EXPECT_EQ(empty.lane(37).state, (empty.state ^ 0x16DE0497BDULL) * CrayonGrain::prime);

    const CrayonGrain a("card-1"), b("card-2");
    EXPECT_EQ(a.state, CrayonGrain("card-1").state);
    EXPECT_NE(a.state, b.state);
    for (int i = -50; i < 500; ++i) {
        const double n = a.noise(i);
        ASSERT_GE(n, -1.0);
        ASSERT_LE(n, 0.999);
    }
}

TEST(CrayonStroke, OpenAndClosedLines)
{
    const CrayonGrain grain{QString()};
    const QColor ink(10, 20, 30);
    {
        RecordingSink sink;
        CrayonStroke::draw({{0, 0}, {10, 0}}, sink, ink, 2, grain, false);
        ASSERT_EQ(sink.blooms.size(), 1);
        EXPECT_DOUBLE_EQ(sink.blooms[0].width, 4.8);
        EXPECT_NEAR(sink.blooms[0].color.alphaF(), 0.16, 0.002);
        EXPECT_EQ(sink.blooms[0].blur, 2.5);
        ASSERT_EQ(sink.segments.size(), 1);
        EXPECT_NEAR(sink.segments[0].width, 1.796576, 1e-9);
        EXPECT_NEAR(sink.segments[0].color.alphaF(), 0.88, 0.002);
        ASSERT_EQ(sink.specks.size(), 5);
        for (const auto &s : sink.specks) {
            // Beyond the end along the line, within the side spread.
            EXPECT_GE(s.centre.x(), 10 + 0.6 * 2 - 1e-9);
            EXPECT_LE(s.centre.x(), 10 + 3.8 * 2 + 1e-9);
            EXPECT_LE(std::abs(s.centre.y()), 1.4 * 2 + 1e-9);
            EXPECT_GE(s.radius, 0.16 * 2 - 1e-9);
            EXPECT_LE(s.radius, 0.36 * 2 + 1e-9);
        }
    }
    {
        RecordingSink sink;
        CrayonStroke::draw({{0, 0}, {10, 0}, {10, 10}}, sink, ink, 2, grain, true);
        EXPECT_EQ(sink.blooms.size(), 1);
        EXPECT_EQ(sink.segments.size(), 2);
        EXPECT_TRUE(sink.specks.isEmpty());
    }
    {
        RecordingSink sink;
        CrayonStroke::draw({{0, 0}}, sink, ink, 2, grain, false);
        EXPECT_TRUE(sink.blooms.isEmpty() && sink.segments.isEmpty() && sink.specks.isEmpty());
    }
    {
        // Coinciding last points: every speck sits on the last point.
        RecordingSink sink;
        CrayonStroke::draw({{0, 0}, {5, 5}, {5, 5}}, sink, ink, 0.01, grain, false);
        for (const auto &s : sink.specks)
            EXPECT_NEAR(QLineF(s.centre, {5, 5}).length(), 0, 0.1);
        for (const auto &s : sink.segments)
            EXPECT_GE(s.width, 0.4); // never thinner than 0.4
    }
}

TEST(CrayonOutline, PerimeterWalkAndPoints)
{
    CrayonOutlineShape shape{"seed", 8, 1.1, 1};
    const QRectF rect(0, 0, 100, 40);
    EXPECT_EQ(shape.perimeterPoint(0, rect).point, QPointF(8, 0));
    EXPECT_EQ(shape.perimeterPoint(0, rect).normal, QPointF(0, -1));
    EXPECT_EQ(shape.perimeterPoint(1.0, rect).point, QPointF(8, 0)); // only the fraction counts

    auto count = [](double progress, QRectF rect) {
        return CrayonOutlineShape{"seed", 12, 1.1, progress}.points(rect).size();
    };
    const QRectF inset(0, 0, 97.3, 37.3); // a 100 × 40 card less 1.35 each side
    EXPECT_EQ(count(1, inset), 54);
    EXPECT_EQ(count(0, inset), 2);
    EXPECT_EQ(count(std::nan(""), inset), 2);
    EXPECT_EQ(count(7, inset), 54);
    EXPECT_EQ(count(1, QRectF(0, 0, 4, 40)), 0);

    // Intermediate frames are the leading points of the full ring.
    const auto full = CrayonOutlineShape{"x", 12, 1.1, 1}.points(rect);
    const auto half = CrayonOutlineShape{"x", 12, 1.1, 0.5}.points(rect);
    for (qsizetype i = 0; i < half.size(); ++i)
        ASSERT_EQ(half[i], full[i]);
}

TEST(CrayonOutline, SquareCornersNeverGiveNaN)
{
    // Radius 0: the last corner has no length; walking into it lands on the
    // top edge's start.
    const CrayonOutlineShape square{"s", 0, 1.1, 1};
    const QRectF rect(0, 0, 100, 40);
    for (double t : {0.999999999999, std::nextafter(1.0, 0.0), 0.5, 0.75}) {
        const auto p = square.perimeterPoint(t, rect);
        ASSERT_TRUE(std::isfinite(p.point.x()) && std::isfinite(p.point.y())) << t;
        ASSERT_TRUE(std::isfinite(p.normal.x()) && std::isfinite(p.normal.y())) << t;
    }
    for (const QPointF &p : square.points(rect))
        ASSERT_TRUE(std::isfinite(p.x()) && std::isfinite(p.y()));
    // A radius above half the shorter side is a stadium.
    const CrayonOutlineShape stadium{"s", 500, 1.1, 1};
    EXPECT_EQ(stadium.perimeterPoint(0, rect).point, QPointF(20, 0));
}

TEST(CrayonOutline, OutlineWidgetDrawsOnlyWithRoom)
{
    auto inked = [](QWidget &w) {
        QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        w.render(&image, {}, {}, QWidget::DrawChildren);
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += qAlpha(image.pixel(x, y)) > 0;
        return n;
    };
    CrayonOutline outline;
    outline.seed = "card";
    outline.resize(100, 40);
    EXPECT_GT(inked(outline), 200);
    outline.resize(5, 5);
    EXPECT_EQ(inked(outline), 0);
    EXPECT_TRUE(outline.testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST(CrayonTick, TrimmedByLength)
{
    const QRectF rect(50, 50, 100, 100); // the origin is not added
    EXPECT_TRUE(CrayonTickShape::path(rect, 0).isEmpty());
    EXPECT_TRUE(CrayonTickShape::path(rect, std::nan("")).isEmpty());
    const QPainterPath whole = CrayonTickShape::path(rect, 1);
    ASSERT_EQ(whole.elementCount(), 3);
    EXPECT_EQ(QPointF(whole.elementAt(0)), QPointF(10, 55));
    EXPECT_EQ(QPointF(whole.elementAt(2)), QPointF(90, 16));
    const QPainterPath half = CrayonTickShape::path(rect, 0.5);
    EXPECT_NEAR(half.length(), whole.length() / 2, 1e-6);
    EXPECT_EQ(CrayonTickShape::path(rect, 3).length(), whole.length());
}
