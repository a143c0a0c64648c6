#include "Sources/DesignSystem/Artwork.h"

#include <QFile>
#include <QMutex>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <vector>

namespace Artwork {

namespace {

QMutex g_mutex;
QStringList g_folders;

const QStringList defaultFolders{QStringLiteral(":/Images"), QStringLiteral(":/Brand")};

bool isSvg(const QString &path) { return path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive); }

// Box passes of the given radius over premultiplied ARGB, edges clamped.
// Both walk rows in memory order: the vertical pass keeps running sums per
// column instead of walking down columns.
void boxPassHorizontal(const QImage &src, QImage &dst, int radius)
{
    const int w = src.width();
    // Sums are divided by the window through a 16.16 reciprocal.
    const unsigned inv = (1u << 16) / unsigned(2 * radius + 1) + 1;
    for (int y = 0; y < src.height(); ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(src.constScanLine(y));
        QRgb *out = reinterpret_cast<QRgb *>(dst.scanLine(y));
        int a = 0, r = 0, g = 0, b = 0;
        for (int i = -radius; i <= radius; ++i) {
            const QRgb p = in[std::clamp(i, 0, w - 1)];
            a += qAlpha(p); r += qRed(p); g += qGreen(p); b += qBlue(p);
        }
        for (int x = 0; x < w; ++x) {
            out[x] = qRgba(int((unsigned(r) * inv) >> 16), int((unsigned(g) * inv) >> 16), int((unsigned(b) * inv) >> 16),
                           int((unsigned(a) * inv) >> 16));
            const QRgb add = in[std::min(x + radius + 1, w - 1)];
            const QRgb drop = in[std::max(x - radius, 0)];
            a += qAlpha(add) - qAlpha(drop); r += qRed(add) - qRed(drop);
            g += qGreen(add) - qGreen(drop); b += qBlue(add) - qBlue(drop);
        }
    }
}

void boxPassVertical(const QImage &src, QImage &dst, int radius)
{
    const int w = src.width();
    const int h = src.height();
    const unsigned inv = (1u << 16) / unsigned(2 * radius + 1) + 1;
    std::vector<int> sums(size_t(w) * 4, 0);
    auto row = [&](int y) { return reinterpret_cast<const QRgb *>(src.constScanLine(std::clamp(y, 0, h - 1))); };
    for (int i = -radius; i <= radius; ++i) {
        const QRgb *in = row(i);
        for (int x = 0; x < w; ++x) {
            int *s = &sums[size_t(x) * 4];
            s[0] += qAlpha(in[x]); s[1] += qRed(in[x]); s[2] += qGreen(in[x]); s[3] += qBlue(in[x]);
        }
    }
    for (int y = 0; y < h; ++y) {
        QRgb *out = reinterpret_cast<QRgb *>(dst.scanLine(y));
        const QRgb *add = row(y + radius + 1);
        const QRgb *drop = row(y - radius);
        for (int x = 0; x < w; ++x) {
            int *s = &sums[size_t(x) * 4];
            out[x] = qRgba(int((unsigned(s[1]) * inv) >> 16), int((unsigned(s[2]) * inv) >> 16),
                           int((unsigned(s[3]) * inv) >> 16), int((unsigned(s[0]) * inv) >> 16));
            s[0] += qAlpha(add[x]) - qAlpha(drop[x]); s[1] += qRed(add[x]) - qRed(drop[x]);
            s[2] += qGreen(add[x]) - qGreen(drop[x]); s[3] += qBlue(add[x]) - qBlue(drop[x]);
        }
    }
}

} // namespace

QStringList searchFolders()
{
    QMutexLocker lock(&g_mutex);
    return g_folders.isEmpty() ? defaultFolders : g_folders;
}

void setSearchFolders(const QStringList &folders)
{
    QMutexLocker lock(&g_mutex);
    g_folders = folders;
}

std::optional<QString> resourcePath(const QString &name, const QStringList &extensions)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return std::nullopt;
    const QStringList folders = searchFolders();
    for (const QString &extension : extensions)
        for (const QString &folder : folders) {
            const QString path = folder + QLatin1Char('/') + name + QLatin1Char('.') + extension;
            if (QFile::exists(path))
                return path;
        }
    return std::nullopt;
}

QImage load(const QString &path, QSize svgSize)
{
    if (!isSvg(path))
        return QImage(path);
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    const QSize size = svgSize.isEmpty() ? renderer.defaultSize() : svgSize;
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

namespace {

QRectF fitted(const QSizeF &content, const QRectF &rect)
{
    if (content.isEmpty())
        return rect;
    const QSizeF size = content.scaled(rect.size(), Qt::KeepAspectRatio);
    return QRectF(rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2, size.width(), size.height());
}

} // namespace

bool paintFile(QPainter &painter, const QString &path, const QRectF &rect, bool fit)
{
    if (isSvg(path)) {
        QSvgRenderer renderer(path);
        if (!renderer.isValid())
            return false;
        renderer.render(&painter, fit ? fitted(renderer.defaultSize(), rect) : rect);
        return true;
    }
    const QImage image(path);
    if (image.isNull())
        return false;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(fit ? fitted(image.size(), rect) : rect, image);
    painter.restore();
    return true;
}

bool paintTemplate(QPainter &painter, const QString &path, const QRectF &rect, const QColor &color)
{
    if (rect.isEmpty())
        return true;
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QSize pixels((rect.size() * scale).toSize().expandedTo(QSize(1, 1)));
    QImage mask(pixels, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        if (!paintFile(p, path, QRectF(QPointF(0, 0), QSizeF(pixels)), true))
            return false;
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(mask.rect(), color);
    }
    mask.setDevicePixelRatio(scale);
    painter.drawImage(rect.topLeft(), mask);
    return true;
}

std::optional<QString> symbolPath(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return std::nullopt;
    const QString path = QStringLiteral(":/Symbols/%1.svg").arg(name);
    return QFile::exists(path) ? std::optional<QString>(path) : std::nullopt;
}

bool hasSymbol(const QString &name) { return symbolPath(name).has_value(); }

bool paintSymbol(QPainter &painter, const QString &name, const QRectF &rect, const QColor &color)
{
    const auto path = symbolPath(name);
    return path && paintTemplate(painter, *path, rect, color);
}

void blur(QImage &image, qreal radius)
{
    if (image.isNull() || radius <= 0)
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Three box passes of this width approximate a Gaussian of σ = radius / 2
    // per axis (the usual reading of a blur radius).
    const qreal sigma = radius * image.devicePixelRatio() / 2.0;
    const int box = std::max(1, int(std::lround(std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0) - 1.0) / 2));
    QImage scratch(image.size(), image.format());
    for (int pass = 0; pass < 3; ++pass) {
        boxPassHorizontal(image, scratch, box);
        boxPassVertical(scratch, image, box);
    }
}

} // namespace Artwork
