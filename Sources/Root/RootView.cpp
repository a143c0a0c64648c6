#include "Sources/Root/RootView.h"

#include "Sources/App/AppModel.h"
#include "Sources/App/HoldKeyTexts.h"
#include "Sources/DesignSystem/Animator.h"
#include "Sources/DesignSystem/Artwork.h"
#include "Sources/DesignSystem/Brand.h"
#include "Sources/DesignSystem/Shapes.h"
#include "Sources/DesignSystem/Surface.h"
#include "Sources/DesignSystem/Tactile.h"
#include "Sources/Root/RailAccount.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int railWidth = 232;
constexpr qreal pageRadius = 14;
constexpr qreal pageRise = 6;
const char *hiddenProperty = "crayonedAccessibilityHidden";

// A container that keeps its subtree out of the accessibility tree while
// its hidden property is set (under the settings overlay or the tour).
class ShellContent : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

class HidingAccessible : public QAccessibleWidget {
public:
    explicit HidingAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Grouping) {}
    bool hidden() const { return widget()->property(hiddenProperty).toBool(); }
    int childCount() const override { return hidden() ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface *child(int index) const override { return hidden() ? nullptr : QAccessibleWidget::child(index); }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (hidden())
            s.invisible = true;
        return s;
    }
};

QAccessibleInterface *shellAccessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("ShellContent") && object && object->isWidgetType())
        return new HidingAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

// The rail draws the selection pill under its items.
class RailWidget : public QWidget {
public:
    RailWidget(std::function<QRectF()> pill, QWidget *parent) : QWidget(parent), m_pill(std::move(pill))
    {
        setObjectName(QStringLiteral("rail"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QRectF pill = m_pill();
        if (pill.isEmpty())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(Shapes::continuousRoundedRect(pill, 6), T::well().resolve(this));
    }

private:
    std::function<QRectF()> m_pill;
};

// The raised card the page sits on.
class PageCard : public QWidget {
public:
    using QWidget::QWidget;
    QRectF cardRect() const { return QRectF(rect()).adjusted(0, 12, -12, -12); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF card = cardRect();
        // Shadow: ink at 0.07, blurred by 16, 5 down.
        for (int i = 8; i >= 1; --i) {
            QColor shadow = T::ink().resolve(this, 0.07 / 8);
            painter.fillPath(Shapes::continuousRoundedRect(card.translated(0, 5).adjusted(-i, -i, i, i), pageRadius + i),
                             shadow);
        }
        painter.fillPath(Shapes::continuousRoundedRect(card, pageRadius), T::surface().resolve(this));
    }
    void paintOver(QPainter &painter) const
    {
        Shapes::strokeInside(painter, cardRect(), pageRadius, T::hairline().resolve(this, 0.6), 1);
    }
};

// The page's hairline border, above the page's own drawing.
class PageBorder : public QWidget {
public:
    explicit PageBorder(QWidget *parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Shapes::strokeInside(painter, QRectF(rect()), pageRadius, T::hairline().resolve(this, 0.6), 1);
    }
};

// The page switch: the old page sinks and fades out while the new one
// rises and fades in, drawn from their pixmaps.
class PageTransition : public QWidget {
public:
    PageTransition(QPixmap from, QPixmap to, QWidget *parent)
        : QWidget(parent), m_from(std::move(from)), m_to(std::move(to))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setProgress(double p)
    {
        m_progress = std::clamp(p, 0.0, 1.0);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QPainterPath clip = Shapes::continuousRoundedRect(QRectF(rect()), pageRadius);
        painter.setClipPath(clip);
        painter.setOpacity(1 - m_progress);
        painter.drawPixmap(QPointF(0, pageRise * m_progress), m_from);
        painter.setOpacity(m_progress);
        painter.drawPixmap(QPointF(0, pageRise * (1 - m_progress)), m_to);
    }

private:
    QPixmap m_from;
    QPixmap m_to;
    double m_progress = 0;
};

// The settings overlay growing from 0.97 of its size as it fades in, or
// shrinking as it fades out, drawn from its pixmap.
class OverlayTransition : public QWidget {
public:
    OverlayTransition(QPixmap pixmap, QWidget *parent) : QWidget(parent), m_pixmap(std::move(pixmap))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setProgress(double p)
    {
        m_progress = std::clamp(p, 0.0, 1.0);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const qreal scale = 0.97 + 0.03 * m_progress;
        const QPointF centre = QRectF(rect()).center();
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
        painter.setOpacity(m_progress);
        painter.drawPixmap(QPointF(0, 0), m_pixmap);
    }

private:
    QPixmap m_pixmap;
    double m_progress = 0;
};

// Runs an overlay transition from `from` to `to` and removes it at the end,
// then calls `done`.
void runOverlayTransition(QWidget *host, QPixmap pixmap, double from, double to, std::function<void()> done)
{
    auto *transition = new OverlayTransition(std::move(pixmap), host);
    transition->setGeometry(host->rect());
    transition->setProgress(from);
    transition->show();
    transition->raise();
    auto *clock = new Animator(transition);
    clock->setValue(from);
    QObject::connect(clock, &Animator::valueChanged, transition, [transition, to, done](double value) {
        transition->setProgress(value);
        if (std::abs(value - to) < 1e-9 || (to > 0.5 ? value >= to : value <= to)) {
            transition->deleteLater();
            if (done)
                done();
        }
    });
    clock->animateTo(to, T::Motion::overlay(), false);
}

struct RailEntry {
    QString title;
    QString symbol;
    Navigation::Pane pane;
};

const QList<RailEntry> &railEntries()
{
    static const QList<RailEntry> entries{
        {QStringLiteral("Vedizuvizor"), QStringLiteral("square.grid.2x2"), Navigation::Pane::vedizuvizor},
        {QStringLiteral("Cards"), QStringLiteral("rectangle.stack"), Navigation::Pane::board},
        {QStringLiteral("Week"), QStringLiteral("calendar"), Navigation::Pane::week},
    };
    return entries;
}

} // namespace

std::optional<RootView::Warning> RootView::warning(Capture::HotkeyTap::Health health,
                                                   Capture::PermissionState accessibility,
                                                   Platform::Permissions::InputMonitoring inputMonitoring,
                                                   const QString &legend)
{
    using Health = Capture::HotkeyTap::Health;
    switch (health) {
    case Health::running:
        return std::nullopt;
    case Health::dead:
        return Warning{HoldKeyTexts::hotkeyStopped(), QStringLiteral("exclamationmark.triangle.fill")};
    case Health::secureInput: // never reported on this desktop
        return Warning{HoldKeyTexts::passwordFieldBlocking(), QStringLiteral("lock.fill")};
    case Health::unauthorised:
        if (accessibility != Capture::PermissionState::granted)
            return Warning{HoldKeyTexts::grantAccessibility(legend), QStringLiteral("hand.raised.fill")};
        if (inputMonitoring == Platform::Permissions::InputMonitoring::denied)
            return Warning{HoldKeyTexts::needsShortcut(), QStringLiteral("hand.raised.fill")};
        return Warning{HoldKeyTexts::unavailableOnDisplay(legend), QStringLiteral("hand.raised.fill")};
    }
    return std::nullopt;
}

RootView::RootView(AppModel &model, QWidget *parent) : RootView(model, Environment{}, parent) {}

RootView::RootView(AppModel &model, Environment environment, QWidget *parent)
    : QWidget(parent), m_model(model), m_env(std::move(environment))
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(shellAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    if (!m_env.inputMonitoring)
        m_env.inputMonitoring = [] { return Platform::Permissions::inputMonitoring(); };
    if (!m_env.legend)
        m_env.legend = [] { return Platform::holdKeyLegend(); };

    setObjectName(QStringLiteral("rootView"));
    setMinimumSize(1120, 720);
    m_pill = new Animator(this);
    connect(m_pill, &Animator::valueChanged, this, [this] {
        if (m_rail)
            m_rail->update();
    });

    m_content = new ShellContent(this);
    m_content->setObjectName(QStringLiteral("shellContent"));
    auto *row = new QHBoxLayout(m_content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_rail = buildRail();
    row->addWidget(m_rail);
    m_pageCard = new PageCard(m_content);
    m_pageCard->setObjectName(QStringLiteral("pageCard"));
    row->addWidget(m_pageCard, 1);

    connect(&m_model, &AppModel::navigationChanged, this, &RootView::refresh);
    connect(&m_model, &AppModel::tapHealthChanged, this, &RootView::refresh);
    connect(&m_model, &AppModel::newCardsBadgeChanged, this, &RootView::refresh);
    connect(&m_model.permissions, &PermissionsModel::changed, this, &RootView::refresh);
    refresh();
}

QWidget *RootView::make(AppModel &model, QWidget *parent)
{
    Environment env;
    env.account = &model.account;
    env.notesSync = &model.notesSync;
    AppModel *m = &model;
    env.tourShowing = [m] { return m->onboarding.step().has_value(); };
    env.reportWindow = [owner = QPointer<AppModel>(m)](QWidget *window) {
        if (owner)
            owner->setMainWindow(window);
    };
    auto *view = new RootView(model, std::move(env), parent);
    QObject::connect(&model.onboarding, &OnboardingModel::stepChanged, view, [view] { view->refresh(); });
    return view;
}

bool RootView::reduceMotion() const { return m_env.reduceMotion.value_or(T::reduceMotion()); }

QWidget *RootView::buildRail()
{
    auto *rail = new RailWidget([this] { return pillRect(); }, m_content);
    rail->setFixedWidth(railWidth);
    auto *layout = new QVBoxLayout(rail);
    layout->setContentsMargins(12, 18, 12, 18);
    layout->setSpacing(0);

    auto *lockup = new CrayonedLockup(22, rail);
    lockup->setColor(T::ink().resolve(this));
    lockup->setAccessibleName(QStringLiteral("Crayoned"));
    auto *lockupRow = new QHBoxLayout;
    lockupRow->setContentsMargins(4, 0, 0, 26);
    lockupRow->addWidget(lockup);
    lockupRow->addStretch(1);
    layout->addLayout(lockupRow);

    for (const RailEntry &entry : railEntries()) {
        auto *item = new TactileButton(rail);
        item->setObjectName(entry.title);
        item->setAccessibleName(entry.title);
        const Navigation::Pane pane = entry.pane;
        item->setContent(
            [this, entry](QPainter &painter, const QRectF &r, const QWidget *w) {
                const bool selected = m_model.navigation().pane == entry.pane;
                const QColor color = (selected ? T::ink() : T::inkSecondary()).resolve(w);
                painter.setRenderHint(QPainter::Antialiasing);
                Artwork::paintSymbol(painter, entry.symbol, QRectF(r.left() + 1.75, r.center().y() - 6.25, 12.5, 12.5),
                                     color);
                const QFont font = T::system(13, selected ? QFont::DemiBold : QFont::Normal);
                painter.setFont(font);
                painter.setPen(color);
                painter.drawText(QRectF(r.left() + 26, r.top(), r.width() - 26, r.height()),
                                 Qt::AlignVCenter | Qt::AlignLeft, entry.title);
                const int badge = entry.pane == Navigation::Pane::board ? m_model.newCardsBadge() : 0;
                if (badge >= 1) {
                    const QFont badgeFont = T::system(11, QFont::DemiBold);
                    const QString text = QString::number(badge);
                    const QFontMetricsF metrics(badgeFont);
                    const QSizeF size(metrics.horizontalAdvance(text) + 12, metrics.height() + 4);
                    const QRectF capsule(r.right() - size.width(), r.center().y() - size.height() / 2, size.width(),
                                         size.height());
                    painter.setPen(Qt::NoPen);
                    painter.setBrush(T::holdWash().resolve(w));
                    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
                    painter.setFont(badgeFont);
                    painter.setPen(T::hold().resolve(w));
                    painter.drawText(capsule, Qt::AlignCenter, text);
                }
            },
            QSizeF(railWidth - 24 - 20, 18), QMarginsF(10, 8, 10, 8));
        connect(item, &QAbstractButton::clicked, this, [this, pane] {
            Navigation next = m_model.navigation();
            next.pane = pane;
            m_model.setNavigation(next);
        });
        layout->addWidget(item);
        m_items.append({pane, item});
    }
    layout->addSpacing(26);
    m_miniMonth = m_env.factories.miniMonth
        ? m_env.factories.miniMonth(
              m_model.navigation().week,
              [this](const QDateTime &day) { m_model.focusWeek(day, true); }, rail)
        : new QWidget(rail);
    m_miniMonthWeek = m_model.navigation().week.day;
    layout->addWidget(m_miniMonth);
    layout->addStretch(1);

    m_warningSlot = new QWidget(rail);
    auto *warningLayout = new QVBoxLayout(m_warningSlot);
    warningLayout->setContentsMargins(0, 0, 0, 6);
    m_warning = new TactileButton(m_warningSlot);
    m_warning->setObjectName(QStringLiteral("hotkeyWarning"));
    m_warning->setBackground(T::holdWash(), std::nullopt, 8);
    connect(m_warning, &QAbstractButton::clicked, this, [this] {
        Navigation next = m_model.navigation();
        next.settingsSection = Navigation::SettingsSection::permissions;
        m_model.setNavigation(next);
    });
    warningLayout->addWidget(m_warning);
    layout->addWidget(m_warningSlot);

    auto *settings = new TactileButton(rail);
    settings->setObjectName(QStringLiteral("Settings"));
    settings->setAccessibleName(QStringLiteral("Settings"));
    settings->setContent(
        [](QPainter &painter, const QRectF &r, const QWidget *w) {
            const QColor color = T::inkSecondary().resolve(w);
            painter.setRenderHint(QPainter::Antialiasing);
            Artwork::paintSymbol(painter, QStringLiteral("gearshape"), QRectF(r.left() + 1.75, r.center().y() - 6.25, 12.5, 12.5),
                                 color);
            painter.setFont(T::system(13, QFont::Normal));
            painter.setPen(color);
            painter.drawText(QRectF(r.left() + 26, r.top(), r.width() - 26, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                             QStringLiteral("Settings"));
        },
        QSizeF(railWidth - 24 - 20, 18), QMarginsF(10, 8, 10, 8));
    connect(settings, &QAbstractButton::clicked, this, [this] {
        Navigation next = m_model.navigation();
        next.settingsSection = Navigation::SettingsSection::general;
        m_model.setNavigation(next);
    });
    layout->addWidget(settings);
    layout->addSpacing(6);
    auto *rule = new Surface({T::hairline(), 1, std::nullopt, 1, 0}, rail);
    rule->setFixedHeight(1);
    layout->addWidget(rule);
    layout->addSpacing(6);

    AppModel *model = &m_model;
    AccountService *account = m_env.account;
    NotesSync *sync = m_env.notesSync;
    auto emailSignIn = m_env.factories.emailSignIn;
    m_account = new RailAccount(
        account,
        [model, account, sync, emailSignIn]() {
            AccountPopover::Model popover;
            popover.account = account;
            popover.notesSync = sync;
            popover.cards = [model] { return model->board().cards(); };
            popover.board = model;
            popover.now = [] { return QDateTime::currentDateTimeUtc(); };
            popover.openAccountSettings = [model] {
                Navigation next = model->navigation();
                next.settingsSection = Navigation::SettingsSection::account;
                model->setNavigation(next);
            };
            popover.emailSignIn = emailSignIn;
            return popover;
        },
        rail);
    layout->addWidget(m_account);
    return rail;
}

TactileButton *RootView::railItem(Navigation::Pane pane) const
{
    for (const auto &[itemPane, item] : m_items)
        if (itemPane == pane)
            return item;
    return nullptr;
}

QRectF RootView::pillRect() const
{
    if (m_pillTo.isEmpty())
        return {};
    if (m_pillFrom.isEmpty())
        return m_pillTo;
    const double t = m_pill->value();
    return QRectF(m_pillFrom.x() + (m_pillTo.x() - m_pillFrom.x()) * t, m_pillFrom.y() + (m_pillTo.y() - m_pillFrom.y()) * t,
                  m_pillFrom.width() + (m_pillTo.width() - m_pillFrom.width()) * t,
                  m_pillFrom.height() + (m_pillTo.height() - m_pillFrom.height()) * t);
}

void RootView::refresh()
{
    const Navigation &navigation = m_model.navigation();
    if (m_pane != navigation.pane)
        showPane(navigation.pane, m_pane.has_value());
    refreshRail();
    refreshOverlays();
}

void RootView::refreshRail()
{
    const Navigation::Pane pane = m_model.navigation().pane;
    for (const auto &[itemPane, item] : m_items) {
        const bool selected = itemPane == pane;
        item->setStyle({Tactile::Depth::control, 6, !selected});
        item->update();
        if (selected) {
            const QRectF target = QRectF(item->geometry());
            if (target != m_pillTo) {
                const QRectF current = pillRect();
                m_pillFrom = current.isEmpty() ? target : current;
                m_pillTo = target;
                m_pill->setValue(0);
                m_pill->animateTo(1, T::Motion::pane(), reduceMotion());
            }
        }
    }
    // The month calendar follows the focused week. It is kept and told the
    // new focus: making it again here, inside a click on one of its days,
    // would delete the clicked button while its signal still runs.
    if (m_model.navigation().week.day != m_miniMonthWeek && m_env.factories.focusMiniMonth && m_miniMonth) {
        m_miniMonthWeek = m_model.navigation().week.day;
        m_env.factories.focusMiniMonth(m_miniMonth, m_model.navigation().week);
    }

    const auto current = warning(m_model.tapHealth(), m_model.permissions.accessibility(), m_env.inputMonitoring(),
                                 m_env.legend());
    m_warningSlot->setVisible(current.has_value());
    if (current) {
        m_warning->setAccessibleName(current->message);
        const QString message = current->message;
        const QString symbol = current->symbol;
        const QFont font = T::system(11, QFont::Normal);
        const qreal textWidth = railWidth - 24 - 16 - 15;
        const QRectF bounds = QFontMetricsF(font).boundingRect(QRectF(0, 0, textWidth, 1000), Qt::TextWordWrap, message);
        m_warning->setContent(
            [message, symbol, font](QPainter &painter, const QRectF &r, const QWidget *w) {
                const QColor color = T::hold().resolve(w);
                painter.setRenderHint(QPainter::Antialiasing);
                Artwork::paintSymbol(painter, symbol, QRectF(r.left(), r.top() + 2, 9, 9), color);
                painter.setFont(font);
                painter.setPen(color);
                painter.drawText(QRectF(r.left() + 15, r.top(), r.width() - 15, r.height()),
                                 Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, message);
            },
            QSizeF(textWidth + 15, bounds.height()), QMarginsF(8, 8, 8, 8));
        m_warning->setMinimumHeight(int(bounds.height() + 16));
        m_warning->updateGeometry();
    }
}

void RootView::showPane(Navigation::Pane pane, bool animated)
{
    const ShellFactories::Page &factory = pane == Navigation::Pane::vedizuvizor ? m_env.factories.vedizuvizor
        : pane == Navigation::Pane::board                                       ? m_env.factories.board
                                                                                : m_env.factories.week;
    m_pane = pane;
    auto *card = static_cast<PageCard *>(m_pageCard);
    const QRect area = card->cardRect().toAlignedRect();
    QPixmap from;
    if (m_page && animated && !reduceMotion() && isVisible())
        from = m_page->grab();
    delete m_page;
    m_page = factory ? factory(m_model, m_pageCard) : ShellFactories::standIn(QString(), m_pageCard);
    m_page->setGeometry(area);
    m_page->show();
    if (!m_pageBorder)
        m_pageBorder = new PageBorder(m_pageCard);
    m_pageBorder->setGeometry(area);
    m_pageBorder->show();
    m_pageBorder->raise();
    if (from.isNull())
        return;
    auto *transition = new PageTransition(from, m_page->grab(), m_pageCard);
    transition->setGeometry(area);
    transition->show();
    auto *clock = new Animator(transition);
    connect(clock, &Animator::valueChanged, transition, &PageTransition::setProgress);
    connect(clock, &Animator::valueChanged, transition, [transition](double value) {
        if (value >= 1)
            transition->deleteLater();
    });
    clock->animateTo(1, T::Motion::pane(), false);
}

void RootView::refreshOverlays()
{
    const bool settingsOpen = m_model.navigation().settingsSection.has_value();
    const bool tour = m_env.tourShowing && m_env.tourShowing();
    if (settingsOpen && !m_settings && m_env.factories.settings) {
        m_settings = m_env.factories.settings(m_model, this);
        m_settings->setObjectName(QStringLiteral("settingsOverlay"));
        m_settings->setGeometry(rect());
        m_settings->show();
        if (!reduceMotion() && isVisible()) {
            // Drawn from its pixmap while it grows in; the overlay itself
            // takes clicks at once.
            const QPixmap pixmap = m_settings->grab();
            runOverlayTransition(this, pixmap, 0, 1, nullptr);
        }
    } else if (!settingsOpen && m_settings) {
        if (!reduceMotion() && isVisible())
            runOverlayTransition(this, m_settings->grab(), 1, 0, nullptr);
        delete m_settings;
    }
    if (tour && !m_tour && m_env.factories.onboarding) {
        m_tour = m_env.factories.onboarding(m_model, this);
        m_tour->setObjectName(QStringLiteral("tourOverlay"));
        m_tour->setGeometry(rect());
        m_tour->show();
    } else if (!tour && m_tour) {
        // The tour ends from a click on its own Done or Skip button: the
        // overlay goes once that click has returned.
        QWidget *tourOverlay = m_tour;
        m_tour = nullptr;
        tourOverlay->hide();
        tourOverlay->deleteLater();
    }
    if (m_tour)
        m_tour->raise(); // the tour stays on top of the settings
    const bool hidden = m_settings || m_tour;
    if (m_content->property(hiddenProperty).toBool() != hidden) {
        m_content->setProperty(hiddenProperty, hidden);
        if (QAccessible::isActive()) {
            QAccessibleEvent event(m_content, QAccessible::ObjectReorder);
            QAccessible::updateAccessibility(&event);
        }
    }
}

bool RootView::contentHiddenFromAccessibility() const
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(m_content);
    return iface && iface->state().invisible && iface->childCount() == 0;
}

bool RootView::event(QEvent *event)
{
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        scheduleWindowReport();
    return QWidget::event(event);
}

void RootView::scheduleWindowReport()
{
    // One turn later, when the window is settled.
    QTimer::singleShot(0, this, [this] {
        QWidget *hosting = window();
        if (hosting == m_reportedWindow)
            return;
        m_reportedWindow = hosting;
        if (m_env.reportWindow)
            m_env.reportWindow(hosting);
    });
}

void RootView::resizeEvent(QResizeEvent *)
{
    m_content->setGeometry(rect());
    if (m_settings)
        m_settings->setGeometry(rect());
    if (m_tour)
        m_tour->setGeometry(rect());
    // Children are placed once the layout has run.
    QTimer::singleShot(0, this, [this] {
        auto *card = static_cast<PageCard *>(m_pageCard);
        const QRect area = card->cardRect().toAlignedRect();
        if (m_page)
            m_page->setGeometry(area);
        if (m_pageBorder)
            m_pageBorder->setGeometry(area);
        m_pillTo = {};
        m_pillFrom = {};
        refreshRail();
    });
}

void RootView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), T::ground().resolve(this));
}

#include "RootView.moc"
