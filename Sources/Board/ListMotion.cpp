#include "Sources/Board/ListMotion.h"

#include "Sources/DesignSystem/Animator.h"

#include <QGraphicsEffect>
#include <QLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Draws its widget faded and shifted vertically; the shift may reach
// outside the widget's own rectangle.
class MotionEffect : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    void set(qreal opacity, qreal offset)
    {
        if (offset != m_offset) {
            m_offset = offset;
            updateBoundingRect();
        }
        m_opacity = opacity;
        update();
    }

    QRectF boundingRectFor(const QRectF &rect) const override { return rect.united(rect.translated(0, m_offset)); }

protected:
    void draw(QPainter *painter) override
    {
        if (m_opacity <= 0)
            return;
        QPoint origin;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &origin, QGraphicsEffect::NoPad);
        painter->save();
        painter->setOpacity(painter->opacity() * m_opacity);
        painter->drawPixmap(QPointF(origin) + QPointF(0, m_offset), pixmap);
        painter->restore();
    }

private:
    qreal m_opacity = 1;
    qreal m_offset = 0;
};

// What is left of an element that has left the column while it fades.
class Ghost : public QWidget {
public:
    Ghost(QPixmap pixmap, QWidget *parent) : QWidget(parent), m_pixmap(std::move(pixmap))
    {
        setObjectName(QStringLiteral("leavingRow"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    void setOpacity(qreal opacity)
    {
        m_opacity = opacity;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(0, 0, m_pixmap);
    }

private:
    QPixmap m_pixmap;
    qreal m_opacity = 1;
};

// The widget as it draws itself, on a transparent ground: grab() would
// put the window colour behind whatever the widget leaves unpainted.
QPixmap snapshot(QWidget *widget)
{
    const qreal scale = widget->devicePixelRatioF();
    QPixmap pixmap(widget->size() * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    widget->render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
    return pixmap;
}

} // namespace

ListMotion::ListMotion(QWidget *content, std::function<QRect()> visibleArea)
    : QObject(content), m_content(content), m_visibleArea(std::move(visibleArea))
{
    m_clock = new Animator(this);
    connect(m_clock, &Animator::valueChanged, this, [this](double progress) {
        apply(progress);
        if (progress >= 1 && !m_clock->isRunning())
            clear();
    });
}

ListMotion::~ListMotion() = default;

bool ListMotion::isRunning() const { return !m_moving.isEmpty() || !m_ghosts.isEmpty(); }

QList<QWidget *> ListMotion::leaving() const
{
    QList<QWidget *> out;
    for (const Leaving &l : m_ghosts)
        if (l.ghost)
            out << l.ghost.data();
    return out;
}

void ListMotion::prepare(const Elements &elements, const QSet<QString> &before, const QSet<QString> &after)
{
    finish();
    cancel();
    m_prepared = true;
    m_before = before;
    const QRect visible = m_visibleArea();
    for (auto it = elements.cbegin(); it != elements.cend(); ++it) {
        QWidget *widget = it.value();
        if (!widget || !widget->isVisibleTo(m_content))
            continue;
        const QRect geometry = widget->geometry();
        if (after.contains(it.key()))
            m_oldGeometry.insert(it.key(), geometry);
        else if (geometry.intersects(visible))
            m_leavingShots.append({it.key(), geometry, snapshot(widget)});
    }
}

void ListMotion::cancel()
{
    m_prepared = false;
    m_before.clear();
    m_oldGeometry.clear();
    m_leavingShots.clear();
}

void ListMotion::play(const Elements &elements, const std::function<Entrance(const QString &key)> &entrance,
                      const T::Motion::Animation &animation, const Exit &exit)
{
    if (!m_prepared)
        return;
    // Lay the column out now, in a content at least as tall as it needs, so
    // the new places are known before the first frame.
    if (QLayout *layout = m_content->layout()) {
        const int needed = layout->hasHeightForWidth() ? layout->totalHeightForWidth(m_content->width())
                                                       : layout->totalSizeHint().height();
        if (needed > m_content->height())
            m_content->resize(m_content->width(), needed);
        layout->activate();
    }
    const QRect visible = m_visibleArea();
    for (auto it = elements.cbegin(); it != elements.cend(); ++it) {
        QWidget *widget = it.value();
        if (!widget || !widget->isVisibleTo(m_content))
            continue;
        const QRect now = widget->geometry();
        if (!m_before.contains(it.key())) {
            if (now.intersects(visible))
                m_moving.append({widget, 0, entrance(it.key()).offset});
            continue;
        }
        const auto old = m_oldGeometry.constFind(it.key());
        if (old == m_oldGeometry.cend() || old->y() == now.y())
            continue;
        if (now.intersects(visible) || old->intersects(visible))
            m_moving.append({widget, 1, qreal(old->y() - now.y())});
    }
    for (const Shot &shot : std::as_const(m_leavingShots)) {
        auto *ghost = new Ghost(shot.pixmap, m_content);
        ghost->setGeometry(shot.geometry);
        ghost->lower();
        ghost->show();
        m_ghosts.append({ghost, shot.geometry.topLeft(), exit ? exit(shot.key) : 0.0});
    }
    cancel();
    if (m_moving.isEmpty() && m_ghosts.isEmpty())
        return;
    for (const Moving &m : std::as_const(m_moving))
        m.widget->setGraphicsEffect(new MotionEffect(m.widget));
    m_clock->setValue(0);
    apply(0);
    m_clock->animateTo(1, animation, false);
}

void ListMotion::apply(double progress)
{
    for (const Moving &m : std::as_const(m_moving)) {
        if (!m.widget)
            continue;
        if (auto *effect = dynamic_cast<MotionEffect *>(m.widget->graphicsEffect()))
            effect->set(std::clamp(m.fromOpacity + (1 - m.fromOpacity) * progress, 0.0, 1.0),
                        m.fromOffset * (1 - progress));
    }
    for (const Leaving &l : std::as_const(m_ghosts)) {
        if (!l.ghost)
            continue;
        static_cast<Ghost *>(l.ghost.data())->setOpacity(std::clamp(1 - progress, 0.0, 1.0));
        if (l.offset != 0)
            l.ghost->move(l.origin + QPoint(0, int(std::lround(l.offset * progress))));
    }
}

void ListMotion::finish()
{
    if (m_clock->isRunning())
        m_clock->setValue(1);
    clear();
}

void ListMotion::clear()
{
    for (const Moving &m : std::as_const(m_moving))
        if (m.widget && dynamic_cast<MotionEffect *>(m.widget->graphicsEffect()))
            m.widget->setGraphicsEffect(nullptr);
    m_moving.clear();
    for (const Leaving &l : std::as_const(m_ghosts))
        delete l.ghost.data();
    m_ghosts.clear();
}
