#include "Sources/Vedizuvizor/VedizuvizorView.h"

#include "APPKit/Cards/CardUrgency.h"
#include "APPKit/Support/RelativeDate.h"
#include "Sources/DesignSystem/Artwork.h"
#include "Sources/DesignSystem/SourceIcons.h"
#include "Sources/DesignSystem/Surface.h"
#include "Sources/DesignSystem/Tactile.h"

#include <QFrame>
#include <algorithm>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr qsizetype sectionLimit = 8;
constexpr qsizetype resolvedLimit = 5;

QWidget *hairlineRule(QWidget *parent, qreal opacity = 1)
{
    auto *rule = new Surface({T::hairline(), opacity, std::nullopt, 1, 0}, parent);
    rule->setFixedHeight(1);
    return rule;
}

// A symbol followed by a text, in one colour.
class SymbolLabel : public QWidget {
public:
    SymbolLabel(QString symbol, QString text, QFont font, T::Color color, QWidget *parent)
        : QWidget(parent), m_symbol(std::move(symbol)), m_text(std::move(text)), m_font(std::move(font)),
          m_color(std::move(color))
    {
        setAccessibleName(m_text);
    }
    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(m_font);
        return QSizeF(metrics.height() + 5 + metrics.horizontalAdvance(m_text) + 1, metrics.height()).toSize();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFontMetricsF metrics(m_font);
        const qreal s = metrics.height() * 0.85;
        const QColor color = m_color.resolve(this);
        Artwork::paintSymbol(painter, m_symbol, QRectF(0, (height() - s) / 2, s, s), color);
        painter.setFont(m_font);
        painter.setPen(color);
        painter.drawText(QRectF(metrics.height() + 5, 0, width(), height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }

private:
    QString m_symbol;
    QString m_text;
    QFont m_font;
    T::Color m_color;
};

TokenLabel *text(const QString &value, const QFont &font, const T::Color &color, QWidget *parent, bool wraps = false)
{
    auto *label = new TokenLabel(value, font, color, parent);
    label->setWrapping(wraps);
    return label;
}

// A column packed at the top of its widget at the height its width needs.
// A layout aligned with setAlignment(Qt::AlignTop) takes its size hint's
// height instead, which is too short for a label wrapped over more lines
// than its hint assumed: the text was cut off at the bottom.
class TopColumn : public QVBoxLayout {
public:
    using QVBoxLayout::QVBoxLayout;
    // A vertical box asks its items' heights for its own full width, also
    // of an item that can't be that wide: the height of a column in a
    // narrower widget is taken at the widget's widest.
    int heightForWidth(int width) const override
    {
        if (const QWidget *owner = parentWidget(); owner && owner->maximumWidth() < QWIDGETSIZE_MAX)
            width = std::min(width, owner->maximumWidth()); // the layout's own margins are inside
        return QVBoxLayout::heightForWidth(width);
    }
    void setGeometry(const QRect &rect) override
    {
        QRect packed = rect;
        if (!(expandingDirections() & Qt::Vertical)) {
            const int needed = hasHeightForWidth() ? heightForWidth(rect.width()) : sizeHint().height();
            packed.setHeight(std::min(rect.height(), needed));
        }
        QVBoxLayout::setGeometry(packed);
    }
};

QVBoxLayout *column(QWidget *owner, int spacing, QMargins margins = {})
{
    auto *layout = new TopColumn(owner);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    return layout;
}

QWidget *sectionTitle(const QString &title, QWidget *parent)
{
    return text(title, T::system(13, QFont::DemiBold), T::ink(), parent);
}

QWidget *quietEmpty(const QString &value, QWidget *parent)
{
    auto *surface = new Surface({T::well(), 0.36, std::nullopt, 1, 10}, parent);
    auto *layout = column(surface, 0, QMargins(14, 14, 14, 14));
    layout->addWidget(text(value, T::system(13, QFont::Normal), T::inkSecondary(), surface, true));
    return surface;
}

} // namespace

VedizuvizorView::VedizuvizorView(Model model, QWidget *parent) : QScrollArea(parent), m_model(std::move(model))
{
    setObjectName(QStringLiteral("vedizuvizor"));
    setAccessibleName(QStringLiteral("Vedizuvizor evidence overview"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    reload();
}

void VedizuvizorView::reload()
{
    const QDateTime now = m_model.now ? m_model.now() : QDateTime::currentDateTimeUtc();
    m_lists = Vedizuvizor::evaluate(m_model.cards ? m_model.cards() : QList<Cards::Card>{}, now, m_model.calendar);

    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    auto *outer = new QHBoxLayout(page);
    outer->setContentsMargins(28, 24, 28, 32);
    auto *content = new QWidget(page);
    content->setMaximumWidth(1080);
    auto *stack = column(content, 24);
    stack->addWidget(header());
    if (m_lists.hasCards)
        stack->addWidget(evidenceGrid());
    else
        stack->addWidget(emptyState());
    stack->addStretch(1);
    outer->addWidget(content, 1, Qt::AlignTop);
    m_outer = outer;
    centreColumn();
    setWidget(page); // deletes the previous page
    page->setAutoFillBackground(false); // the page card's surface shows through
}

void VedizuvizorView::centreColumn()
{
    // The column is at most 1080 wide and stands centred in a wider page.
    if (!m_outer)
        return;
    const int side = std::max(28, (viewport()->width() - 1080) / 2);
    m_outer->setContentsMargins(side, 24, side, 32);
}

void VedizuvizorView::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    centreColumn();
}

QWidget *VedizuvizorView::header()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    auto *titles = new QWidget(row);
    auto *titleColumn = column(titles, 9);
    titleColumn->addWidget(text(QStringLiteral("Vedizuvizor"), T::display(32, QFont::DemiBold), T::ink(), titles));
    titleColumn->addWidget(text(QStringLiteral("A clear place to pick up where you left off."),
                                T::system(13, QFont::Normal), T::inkSecondary(), titles));
    layout->addWidget(titles, 0, Qt::AlignBottom);
    layout->addStretch(1);
    layout->addWidget(new SymbolLabel(QStringLiteral("link"), QStringLiteral("Sources kept with the work"),
                                      T::system(11, QFont::Medium), T::inkSecondary(), row),
                      0, Qt::AlignBottom);
    return row;
}

QWidget *VedizuvizorView::emptyState()
{
    auto *surface = new Surface({T::well(), 0.5, T::hairline(), 0.75, 10});
    surface->setObjectName(QStringLiteral("emptyState"));
    surface->setMaximumWidth(560);
    auto *layout = column(surface, 9, QMargins(22, 22, 22, 22));
    layout->addWidget(text(QStringLiteral("Nothing established yet."), T::display(21, QFont::DemiBold), T::ink(), surface));
    layout->addWidget(text(QStringLiteral("When you review and send a Crayoned reply, confirmed commitments can appear here "
                                          "with their source and time. Ignored suggestions create nothing."),
                           T::system(15, QFont::Normal), T::inkSecondary(), surface, true));
    return surface;
}

QWidget *VedizuvizorView::evidenceGrid()
{
    const QDateTime now = m_model.now ? m_model.now() : QDateTime::currentDateTimeUtc();
    auto *grid = new QWidget;
    grid->setObjectName(QStringLiteral("evidenceGrid"));
    auto *layout = new QHBoxLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(22);

    auto *left = new QWidget(grid);
    auto *leftColumn = column(left, 22);
    if (!m_lists.sourcedOpen.isEmpty())
        leftColumn->addWidget(focusCard(m_lists.sourcedOpen.first(), now));
    if (m_lists.sourcedOpen.size() >= 2)
        leftColumn->addWidget(evidenceSection(QStringLiteral("Also on your mind"), m_lists.sourcedOpen.mid(1), {}, now));
    leftColumn->addWidget(evidenceSection(QStringLiteral("Recently resolved"), m_lists.resolved.mid(0, resolvedLimit),
                                          QStringLiteral("Resolved commitments will keep their source here."), now));
    layout->addWidget(left, 1, Qt::AlignTop);

    auto *right = new QWidget(grid);
    right->setFixedWidth(264 + 12);
    auto *rightColumn = column(right, 22, QMargins(12, 0, 0, 0));
    rightColumn->addWidget(measures());
    rightColumn->addWidget(sourceCoverage());
    rightColumn->addWidget(needsAttention());
    layout->addWidget(right, 0, Qt::AlignTop);
    return grid;
}

QWidget *VedizuvizorView::focusCard(const Cards::Card &card, const QDateTime &now)
{
    auto *surface = new Surface({T::surface(), 1, T::hold(), 0.4, 14});
    surface->setObjectName(QStringLiteral("focusCard"));
    auto *layout = column(surface, 20, QMargins(24, 24, 24, 24));

    auto *sourceRow = new QWidget(surface);
    auto *sourceLayout = new QHBoxLayout(sourceRow);
    sourceLayout->setContentsMargins(0, 0, 0, 0);
    sourceLayout->setSpacing(8);
    const QFont rowFont = T::system(11.5, QFont::DemiBold);
    if (card.source) {
        sourceLayout->addWidget(new SourceAppIcon(*card.source, 22, sourceRow));
        sourceLayout->addWidget(text(card.source->displayLine(), rowFont, T::inkSecondary(), sourceRow));
    }
    sourceLayout->addStretch(1);
    sourceLayout->addWidget(
        text(Cards::Urgency::title(card.urgency(now, m_model.calendar)), rowFont, T::hold(), sourceRow));
    layout->addWidget(sourceRow);

    auto *promise = text(card.promise, T::display(26, QFont::DemiBold), T::ink(), surface, true);
    promise->setObjectName(QStringLiteral("focusPromise"));
    layout->addWidget(promise);
    if (card.nextAction && !card.nextAction->isEmpty()) {
        auto *next = new QWidget(surface);
        next->setObjectName(QStringLiteral("nextStep"));
        auto *nextLayout = column(next, 6);
        nextLayout->addWidget(text(QStringLiteral("Suggested next step"), T::system(11.5, QFont::DemiBold),
                                   T::inkSecondary(), next));
        nextLayout->addWidget(text(*card.nextAction, T::system(15, QFont::Normal), T::ink(), next, true));
        layout->addWidget(next);
    }
    layout->addWidget(hairlineRule(surface));

    auto *footer = new QWidget(surface);
    auto *footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(0, 0, 0, 0);
    footerLayout->addWidget(new SymbolLabel(QStringLiteral("circle.dashed"), QStringLiteral("Open commitment"),
                                            T::system(11, QFont::Medium), T::hold(), footer));
    footerLayout->addStretch(1);
    auto *review = new TactileButton(footer);
    review->setObjectName(QStringLiteral("reviewCommitment"));
    review->setText(QStringLiteral("Review commitment"));
    review->setAccessibleName(QStringLiteral("Review commitment"));
    const QFont font = T::system(13, QFont::DemiBold);
    const QString label = QStringLiteral("Review commitment");
    const qreal labelWidth = QFontMetricsF(font).horizontalAdvance(label);
    review->setContent(
        [font, label, labelWidth](QPainter &painter, const QRectF &r, const QWidget *w) {
            const QColor ink = T::ink().resolve(w);
            painter.setFont(font);
            painter.setPen(ink);
            painter.drawText(QRectF(r.left(), r.top(), labelWidth + 1, r.height()), Qt::AlignVCenter, label);
            Artwork::paintSymbol(painter, QStringLiteral("arrow.right"),
                                 QRectF(r.left() + labelWidth + 8, r.center().y() - 6, 12, 12), ink);
        },
        QSizeF(labelWidth + 20, QFontMetricsF(font).height()), QMarginsF(10, 6, 10, 6));
    const QUuid id = card.id;
    connect(review, &QAbstractButton::clicked, this, [this, id] {
        if (m_model.openCard)
            m_model.openCard(id);
    });
    footerLayout->addWidget(review);
    layout->addWidget(footer);
    return surface;
}

QWidget *VedizuvizorView::evidenceSection(const QString &title, const QList<Cards::Card> &cards, const QString &empty,
                                          const QDateTime &now)
{
    auto *section = new QWidget;
    section->setObjectName(title);
    auto *layout = column(section, 10);
    layout->addWidget(sectionTitle(title, section));
    if (cards.isEmpty()) {
        layout->addWidget(quietEmpty(empty, section));
        return section;
    }
    auto *list = new Surface({T::surface(), 1, T::hairline(), 0.8, 10}, section);
    auto *rows = column(list, 0);
    const qsizetype shown = std::min(cards.size(), sectionLimit);
    for (qsizetype i = 0; i < shown; ++i) {
        rows->addWidget(evidenceRow(cards[i], now));
        if (i + 1 < shown)
            rows->addWidget(hairlineRule(list));
    }
    layout->addWidget(list);
    return section;
}

QWidget *VedizuvizorView::evidenceRow(const Cards::Card &card, const QDateTime &now)
{
    auto *row = new TactileButton;
    row->setObjectName(QStringLiteral("evidenceRow"));
    row->setStyle({Tactile::Depth::control, 10, true});
    row->setAccessibleName(card.promise);
    row->setAccessibleDescription(QStringLiteral("Opens this commitment and its source in Cards"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(13, 13, 13, 13);
    layout->setSpacing(11);
    if (card.source) {
        auto *icon = new SourceAppIcon(*card.source, 24, row);
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(icon, 0, Qt::AlignTop);
    }
    auto *texts = new QWidget(row);
    texts->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *textColumn = column(texts, 5);
    auto *promise = text(card.promise, T::system(15, QFont::Medium), T::ink(), texts, true);
    promise->setMaximumHeight(QFontMetrics(promise->font()).lineSpacing() * 2 + 2);
    textColumn->addWidget(promise);

    auto *meta = new QWidget(texts);
    auto *metaLayout = new QHBoxLayout(meta);
    metaLayout->setContentsMargins(0, 0, 0, 0);
    metaLayout->setSpacing(7);
    const bool open = card.isOpen();
    metaLayout->addWidget(text(open ? QStringLiteral("Open") : QStringLiteral("Resolved"), T::system(11, QFont::DemiBold),
                               open ? T::hold() : T::inkSecondary(), meta));
    if (card.source) {
        const QFont metaFont = T::system(11, QFont::Medium);
        auto *line = text(card.source->displayLine(), metaFont, T::inkSecondary(), meta);
        line->setMinimumWidth(0);
        line->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        metaLayout->addWidget(line);
        metaLayout->addWidget(text(QStringLiteral("\u00b7"), metaFont, T::inkSecondary(), meta));
        metaLayout->addWidget(text(Support::RelativeDate::format(card.source->capturedAt, now), metaFont,
                                   T::inkSecondary(), meta));
    }
    metaLayout->addStretch(1);
    textColumn->addWidget(meta);
    layout->addWidget(texts, 1);
    layout->addSpacing(8);
    auto *chevron = new SymbolLabel(QStringLiteral("chevron.right"), QString(), T::system(10, QFont::DemiBold),
                                    T::inkTertiary(), row);
    chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
    chevron->setAccessibleName(QString());
    layout->addWidget(chevron, 0, Qt::AlignTop);

    const QUuid id = card.id;
    connect(row, &QAbstractButton::clicked, this, [this, id] {
        if (m_model.openCard)
            m_model.openCard(id);
    });
    row->setMinimumHeight(layout->sizeHint().height());
    return row;
}

QWidget *VedizuvizorView::measures()
{
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("measures"));
    auto *layout = column(block, 0);
    auto *title = sectionTitle(QStringLiteral("At a glance"), block);
    layout->addWidget(title);
    layout->addSpacing(8);
    const auto measure = [block](qsizetype count, const QString &label, const T::Color &tint) {
        auto *row = new QWidget(block);
        row->setObjectName(label);
        row->setAccessibleName(label + QStringLiteral(", ") + QString::number(count));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 14, 0, 14);
        rowLayout->addWidget(text(label, T::system(13, QFont::Normal), T::inkSecondary(), row));
        rowLayout->addStretch(1);
        QFont digits = T::system(18, QFont::Medium);
        auto *value = text(QString::number(count), digits, tint, row);
        value->setObjectName(QStringLiteral("count"));
        rowLayout->addWidget(value);
        return row;
    };
    layout->addWidget(measure(m_lists.sourcedOpen.size(), QStringLiteral("Open with a source"), T::ink()));
    layout->addWidget(hairlineRule(block));
    layout->addWidget(measure(m_lists.resolved.size(), QStringLiteral("Resolved with a source"), T::ink()));
    layout->addWidget(hairlineRule(block));
    layout->addWidget(measure(m_lists.needsSource.size(), QStringLiteral("Source needed"),
                              m_lists.needsSource.isEmpty() ? T::ink() : T::hold()));
    return block;
}

QWidget *VedizuvizorView::sourceCoverage()
{
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("sourceCoverage"));
    auto *layout = column(block, 10);
    layout->addWidget(sectionTitle(QStringLiteral("Source coverage"), block));
    if (m_lists.sourceGroups.isEmpty()) {
        layout->addWidget(quietEmpty(QStringLiteral("Sources appear after confirmed communication."), block));
        return block;
    }
    auto *surface = new Surface({T::well(), 0.46, T::hairline(), 0.75, 10}, block);
    auto *rows = column(surface, 9, QMargins(13, 13, 13, 13));
    for (const auto &group : m_lists.sourceGroups) {
        auto *row = new QWidget(surface);
        row->setObjectName(group.name);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(9);
        rowLayout->addWidget(new SourceAppIcon(group.sources.first(), 22, row));
        rowLayout->addWidget(text(group.name, T::system(13, QFont::Medium), T::ink(), row));
        rowLayout->addStretch(1);
        QFont digits = T::system(11.5, QFont::DemiBold);
        rowLayout->addWidget(text(QString::number(group.sources.size()), digits, T::inkSecondary(), row));
        rows->addWidget(row);
    }
    layout->addWidget(surface);
    return block;
}

QWidget *VedizuvizorView::needsAttention()
{
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("needsAttention"));
    auto *layout = column(block, 10);
    layout->addWidget(sectionTitle(QStringLiteral("Needs attention"), block));
    if (m_lists.needsSource.isEmpty()) {
        layout->addWidget(quietEmpty(QStringLiteral("Every open commitment has a source."), block));
        return block;
    }
    auto *notice = new Surface({T::holdWash(), 0.72, T::hold(), 0.28, 10}, block);
    notice->setObjectName(QStringLiteral("notice"));
    auto *noticeLayout = column(notice, 8, QMargins(13, 13, 13, 13));
    noticeLayout->addWidget(text(Vedizuvizor::needsSourceSentence(m_lists.needsSource.size()),
                                 T::system(13, QFont::Medium), T::ink(), notice, true));
    noticeLayout->addWidget(text(QStringLiteral("They remain visible here but are excluded from contextual replies until "
                                                "grounded."),
                                 T::system(11, QFont::Medium), T::inkSecondary(), notice, true));
    auto *review = new TactileButton(QStringLiteral("Review in Cards"), notice);
    review->setObjectName(QStringLiteral("reviewInCards"));
    review->setTextColor(T::accent());
    connect(review, &QAbstractButton::clicked, this, [this] {
        // The list is read again: the board may have changed since the page was built.
        const QDateTime now = m_model.now ? m_model.now() : QDateTime::currentDateTimeUtc();
        const auto lists = Vedizuvizor::evaluate(m_model.cards ? m_model.cards() : QList<Cards::Card>{}, now,
                                                 m_model.calendar);
        if (m_model.reviewInCards)
            m_model.reviewInCards(lists.needsSource.isEmpty() ? std::nullopt
                                                              : std::optional<QUuid>(lists.needsSource.first().id));
    });
    noticeLayout->addWidget(review, 0, Qt::AlignLeft);
    return block;
}
