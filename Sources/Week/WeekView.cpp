#include "Sources/Week/WeekView.h"

#include "Platform/Capabilities.h"
#include "Sources/CalendarKit/CalendarService.h"
#include "Sources/CalendarKit/GoogleCalendarService.h"
#include "Sources/DesignSystem/Animator.h"
#include "Sources/DesignSystem/Artwork.h"
#include "Sources/DesignSystem/Banner.h"
#include "Sources/DesignSystem/SourceIcons.h"
#include "Sources/DesignSystem/Surface.h"
#include "Sources/DesignSystem/Tactile.h"
#include "Sources/DesignSystem/Theme.h"
#include "Sources/Week/WeekWording.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

namespace Week {

namespace {

using Kind = GoogleCalendarService::State::Kind;

TokenLabel *label(const QString &text, const QFont &font, const T::Color &color, QWidget *parent = nullptr)
{
    auto *l = new TokenLabel(text, font, color, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

TactileButton *button(const QString &text, const QFont &font, const T::Color &color,
                      Tactile::Style style = Tactile::Style{})
{
    auto *b = new TactileButton(text);
    b->setFont(font);
    b->setTextColor(color);
    b->setStyle(style);
    return b;
}

// A symbol followed by a text, drawn in one colour.
TactileButton::ContentPainter symbolAndText(QString symbol, QString text, QFont font, T::Color color, qreal gap)
{
    return [=](QPainter &p, const QRectF &r, const QWidget *w) {
        const QColor c = color.resolve(w);
        const qreal s = QFontMetricsF(font).height() * 0.8;
        Artwork::paintSymbol(p, symbol, QRectF(r.left(), r.center().y() - s / 2, s, s), c);
        p.setFont(font);
        p.setPen(c);
        p.drawText(r.adjusted(s + gap, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   QFontMetricsF(font).elidedText(text, Qt::ElideRight, r.width() - s - gap));
    };
}

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget())
            w->deleteLater();
        else if (QLayout *child = item->layout())
            clearLayout(child);
        delete item;
    }
}

} // namespace

// ---- agenda ----

AgendaView::AgendaView(WeekPage &page, QWidget *parent) : QWidget(parent), m_page(page)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
}

void AgendaView::relayout()
{
    m_hovered = nullptr;
    m_layout = std::make_unique<AgendaLayout>(m_page.sections(), width(), AgendaLayout::Fonts::standard(),
                                              m_page.calendar(), m_page.localeName());
    setMinimumHeight(int(std::ceil(m_layout->height())));
    updateGeometry();
    update();
}

QSize AgendaView::sizeHint() const
{
    return QSize(640, m_layout ? int(std::ceil(m_layout->height())) : 400);
}

void AgendaView::resizeEvent(QResizeEvent *)
{
    if (!m_layout || width() != m_layoutWidth) {
        m_layoutWidth = width();
        relayout();
    }
}

void AgendaView::paintEvent(QPaintEvent *)
{
    if (!m_layout)
        relayout();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AgendaLayout::Fonts fonts = AgendaLayout::Fonts::standard();
    for (const AgendaLayout::Item &item : m_layout->items()) {
        const QRectF r = item.rect;
        switch (item.kind) {
        case AgendaLayout::Kind::dayHeader: {
            qreal x = r.left();
            if (item.isToday) {
                p.setPen(Qt::NoPen);
                p.setBrush(T::hold().resolve(this));
                p.drawEllipse(QRectF(x, r.center().y() - 2.5, 5, 5));
                x += 5 + 9;
            }
            p.setFont(item.isToday ? fonts.dayLabelToday : fonts.dayLabel);
            p.setPen((item.isPast ? T::inkSecondary() : T::ink()).resolve(this));
            p.drawText(QRectF(x, r.top(), r.right() - x, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       item.texts.value(0));
            if (item.texts.size() > 1) {
                p.setFont(fonts.freeTotal);
                p.setPen(T::accent().resolve(this));
                p.drawText(r, Qt::AlignRight | Qt::AlignVCenter, item.texts.value(1));
            }
            break;
        }
        case AgendaLayout::Kind::divider:
            p.fillRect(r, T::hairline().resolve(this));
            break;
        case AgendaLayout::Kind::chip: {
            p.setPen(Qt::NoPen);
            p.setBrush(T::well().resolve(this));
            p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
            const QColor c = T::inkSecondary().resolve(this);
            Artwork::paintSymbol(p, QStringLiteral("calendar"), QRectF(r.left() + 8, r.top() + 4, 12, 12), c);
            p.setFont(fonts.chip);
            p.setPen(c);
            p.drawText(r.adjusted(8 + 18, 3, -8, -3), Qt::AlignLeft | Qt::AlignVCenter, item.texts.join('\n'));
            break;
        }
        case AgendaLayout::Kind::eventRow: {
            const EventRowLook &look = *item.look;
            QPainterPath shape;
            shape.addRoundedRect(r, 6, 6);
            if (look.holdTint)
                p.fillPath(shape, T::holdWash().resolve(this, 0.7));
            if (&item == m_hovered)
                p.fillPath(shape, T::well().resolve(this));
            if (look.holdTint)
                p.fillRect(QRectF(r.left(), r.top(), 2, r.height()), T::hold().resolve(this));
            const QRectF content = r.adjusted(12, 9, -12, -9);
            p.setFont(fonts.rowTime);
            p.setPen(T::inkSecondary().resolve(this));
            p.drawText(QRectF(content.left(), content.top() + 1, AgendaLayout::timeColumn, 16),
                       Qt::AlignLeft | Qt::AlignTop, item.texts.value(0));
            const qreal chevron = 9;
            const QRectF chevronRect(content.right() - chevron, content.top() + 3, chevron, chevron);
            Artwork::paintSymbol(p, QStringLiteral("chevron.right"), chevronRect,
                                 (look.holdChevron ? T::hold() : T::inkSecondary()).resolve(this));
            p.setFont(fonts.rowTime);
            p.setPen(T::inkSecondary().resolve(this));
            const qreal durationWidth = QFontMetricsF(fonts.rowTime).horizontalAdvance(look.duration);
            p.drawText(QRectF(chevronRect.left() - 12 - durationWidth, content.top(), durationWidth + 1, 16),
                       Qt::AlignLeft | Qt::AlignTop, look.duration);
            const qreal titleLeft = content.left() + AgendaLayout::timeColumn + 12;
            const QFont &titleFont = look.semibold ? fonts.titleOwn : fonts.title;
            p.setFont(titleFont);
            p.setPen((look.dimmed ? T::inkSecondary() : T::ink()).resolve(this));
            const QStringList lines = item.texts.value(1).split('\n');
            const qreal lineHeight = QFontMetricsF(titleFont).height();
            qreal y = content.top();
            for (const QString &line : lines) {
                p.drawText(QRectF(titleLeft, y, content.width(), lineHeight), Qt::AlignLeft | Qt::AlignTop, line);
                y += lineHeight;
            }
            if (look.subtitle) {
                p.setFont(fonts.subtitle);
                p.setPen(T::hold().resolve(this));
                p.drawText(QRectF(titleLeft, y + 2, content.width(), 16), Qt::AlignLeft | Qt::AlignTop,
                           *look.subtitle);
            }
            break;
        }
        case AgendaLayout::Kind::freeRow: {
            QPainterPath shape;
            shape.addRoundedRect(r, 6, 6);
            p.fillPath(shape, T::accentWash().resolve(this, 0.75));
            if (&item == m_hovered)
                p.fillPath(shape, T::well().resolve(this));
            p.fillRect(QRectF(r.left(), r.top(), 2, r.height()), T::accent().resolve(this));
            const QRectF content = r.adjusted(12, 0, -12, 0);
            p.setFont(fonts.rowTime);
            p.setPen(T::accent().resolve(this, 0.85));
            p.drawText(QRectF(content.left(), content.top(), AgendaLayout::timeColumn, content.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, item.texts.value(0));
            p.setFont(fonts.rowFree);
            p.setPen(T::accent().resolve(this));
            p.drawText(content.adjusted(AgendaLayout::timeColumn + 12, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       item.texts.value(1));
            p.setFont(fonts.rowAction);
            p.drawText(content, Qt::AlignRight | Qt::AlignVCenter, item.texts.value(2));
            break;
        }
        case AgendaLayout::Kind::emptyText:
            p.setFont(fonts.empty);
            p.setPen(T::inkSecondary().resolve(this));
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, item.texts.value(0));
            break;
        }
    }
}

void AgendaView::mouseMoveEvent(QMouseEvent *event)
{
    const AgendaLayout::Item *hit = m_layout ? m_layout->hit(event->position()) : nullptr;
    if (hit != m_hovered) {
        m_hovered = hit;
        setCursor(hit ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void AgendaView::leaveEvent(QEvent *)
{
    m_hovered = nullptr;
    update();
}

void AgendaView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_layout)
        return;
    const AgendaLayout::Item *hit = m_layout->hit(event->position());
    if (!hit)
        return;
    if (hit->kind == AgendaLayout::Kind::chip)
        m_page.setSelectedEvent(*hit->event);
    else if (hit->kind == AgendaLayout::Kind::eventRow)
        m_page.eventRowTapped(*hit->event);
    else if (hit->kind == AgendaLayout::Kind::freeRow)
        m_page.setSelectedGap(*hit->gap);
}

bool AgendaView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && m_layout) {
        auto *help = static_cast<QHelpEvent *>(event);
        const AgendaLayout::Item *hit = m_layout->hit(help->pos());
        if (hit && !hit->tooltip.isEmpty())
            QToolTip::showText(help->globalPos(), hit->tooltip, this, hit->rect.toRect());
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// ---- sheets ----

WeekSheet::WeekSheet(QWidget *parent) : QDialog(parent)
{
    setWindowModality(Qt::WindowModal);
    setFixedWidth(480);
    setAttribute(Qt::WA_DeleteOnClose);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(24, 24, 24, 24);
    m_column->setSpacing(16);
}

// ---- page ----

WeekView::WeekView(WeekPage::Environment environment, QWidget *parent)
    : QWidget(parent), m_page(new WeekPage(std::move(environment), this))
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, T::ground().resolve(this));
    setPalette(pal);

    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);

    m_header = new QWidget(this);
    m_headerRow = new QHBoxLayout(m_header);
    m_headerRow->setContentsMargins(20, 16, 20, 10);
    m_headerRow->setSpacing(12);
    m_root->addWidget(m_header);

    m_notice = new QWidget(this);
    m_root->addWidget(m_notice);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_agenda = new AgendaView(*m_page, m_scroll);
    m_scroll->setWidget(m_agenda);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_root->addWidget(m_scroll, 1);
    m_fade = new QGraphicsOpacityEffect(m_scroll);
    m_fade->setOpacity(1);
    m_fade->setEnabled(false);
    m_scroll->setGraphicsEffect(m_fade);
    m_fadeAnimator = new Animator(this);
    m_fadeAnimator->setValue(1);
    connect(m_fadeAnimator, &Animator::valueChanged, this, [this](double v) {
        m_fade->setOpacity(std::clamp(v, 0.0, 1.0));
        m_fade->setEnabled(v < 1);
    });

    connect(m_page, &WeekPage::changed, this, &WeekView::refresh);
    connect(m_page, &WeekPage::sampleWeekChanged, this, &WeekView::refresh);
    connect(m_page, &WeekPage::selectionChanged, this, &WeekView::syncSheets);
    refresh();
}

WeekView::~WeekView()
{
    m_page->hidden();
}

void WeekView::showEvent(QShowEvent *)
{
    m_page->shown();
}

void WeekView::hideEvent(QHideEvent *)
{
    m_page->hidden();
}

void WeekView::refresh()
{
    rebuildHeader();
    const bool ask = m_page->showsCalendarAsk();
    if (ask && !m_ask) {
        m_ask = makeCalendarAsk();
        m_root->insertWidget(1, m_ask);
    } else if (!ask && m_ask) {
        m_ask->deleteLater();
        m_ask = nullptr;
    }
    if (m_ask) {
        m_root->setStretchFactor(m_ask, 1);
        m_notice->hide();
        m_scroll->hide();
        return;
    }
    rebuildNotice();
    m_scroll->show();
    const QDateTime week = m_page->weekStart();
    if (m_shownWeek != week) {
        // A fresh week starts at its top and fades in, unless motion is reduced.
        const bool changed = m_shownWeek.has_value();
        m_shownWeek = week;
        m_scroll->verticalScrollBar()->setValue(0);
        if (changed && !T::reduceMotion()) {
            m_fadeAnimator->setValue(0);
            m_fadeAnimator->animateTo(1, T::Motion::pane(), false);
        } else {
            m_fadeAnimator->setValue(1);
        }
    }
    m_agenda->relayout();
    // The gap sheet follows the calendar access and the board while open.
    if (m_sheet && m_page->selectedGap() && m_sheetBody != m_page->gapBody()) {
        m_sheet->disconnect(this);
        m_sheet->close();
        m_sheetKey.reset();
        syncSheets();
    }
}

double WeekView::agendaOpacity() const
{
    return m_fade->isEnabled() ? m_fade->opacity() : 1.0;
}

void WeekView::rebuildHeader()
{
    clearLayout(m_headerRow);
    m_headerRow->addWidget(label(m_page->title(), T::display(24, QFont::DemiBold), T::ink()), 0, Qt::AlignBaseline);
    m_headerRow->addWidget(label(m_page->rangeLabel(), T::system(13, QFont::Normal), T::inkSecondary()), 0,
                           Qt::AlignBaseline);
    if (const auto distance = m_page->distanceLabel()) {
        auto *pill = label(*distance, T::system(11.5, QFont::DemiBold), T::inkSecondary());
        pill->setContentsMargins(7, 2, 7, 2);
        pill->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;")
                                .arg(T::well().resolve(this).name(QColor::HexArgb)));
        m_headerRow->addWidget(pill, 0, Qt::AlignVCenter);
    }

    auto *stepper = new Surface(Surface::Paint{T::well(), 1, std::nullopt, 1, 7});
    auto *steps = new QHBoxLayout(stepper);
    steps->setContentsMargins(0, 0, 0, 0);
    steps->setSpacing(2);
    auto nav = [&](const QString &symbol, const QString &accessible, int weeks) {
        auto *b = new TactileButton;
        b->setStyle(Tactile::Style{Tactile::Depth::tap, std::nullopt, false});
        const QFont font = T::system(11, QFont::DemiBold);
        b->setContent(
            [symbol](QPainter &p, const QRectF &r, const QWidget *w) {
                Artwork::paintSymbol(p, symbol, r, T::inkSecondary().resolve(w));
            },
            QSizeF(11, 11), QMarginsF(5, 5, 5, 5));
        b->setAccessibleName(accessible);
        b->setToolTip(accessible);
        connect(b, &QAbstractButton::clicked, this, [this, weeks] { m_page->shift(weeks); });
        return b;
    };
    steps->addWidget(nav(QStringLiteral("chevron.left"), Wording::previousWeek, -1));
    auto *today = button(Wording::today, T::system(11.5, QFont::Medium), T::inkSecondary());
    today->setContent(
        [](QPainter &p, const QRectF &r, const QWidget *w) {
            p.setFont(T::system(11.5, QFont::Medium));
            p.setPen(T::inkSecondary().resolve(w));
            p.drawText(r, Qt::AlignCenter, Wording::today);
        },
        QSizeF(QFontMetricsF(T::system(11.5, QFont::Medium)).horizontalAdvance(Wording::today) + 1, 16),
        QMarginsF(5, 2, 5, 2));
    today->setAccessibleName(Wording::goToThisWeek);
    connect(today, &QAbstractButton::clicked, this, [this] { m_page->goToToday(); });
    steps->addWidget(today);
    steps->addWidget(nav(QStringLiteral("chevron.right"), Wording::nextWeek, 1));
    m_headerRow->addWidget(stepper, 0, Qt::AlignVCenter);
    m_headerRow->addStretch(1);

    if (QWidget *chip = makeGoogleChip())
        m_headerRow->addWidget(chip, 0, Qt::AlignVCenter);
    if (const auto insight = m_page->currentInsight()) {
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(5);
        const T::Color color = insight->warning ? T::hold() : T::inkSecondary();
        auto *icon = new QLabel;
        QPixmap pix(QSize(12, 12) * devicePixelRatioF());
        pix.setDevicePixelRatio(devicePixelRatioF());
        pix.fill(Qt::transparent);
        {
            QPainter ip(&pix);
            ip.setRenderHint(QPainter::Antialiasing);
            Artwork::paintSymbol(ip, insight->icon, QRectF(0, 0, 12, 12), color.resolve(this));
        }
        icon->setPixmap(pix);
        h->addWidget(icon);
        auto *text = label(QString(), T::system(11.5, QFont::Normal), color);
        text->setText(QFontMetricsF(text->font()).elidedText(insight->text, Qt::ElideRight, 260 - 17));
        text->setToolTip(insight->text);
        h->addWidget(text);
        row->setMaximumWidth(260);
        m_headerRow->addWidget(row, 0, Qt::AlignVCenter | Qt::AlignRight);
    }
}

QWidget *WeekView::makeGoogleChip()
{
    GoogleCalendarService &google = m_page->google();
    const auto &state = google.state();
    const QFont font = T::system(11.5, QFont::Normal);
    auto connectAction = [google = QPointer<GoogleCalendarService>(&google)] {
        if (!google)
            return;
        [](QPointer<GoogleCalendarService> g) -> QCoro::Task<void> {
            if (g)
                co_await g->connect();
        }(google);
    };
    switch (state.kind) {
    case Kind::connected: {
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(5);
        h->addWidget(new ProviderIcon(QStringLiteral("google-calendar"), 18));
        const bool both = m_page->local().access() == CalendarService::Access::granted;
        h->addWidget(label(both ? Wording::localAndGoogle : Wording::googleCalendar, font, T::inkSecondary()));
        row->setToolTip(Wording::bothCalendarsHelp);
        return row;
    }
    case Kind::failed: {
        auto *b = new TactileButton;
        b->setStyle(Tactile::Style{});
        const qreal width = std::min<qreal>(280, QFontMetricsF(font).horizontalAdvance(state.message) + 18);
        b->setContent(symbolAndText(QStringLiteral("exclamationmark.triangle.fill"), state.message, font, T::hold(), 5),
                      QSizeF(width, 16));
        b->setMaximumWidth(280);
        b->setAccessibleName(state.message);
        connect(b, &QAbstractButton::clicked, this, connectAction);
        return b;
    }
    case Kind::unknown:
    case Kind::notConfigured:
        return nullptr;
    case Kind::connecting: {
        auto *row = new QWidget;
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(6);
        auto *busy = new QProgressBar;
        busy->setRange(0, 0);
        busy->setFixedSize(16, 6);
        busy->setTextVisible(false);
        h->addWidget(busy);
        h->addWidget(label(Wording::finishInBrowser, font, T::inkSecondary()));
        auto *cancel = button(Wording::cancel, font, T::ink());
        connect(cancel, &QAbstractButton::clicked, this,
                [g = QPointer<GoogleCalendarService>(&google)] { if (g) g->cancelConnect(); });
        h->addWidget(cancel);
        return row;
    }
    case Kind::disconnected: {
        auto *b = new TactileButton;
        b->setStyle(Tactile::Style{});
        const QFont medium = T::system(11.5, QFont::Medium);
        const qreal width = QFontMetricsF(medium).horizontalAdvance(Wording::addGoogle) + 24 + 1;
        b->setBackground(T::accentWash(), std::nullopt, 10);
        b->setContent(
            [medium](QPainter &p, const QRectF &r, const QWidget *w) {
                ProviderIcon::paint(p, QRectF(r.left(), r.center().y() - 9, 18, 18), QStringLiteral("google-calendar"),
                                    T::inkSecondary().resolve(w));
                p.setFont(medium);
                p.setPen(T::accent().resolve(w));
                p.drawText(r.adjusted(24, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, Wording::addGoogle);
            },
            QSizeF(width, 18), QMarginsF(8, 3, 8, 3));
        b->setAccessibleName(Wording::addGoogle);
        connect(b, &QAbstractButton::clicked, this, connectAction);
        return b;
    }
    }
    return nullptr;
}

QWidget *WeekView::makeCalendarAsk()
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(20, 0, 20, 20);
    column->setSpacing(18);

    GradedBanner::Content content;
    content.headline = Wording::askHeadline;
    content.message = Wording::askMessage;
    content.ctaTitle = Wording::connectCalendar;
    content.ctaAppBundleID = Wording::calendarAppIdentity;
    content.ctaAction = [local = QPointer<CalendarService>(&m_page->local())] {
        if (local)
            local->requestAccess();
    };
    const auto kind = m_page->google().state().kind;
    if (kind == Kind::failed || kind == Kind::disconnected || kind == Kind::connecting) {
        content.secondaryTitle = kind == Kind::connecting ? Wording::finishingInBrowser : Wording::connectGoogle;
        content.secondaryIcon = QStringLiteral("google-calendar");
        content.secondaryAction = [g = QPointer<GoogleCalendarService>(&m_page->google())] {
            if (!g)
                return;
            [](QPointer<GoogleCalendarService> google) -> QCoro::Task<void> {
                if (google)
                    co_await google->connect();
            }(g);
        };
    }
    content.height = 176;
    column->addWidget(new GradedBanner(content));
    auto *footnote = label(Wording::askFootnote, T::system(13, QFont::Normal), T::inkSecondary());
    footnote->setWrapping(true);
    column->addWidget(footnote);
    auto *sample = button(Wording::previewSample, T::system(13, QFont::Medium), T::accent());
    connect(sample, &QAbstractButton::clicked, this, [this] { m_page->setSampleWeek(true); });
    column->addWidget(sample, 0, Qt::AlignLeft);
    column->addStretch(1);
    return box;
}

void WeekView::rebuildNotice()
{
    delete m_notice->layout();
    for (QWidget *child : m_notice->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->deleteLater();
    const WeekPage::Notice notice = m_page->notice();
    m_notice->setVisible(notice != WeekPage::Notice::none);
    if (notice == WeekPage::Notice::none)
        return;
    auto *row = new QHBoxLayout(m_notice);
    row->setContentsMargins(20, 0, 20, 10);
    const QFont font = T::system(11.5, QFont::DemiBold);
    if (notice == WeekPage::Notice::sampleWeek) {
        row->addWidget(label(Wording::sampleNotice, font, T::inkSecondary(), m_notice));
        row->addStretch(1);
        auto *back = new QPushButton(Wording::backToSetup, m_notice);
        connect(back, &QPushButton::clicked, this, [this] { m_page->setSampleWeek(false); });
        row->addWidget(back);
    } else {
        auto *text = label(m_page->availabilityText(), font, T::hold(), m_notice);
        row->addWidget(text, 1);
        auto *retry = new QPushButton(Wording::retry, m_notice);
        connect(retry, &QPushButton::clicked, this, [this] { m_page->retry(); });
        row->addWidget(retry);
    }
}

void WeekView::syncSheets()
{
    std::optional<QString> key;
    if (const auto &e = m_page->selectedEvent())
        key = QStringLiteral("e-") + e->id;
    else if (const auto &g = m_page->selectedGap())
        key = Row{*g}.id();
    if (key == m_sheetKey)
        return;
    if (m_sheet) {
        m_sheet->disconnect(this);
        m_sheet->close();
    }
    m_sheetKey = key;
    if (!key)
        return;
    m_sheetBody.reset();
    if (m_page->selectedGap())
        m_sheetBody = m_page->gapBody();
    m_sheet = m_page->selectedEvent() ? makeEventSheet(*m_page->selectedEvent()) : makeGapSheet(*m_page->selectedGap());
    connect(m_sheet, &QDialog::finished, this, [this] {
        m_sheetKey.reset();
        m_page->setSelectedEvent(std::nullopt);
        m_page->setSelectedGap(std::nullopt);
    });
    m_sheet->open();
}

WeekSheet *WeekView::makeEventSheet(const DayEvent &event)
{
    auto *sheet = new WeekSheet(window());
    const EventDetail d = m_page->detail(event);
    auto *header = new QHBoxLayout;
    auto *title = label(d.title, T::display(21, QFont::DemiBold), T::ink());
    title->setWrapping(true);
    title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    header->addWidget(title, 1, Qt::AlignTop);
    auto *done = new QPushButton(Wording::done);
    connect(done, &QPushButton::clicked, sheet, &QDialog::reject);
    header->addWidget(done, 0, Qt::AlignTop);
    sheet->column()->addLayout(header);
    sheet->column()->addWidget(label(d.dateLine, T::system(15, QFont::Normal), T::ink()));
    sheet->column()->addWidget(label(d.timeLine, T::system(13, QFont::Normal), T::inkSecondary()));
    if (d.calendarLine) {
        auto *line = new TactileButton;
        line->setEnabled(false);
        line->setContent(symbolAndText(QStringLiteral("calendar"), *d.calendarLine, T::system(13, QFont::Normal),
                                       T::ink(), 6),
                         QSizeF(420, 18));
        sheet->column()->addWidget(line);
    }
    if (d.locationLine) {
        auto *location = label(*d.locationLine, T::system(13, QFont::Normal), T::ink());
        location->setTextInteractionFlags(Qt::TextSelectableByMouse);
        sheet->column()->addWidget(location);
    }
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    sheet->column()->addWidget(divider);
    if (d.hasActionRow) {
        auto *actions = new QHBoxLayout;
        if (d.openTitle) {
            auto *open = new QPushButton(*d.openTitle);
            connect(open, &QPushButton::clicked, this, [this, event] { m_page->openEventInCalendar(event); });
            actions->addWidget(open);
        }
        if (d.link) {
            auto *link = new QPushButton(Wording::openEventLink);
            link->setFlat(true);
            const QUrl url = *d.link;
            connect(link, &QPushButton::clicked, this, [this, url] { m_page->openLink(url); });
            actions->addWidget(link);
        }
        actions->addStretch(1);
        sheet->column()->addLayout(actions);
    }
    auto *footnote = label(d.footnote, T::system(11.5, QFont::Normal), T::inkSecondary());
    footnote->setWrapping(true);
    footnote->setObjectName(QStringLiteral("footnote"));
    sheet->column()->addWidget(footnote);
    m_page->eventDetailShown();
    connect(m_page, &WeekPage::selectionChanged, footnote, [this, footnote, event] {
        footnote->setText(m_page->detail(event).footnote);
    });
    return sheet;
}

WeekSheet *WeekView::makeGapSheet(const TimeSlot &gap)
{
    auto *sheet = new WeekSheet(window());
    auto *header = new QHBoxLayout;
    header->addWidget(label(Wording::makeTime, T::display(21, QFont::DemiBold), T::ink()), 1);
    auto *cancel = new QPushButton(Wording::cancel);
    connect(cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    header->addWidget(cancel);
    sheet->column()->addLayout(header);
    sheet->column()->addWidget(
        label(slotLine(gap, m_page->calendar(), m_page->localeName()), T::system(13, QFont::Normal), T::inkSecondary()));
    const QFont prompt = T::system(13, QFont::Normal);
    auto text = [&](const QString &s) {
        auto *l = label(s, prompt, T::ink());
        l->setWrapping(true);
        sheet->column()->addWidget(l);
    };
    switch (m_page->gapBody()) {
    case GapBody::sample: {
        text(Wording::sampleGapPrompt);
        auto *back = new QPushButton(Wording::backToSetup);
        connect(back, &QPushButton::clicked, this, [this] { m_page->leaveSample(); });
        sheet->column()->addWidget(back, 0, Qt::AlignLeft);
        break;
    }
    case GapBody::connect: {
        text(Wording::connectToPlace);
        auto *connectButton = new QPushButton(Wording::connectCalendar);
        connect(connectButton, &QPushButton::clicked, this,
                [local = QPointer<CalendarService>(&m_page->local())] { if (local) local->requestAccess(); });
        sheet->column()->addWidget(connectButton, 0, Qt::AlignLeft);
        break;
    }
    case GapBody::cards: {
        text(Wording::chooseCard);
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setMaximumHeight(280);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *list = new QWidget;
        auto *cards = new QVBoxLayout(list);
        cards->setContentsMargins(0, 0, 0, 0);
        cards->setSpacing(8);
        for (const Cards::Card &card : m_page->offeredCards()) {
            auto *b = new TactileButton;
            b->setStyle(Tactile::Style{});
            const QString promise = card.promise;
            b->setContent(
                [promise, prompt](QPainter &p, const QRectF &r, const QWidget *w) {
                    p.setFont(prompt);
                    p.setPen(T::ink().resolve(w));
                    p.drawText(r.adjusted(0, 0, -20, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, promise);
                    Artwork::paintSymbol(p, QStringLiteral("arrow.right"),
                                         QRectF(r.right() - 12, r.center().y() - 6, 12, 12),
                                         T::inkSecondary().resolve(w));
                },
                QSizeF(400, QFontMetricsF(prompt).height()), QMarginsF(10, 10, 10, 10));
            b->setAccessibleName(promise);
            const QUuid id = card.id;
            connect(b, &QAbstractButton::clicked, this, [this, gap, id] { m_page->pick(gap, id); });
            cards->addWidget(b);
        }
        scroll->setWidget(list);
        sheet->column()->addWidget(scroll);
        break;
    }
    case GapBody::noCards:
        text(Wording::noOpenCards);
        break;
    }
    return sheet;
}

} // namespace Week
