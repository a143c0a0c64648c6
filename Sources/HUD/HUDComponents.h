#pragma once
// The small drawings the heads-up display is made of: its notch-shaped black
// ground, the three-bar progress glyph, the Tab keycap and the live
// waveform. Each is a pure geometry function plus a paint function; the view
// decides where they go.

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;

namespace NotchShape {
// A rectangle whose top corners flare outwards by `flare` and whose bottom
// corners are rounded by `bottomRadius`, drawn with quadratic curves.
QPainterPath path(const QRectF &rect, qreal bottomRadius = 15, qreal flare = 9);
} // namespace NotchShape

namespace CrayonProgress {
constexpr QSizeF frame{11, 14};
// The glyph's phase: seconds since 2001-01-01 00:00 UTC × 5.2.
double phase(const QDateTime &now);
// Bar i's value in [0, 1]; 0.45 for every bar with reduce motion.
double value(int bar, double phase, bool reduceMotion);
double barHeight(double value); // 5 + 8 v
double barOpacity(double value); // 0.48 + 0.52 v
// Draws the three bars centred in `rect`.
void paint(QPainter &painter, const QRectF &rect, const QColor &colour, double phase, bool reduceMotion);
} // namespace CrayonProgress

namespace HUDKeycap {
QSizeF size(const QString &label);
void paint(QPainter &painter, const QRectF &rect, const QString &label);
QString accessibleLabel(const QString &label);
} // namespace HUDKeycap

namespace LiveWaveform {
constexpr QSizeF frame{28.8, 15};
// A level or band as drawn: NaN as 0, then clamped to [0, 1].
double sanitized(double value);
// The largest band (sanitized), 0 for none.
double peak(const QList<float> &bands);
// Bar i's height for a level and the bands' peak.
double height(int bar, double level, double bandPeak);
void paint(QPainter &painter, const QRectF &rect, double level, double bandPeak);
} // namespace LiveWaveform
