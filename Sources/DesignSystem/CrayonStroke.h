#pragma once
// Lines drawn as if with a crayon. `CrayonGrain` is a small deterministic
// noise source seeded from a text; `CrayonStroke` turns a polyline into a
// soft bloom, a chain of short strokes whose width and opacity wander, and,
// at the end of an open line, five specks of dust. Every random-looking
// choice depends only on the seed and an index, so a line redrawn frame by
// frame does not shimmer.

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <cstdint>

class QPainter;

struct CrayonGrain {
    static constexpr std::uint64_t offsetBasis = 0x14650FB0739D0383ULL;
    static constexpr std::uint64_t prime = 0x100000001B3ULL;
    static constexpr std::uint64_t indexMultiplier = 0x9E3779B1ULL;
    static constexpr std::uint64_t laneMultiplier = 0x9E3779B9ULL;

    std::uint64_t state = offsetBasis;

    CrayonGrain() = default;
    // FNV-1a over the seed's UTF-8 bytes from our own starting value.
    explicit CrayonGrain(const QString &seed);

    // A value in [−1, 0.999] in steps of 0.001.
    double noise(std::int64_t index) const;
    // noise mapped to [0, 1).
    double unit(std::int64_t index) const { return (noise(index) + 1) * 0.5; }
    // An independent sequence for one purpose.
    CrayonGrain lane(std::uint64_t k) const;
};

namespace CrayonStroke {

// Where the stroke goes: the painter sink draws; tests record.
class Sink {
public:
    virtual ~Sink() = default;
    // The blurred underlay: the open polyline through every point.
    virtual void bloom(const QList<QPointF> &points, const QColor &color, qreal width, qreal blurRadius) = 0;
    // One straight segment, round caps.
    virtual void segment(QPointF from, QPointF to, const QColor &color, qreal width) = 0;
    // One filled circle.
    virtual void speck(QPointF centre, qreal radius, const QColor &color) = 0;
};

// Draws into a QPainter; the bloom goes through an offscreen layer blurred
// with Artwork::blur.
class PainterSink : public Sink {
public:
    explicit PainterSink(QPainter &painter) : m_painter(painter) {}
    void bloom(const QList<QPointF> &points, const QColor &color, qreal width, qreal blurRadius) override;
    void segment(QPointF from, QPointF to, const QColor &color, qreal width) override;
    void speck(QPointF centre, qreal radius, const QColor &color) override;

private:
    QPainter &m_painter;
};

// The pressure along the line at t in [0, 1).
double pressure(double t, bool closed);

void draw(const QList<QPointF> &points, Sink &sink, const QColor &color, qreal thickness, const CrayonGrain &grain,
          bool closed);
void draw(const QList<QPointF> &points, QPainter &painter, const QColor &color, qreal thickness,
          const CrayonGrain &grain, bool closed);

} // namespace CrayonStroke
