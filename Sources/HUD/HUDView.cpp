#include "Sources/HUD/HUDView.h"

#include "Sources/DesignSystem/Animator.h"
#include "Sources/DesignSystem/Artwork.h"
#include "Sources/DesignSystem/CrayonTickShape.h"
#include "Sources/DesignSystem/Shapes.h"
#include "Sources/DesignSystem/SourceIcons.h"
#include "Sources/DesignSystem/Theme.h"
#include "Sources/DesignSystem/Typography.h"
#include "Sources/HUD/HUDComponents.h"
#include "Sources/HUD/HUDLayout.h"
#include "Sources/HUD/HUDSource.h"

#include "APPKit/Support/Text.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {

bool hasProgress(const HUDContent &content)
{
    auto in = [](const HUDRow &row) {
        return std::any_of(row.items.begin(), row.items.end(),
                           [](const HUDItem &i) { return i.kind == HUDItem::Kind::progress; });
    };
    if (content.wings && (in(content.left) || in(content.right)))
        return true;
    return std::any_of(content.rows.begin(), content.rows.end(), in);
}

// The HUD's source icon: the brand artwork of a Gmail or LinkedIn source
// (by application name only), else the application's own icon, else the
// conversation symbol.
void paintSourceIcon(QPainter &painter, const QRectF &rect, const QString &appName, const QString &bundleID)
{
    const QString name = Support::Text::lowercased(appName);
    if (name == QLatin1String("gmail") || name == QLatin1String("linkedin"))
        if (const auto image = ProviderArtwork::sourceImage(name)) {
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.setClipPath(Shapes::continuousRoundedRect(rect, rect.width() * 0.22));
            const QSizeF fitted = QSizeF(image->size()).scaled(rect.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(rect.center().x() - fitted.width() / 2, rect.center().y() - fitted.height() / 2,
                                     fitted.width(), fitted.height()), *image);
            painter.restore();
            return;
        }
    AppIcon::paint(painter, rect, bundleID.isEmpty() ? std::nullopt : std::optional<QString>(bundleID),
                   QStringLiteral("bubble.left.and.bubble.right"), QColor::fromRgbF(1, 1, 1, 0.72f));
}

} // namespace

HUDView::HUDView(HUDSource *source, QSizeF notch, bool hasPhysicalNotch, QWidget *parent)
    : QWidget(parent), m_source(source), m_notch(notch), m_hasPhysicalNotch(hasPhysicalNotch),
      m_width(new Animator(this)), m_height(new Animator(this)), m_level(new Animator(this)), m_peak(new Animator(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(panelSize);
    m_now = [] { return QDateTime::currentDateTimeUtc(); };
    m_legend = [] { return QStringLiteral("Right Ctrl"); };
    m_ticker.setInterval(1000 / 60);
    connect(&m_ticker, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    for (Animator *a : {m_width, m_height}) {
        connect(a, &Animator::valueChanged, this, [this] {
            update();
            emit shapeChanged();
        });
    }
    for (Animator *a : {m_level, m_peak})
        connect(a, &Animator::valueChanged, this, qOverload<>(&QWidget::update));
    const QSizeF size = targetSize();
    m_width->setValue(size.width());
    m_height->setValue(size.height());
    if (m_source) {
        connect(m_source, &HUDSource::stateChanged, this, &HUDView::onStateChanged);
        connect(m_source, &HUDSource::levelChanged, this, [this] {
            m_level->animateTo(LiveWaveform::sanitized(m_source->level()), T::Motion::easeOut(0.09), reduceMotion());
        });
        connect(m_source, &HUDSource::bandsChanged, this, [this] {
            m_peak->animateTo(LiveWaveform::peak(m_source->bands()), T::Motion::easeOut(0.08), reduceMotion());
        });
    }
    onStateChanged();
}

void HUDView::setReduceMotion(std::function<bool()> reduceMotion)
{
    m_reduceMotion = std::move(reduceMotion);
    updateTicker();
}

void HUDView::setLegend(std::function<QString()> legend)
{
    m_legend = std::move(legend);
    onStateChanged();
}

void HUDView::setTabInsertion(std::function<bool()> tabInsertion)
{
    m_tabInsertion = std::move(tabInsertion);
    onStateChanged();
}

void HUDView::setNow(std::function<QDateTime()> now) { m_now = std::move(now); }

bool HUDView::reduceMotion() const { return m_reduceMotion && m_reduceMotion(); }

HUDContent HUDView::content() const
{
    const HUDState state = m_source ? m_source->state() : HUDState::hidden();
    const QString legend = m_legend ? m_legend() : QString();
    const bool tabInsertion = !m_tabInsertion || m_tabInsertion();
    return m_hasPhysicalNotch ? HUDDescription::notched(state, legend, tabInsertion)
                              : HUDDescription::floating(state, legend, tabInsertion);
}

QSizeF HUDView::targetSize() const
{
    return HUDLayout::size(m_source ? m_source->state() : HUDState::hidden(), m_notch, m_hasPhysicalNotch);
}

QRectF HUDView::shapeRect() const
{
    const qreal w = m_width->value(), h = m_height->value();
    return QRectF((width() - w) / 2, 0, w, h);
}

void HUDView::onStateChanged()
{
    const QSizeF size = targetSize();
    m_width->animateTo(size.width(), T::Motion::drop(), reduceMotion());
    m_height->animateTo(size.height(), T::Motion::drop(), reduceMotion());
    const HUDContent c = content();
    setAccessibleName(c.accessibleLabel());
    updateTicker();
    update();
    emit shapeChanged();
}

void HUDView::updateTicker()
{
    // The progress glyph moves at 60 Hz only while it shows and may move.
    const bool wanted = isVisible() && !reduceMotion() && hasProgress(content());
    if (wanted && !m_ticker.isActive())
        m_ticker.start();
    else if (!wanted)
        m_ticker.stop();
}

void HUDView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateTicker();
}

void HUDView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_ticker.stop();
}

void HUDView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintFrame(painter);
}

void HUDView::paintFrame(QPainter &painter)
{
    const HUDState state = m_source ? m_source->state() : HUDState::hidden();
    if (state.is<HUDState::Hidden>())
        return; // no ground and no content while hidden
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = shapeRect();
    const QPainterPath notch = NotchShape::path(shape, 15, 9);
    painter.fillPath(notch, T::HUD::ground());
    painter.save();
    painter.setClipPath(notch);
    const HUDContent c = content();
    const qreal h = m_notch.height();
    if (c.wings) {
        // Two wings beside the notch's hole, then the band below it.
        const qreal wing = std::max<qreal>((shape.width() - m_notch.width() - 26) / 2, 0);
        const QRectF left(shape.left() + 13, shape.top(), wing, h);
        const QRectF right(shape.right() - 13 - wing, shape.top(), wing, h);
        paintRow(painter, c.left, left, Qt::AlignLeft);
        paintRow(painter, c.right, right, Qt::AlignRight);
        const bool reply = state.is<HUDState::Reply>();
        QRectF band(shape.left() + 15, shape.top() + h + (reply ? 6 : 0), shape.width() - 30,
                    std::max<qreal>(shape.height() - h - (reply ? 16 : 0), 0));
        qreal y = band.top();
        qreal total = 0;
        for (const HUDRow &row : c.rows)
            total += rowHeight(row, band.width());
        total += c.rowSpacing * qreal(std::max<size_t>(c.rows.size(), 1) - 1);
        if (!reply)
            y = band.center().y() - total / 2;
        for (const HUDRow &row : c.rows) {
            const qreal rh = rowHeight(row, band.width());
            paintRow(painter, row, QRectF(band.left(), y, band.width(), rh),
                     reply ? Qt::AlignLeft : Qt::AlignHCenter);
            y += rh + c.rowSpacing;
        }
    } else {
        const QSizeF floatingSize = HUDLayout::size(state, m_notch, false);
        const QRectF frame(shape.center().x() - floatingSize.width() / 2 + 15,
                           shape.top() + (m_hasPhysicalNotch ? h : 0), floatingSize.width() - 30,
                           m_hasPhysicalNotch ? std::max<qreal>(shape.height() - h, 0) : floatingSize.height());
        qreal total = 0;
        for (const HUDRow &row : c.rows)
            total += rowHeight(row, frame.width() - row.indent);
        total += c.rowSpacing * qreal(std::max<size_t>(c.rows.size(), 1) - 1);
        qreal y = frame.center().y() - total / 2;
        for (const HUDRow &row : c.rows) {
            const qreal rh = rowHeight(row, frame.width() - row.indent);
            paintRow(painter, row, QRectF(frame.left() + row.indent, y, frame.width() - row.indent, rh),
                     c.rows.size() == 1 && row.items.size() == 1 ? Qt::AlignHCenter : Qt::AlignLeft);
            y += rh + c.rowSpacing;
        }
    }
    painter.restore();
}

qreal HUDView::rowHeight(const HUDRow &row, qreal width) const
{
    qreal tallest = 0;
    for (const HUDItem &item : row.items) {
        if (item.kind == HUDItem::Kind::text && (item.fill || item.maxLines != 1)) {
            const QFontMetricsF m(item.font());
            const int lines = int(Typography::lines(item.text, item.font(), width, item.maxLines).size());
            tallest = std::max(tallest, lines * m.height() + std::max(lines - 1, 0) * item.lineSpacing);
        } else {
            tallest = std::max(tallest, item.naturalSize().height());
        }
    }
    return tallest;
}

void HUDView::paintRow(QPainter &painter, const HUDRow &row, const QRectF &rect, Qt::Alignment alignment)
{
    if (row.items.empty())
        return;
    std::vector<qreal> widths = HUDDescription::layoutRow(row, rect.width());
    qreal total = row.spacing * qreal(row.items.size() - 1);
    for (qreal w : widths)
        total += w;
    qreal x = rect.left();
    if (alignment & Qt::AlignRight)
        x = rect.right() - total;
    else if (alignment & Qt::AlignHCenter)
        x = rect.center().x() - total / 2;
    for (size_t i = 0; i < row.items.size(); ++i) {
        const HUDItem &item = row.items[i];
        const qreal w = widths[i];
        const qreal h = item.kind == HUDItem::Kind::text && (item.fill || item.maxLines != 1) ? rect.height()
                                                                                             : item.naturalSize().height();
        paintItem(painter, item, QRectF(x, rect.center().y() - h / 2, w, h));
        x += w + row.spacing;
    }
}

void HUDView::paintItem(QPainter &painter, const HUDItem &item, const QRectF &rect)
{
    using K = HUDItem::Kind;
    switch (item.kind) {
    case K::text:
        if (rect.width() <= 0)
            return;
        painter.setPen(item.color);
        Typography::draw(painter, rect, item.text, item.font(), item.maxLines, item.lineSpacing);
        return;
    case K::symbol: {
        const qreal s = item.fontSize * 1.05;
        Artwork::paintSymbol(painter, item.text, QRectF(rect.center().x() - s / 2, rect.center().y() - s / 2, s, s), item.color);
        return;
    }
    case K::waveform:
        LiveWaveform::paint(painter, rect, m_level->value(), m_peak->value());
        return;
    case K::progress:
        CrayonProgress::paint(painter, rect, item.color, CrayonProgress::phase(m_now()), reduceMotion());
        return;
    case K::tick: {
        painter.save();
        painter.translate(rect.topLeft());
        QPen pen(item.color, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(CrayonTickShape::path(QRectF(0, 0, 12, 12), 1));
        painter.restore();
        return;
    }
    case K::keycap:
        HUDKeycap::paint(painter, rect, item.text);
        return;
    case K::sourceIcon:
        paintSourceIcon(painter, rect, item.appName, item.bundleID);
        return;
    case K::spacer:
        return;
    }
}
