#pragma once
// A crayon ring round a rounded rectangle that can be drawn in, and a small
// hand-drawn tick with a soft glow. Both are decorations: they take no
// clicks and are not exposed to accessibility; their parent lays them over
// the content they mark.

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

struct CrayonOutlineShape {
    QString seed;
    qreal cornerRadius = 0;
    qreal jitter = 1.1;
    double progress = 1;

    struct PerimeterPoint {
        QPointF point;
        QPointF normal; // unit, pointing out of the rectangle
    };
    // The point a fraction t round the rounded rectangle (only t's
    // fractional part counts), clockwise from just after the top-left corner.
    PerimeterPoint perimeterPoint(double t, const QRectF &rect) const;
    // The wobbly line's points; empty for a rectangle 4 or less on a side.
    QList<QPointF> points(const QRectF &rect) const;
};

class CrayonOutline : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double progress READ progress WRITE setProgress)
public:
    explicit CrayonOutline(QWidget *parent = nullptr);

    QString seed;
    QColor color = Qt::black;
    qreal cornerRadius = 12;
    qreal thickness = 1.8;

    double progress() const { return m_progress; }
    void setProgress(double progress);

    // Draws the outline of a `size` area at the painter's origin.
    static void paint(QPainter &painter, const QSizeF &size, const QString &seed, const QColor &color,
                      qreal cornerRadius, qreal thickness, double progress);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    double m_progress = 1;
};

class CrayonConfirmation : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double progress READ progress WRITE setProgress)
public:
    explicit CrayonConfirmation(qreal size = 16, QWidget *parent = nullptr);

    QColor color = Qt::black;
    qreal thickness = 1.8;

    qreal tickSize() const { return m_size; }
    double progress() const { return m_progress; }
    void setProgress(double progress);
    QSize sizeHint() const override;

    static void paint(QPainter &painter, const QRectF &rect, const QColor &color, qreal thickness, double progress);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    qreal m_size;
    double m_progress = 1;
};
