#include "Sources/Cards/CardRow.h"

#include "APPKit/Support/RelativeDate.h"
#include "Sources/Cards/LimitedText.h"
#include "Sources/DesignSystem/Animator.h"
#include "Sources/DesignSystem/CrayonOutline.h"
#include "Sources/DesignSystem/Shapes.h"
#include "Sources/DesignSystem/SourceIcons.h"
#include "Sources/DesignSystem/Surface.h"

#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

using Cards::Card;
using Cards::CardUrgency;

namespace CardRows {

bool isUrgent(CardUrgency urgency) { return urgency == CardUrgency::overdue || urgency == CardUrgency::today; }

Model model(const Card &card, CardUrgency urgency, bool isSelected, const QDateTime &now,
            const Support::Calendar &calendar, const QString &localeName)
{
    Model m;
    const bool open = card.isOpen();
    const bool washed = open && isUrgent(urgency);
    m.fill = washed ? Model::Fill::holdWash : Model::Fill::surface;
    m.edge = washed ? Model::Edge::crayonOutline : (isSelected ? Model::Edge::none : Model::Edge::hairline);
    m.selectionBorder = isSelected;
    m.emphasisedPromise = open;
    const std::optional<QString> detail = card.detailLine(calendar);
    if (open) {
        m.pillText = card.lateness(now, calendar);
        if (!m.pillText)
            m.pillText = detail;
        m.pillInCapsule = m.pillText && isUrgent(urgency);
    }
    m.showsTick = !open;
    if (open) {
        m.statusText = QStringLiteral("Open \u00b7 ")
                       + Support::RelativeDate::format(card.createdAt, now, Support::RelativeDate::Style::wide,
                                                       localeName);
    } else {
        m.statusText = QStringLiteral("Closed ")
                       + Support::RelativeDate::format(card.closedAt.value_or(card.lastEventAt), now,
                                                       Support::RelativeDate::Style::wide, localeName);
    }
    QStringList parts{card.promise};
    if (card.source)
        parts << QStringLiteral("from ") + card.source->displayLine();
    if (detail)
        parts << *detail;
    parts << (open ? QStringLiteral("open") : QStringLiteral("closed"));
    m.accessibilityText = parts.join(QStringLiteral(", "));
    m.menu = {open ? QStringLiteral("Close") : QStringLiteral("Reopen"), QStringLiteral("Copy as Markdown"), QString(),
              QStringLiteral("Rub out")};
    return m;
}

bool drawsIn(const Card &card, const QDateTime &now, bool reduceMotion)
{
    return card.isOpen() && !reduceMotion && card.createdAt.isValid() && card.createdAt.msecsTo(now) < 10'000;
}

} // namespace CardRows

namespace {
constexpr qreal radius = 10;
constexpr int drawInDelayMs = 140;

// A card row reads as one button carrying the row's label; the row open in
// the detail pane also carries the selected state.
class CardRowAccessible : public QAccessibleWidget {
public:
    explicit CardRowAccessible(CardRow *row) : QAccessibleWidget(row, QAccessible::Button) {}

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.selectable = true;
        state.selected = static_cast<CardRow *>(widget())->rowModel().selectionBorder;
        return state;
    }
    // The row is read by its label alone, not its texts one by one.
    int childCount() const override { return 0; }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QStringList actionNames() const override
    {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString &name) override
    {
        if (name == pressAction())
            static_cast<CardRow *>(widget())->click();
        else
            QAccessibleWidget::doAction(name);
    }
};

QAccessibleInterface *cardRowAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("CardRow") && object && object->isWidgetType())
        return new CardRowAccessible(static_cast<CardRow *>(object));
    return nullptr;
}

} // namespace

// The due line: one line of semibold text, cut with an ellipsis when the row
// is narrow. Urgent: in the hold colour on a washed capsule with a faint
// hold edge; otherwise plain secondary text.
class CardRow::DuePill : public QWidget {
public:
    explicit DuePill(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    void set(const QString &text, bool capsule)
    {
        if (text == m_text && capsule == m_capsule)
            return;
        m_text = text;
        m_capsule = capsule;
        updateGeometry();
        update();
    }
    const QString &text() const { return m_text; }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(pillFont());
        return QSizeF(metrics.horizontalAdvance(m_text) + 2 * padding().width() + 1,
                      metrics.height() + 2 * padding().height())
            .toSize();
    }
    QSize minimumSizeHint() const override
    {
        const QFontMetricsF metrics(pillFont());
        const qreal ellipsis = metrics.horizontalAdvance(QStringLiteral("\u2026"));
        return QSizeF(std::min<qreal>(sizeHint().width(), ellipsis + 2 * padding().width() + 1),
                      sizeHint().height())
            .toSize();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = rect();
        if (m_capsule) {
            const qreal capsule = bounds.height() / 2;
            painter.fillPath(Shapes::continuousRoundedRect(bounds, capsule), T::holdWash().resolve(this));
            Shapes::strokeInside(painter, bounds, capsule, T::hold().resolve(this, 0.38), 1);
        }
        painter.setFont(pillFont());
        painter.setPen(m_capsule ? T::hold().resolve(this) : T::inkSecondary().resolve(this));
        const QRectF text = bounds.adjusted(padding().width(), padding().height(), -padding().width(),
                                            -padding().height());
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(pillFont()).elidedText(m_text, Qt::ElideRight, text.width()));
    }

private:
    QSizeF padding() const { return m_capsule ? QSizeF(7, 3) : QSizeF(0, 0); }
    QFont pillFont() const { return T::system(11.5, QFont::DemiBold); }

    QString m_text;
    bool m_capsule = false;
};

// The row's edge, drawn over its content: the selection border, the crayon
// ring or the hairline. Takes no clicks.
class CardRow::Edge : public QWidget {
public:
    explicit Edge(CardRow *row) : QWidget(row), m_row(row)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const CardRows::Model &m = m_row->m_model;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF inner = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m.selectionBorder) {
            painter.setPen(QPen(T::ink().resolve(this, 0.22), 1));
            painter.drawRoundedRect(inner, radius, radius);
        }
        switch (m.edge) {
        case CardRows::Model::Edge::crayonOutline:
            CrayonOutline::paint(painter, size(), m_row->m_card.id.toString(QUuid::WithoutBraces).toUpper(),
                                 T::hold().resolve(this), radius, 1.8, m_row->outlineProgress());
            break;
        case CardRows::Model::Edge::hairline:
            painter.setPen(QPen(T::hairline().resolve(this, 0.7), 1));
            painter.drawRoundedRect(inner, radius, radius);
            break;
        case CardRows::Model::Edge::none:
            break;
        }
    }

private:
    CardRow *m_row;
};

CardRow::CardRow(Card card, CardUrgency urgency, bool isSelected, Actions actions, Environment environment,
                 QWidget *parent)
    : TactileButton(parent), m_card(std::move(card)), m_urgency(urgency), m_selected(isSelected),
      m_actions(std::move(actions)), m_env(std::move(environment))
{
    static const bool accessibleInstalled = [] {
        QAccessible::installFactory(cardRowAccessible);
        return true;
    }();
    (void)accessibleInstalled;
    setObjectName(QStringLiteral("cardRow"));
    setStyle({Tactile::Depth::surface, std::nullopt, false});
    setReduceMotion(m_env.reduceMotion);
    // A click takes the focus, so a field that commits on focus loss
    // commits before the selection changes.
    setFocusPolicy(Qt::StrongFocus);
    setCheckable(false);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_outline = new Animator(this);
    m_outline->setValue(1);
    m_confirmation = new Animator(this);
    m_confirmation->setValue(1);
    connect(m_outline, &Animator::valueChanged, this, [this] { m_edge->update(); });
    connect(m_confirmation, &Animator::valueChanged, this, [this](double v) {
        if (m_tick)
            m_tick->setProgress(v);
    });

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    m_promise = new LimitedText(m_card.promise, T::system(15, QFont::Medium), T::ink(), 3, this);
    m_promise->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_promise);

    m_sourceLine = new QWidget(this);
    m_sourceLine->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(m_sourceLine);

    auto *bottom = new QWidget(this);
    bottom->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_bottom = new QHBoxLayout(bottom);
    m_bottom->setContentsMargins(0, 0, 0, 0);
    m_bottom->setSpacing(8);
    m_pill = new DuePill(bottom);
    m_bottom->addWidget(m_pill, 0);
    m_bottom->addStretch(1);
    auto *status = new QWidget(bottom);
    auto *statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(5);
    m_tick = new CrayonConfirmation(11, status);
    m_tick->color = T::accent().resolve(this);
    m_tick->thickness = 1.9;
    statusLayout->addWidget(m_tick);
    m_status = new TokenLabel(QString(), T::system(11, QFont::Normal), T::inkSecondary(), status);
    statusLayout->addWidget(m_status);
    m_bottom->addWidget(status);
    column->addWidget(bottom);

    m_edge = new Edge(this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_actions.onSelect)
            m_actions.onSelect();
    });
    rebuild();
}

bool CardRow::reduceMotion() const { return m_env.reduceMotion.value_or(T::reduceMotion()); }

double CardRow::outlineProgress() const { return m_outline->value(); }

double CardRow::confirmationProgress() const { return m_confirmation->value(); }

void CardRow::setCard(const Card &card, CardUrgency urgency, bool isSelected)
{
    const bool closing = m_appeared && m_card.isOpen() && !card.isOpen();
    m_card = card;
    m_urgency = urgency;
    m_selected = isSelected;
    rebuild();
    if (closing) {
        if (reduceMotion()) {
            m_confirmation->setValue(1);
        } else {
            m_confirmation->setValue(0);
            m_confirmation->animateTo(1, T::Motion::draw(), false);
        }
        m_tick->setProgress(m_confirmation->value());
    }
}

void CardRow::rebuild()
{
    const QDateTime now = m_env.now();
    m_model = CardRows::model(m_card, m_urgency, m_selected, now, m_env.calendar, m_env.localeName);
    const bool washed = m_model.fill == CardRows::Model::Fill::holdWash;
    setBackground(washed ? T::holdWash() : T::surface(), std::nullopt, radius);

    m_promise->setText(m_card.promise);
    m_promise->setTextFont(T::system(15, m_model.emphasisedPromise ? QFont::Medium : QFont::Normal));
    m_promise->setTokenColor(m_model.emphasisedPromise ? T::ink() : T::inkSecondary());

    // The source line is rebuilt: its icon depends on the source.
    delete m_sourceLine->layout();
    qDeleteAll(m_sourceLine->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    if (m_card.source) {
        auto *layout = new QHBoxLayout(m_sourceLine);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(5);
        layout->addWidget(new SourceAppIcon(*m_card.source, 12, m_sourceLine));
        auto *line = new TokenLabel(m_card.source->displayLine(), T::system(11, QFont::Normal), T::inkSecondary(),
                                    m_sourceLine);
        line->setMinimumWidth(0);
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        layout->addWidget(line, 1);
        m_sourceLine->show();
    } else {
        m_sourceLine->hide();
    }

    m_pill->setVisible(m_model.pillText.has_value());
    m_pill->set(m_model.pillText.value_or(QString()), m_model.pillInCapsule);
    m_tick->setVisible(m_model.showsTick);
    m_tick->setProgress(m_confirmation->value());
    m_status->setText(m_model.statusText);

    setAccessibleName(m_model.accessibilityText);
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    setToolTip(QString());
    m_edge->raise();
    m_edge->update();
    update();
}

void CardRow::showEvent(QShowEvent *event)
{
    TactileButton::showEvent(event);
    if (m_appeared)
        return;
    m_appeared = true;
    if (!CardRows::drawsIn(m_card, m_env.now(), reduceMotion()))
        return;
    m_outline->setValue(0);
    m_edge->update();
    QTimer::singleShot(drawInDelayMs, this, [this] { m_outline->animateTo(1, T::Motion::draw(), reduceMotion()); });
}

void CardRow::resizeEvent(QResizeEvent *event)
{
    TactileButton::resizeEvent(event);
    m_edge->setGeometry(rect());
}

QMenu *CardRow::makeMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    const std::function<void()> calls[] = {m_actions.onToggleStatus, m_actions.onCopyMarkdown, {},
                                           m_actions.onRubOut};
    for (qsizetype i = 0; i < m_model.menu.size(); ++i) {
        if (m_model.menu[i].isEmpty()) {
            menu->addSeparator();
            continue;
        }
        const std::function<void()> call = calls[i];
        menu->addAction(m_model.menu[i], menu, [call] {
            if (call)
                call();
        });
    }
    return menu;
}

void CardRow::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = makeMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
