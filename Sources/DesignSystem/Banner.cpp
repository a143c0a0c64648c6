#include "Sources/DesignSystem/Banner.h"

#include "APPKit/Support/UserDefaults.h"
#include "Sources/DesignSystem/Animator.h"
#include "Sources/DesignSystem/Artwork.h"
#include "Sources/DesignSystem/Shapes.h"
#include "Sources/DesignSystem/SourceIcons.h"
#include "Sources/DesignSystem/Surface.h"
#include "Sources/DesignSystem/Tactile.h"

#include <QBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QShowEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace GroundTreatment {

namespace {

struct Key {
    QSize size;
    bool graded;
    T::Appearance appearance;
    qreal scale;
    bool operator==(const Key &) const = default;
};
size_t qHash(const Key &k, size_t seed = 0)
{
    return ::qHash(k.size.width(), seed) ^ ::qHash(k.size.height() * 31 + int(k.graded) * 7 + int(k.appearance), seed)
        ^ ::qHash(k.scale, seed);
}

QHash<Key, QImage> &cache()
{
    static QHash<Key, QImage> images;
    return images;
}

// Saturation scaled about the Rec. 709 luminance, like a colour-matrix filter.
void desaturate(QImage &image, double saturation)
{
    for (int y = 0; y < image.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            const double l = 0.2126 * qRed(p) + 0.7152 * qGreen(p) + 0.0722 * qBlue(p);
            auto mix = [&](int c) { return std::clamp(int(std::lround(l + (c - l) * saturation)), 0, 255); };
            line[x] = qRgba(mix(qRed(p)), mix(qGreen(p)), mix(qBlue(p)), qAlpha(p));
        }
    }
}

const QImage &source()
{
    static const QImage image = [] {
        const auto path = Artwork::resourcePath(QStringLiteral("mineral-abstract"), {QStringLiteral("png")});
        return path ? QImage(*path).convertToFormat(QImage::Format_ARGB32_Premultiplied) : QImage();
    }();
    return image;
}

} // namespace

std::optional<QImage> renderUncached(QSize size, bool graded, T::Appearance appearance, qreal scale)
{
    const QImage &photo = source();
    if (photo.isNull() || size.isEmpty())
        return std::nullopt;
    const QSize pixels = (QSizeF(size) * scale).toSize().expandedTo(QSize(1, 1));
    // Scaled to fill, the overflow cropped about the centre.
    const QSize filled = photo.size().scaled(pixels, Qt::KeepAspectRatioByExpanding);
    QImage scaled = photo.scaled(filled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .copy((filled.width() - pixels.width()) / 2, (filled.height() - pixels.height()) / 2,
                              pixels.width(), pixels.height());
    desaturate(scaled, 0.38);

    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setOpacity(0.62);
    painter.drawImage(0, 0, scaled);
    painter.setOpacity(1);
    const QColor ground = T::ground().resolved(appearance);
    QColor wash = ground;
    wash.setAlphaF(0.3f);
    painter.fillRect(out.rect(), wash);
    if (graded) {
        QLinearGradient grade(0, 0, pixels.width(), 0);
        for (auto [at, opacity] : {std::pair{0.0, 0.94}, {0.5, 0.55}, {1.0, 0.10}}) {
            QColor c = ground;
            c.setAlphaF(float(opacity));
            grade.setColorAt(at, c);
        }
        painter.fillRect(out.rect(), grade);
    }
    painter.end();
    out.setDevicePixelRatio(scale);
    return out;
}

std::optional<QImage> render(QSize size, bool graded, T::Appearance appearance, qreal scale)
{
    const Key key{size, graded, appearance, scale};
    if (const auto it = cache().constFind(key); it != cache().constEnd())
        return *it;
    auto image = renderUncached(size, graded, appearance, scale);
    if (image) {
        if (cache().size() > 32)
            cache().clear();
        cache().insert(key, *image);
    }
    return image;
}

void clearCache() { cache().clear(); }

void paint(QPainter &painter, const QRect &rect, bool graded, T::Appearance appearance)
{
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (const auto image = render(rect.size(), graded, appearance, scale))
        painter.drawImage(rect.topLeft(), *image);
    else
        painter.fillRect(rect, T::well().resolved(appearance));
}

} // namespace GroundTreatment

PhotographicGround::PhotographicGround(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(QString());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PhotographicGround::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    GroundTreatment::paint(painter, rect(), false, T::appearance(this));
}

namespace {

using IconPainter = std::function<void(QPainter &, const QRectF &, const QWidget *)>;

// A button whose label is an optional 20-point icon, 7 apart from its title.
TactileButton *iconTitleButton(QWidget *parent, IconPainter icon, const QString &title, const T::Color &color,
                               QMarginsF padding)
{
    auto *button = new TactileButton(parent);
    button->setStyle({Tactile::Depth::control, 6, true});
    const QFont font = T::system(13, QFont::Medium);
    const QFontMetricsF fm(font);
    const qreal iconWidth = icon ? 20 + 7 : 0;
    const QSizeF size(iconWidth + fm.horizontalAdvance(title), std::max<qreal>(icon ? 20 : 0, fm.height()));
    button->setContent([icon, title, color, font, iconWidth](QPainter &p, const QRectF &r, const QWidget *w) {
        if (icon)
            icon(p, QRectF(r.left(), r.center().y() - 10, 20, 20), w);
        p.setFont(font);
        QColor c = color.resolve(w);
        if (!w->isEnabled())
            c.setAlphaF(0.45f);
        p.setPen(c);
        p.drawText(r.adjusted(iconWidth, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, title);
    }, size, padding);
    button->setAccessibleName(title);
    return button;
}

} // namespace

GradedBanner::GradedBanner(Content content, QWidget *parent) : QWidget(parent), m_content(std::move(content))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(std::lround(m_content.height)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(22, 18, 22, 18);
    row->setSpacing(0);
    m_row = row;

    auto *column = new QWidget(this);
    m_column = column;
    column->setMaximumWidth(480);
    auto *text = new QVBoxLayout(column);
    text->setContentsMargins(0, 0, 0, 0);
    text->setSpacing(6);
    // Both texts keep their full height for the column's width.
    m_headline = new TokenLabel(m_content.headline, T::display(20, QFont::DemiBold), T::ink(), column);
    m_headline->setWrapping(true);
    text->addWidget(m_headline);
    m_message = new TokenLabel(m_content.message, T::system(13, QFont::Normal), T::inkSecondary(), column);
    m_message->setWrapping(true);
    m_message->setLineSpacing(1.5);
    text->addWidget(m_message);

    if (m_content.ctaTitle && m_content.ctaAction) {
        auto *actions = new QHBoxLayout;
        actions->setContentsMargins(0, 8, 0, 0);
        actions->setSpacing(10);
        IconPainter appIcon;
        if (m_content.ctaAppBundleID) {
            const auto identity = m_content.ctaAppBundleID;
            appIcon = [identity](QPainter &p, const QRectF &r, const QWidget *w) {
                AppIcon::paint(p, r, identity, QStringLiteral("app.dashed"), T::inkSecondary().resolve(w));
            };
        }
        m_cta = iconTitleButton(column, appIcon, *m_content.ctaTitle, T::ink(), QMarginsF(12, 6, 12, 6));
        m_cta->setBackground(T::surface(), T::hairline(), 7);
        connect(m_cta, &QAbstractButton::clicked, this, [this] { m_content.ctaAction(); });
        actions->addWidget(m_cta);
        if (m_content.secondaryTitle) {
            IconPainter providerIcon;
            if (m_content.secondaryIcon) {
                const QString name = *m_content.secondaryIcon;
                providerIcon = [name](QPainter &p, const QRectF &r, const QWidget *w) {
                    ProviderIcon::paint(p, r, name, T::inkSecondary().resolve(w));
                };
            }
            m_secondary = iconTitleButton(column, providerIcon, *m_content.secondaryTitle, T::accent(), QMarginsF(10, 6, 10, 6));
            m_secondary->setEnabled(bool(m_content.secondaryAction));
            connect(m_secondary, &QAbstractButton::clicked, this, [this] {
                if (m_content.secondaryAction)
                    m_content.secondaryAction();
            });
            actions->addWidget(m_secondary);
        }
        actions->addStretch(1);
        text->addLayout(actions);
    }
    text->addStretch(1);
    // The column takes the width offered, up to its maximum, and wraps its
    // texts to it; left at its size hint, a word-wrapped label picks a narrow
    // width and its lines run past the banner's fixed height.
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(column, 1, Qt::AlignVCenter);
    row->addSpacing(40);
    row->addStretch(0);

    if (m_content.dismissKey) {
        m_close = new TactileButton(this);
        m_close->setStyle({Tactile::Depth::control, 6, true});
        m_close->setFixedSize(24, 24);
        m_close->setAccessibleName(QStringLiteral("Dismiss"));
        m_close->setToolTip(QStringLiteral("Dismiss"));
        m_close->setContent([](QPainter &p, const QRectF &r, const QWidget *w) {
            Artwork::paintSymbol(p, QStringLiteral("xmark"), QRectF(r.center().x() - 5, r.center().y() - 5, 10, 10),
                                 T::inkSecondary().resolve(w));
        }, QSizeF(24, 24));
        connect(m_close, &QAbstractButton::clicked, this, &GradedBanner::dismiss);
    }
}

bool GradedBanner::storedDismissal(const QString &key)
{
    const QVariant value = Support::UserDefaults::standard().object(key);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

void GradedBanner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The appearance is known once the banner is in its window.
    m_headline->setTokenColor(T::ink());
    m_message->setTokenColor(T::inkSecondary());
    if (m_content.dismissKey && !m_dismissed && storedDismissal(*m_content.dismissKey))
        setDismissed(true, true);
}

void GradedBanner::dismiss()
{
    if (!m_content.dismissKey)
        return;
    setDismissed(true, true);
    Support::UserDefaults::standard().setValue(*m_content.dismissKey, true);
}

void GradedBanner::setDismissed(bool dismissed, bool animated)
{
    if (m_dismissed == dismissed)
        return;
    m_dismissed = dismissed;
    emit dismissedChanged(dismissed);
    if (!dismissed) {
        show();
        return;
    }
    if (!animated || reduceMotion()) {
        hide();
        return;
    }
    // Scale to 0.98 about the top centre while fading out, then leave.
    auto *animator = new Animator(this);
    animator->setValue(0);
    connect(animator, &Animator::valueChanged, this, [this, animator](double v) {
        setProperty("crayoned.exit", v);
        update();
        if (v >= 1 && !animator->isRunning()) {
            hide();
            animator->deleteLater();
        }
    });
    animator->animateTo(1, T::Motion::rubOut(), false);
}

void GradedBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double exit = property("crayoned.exit").toDouble();
    if (exit > 0) {
        const qreal s = 1 - 0.02 * exit;
        painter.translate(width() / 2.0, 0);
        painter.scale(s, s);
        painter.translate(-width() / 2.0, 0);
        painter.setOpacity(1 - exit);
    }
    const QRectF bounds = rect();
    const QPainterPath clip = Shapes::continuousRoundedRect(bounds, 12);
    painter.save();
    painter.setClipPath(clip);
    GroundTreatment::paint(painter, rect(), true, T::appearance(this));
    painter.restore();
    Shapes::strokeInside(painter, bounds, 12, T::hairline().resolve(this, 0.8), 1);
}

void GradedBanner::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The texts never shrink below their height: a column taller than the
    // space inside the 18-point margins stays centred and reaches into them,
    // as far as the banner's fixed height allows.
    const QMargins margins = m_row->contentsMargins();
    const int columnWidth = std::min(m_column->maximumWidth(), width() - margins.left() - margins.right() - 40);
    const int needed = m_column->heightForWidth(columnWidth);
    const int vertical = needed < 0 ? 18 : std::clamp((height() - needed) / 2, 0, 18);
    m_row->setContentsMargins(margins.left(), vertical, margins.right(), vertical);
    if (m_close)
        m_close->move(width() - 8 - m_close->width(), 8);
}
