#include "Sources/DesignSystem/Brand.h"

#include "Sources/DesignSystem/Artwork.h"

#include <QPainter>
#include <cmath>

namespace Brand {

std::optional<QString> markPath()
{
    static const std::optional<QString> path = Artwork::resourcePath(QStringLiteral("crayoned-c"), {QStringLiteral("svg"), QStringLiteral("png")});
    return path;
}

std::optional<QString> wordmarkPath()
{
    static const std::optional<QString> path = Artwork::resourcePath(QStringLiteral("crayoned-wordmark"), {QStringLiteral("svg"), QStringLiteral("png")});
    return path;
}

QPixmap markPixmap(int size, const QColor &color, qreal devicePixelRatio)
{
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    if (const auto path = markPath()) {
        QPainter painter(&pixmap);
        Artwork::paintTemplate(painter, *path, QRectF(0, 0, size, size), color);
    }
    return pixmap;
}

} // namespace Brand

namespace {

void paintArtwork(QPainter &painter, const std::optional<QString> &path, const QRectF &rect, const QColor &color)
{
    if (path)
        Artwork::paintTemplate(painter, *path, rect, color);
}

QSize ceilSize(QSizeF size) { return QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))); }

} // namespace

void BrandView::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QColor BrandView::color() const { return m_color.value_or(palette().color(QPalette::WindowText)); }

CrayonedMark::CrayonedMark(qreal size, QWidget *parent) : BrandView(parent), m_size(size)
{
    setAccessibleName(QStringLiteral("Crayoned"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CrayonedMark::sizeHint() const { return ceilSize({m_size, m_size}); }

void CrayonedMark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF frame((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
    paintArtwork(painter, Brand::markPath(), frame, color());
}

CrayonedWordmark::CrayonedWordmark(qreal height, QWidget *parent) : BrandView(parent), m_height(height)
{
    // Read as part of whatever names the product beside it.
    setAccessibleName(QString());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CrayonedWordmark::sizeHint() const { return ceilSize(frameSize()); }

void CrayonedWordmark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QSizeF size = frameSize();
    const QRectF frame((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    paintArtwork(painter, Brand::wordmarkPath(), frame, color());
}

CrayonedLockup::CrayonedLockup(qreal size, QWidget *parent) : BrandView(parent), m_size(size)
{
    // One element: the product's name, not its two drawings.
    setAccessibleName(QStringLiteral("Crayoned"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize CrayonedLockup::sizeHint() const
{
    return ceilSize({m_size + spacing() + wordmarkSize().width(), m_size});
}

void CrayonedLockup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const qreal top = (height() - m_size) / 2;
    paintArtwork(painter, Brand::markPath(), QRectF(0, top, m_size, m_size), color());
    const QSizeF word = wordmarkSize();
    paintArtwork(painter, Brand::wordmarkPath(),
                 QRectF(m_size + spacing(), (height() - word.height()) / 2, word.width(), word.height()), color());
}
