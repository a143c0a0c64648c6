#include "Sources/DesignSystem/SourceIcons.h"

#include "APPKit/Support/Text.h"
#include "Platform/Workspace.h"
#include "Sources/DesignSystem/Artwork.h"
#include "Sources/DesignSystem/Shapes.h"
#include "Sources/DesignSystem/Theme.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QStandardPaths>
#include <QTextStream>

#include <cmath>

namespace ProviderArtwork {

namespace {

QHash<QString, QImage> &cache()
{
    static QHash<QString, QImage> images;
    return images;
}

const QStringList extensions{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("svg")};

std::optional<QImage> loadNamed(const QString &name)
{
    for (const QString &extension : extensions) {
        if (const auto path = Artwork::resourcePath(name, {extension})) {
            const QImage image = Artwork::load(*path, extension == QLatin1String("svg") ? QSize(128, 128) : QSize());
            if (!image.isNull())
                return image;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<QImage> image(const QString &name)
{
    if (const auto it = cache().constFind(name); it != cache().constEnd())
        return *it;
    const auto loaded = loadNamed(QStringLiteral("provider-") + name);
    if (loaded)
        cache().insert(name, *loaded);
    return loaded;
}

std::optional<QImage> sourceImage(const QString &name)
{
    const QString key = QStringLiteral("source-") + name;
    if (const auto it = cache().constFind(key); it != cache().constEnd())
        return *it;
    auto loaded = loadNamed(key);
    if (!loaded)
        loaded = loadNamed(name);
    if (loaded)
        cache().insert(key, *loaded);
    return loaded;
}

void clearCache() { cache().clear(); }

} // namespace ProviderArtwork

namespace SourceAppBrands {

QString rawValue(SourceAppBrand brand)
{
    switch (brand) {
    case SourceAppBrand::messages: return QStringLiteral("messages");
    case SourceAppBrand::gmail: return QStringLiteral("gmail");
    case SourceAppBrand::linkedin: return QStringLiteral("linkedin");
    case SourceAppBrand::slack: return QStringLiteral("slack");
    case SourceAppBrand::linear: return QStringLiteral("linear");
    }
    return {};
}

std::optional<SourceAppBrand> fromRawValue(const QString &raw)
{
    for (SourceAppBrand b : {SourceAppBrand::messages, SourceAppBrand::gmail, SourceAppBrand::linkedin,
                             SourceAppBrand::slack, SourceAppBrand::linear})
        if (rawValue(b) == raw)
            return b;
    return std::nullopt;
}

QString displayName(SourceAppBrand brand)
{
    switch (brand) {
    case SourceAppBrand::messages: return QStringLiteral("Messages");
    case SourceAppBrand::gmail: return QStringLiteral("Gmail");
    case SourceAppBrand::linkedin: return QStringLiteral("LinkedIn");
    case SourceAppBrand::slack: return QStringLiteral("Slack");
    case SourceAppBrand::linear: return QStringLiteral("Linear");
    }
    return {};
}

namespace {

struct Rule {
    SourceAppBrand brand;
    QString host;          // the service's web host; subdomains match too
    QStringList schemes;
    QStringList appNames;
    QStringList identities;
};

const QList<Rule> &rules()
{
    static const QList<Rule> table{
        {SourceAppBrand::gmail, QStringLiteral("mail.google.com"), {}, {QStringLiteral("gmail")}, {QStringLiteral("com.google.gmail")}},
        {SourceAppBrand::linkedin, QStringLiteral("linkedin.com"), {}, {QStringLiteral("linkedin")}, {QStringLiteral("com.linkedin.linkedin")}},
        {SourceAppBrand::slack, QStringLiteral("slack.com"), {QStringLiteral("slack")}, {QStringLiteral("slack")}, {QStringLiteral("com.tinyspeck.slackmacgap")}},
        {SourceAppBrand::linear, QStringLiteral("linear.app"), {QStringLiteral("linear")}, {QStringLiteral("linear")}, {QStringLiteral("com.linear")}},
        {SourceAppBrand::messages, QString(), {QStringLiteral("sms"), QStringLiteral("imessage")},
         {QStringLiteral("messages"), QStringLiteral("imessage")}, {QStringLiteral("com.apple.ichat"), QStringLiteral("com.apple.mobilesms")}},
    };
    return table;
}

} // namespace

std::optional<SourceAppBrand> resolve(const Cards::CardSource &source)
{
    if (source.providerIconName)
        if (const auto brand = fromRawValue(*source.providerIconName))
            return brand;
    using Support::Text::lowercased;
    const QString host = source.deepLink ? lowercased(source.deepLink->host()) : QString();
    const QString scheme = source.deepLink ? lowercased(source.deepLink->scheme()) : QString();
    const QString app = lowercased(source.appName);
    const QString identity = lowercased(source.bundleID.value_or(QString()));
    for (const Rule &rule : rules()) {
        const bool hostMatches = !rule.host.isEmpty() && !host.isEmpty()
            && (host == rule.host || host.endsWith(QLatin1Char('.') + rule.host));
        if (hostMatches || (!scheme.isEmpty() && rule.schemes.contains(scheme)) || rule.appNames.contains(app)
            || (!identity.isEmpty() && rule.identities.contains(identity)))
            return rule.brand;
    }
    return std::nullopt;
}

} // namespace SourceAppBrands

namespace AppIconCache {

namespace {

QHash<QString, std::optional<QIcon>> &cache()
{
    static QHash<QString, std::optional<QIcon>> icons;
    return icons;
}

// Identities that have artwork of their own when the application is missing.
std::optional<QString> fallbackArtwork(const QString &identity)
{
    static const QHash<QString, QString> table{
        {QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("slack")},
        {QStringLiteral("com.linear"), QStringLiteral("linear")},
        {QStringLiteral("com.anthropic.claudefordesktop"), QStringLiteral("claude")},
        {QStringLiteral("com.openai.chat"), QStringLiteral("chatgpt")},
        {QStringLiteral("com.openai.codex"), QStringLiteral("codex")},
    };
    const auto it = table.constFind(identity);
    return it == table.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

} // namespace

namespace {

// A desktop entry's value under `key` in its [Desktop Entry] group.
QString entryValue(const QString &entryPath, const QString &key)
{
    QFile file(entryPath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    bool inEntry = false;
    const QString prefix = key + QLatin1Char('=');
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (inEntry && line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed();
    }
    return {};
}

} // namespace

std::optional<QString> desktopEntry(const QString &identity)
{
    if (identity.isEmpty() || identity.contains(QLatin1Char('/')) || identity.startsWith(QLatin1Char('.')))
        return std::nullopt;
    const QString direct = QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                                  QStringLiteral("applications/%1.desktop").arg(identity));
    if (!direct.isEmpty())
        return direct;
    // The workspace's identity table read backwards: the entry whose desktop
    // id or window class the table maps to this identity.
    const QStringList folders = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("applications"),
                                                          QStandardPaths::LocateDirectory);
    for (const QString &folder : folders) {
        const QDir dir(folder);
        for (const QString &name : dir.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name)) {
            const QString path = dir.filePath(name);
            const QString desktopId = name.chopped(8);
            if (Platform::ApplicationIdentity::identityFor(desktopId, entryValue(path, QStringLiteral("StartupWMClass"))) == identity)
                return path;
        }
    }
    return std::nullopt;
}

std::optional<QIcon> iconOfEntry(const QString &entryPath)
{
    const QString iconName = entryValue(entryPath, QStringLiteral("Icon"));
    if (iconName.isEmpty())
        return std::nullopt;
    if (QDir::isAbsolutePath(iconName)) {
        if (!QFileInfo(iconName).isFile())
            return std::nullopt;
        const QIcon icon(iconName);
        if (icon.isNull() || icon.pixmap(QSize(32, 32)).isNull())
            return std::nullopt;
        return icon;
    }
    const QIcon icon = QIcon::fromTheme(iconName);
    if (icon.isNull())
        return std::nullopt;
    return icon;
}

std::optional<QIcon> icon(const std::optional<QString> &identity)
{
    if (!identity || identity->isEmpty())
        return std::nullopt;
    if (const auto it = cache().constFind(*identity); it != cache().constEnd())
        return *it;
    std::optional<QIcon> result;
    if (const auto entry = desktopEntry(*identity)) {
        result = iconOfEntry(*entry);
    } else if (const auto artwork = fallbackArtwork(*identity)) {
        if (const auto image = ProviderArtwork::image(*artwork))
            result = QIcon(QPixmap::fromImage(*image));
    }
    cache().insert(*identity, result);
    return result;
}

void clear() { cache().clear(); }

} // namespace AppIconCache

namespace {

QRectF centredSquare(const QRect &bounds, qreal size)
{
    return QRectF(bounds.x() + (bounds.width() - size) / 2, bounds.y() + (bounds.height() - size) / 2, size, size);
}

QSize squareHint(qreal size) { const int s = int(std::ceil(size)); return {s, s}; }

void makeDecorative(QWidget *widget, qreal size)
{
    widget->setAccessibleName(QString());
    widget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    widget->setFixedSize(squareHint(size));
}

} // namespace

AppIcon::AppIcon(std::optional<QString> identity, qreal size, QString fallbackSymbol, QWidget *parent)
    : QWidget(parent), m_identity(std::move(identity)), m_size(size), m_fallbackSymbol(std::move(fallbackSymbol))
{
    makeDecorative(this, size);
}

QSize AppIcon::sizeHint() const { return squareHint(m_size); }

bool AppIcon::showsFallback() const { return !AppIconCache::icon(m_identity).has_value(); }

void AppIcon::paint(QPainter &painter, const QRectF &rect, const std::optional<QString> &identity,
                    const QString &fallbackSymbol, const QColor &symbolColor)
{
    if (const auto icon = AppIconCache::icon(identity)) {
        const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(rect, icon->pixmap(rect.size().toSize(), dpr), QRectF());
        painter.restore();
        return;
    }
    const qreal glyph = rect.width() * 0.8;
    Artwork::paintSymbol(painter, fallbackSymbol,
                         QRectF(rect.center().x() - glyph / 2, rect.center().y() - glyph / 2, glyph, glyph), symbolColor);
}

void AppIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, centredSquare(rect(), m_size), m_identity, m_fallbackSymbol, T::inkSecondary().resolve(this));
}

SourceAppIcon::SourceAppIcon(Cards::CardSource source, qreal size, QWidget *parent)
    : QWidget(parent), m_source(std::move(source)), m_size(size)
{
    makeDecorative(this, size);
}

QSize SourceAppIcon::sizeHint() const { return squareHint(m_size); }

void SourceAppIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square = centredSquare(rect(), m_size);
    if (const auto brand = SourceAppBrands::resolve(m_source))
        if (const auto image = ProviderArtwork::sourceImage(SourceAppBrands::rawValue(*brand))) {
            painter.setClipPath(Shapes::continuousRoundedRect(square, artworkCornerRadius(m_size)));
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            const QSizeF fitted = QSizeF(image->size()).scaled(square.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(square.center().x() - fitted.width() / 2, square.center().y() - fitted.height() / 2,
                                     fitted.width(), fitted.height()), *image);
            return;
        }
    AppIcon::paint(painter, square, m_source.bundleID, QStringLiteral("app.dashed"), T::inkSecondary().resolve(this));
}

ProviderIcon::ProviderIcon(QString name, qreal size, QWidget *parent) : QWidget(parent), m_name(std::move(name)), m_size(size)
{
    makeDecorative(this, size);
}

QSize ProviderIcon::sizeHint() const { return squareHint(m_size); }

void ProviderIcon::paint(QPainter &painter, const QRectF &rect, const QString &name, const QColor &symbolColor)
{
    if (const auto image = ProviderArtwork::image(name)) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSizeF fitted = QSizeF(image->size()).scaled(rect.size(), Qt::KeepAspectRatio);
        painter.drawImage(QRectF(rect.center().x() - fitted.width() / 2, rect.center().y() - fitted.height() / 2,
                                 fitted.width(), fitted.height()), *image);
        painter.restore();
        return;
    }
    Artwork::paintSymbol(painter, QStringLiteral("app"), rect, symbolColor);
}

void ProviderIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, centredSquare(rect(), m_size), m_name, T::inkSecondary().resolve(this));
}
