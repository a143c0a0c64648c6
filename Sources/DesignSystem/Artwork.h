#pragma once
// Looking up the application's own artwork (compiled-in resources) and
// drawing it: raster or SVG images by name, single-colour artwork tinted as
// an alpha mask, the symbol table, and the one blur shared by blooms, glows
// and shadows.

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <optional>

class QPainter;

namespace Artwork {

// The folders searched for named artwork, in order (":/Images", ":/Brand").
QStringList searchFolders();
// Tests point the lookup at their own folders; an empty list restores the default.
void setSearchFolders(const QStringList &folders);

// The first "<folder>/<name>.<extension>" that exists, extensions in order.
std::optional<QString> resourcePath(const QString &name, const QStringList &extensions);

// An image loaded from a file: raster files as they are, SVG rendered at
// `svgSize` (its own size when empty). A null image when it won't load.
QImage load(const QString &path, QSize svgSize = {});

// Draws an image file (raster or SVG) into `rect`, keeping its aspect when
// `fit` is true. Returns false when nothing could be drawn.
bool paintFile(QPainter &painter, const QString &path, const QRectF &rect, bool fit = true);
// Draws single-colour artwork into `rect` in `color`, using only the
// artwork's alpha. Returns false when the file won't load.
bool paintTemplate(QPainter &painter, const QString &path, const QRectF &rect, const QColor &color);

// Symbols: the names the views use, each an SVG shipped in the resources.
std::optional<QString> symbolPath(const QString &name);
bool hasSymbol(const QString &name);
// Draws the symbol tinted, fitted and centred in `rect`; false when the
// table has no such symbol.
bool paintSymbol(QPainter &painter, const QString &name, const QRectF &rect, const QColor &color);

// A Gaussian-like blur (three box passes) of a premultiplied image in place.
void blur(QImage &image, qreal radius);

} // namespace Artwork
