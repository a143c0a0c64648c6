#pragma once
// Where things came from, as small square icons: the artwork of an AI
// provider or a known service (compiled-in resources; none ship yet, so
// names fall back), the icon of an installed application found through its
// desktop entry, and the recognition of five known services from a card's
// source. Main thread only; the caches live for the whole process.

#include "APPKit/Cards/CardSource.h"

#include <QIcon>
#include <QImage>
#include <QString>
#include <QWidget>
#include <optional>

namespace ProviderArtwork {
// "provider-<name>" (png, jpg, svg); loads are cached, misses are not.
std::optional<QImage> image(const QString &name);
// "source-<name>", else "<name>"; cached under "source-<name>".
std::optional<QImage> sourceImage(const QString &name);
// Empties the cache (tests).
void clearCache();
} // namespace ProviderArtwork

enum class SourceAppBrand { messages, gmail, linkedin, slack, linear };

namespace SourceAppBrands {
QString rawValue(SourceAppBrand brand);
std::optional<SourceAppBrand> fromRawValue(const QString &raw);
QString displayName(SourceAppBrand brand);
std::optional<SourceAppBrand> resolve(const Cards::CardSource &source);
} // namespace SourceAppBrands

namespace AppIconCache {
// The icon of the application with this identity: its desktop entry's
// `Icon=` (a file, else a theme icon); when it isn't installed, the
// fallback artwork of a few known identities. Answers and misses are cached;
// an empty or absent identity is neither looked up nor cached.
std::optional<QIcon> icon(const std::optional<QString> &identity);
// The desktop entry of an identity, if one is installed.
std::optional<QString> desktopEntry(const QString &identity);
// The icon named by a desktop entry's `Icon=` key.
std::optional<QIcon> iconOfEntry(const QString &entryPath);
void clear(); // tests
} // namespace AppIconCache

// The icon of an installed application, else a symbol in T.inkSecondary.
class AppIcon : public QWidget {
    Q_OBJECT
public:
    AppIcon(std::optional<QString> identity, qreal size, QString fallbackSymbol, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    // True while the symbol stands in for the icon.
    bool showsFallback() const;
    static void paint(QPainter &painter, const QRectF &rect, const std::optional<QString> &identity,
                      const QString &fallbackSymbol, const QColor &symbolColor);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    std::optional<QString> m_identity;
    qreal m_size;
    QString m_fallbackSymbol;
};

// A card source's brand artwork when the brand ships one, else the AppIcon
// of its application with "app.dashed".
class SourceAppIcon : public QWidget {
    Q_OBJECT
public:
    SourceAppIcon(Cards::CardSource source, qreal size, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    // The rounded clip of brand artwork: 22 % of the edge.
    static qreal artworkCornerRadius(qreal size) { return size * 0.22; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    Cards::CardSource m_source;
    qreal m_size;
};

// A provider's artwork, else the "app" symbol in T.inkSecondary.
class ProviderIcon : public QWidget {
    Q_OBJECT
public:
    ProviderIcon(QString name, qreal size, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    static void paint(QPainter &painter, const QRectF &rect, const QString &name, const QColor &symbolColor);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QString m_name;
    qreal m_size;
};
