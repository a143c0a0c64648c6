#include "Sources/Onboarding/WordmarkIntro.h"

#include "Sources/DesignSystem/Artwork.h"
#include "Sources/DesignSystem/Brand.h"
#include "Sources/DesignSystem/Theme.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QtMath>
#include <algorithm>

namespace {

double clamp01(double value) { return std::clamp(value, 0.0, 1.0); }

QSizeF wordmarkSize() { return {WordmarkIntro::wordmarkHeight * Brand::wordmarkAspect, WordmarkIntro::wordmarkHeight}; }

} // namespace

WordmarkIntro::WordmarkIntro(std::function<void()> onFinish, Environment environment, QWidget *parent)
    : QWidget(parent), m_onFinish(std::move(onFinish)), m_env(environment)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, [this] {
        update();
        if (elapsed() > wordmarkDelay + T::Motion::duration(T::Motion::draw()))
            m_frames.stop();
    });
}

double WordmarkIntro::draw(double seconds, bool reduceMotion)
{
    if (reduceMotion)
        return 1;
    return clamp01(T::Motion::value(T::Motion::draw(), std::max(0.0, seconds)));
}

double WordmarkIntro::wordmark(double seconds, bool reduceMotion)
{
    if (reduceMotion)
        return 1;
    if (seconds <= wordmarkDelay)
        return 0;
    return clamp01(T::Motion::value(T::Motion::draw(), seconds - wordmarkDelay));
}

void WordmarkIntro::freezeAt(double seconds)
{
    m_frozen = seconds;
    m_frames.stop();
    update();
}

bool WordmarkIntro::reduceMotion() const { return m_env.reduceMotion.value_or(T::reduceMotion()); }

double WordmarkIntro::elapsed() const
{
    if (m_frozen)
        return *m_frozen;
    return m_clock.isValid() ? m_clock.elapsed() / 1000.0 : 0;
}

QSize WordmarkIntro::sizeHint() const
{
    const QSizeF word = wordmarkSize();
    return QSizeF(std::max(markSize, word.width()), markSize + spacing + word.height()).toSize() + QSize(2, 2);
}

void WordmarkIntro::showEvent(QShowEvent *)
{
    run();
}

void WordmarkIntro::run()
{
    m_clock.start();
    if (!reduceMotion() && !m_frozen)
        m_frames.start();
    update();
    // Not kept and never cancelled: the callback runs even when the intro
    // has gone by then.
    auto finish = m_onFinish;
    m_env.scheduler->schedule(reduceMotion() ? reducedFinishDelay : finishDelay, [finish] {
        if (finish)
            finish();
    });
}

void WordmarkIntro::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = T::ink().resolve(this);
    const QSizeF word = wordmarkSize();
    const qreal top = (height() - (markSize + spacing + word.height())) / 2;

    const double drawn = drawValue();
    if (drawn > 0) {
        const qreal dpr = devicePixelRatioF();
        const QSize pixels(qCeil(markSize * dpr), qCeil(markSize * dpr));
        // The mask: from the leading edge, 1.35 mark widths at full draw,
        // opaque to its middle and fading out along the diagonal; nothing
        // of the mark shows beyond it.
        QImage mask(pixels, QImage::Format_ARGB32_Premultiplied);
        mask.setDevicePixelRatio(dpr);
        mask.fill(Qt::transparent);
        {
            const QRectF area(0, 0, markSize * 1.35 * drawn, markSize);
            QLinearGradient gradient(area.topLeft(), area.bottomRight());
            gradient.setColorAt(0, Qt::black);
            gradient.setColorAt(0.5, Qt::black);
            gradient.setColorAt(1, Qt::transparent);
            QPainter maskPainter(&mask);
            maskPainter.fillRect(area, gradient);
        }
        QImage mark(pixels, QImage::Format_ARGB32_Premultiplied);
        mark.setDevicePixelRatio(dpr);
        mark.fill(Qt::transparent);
        {
            QPainter markPainter(&mark);
            markPainter.setRenderHint(QPainter::Antialiasing);
            if (const auto path = Brand::markPath())
                Artwork::paintTemplate(markPainter, *path, QRectF(0, 0, markSize, markSize), ink);
            markPainter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            markPainter.drawImage(0, 0, mask);
        }
        painter.drawImage(QPointF((width() - markSize) / 2, top), mark);
    }

    const double opacity = wordmarkValue();
    if (opacity > 0) {
        if (const auto path = Brand::wordmarkPath()) {
            painter.setOpacity(opacity);
            Artwork::paintTemplate(painter, *path,
                                   QRectF(QPointF((width() - word.width()) / 2, top + markSize + spacing), word), ink);
        }
    }
}
