#include "Sources/Board/BoardView.h"

#include "Sources/Board/ListMotion.h"

#include "APPKit/Board/DemoBoard.h"
#include "Sources/Cards/CardDetailView.h"
#include "Sources/Cards/CardRow.h"
#include "Sources/Cards/NoteRow.h"
#include "Sources/DesignSystem/Artwork.h"
#include "Sources/DesignSystem/Banner.h"
#include "Sources/DesignSystem/Keycap.h"
#include "Sources/DesignSystem/Surface.h"
#include "Sources/DesignSystem/Tactile.h"

#include <QButtonGroup>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>

using BoardList::Filter;
using Board::NotesStore;

namespace BoardPage {

QString compact(qint64 value, const QLocale &locale)
{
    if (value > 9999)
        return QString::asprintf("%.1fK", double(value) / 1000.0);
    return locale.toString(value);
}

FaultTexts faultTexts(const NotesStore::LoadFault &fault, const QString &boardFile)
{
    using Kind = NotesStore::LoadFault::Kind;
    switch (fault.kind) {
    case Kind::opaqueRows: {
        const QString detail = QStringLiteral("They\u2019re kept exactly as they are and will reappear when you update.");
        if (fault.count == 1)
            return {QStringLiteral("1 card was written by a newer version of Crayoned."), detail};
        return {QString::number(fault.count) + QStringLiteral(" cards were written by a newer version of Crayoned."),
                detail};
    }
    case Kind::corrupt:
        if (fault.path != boardFile)
            return {QStringLiteral("Your Board couldn\u2019t be read, so Crayoned started a new one."),
                    QStringLiteral("The old file is kept at ") + fault.path
                        + QStringLiteral(" \u2014 nothing was deleted.")};
        [[fallthrough]];
    case Kind::unreadable:
        return {QStringLiteral("Your Board couldn\u2019t be read, so Crayoned won\u2019t change it."),
                QStringLiteral("The file at ") + fault.path
                    + QStringLiteral(" is left as it is; changes made now aren\u2019t saved.")};
    }
    return {};
}

QList<std::pair<QString, QString>> statRows(const Stats &stats, qsizetype openCards, const QLocale &locale)
{
    QList<std::pair<QString, QString>> rows;
    if (stats.totalWords >= 1)
        rows.append({compact(stats.totalWords, locale), QStringLiteral("words crayoned in")});
    if (stats.totalDictations >= 1)
        rows.append({compact(stats.totalDictations, locale), QStringLiteral("dictations")});
    if (stats.streak >= 1)
        rows.append({QString::number(stats.streak), QStringLiteral("day streak")});
    rows.append({QString::number(openCards), openCards == 1 ? QStringLiteral("open card") : QStringLiteral("open cards")});
    return rows;
}

} // namespace BoardPage

namespace {

TokenLabel *label(const QString &text, const QFont &font, const T::Color &color, QWidget *parent, bool wraps = false)
{
    auto *l = new TokenLabel(text, font, color, parent);
    l->setWrapping(wraps);
    return l;
}

// A symbol of the artwork table in a token colour.
class Symbol : public QWidget {
public:
    Symbol(QString name, qreal size, T::Color color, QWidget *parent)
        : QWidget(parent), m_name(std::move(name)), m_color(std::move(color))
    {
        setFixedSize(QSizeF(size + 2, size + 2).toSize());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Artwork::paintSymbol(painter, m_name, QRectF(rect()).adjusted(1, 1, -1, -1), m_color.resolve(this));
    }

private:
    QString m_name;
    T::Color m_color;
};

// A statistic's value. Qt 6.4 can't turn on tabular figures, so each digit
// is set in a cell as wide as the widest digit and the figures line up.
class TabularValue : public QWidget {
public:
    TabularValue(QString text, QFont font, QWidget *parent)
        : QWidget(parent), m_text(std::move(text)), m_font(std::move(font))
    {
        setAccessibleName(m_text);
        const QFontMetricsF metrics(m_font);
        for (char d = '0'; d <= '9'; ++d)
            m_digit = std::max(m_digit, metrics.horizontalAdvance(QChar(d)));
        setFixedSize(QSizeF(width(metrics), metrics.height()).toSize() + QSize(1, 0));
    }
    const QString &text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(m_font);
        painter.setPen(T::ink().resolve(this));
        const QFontMetricsF metrics(m_font);
        qreal x = 0;
        for (QChar c : m_text) {
            const qreal advance = metrics.horizontalAdvance(c);
            if (c.isDigit()) {
                painter.drawText(QPointF(x + (m_digit - advance) / 2, metrics.ascent()), QString(c));
                x += m_digit;
            } else {
                painter.drawText(QPointF(x, metrics.ascent()), QString(c));
                x += advance;
            }
        }
    }

private:
    qreal width(const QFontMetricsF &metrics) const
    {
        qreal w = 0;
        for (QChar c : m_text)
            w += c.isDigit() ? m_digit : metrics.horizontalAdvance(c);
        return w;
    }
    QString m_text;
    QFont m_font;
    qreal m_digit = 0;
};

QString statRowName(const QString &label) { return QStringLiteral("stat:") + label; }

// A section title's key among the list's elements; rows are keyed by id.
QString titleKey(const QString &title) { return QStringLiteral("title:") + title; }

} // namespace

BoardView::BoardView(Environment environment, QWidget *parent) : QWidget(parent), m_env(std::move(environment))
{
    setObjectName(QStringLiteral("boardView"));
    setAccessibleName(QStringLiteral("Cards"));
    m_page = new QVBoxLayout(this);
    m_page->setContentsMargins(0, 0, 0, 0);
    m_page->setSpacing(0);
    m_page->addWidget(header());

    m_handoff = handoffBanner();
    m_page->addWidget(m_handoff);

    m_columns = new QWidget(this);
    auto *columns = new QHBoxLayout(m_columns);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    m_list = new QScrollArea(m_columns);
    m_list->setObjectName(QStringLiteral("boardList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setWidgetResizable(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setFixedWidth(392);
    m_list->viewport()->setAutoFillBackground(false);
    m_listContent = new QWidget;
    m_listLayout = new QVBoxLayout(m_listContent);
    m_listLayout->setContentsMargins(20, 0, 16, 20);
    m_listLayout->setSpacing(8);
    m_list->setWidget(m_listContent);
    // After setWidget, which turns filling on: the rows sit on the page card.
    m_listContent->setAutoFillBackground(false);
    m_motion = new ListMotion(m_listContent, [this] {
        return QRect(m_listContent->mapFrom(m_list->viewport(), QPoint(0, 0)), m_list->viewport()->size());
    });
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        QScrollBar *bar = m_list->verticalScrollBar();
        if (m_rowLimit < m_listedCount && value >= bar->maximum() - m_list->viewport()->height()) {
            m_rowLimit += rowBatch;
            reloadList();
        }
    });
    columns->addWidget(m_list);
    auto *divider = new Surface({T::hairline(), 1, std::nullopt, 1, 0}, m_columns);
    divider->setFixedWidth(1);
    columns->addWidget(divider);
    auto *detail = new QWidget(m_columns);
    m_detailLayout = new QVBoxLayout(detail);
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    m_detailMotion = new ListMotion(detail, [detail] { return detail->rect(); });
    columns->addWidget(detail, 1);
    m_page->addWidget(m_columns, 1);

    m_empty = emptyState();
    m_page->addWidget(m_empty, 1);

    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &BoardView::escape);

    if (auto *store = &m_env.board())
        connect(store, &NotesStore::loadFaultChanged, this, &BoardView::reload);
    reload();
}

bool BoardView::reduceMotion() const { return m_env.reduceMotion.value_or(T::reduceMotion()); }

QWidget *BoardView::header()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("boardHeader"));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(20, 16, 20, 12);
    layout->setSpacing(12);
    layout->addWidget(label(QStringLiteral("Cards"), T::display(24, QFont::DemiBold), T::ink(), bar));

    auto *chip = new Surface({T::holdWash(), 1, T::hold(), 0.38, 9}, bar);
    chip->setObjectName(QStringLiteral("demoChip"));
    chip->setAccessibleName(QStringLiteral("Showing demo data"));
    auto *chipLayout = new QHBoxLayout(chip);
    chipLayout->setContentsMargins(7, 2, 7, 2);
    chipLayout->addWidget(label(QString(), T::system(11.5, QFont::DemiBold), T::hold(), chip));
    m_demoChip = chip;
    // As tall as its text: a capsule, not a box stretched to the title.
    layout->addWidget(chip, 0, Qt::AlignVCenter);
    layout->addStretch(1);

    auto *filters = new Surface({T::well(), 1, std::nullopt, 1, 7}, bar);
    filters->setObjectName(QStringLiteral("filter"));
    filters->setAccessibleName(QStringLiteral("Show"));
    filters->setFixedWidth(260);
    auto *filterLayout = new QHBoxLayout(filters);
    filterLayout->setContentsMargins(2, 2, 2, 2);
    filterLayout->setSpacing(2);
    m_filters = new QButtonGroup(this);
    m_filters->setExclusive(true);
    for (Filter f : BoardList::allFilters()) {
        auto *segment = new TactileButton(BoardList::rawValue(f), filters);
        segment->setCheckable(true);
        segment->setChecked(f == m_filter);
        segment->setFont(T::system(11.5, QFont::Medium));
        segment->setStyle({Tactile::Depth::control, 5, true});
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_filters->addButton(segment, int(f));
        filterLayout->addWidget(segment);
    }
    // The chosen segment sits on the surface and takes no hover fill, which
    // would cover it; the others fill on hover.
    auto paintSegments = [this] {
        for (QAbstractButton *b : m_filters->buttons()) {
            auto *segment = static_cast<TactileButton *>(b);
            segment->setBackground(b->isChecked() ? std::optional<T::Color>(T::surface()) : std::nullopt, std::nullopt,
                                   5);
            segment->setStyle({Tactile::Depth::control, 5, !b->isChecked()});
        }
    };
    paintSegments();
    connect(m_filters, &QButtonGroup::idToggled, this, [this, paintSegments](int id, bool checked) {
        paintSegments();
        if (checked)
            setFilter(Filter(id));
    });
    layout->addWidget(filters, 0, Qt::AlignVCenter);

    auto *search = new Surface({T::well(), 1, std::nullopt, 1, 8}, bar);
    auto *searchLayout = new QHBoxLayout(search);
    searchLayout->setContentsMargins(10, 6, 10, 6);
    searchLayout->setSpacing(6);
    searchLayout->addWidget(new Symbol(QStringLiteral("magnifyingglass"), 11, T::inkSecondary(), search));
    m_search = new QLineEdit(search);
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setFrame(false);
    m_search->setPlaceholderText(QStringLiteral("Search your words"));
    m_search->setAccessibleName(QStringLiteral("Search"));
    m_search->setFont(T::system(13, QFont::Normal));
    m_search->setFixedWidth(200);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    connect(m_search, &QLineEdit::textChanged, this, &BoardView::setQuery);
    searchLayout->addWidget(m_search);
    layout->addWidget(search, 0, Qt::AlignVCenter);
    return bar;
}

QWidget *BoardView::faultBanner(const NotesStore::LoadFault &fault)
{
    const auto texts = BoardPage::faultTexts(fault, m_env.board().filePath());
    auto *outer = new QWidget(this);
    outer->setObjectName(QStringLiteral("loadFaultBanner"));
    auto *outerLayout = new QVBoxLayout(outer);
    outerLayout->setContentsMargins(20, 0, 20, 12);
    auto *banner = new Surface({T::holdWash(), 1, std::nullopt, 1, 6}, outer);
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(9);
    row->addWidget(new Symbol(QStringLiteral("exclamationmark.triangle.fill"), 11, T::hold(), banner), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    column->addWidget(label(texts.headline, T::system(13, QFont::Medium), T::ink(), banner, true));
    auto *detail = label(texts.detail, T::system(11, QFont::Medium), T::inkSecondary(), banner, true);
    detail->setObjectName(QStringLiteral("faultDetail"));
    detail->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(detail);
    row->addLayout(column, 1);
    outerLayout->addWidget(banner);
    return outer;
}

QWidget *BoardView::teachingCopy(QWidget *parent)
{
    auto *copy = new QWidget(parent);
    copy->setObjectName(QStringLiteral("teachingCopy"));
    copy->setMaximumWidth(460 + 48);
    auto *layout = new QVBoxLayout(copy);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);
    auto *title = label(QStringLiteral("Nothing crayoned in yet."), T::display(22, QFont::DemiBold), T::ink(), copy, true);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    auto *hold = new QHBoxLayout;
    hold->setSpacing(8);
    hold->addStretch(1);
    hold->addWidget(new KeycapView(m_env.holdKeyLegend, 15, copy));
    hold->addWidget(label(QStringLiteral("hold, and say what you owe someone"), T::system(15, QFont::Normal),
                          T::inkSecondary(), copy));
    hold->addStretch(1);
    layout->addLayout(hold);
    QFont italic = T::system(15, QFont::Normal);
    italic.setItalic(true);
    auto *example = label(QStringLiteral("\u201CI'll send Zofia the deck by Thursday.\u201D"), italic, T::inkSecondary(),
                          copy, true);
    example->setAlignment(Qt::AlignHCenter);
    layout->addSpacing(2);
    layout->addWidget(example);
    return copy;
}

QWidget *BoardView::emptyState()
{
    auto *ground = new PhotographicGround(this);
    ground->setObjectName(QStringLiteral("emptyState"));
    auto *layout = new QVBoxLayout(ground);
    layout->addStretch(1);
    auto *panel = new Surface({T::ground(), 0.9, std::nullopt, 1, 18}, ground);
    auto *shadow = new QGraphicsDropShadowEffect(panel);
    shadow->setColor(T::ink().resolve(this, 0.08));
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 10);
    panel->setGraphicsEffect(shadow);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(teachingCopy(panel));
    layout->addWidget(panel, 0, Qt::AlignHCenter);
    layout->addSpacing(60);
    layout->addStretch(1);
    return ground;
}

QWidget *BoardView::handoffBanner()
{
    GradedBanner::Content content;
    content.headline = QStringLiteral("Hand a card to the AI you already use.");
    content.message = QStringLiteral("One click turns a card into Markdown \u2014 copy it, open your assistant prefilled, "
                                     "or run your local CLI. Crayoned never sends anything itself.");
    content.dismissKey = QStringLiteral("banner.handoff.dismissed");
    content.height = 118;
    auto *outer = new QWidget(this);
    outer->setObjectName(QStringLiteral("handoffBanner"));
    auto *layout = new QVBoxLayout(outer);
    layout->setContentsMargins(20, 0, 20, 12);
    auto *banner = new GradedBanner(std::move(content), outer);
    banner->setReduceMotion(m_env.reduceMotion);
    layout->addWidget(banner);
    connect(banner, &GradedBanner::dismissedChanged, outer, [outer](bool dismissed) {
        if (dismissed)
            outer->hide();
    });
    return outer;
}

QWidget *BoardView::homeBlock(QWidget *parent)
{
    auto *block = new QWidget(parent);
    block->setObjectName(QStringLiteral("homeBlock"));
    // 300 wide, the statistics box across all of it.
    block->setFixedWidth(300);
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *box = new Surface({T::well(), 0.55, T::hairline(), 0.7, 10}, block);
    auto *rows = new QVBoxLayout(box);
    rows->setContentsMargins(22, 22, 22, 22);
    rows->setSpacing(18);
    const BoardPage::Stats stats = m_env.stats();
    const QLocale locale = m_env.localeName.isEmpty() ? QLocale() : QLocale(m_env.localeName);
    for (const auto &[value, text] : BoardPage::statRows(stats, m_env.board().openCardCount(), locale)) {
        auto *row = new QWidget(box);
        row->setObjectName(statRowName(text));
        row->setAccessibleName(value + QLatin1Char(' ') + text);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(9);
        rowLayout->addWidget(new TabularValue(value, T::display(30, QFont::DemiBold), row), 0, Qt::AlignBottom);
        auto *l = label(text, T::system(13, QFont::Normal), T::inkSecondary(), row);
        rowLayout->addWidget(l, 0, Qt::AlignBottom);
        rowLayout->addStretch(1);
        rows->addWidget(row);
    }
    layout->addWidget(box);
    layout->addSpacing(12);
    layout->addWidget(label(QStringLiteral("Select a card to see where it came from."), T::system(11, QFont::Medium),
                            T::inkSecondary(), block, true));
    return block;
}

void BoardView::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    if (m_search->text() != query)
        m_search->setText(query);
    reloadList();
}

void BoardView::setFilter(Filter filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    if (QAbstractButton *b = m_filters->button(int(filter)); b && !b->isChecked())
        b->setChecked(true);
    reloadList();
}

void BoardView::escape()
{
    if (m_env.setSelectedCardID)
        m_env.setSelectedCardID(std::nullopt);
}

void BoardView::select(const Cards::Card &card)
{
    const auto via = BoardList::select(m_env.selectedCardID(), card.id, m_query);
    if (!via)
        return;
    m_env.setSelectedCardID(card.id);
    if (m_env.operations.open)
        m_env.operations.open(card.id, *via);
}

void BoardView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The list takes half the width beside the detail column, between 340
    // and 440.
    m_list->setFixedWidth(std::clamp((width() - 1) / 2, 340, 440));
}

void BoardView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_env.newCardsBadge && m_env.newCardsBadge() != 0 && m_env.resetNewCardsBadge)
        m_env.resetNewCardsBadge();
    if (const auto pick = BoardList::autoSelection(m_env.selectedCardID(), m_env.board().cards()))
        m_env.setSelectedCardID(*pick);
    reload();
}

void BoardView::reload()
{
    NotesStore &store = m_env.board();
    // The demo chip.
    const bool demoMode = m_env.demoMode();
    const bool seeded = Board::DemoBoard::hasSeededData(store);
    m_demoChip->setVisible(demoMode || seeded);
    if (auto *chipText = m_demoChip->findChild<TokenLabel *>())
        chipText->setText(demoMode ? QStringLiteral("Demo") : QStringLiteral("Demo cards included"));

    delete m_fault;
    m_fault = nullptr;
    if (const auto &fault = store.loadFault()) {
        m_fault = faultBanner(*fault);
        m_page->insertWidget(1, m_fault);
    }

    const bool hasRows = !store.notes().isEmpty();
    m_empty->setVisible(!hasRows);
    m_columns->setVisible(hasRows);
    const bool showHandoff = hasRows && !demoMode && !m_env.showingDemo() && !store.cards().isEmpty()
                             && !GradedBanner::storedDismissal(QStringLiteral("banner.handoff.dismissed"));
    m_handoff->setVisible(showHandoff);
    if (!hasRows) {
        m_detailKind.clear();
        return;
    }
    reloadList();
    reloadDetail();
}

QWidget *BoardView::makeRow(const BoardList::Item &item, std::optional<Cards::CardUrgency> urgency)
{
    NotesStore *store = &m_env.board();
    const CardOperations &ops = m_env.operations;
    if (const Board::Note *note = item.note()) {
        const QUuid id = note->id();
        const QString text = note->text;
        NoteRow::Environment env;
        env.now = m_env.now;
        env.clipboard = m_env.clipboard;
        env.localeName = m_env.localeName;
        QPointer<NotesStore> guarded(store);
        return new NoteRow(*note,
                           {[guarded, id] {
                                if (guarded)
                                    guarded->togglePin(id);
                            },
                            [ops, text] {
                                if (ops.copyDictation)
                                    ops.copyDictation(text);
                            },
                            [guarded, id] {
                                if (guarded)
                                    guarded->remove(id);
                            }},
                           std::move(env), m_listContent);
    }
    const Cards::Card &card = *item.card();
    const QUuid id = card.id;
    CardRow::Environment env;
    env.now = m_env.now;
    env.calendar = m_env.calendar;
    env.reduceMotion = m_env.reduceMotion;
    env.localeName = m_env.localeName;
    auto *row = new CardRow(card, urgency.value_or(card.urgency(m_env.now(), m_env.calendar)),
                            m_env.selectedCardID() == id, {}, std::move(env), m_listContent);
    QPointer<CardRow> guardedRow(row);
    CardRow::Actions actions{
        [this, guardedRow] {
            if (guardedRow)
                select(guardedRow->card());
        },
        [ops, guardedRow, id] {
            if (!guardedRow)
                return;
            if (guardedRow->card().isOpen()) {
                if (ops.close)
                    ops.close(id);
            } else if (ops.reopen) {
                ops.reopen(id);
            }
        },
        [ops, id] {
            if (ops.handOff)
                ops.handOff(id, Cards::CardHandoff::copyMarkdown());
        },
        [ops, id] {
            if (ops.rubOut)
                ops.rubOut(id);
        }};
    row->setActions(std::move(actions));
    return row;
}

void BoardView::reloadList()
{
    NotesStore &store = m_env.board();
    const QDateTime now = m_env.now();
    m_sections = BoardList::sections(BoardList::shown(store, m_query, m_filter), now, m_env.calendar);
    const std::optional<QUuid> selected = m_env.selectedCardID();

    // The column moves when the listed items or their order change: rows
    // and titles are keyed so that the transitions can follow them.
    QList<QUuid> shownIDs;
    QSet<QString> shownKeys;
    for (const BoardList::Section &section : std::as_const(m_sections)) {
        shownKeys.insert(titleKey(section.title));
        for (const BoardList::Item &item : section.items) {
            shownIDs.append(item.id());
            shownKeys.insert(item.id().toString());
        }
    }
    const bool animates = shownIDs != m_shownIDs && !reduceMotion() && m_listContent->isVisible();
    if (animates)
        m_motion->prepare(listElements(), m_shownKeys, shownKeys);
    m_shownIDs = std::move(shownIDs);
    m_shownKeys = std::move(shownKeys);

    // Take every widget out of the column; rows still listed go back in.
    m_listContent->setUpdatesEnabled(false);
    while (QLayoutItem *item = m_listLayout->takeAt(0))
        delete item;
    qDeleteAll(m_listChrome);
    m_listChrome.clear();

    QHash<QUuid, QWidget *> kept;
    QHash<QString, QWidget *> keptTitles;
    if (m_sections.isEmpty()) {
        auto *empty = label(BoardList::filterEmptyCopy(m_query, m_filter), T::system(13, QFont::Normal),
                            T::inkSecondary(), m_listContent, true);
        empty->setObjectName(QStringLiteral("filterEmptyCopy"));
        empty->setAlignment(Qt::AlignHCenter);
        m_listChrome.append(empty);
        m_listLayout->addSpacing(48);
        m_listLayout->addWidget(empty);
    }
    bool first = true;
    qsizetype built = 0;
    m_listedCount = 0;
    for (const BoardList::Section &section : m_sections)
        m_listedCount += section.items.size();
    for (const BoardList::Section &section : m_sections) {
        if (built >= m_rowLimit)
            break;
        if (!first)
            m_listLayout->addSpacing(10); // 18 between sections with the 8 of the column
        first = false;
        // A title names one urgency (or the dictations), so its colour
        // never changes and the label can be kept.
        QWidget *title = m_titles.take(section.title);
        if (!title) {
            title = label(section.title, T::system(11.5, QFont::DemiBold),
                          section.urgency == Cards::CardUrgency::overdue ? T::hold() : T::inkSecondary(),
                          m_listContent);
            title->setObjectName(QStringLiteral("sectionTitle"));
            title->setContentsMargins(2, 0, 0, 0);
            title->show();
        }
        keptTitles.insert(section.title, title);
        m_listLayout->addWidget(title);
        for (const BoardList::Item &item : section.items) {
            if (built++ >= m_rowLimit)
                break;
            const QUuid id = item.id();
            QWidget *widget = m_rows.take(id);
            if (auto *cardRow = qobject_cast<CardRow *>(widget); cardRow && item.card()) {
                cardRow->setCard(*item.card(), section.urgency.value_or(item.card()->urgency(now, m_env.calendar)),
                                 selected == id);
            } else if (auto *noteRow = qobject_cast<NoteRow *>(widget); noteRow && item.note()
                                                                        && noteRow->note() == *item.note()) {
                // unchanged
            } else {
                if (widget) {
                    widget->hide();
                    widget->deleteLater();
                }
                widget = makeRow(item, section.urgency);
                // Shown now, not on the next turn, so it takes its place in
                // the layout at once.
                widget->show();
            }
            kept.insert(id, widget);
            m_listLayout->addWidget(widget);
        }
    }
    m_listLayout->addStretch(1);
    // A row may be gone while one of its own actions runs: deleted later.
    for (QWidget *gone : std::as_const(m_rows)) {
        gone->hide();
        gone->deleteLater();
    }
    m_rows = std::move(kept);
    qDeleteAll(m_titles);
    m_titles = std::move(keptTitles);
    m_listContent->setUpdatesEnabled(true);
    if (animates) {
        // Rows come in from 10 above their place; titles only fade in.
        m_motion->play(listElements(),
                       [](const QString &key) {
                           return ListMotion::Entrance{key.startsWith(QLatin1String("title:")) ? 0.0 : -10.0};
                       },
                       T::Motion::arrive());
    }
}

ListMotion::Elements BoardView::listElements() const
{
    ListMotion::Elements elements;
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it)
        elements.insert(it.key().toString(), it.value());
    for (auto it = m_titles.cbegin(); it != m_titles.cend(); ++it)
        elements.insert(titleKey(it.key()), it.value());
    return elements;
}

void BoardView::reloadDetail()
{
    NotesStore &store = m_env.board();
    const std::optional<QUuid> selected = m_env.selectedCardID();
    const std::optional<Cards::Card> card = selected ? store.card(*selected) : std::nullopt;
    const bool found = card.has_value();
    if (found && m_detailKind == QStringLiteral("card") && m_detailCard == selected && m_detail) {
        if (auto *pane = qobject_cast<CardDetailView *>(m_detail.data()))
            pane->setCard(*card);
        return;
    }
    QWidget *container = m_detailLayout->parentWidget();
    // A new selection cross-fades the column: what it showed fades out and
    // the new content fades in, a card's pane drifting 6 down as it goes and
    // rising from 6 below as it comes.
    const auto keyOf = [](const QString &kind, const std::optional<QUuid> &card) {
        return card ? kind + QLatin1Char(':') + card->toString(QUuid::WithoutBraces) : kind;
    };
    const QString oldKey = keyOf(m_detailKind, m_detailCard);
    const QString newKey = found ? keyOf(QStringLiteral("card"), selected)
                                 : keyOf(store.cards().isEmpty() ? QStringLiteral("teaching") : QStringLiteral("home"),
                                         std::nullopt);
    const bool animates = m_detail && selected != m_detailSelection && oldKey != newKey && !reduceMotion()
                          && container->isVisible();
    m_detailSelection = selected;
    if (animates)
        m_detailMotion->prepare({{oldKey, m_detail.data()}}, {oldKey}, {newKey});
    else
        m_detailMotion->finish();
    delete m_detail;
    m_detailCard.reset();
    while (QLayoutItem *item = m_detailLayout->takeAt(0))
        delete item;
    const auto play = [&] {
        if (!animates)
            return;
        const auto drift = [](const QString &key) { return key.startsWith(QLatin1String("card:")) ? 6.0 : 0.0; };
        m_detailMotion->play({{newKey, m_detail.data()}},
                             [drift](const QString &key) { return ListMotion::Entrance{drift(key)}; },
                             T::Motion::pane(), drift);
    };
    if (found) {
        m_detailKind = QStringLiteral("card");
        m_detailCard = selected;
        CardDetailView::Environment env;
        const CardOperations &ops = m_env.operations;
        env.setNextAction = ops.setNextAction;
        env.openSource = ops.openSource;
        env.copyDictation = ops.copyDictation;
        env.setDue = ops.setDue;
        env.retryCalendarHold = ops.retryCalendarHold;
        env.holdFailure = ops.holdFailure;
        env.close = ops.close;
        env.reopen = ops.reopen;
        env.rubOut = ops.rubOut;
        env.markdown = ops.markdown;
        env.handOff = ops.handOff;
        env.cardCount = [board = m_env.board] { return board().cards().size(); };
        env.calendar = m_env.calendar;
        env.isDemoCard = m_env.isDemoCard;
        env.demoText = m_env.demoText;
        env.loadSourceText = m_env.loadSourceText;
        env.now = m_env.now;
        env.reduceMotion = m_env.reduceMotion;
        env.localeName = m_env.localeName;
        // Each selected card gets a pane of its own.
        m_detail = new CardDetailView(*card, std::move(env), container);
        m_detailLayout->addWidget(m_detail, 1);
        m_detail->show(); // now, not when the event loop next runs: the transition starts from it
        play();
        return;
    }
    auto *frame = new QWidget(container);
    auto *layout = new QVBoxLayout(frame);
    layout->addStretch(1);
    if (!store.cards().isEmpty()) {
        m_detailKind = QStringLiteral("home");
        layout->addWidget(homeBlock(frame), 0, Qt::AlignHCenter);
    } else {
        m_detailKind = QStringLiteral("teaching");
        layout->addWidget(teachingCopy(frame), 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
    m_detail = frame;
    m_detailLayout->addWidget(frame, 1);
    frame->show();
    play();
}
