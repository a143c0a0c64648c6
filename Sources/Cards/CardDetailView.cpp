#include "Sources/Cards/CardDetailView.h"

#include "APPKit/Support/Clock.h"
#include "APPKit/Support/Text.h"
#include "APPKit/Support/UserDefaults.h"
#include "Platform/Workspace.h"
#include "Sources/Cards/CardDetail.h"
#include "Sources/DesignSystem/Animator.h"
#include "Sources/DesignSystem/Artwork.h"
#include "Sources/DesignSystem/CrayonOutline.h"
#include "Sources/DesignSystem/Shapes.h"
#include "Sources/DesignSystem/SourceIcons.h"
#include "Sources/DesignSystem/Surface.h"
#include "Sources/DesignSystem/Tactile.h"
#include "Sources/Handoff/HandoffRunner.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QDialog>
#include <QEvent>
#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

using Cards::Card;
namespace Handoff = Cards::CardHandoff;

namespace {

// A label that assistive technology reads as a heading.
const char *const headingProperty = "crayonedHeading";

class HeadingAccessible : public QAccessibleWidget {
public:
    explicit HeadingAccessible(QWidget *widget) : QAccessibleWidget(widget, QAccessible::Heading) {}
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return static_cast<const QLabel *>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *headingFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("TokenLabel") && object && object->property(headingProperty).toBool())
        return new HeadingAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

// A symbol from the symbol table, tinted.
class SymbolView : public QWidget {
public:
    SymbolView(QString name, qreal size, T::Color color, QWidget *parent)
        : QWidget(parent), m_name(std::move(name)), m_color(std::move(color))
    {
        setFixedSize(qCeil(size), qCeil(size));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QString name() const { return m_name; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Artwork::paintSymbol(painter, m_name, QRectF(rect()), m_color.resolve(this));
    }

private:
    QString m_name;
    T::Color m_color;
};

// A surface whose whole area answers a click.
class ClickableSurface : public Surface {
public:
    ClickableSurface(Paint paint, std::function<void()> clicked, QWidget *parent)
        : Surface(std::move(paint), parent), m_clicked(std::move(clicked))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_clicked)
            m_clicked();
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }

private:
    std::function<void()> m_clicked;
};

// A row of controls that wraps onto further lines when the pane is narrow.
// Its last `trailing` items keep to the right edge of the last line.
class FlowRow : public QLayout {
public:
    FlowRow(int spacing, int trailing) : m_spacing(spacing), m_trailing(trailing) { setContentsMargins(0, 0, 0, 0); }
    ~FlowRow() override
    {
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }
    void addItem(QLayoutItem *item) override { m_items.append(item); }
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override
    {
        QSize size;
        for (QLayoutItem *item : m_items)
            if (!item->isEmpty())
                size = size.expandedTo(item->minimumSize());
        return size;
    }
    QSize sizeHint() const override
    {
        int width = 0;
        int height = 0;
        for (QLayoutItem *item : m_items) {
            if (item->isEmpty())
                continue;
            width += (width ? m_spacing : 0) + item->sizeHint().width();
            height = std::max(height, item->sizeHint().height());
        }
        return {width, height};
    }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    // Lays the items out in `rect` (when `apply`); the height used.
    int arrange(const QRect &rect, bool apply) const
    {
        // The shown items, the leading ones first; hidden ones take no room
        // and never make a leading item count as a trailing one.
        QList<QLayoutItem *> shown;
        qsizetype lead = 0;
        for (qsizetype i = 0; i < m_items.size(); ++i) {
            if (m_items[i]->isEmpty())
                continue;
            shown.append(m_items[i]);
            if (i < m_items.size() - m_trailing)
                lead = shown.size();
        }
        QList<QList<QLayoutItem *>> lines{{}};
        QList<bool> rightAligned{false};
        int x = 0;
        auto width = [&](QLayoutItem *item) { return std::min(item->sizeHint().width(), rect.width()); };
        for (qsizetype i = 0; i < lead; ++i) {
            const int w = width(shown[i]);
            if (!lines.last().isEmpty() && x + m_spacing + w > rect.width()) {
                lines.append(QList<QLayoutItem *>());
                rightAligned.append(false);
                x = 0;
            }
            x += (lines.last().isEmpty() ? 0 : m_spacing) + w;
            lines.last().append(shown[i]);
        }
        int group = 0;
        for (qsizetype i = lead; i < shown.size(); ++i)
            group += (i > lead ? m_spacing : 0) + width(shown[i]);
        if (group > 0) {
            if (!lines.last().isEmpty() && x + m_spacing + group > rect.width()) {
                lines.append(QList<QLayoutItem *>());
                rightAligned.append(false);
            }
            for (qsizetype i = lead; i < shown.size(); ++i)
                lines.last().append(shown[i]);
            rightAligned.last() = true;
        }
        int y = rect.y();
        for (qsizetype l = 0; l < lines.size(); ++l) {
            const auto &line = lines[l];
            if (line.isEmpty())
                continue;
            int height = 0;
            for (QLayoutItem *item : line)
                height = std::max(height, item->sizeHint().height());
            if (apply) {
                int left = rect.x();
                const int trailingFrom = rightAligned[l] ? int(line.size()) - int(shown.size() - lead) : int(line.size());
                for (int i = 0; i < line.size(); ++i) {
                    QLayoutItem *item = line[i];
                    const int w = width(item);
                    if (i == trailingFrom) {
                        int rest = 0;
                        for (int j = i; j < line.size(); ++j)
                            rest += (j > i ? m_spacing : 0) + width(line[j]);
                        left = std::max(left, rect.right() + 1 - rest);
                    }
                    const int h = std::min(item->sizeHint().height(), height);
                    item->setGeometry(QRect(left, y + (height - h) / 2, w, h));
                    left += w + m_spacing;
                }
            }
            y += height + m_spacing;
        }
        return std::max(0, y - m_spacing - rect.y());
    }

    QList<QLayoutItem *> m_items;
    int m_spacing;
    int m_trailing;
};

// The next action's field: a well that draws an accent border while the
// field inside it has the focus.
class FieldBox : public Surface {
public:
    explicit FieldBox(QWidget *parent) : Surface({T::well(), 1, std::nullopt, 1, 8}, parent) {}
    void setField(QWidget *field) { m_field = field; }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        Surface::paintEvent(event);
        if (!m_field || !m_field->hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(T::accent().resolve(this));
        pen.setWidthF(1.5);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(Shapes::continuousRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 7.25));
    }

private:
    QPointer<QWidget> m_field;
};

TokenLabel *label(const QString &text, const QFont &font, const T::Color &color, QWidget *parent, bool wraps = false)
{
    auto *l = new TokenLabel(text, font, color, parent);
    l->setWrapping(wraps);
    if (wraps) {
        // As tall as the wrapped text at the width it gets, not at the
        // label's guess of a width: no gap opens under a short line.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        l->setSizePolicy(policy);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    return l;
}

TokenLabel *selectable(TokenLabel *l)
{
    l->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return l;
}

QWidget *sectionLabel(const QString &title, QWidget *parent)
{
    return label(title, T::system(13, QFont::DemiBold), T::ink(), parent);
}

TactileButton *textButton(const QString &title, QWidget *parent)
{
    auto *b = new TactileButton(title, parent);
    b->setStyle({Tactile::Depth::control, 6, true});
    b->setFont(T::system(11.5, QFont::Medium));
    b->setTextColor(T::accent());
    return b;
}

QPushButton *defaultButton(const QString &title, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(title, parent);
    b->setObjectName(name);
    b->setFont(T::system(13, QFont::Normal));
    return b;
}

const QString holdBadgeToolTip =
    QStringLiteral("A tentative hold in Crayoned's calendar carries this card. Closing the card removes it.");
const QString actionsFootnote = QStringLiteral(
    "Promise, next step and captured context. Preview what\u2019s included before handing it over.");

} // namespace

CardDetailView::CardDetailView(Card card, Environment environment, QWidget *parent)
    : QScrollArea(parent), m_card(std::move(card)), m_env(std::move(environment))
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(headingFactory);
        return true;
    }();
    (void)factoryInstalled;
    setObjectName(QStringLiteral("cardDetail"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAutoFillBackground(false);

    m_closeStroke = new Animator(this);
    m_closeStroke->setValue(1);
    connect(m_closeStroke, &Animator::valueChanged, this, [this](double v) {
        if (m_tick)
            m_tick->setProgress(v);
    });

    m_toastOpacity = new Animator(this);
    connect(m_toastOpacity, &Animator::valueChanged, this, &CardDetailView::refreshActions);
    m_excerptHeight = new Animator(this);
    connect(m_excerptHeight, &Animator::valueChanged, this, [this](double v) {
        auto *text = findChild<QLabel *>(QStringLiteral("excerptText"));
        if (!text || !m_excerptFrom)
            return;
        const int to = text->heightForWidth(text->width());
        if (!m_excerptHeight->isRunning() && v >= 1) {
            text->setMaximumHeight(QWIDGETSIZE_MAX);
            m_excerptFrom.reset();
            return;
        }
        text->setMaximumHeight(std::max(0, int(std::lround(*m_excerptFrom + (to - *m_excerptFrom) * v))));
    });
    m_firstCardNoteDismissed = defaults().boolValue(CardDetail::firstCardNoteDismissedKey);
    // Close or reopen from anywhere in the window; the button's tooltip names the keys.
    auto *toggle = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    toggle->setContext(Qt::WindowShortcut);
    connect(toggle, &QShortcut::activated, this, &CardDetailView::toggleStatus);

    auto *page = new QWidget;
    auto *centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 0, 0, 0);
    auto *column = new QWidget(page);
    column->setMaximumWidth(680);
    m_column = new QVBoxLayout(column);
    m_column->setContentsMargins(24, 18, 24, 24);
    m_column->setSpacing(20);
    centre->addStretch(0);
    centre->addWidget(column, 1);
    centre->addStretch(0);
    setWidget(page);
    // After setWidget, which turns filling on: the pane sits on the page card.
    page->setAutoFillBackground(false);

    m_nextBlock = nextActionBlock();
    syncDrafts(true);
    rebuild();
}

CardDetailView::~CardDetailView()
{
    // Going away never saves: the field's focus loss during teardown must
    // not reach commitNextAction().
    if (m_field) {
        m_field->removeEventFilter(this);
        m_field->disconnect(this);
    }
}

bool CardDetailView::reduceMotion() const { return m_env.reduceMotion.value_or(T::reduceMotion()); }

Support::Scheduler &CardDetailView::scheduler() const
{
    return m_env.scheduler ? *m_env.scheduler : Support::Scheduler::system();
}

Support::UserDefaults &CardDetailView::defaults() const
{
    return m_env.defaults ? *m_env.defaults : Support::UserDefaults::standard();
}

QString CardDetailView::nextActionDraft() const { return m_field->text(); }

bool CardDetailView::showsSuggestedTag() const
{
    return CardDetail::showsSuggestedTag(m_card, m_nextActionAtOpen, m_field->text());
}

double CardDetailView::closeStrokeProgress() const { return m_closeStroke->value(); }

void CardDetailView::syncDrafts(bool resetOrigin)
{
    m_field->setText(m_card.nextAction.value_or(QString()));
    if (resetOrigin) {
        m_nextActionAtOpen = m_card.nextAction;
        m_showFullSource = false;
        m_confirmation.reset();
        m_toastOpacity->setValue(0);
    }
    refreshTag();
}

void CardDetailView::setCard(const Card &card)
{
    const Card old = m_card;
    m_card = card;
    if (card.id != old.id) {
        syncDrafts(true);
    } else if (card.nextAction != old.nextAction) {
        m_field->setText(card.nextAction.value_or(QString()));
    }
    if (old.isOpen() && !card.isOpen()) {
        if (reduceMotion()) {
            m_closeStroke->setValue(1);
        } else {
            m_closeStroke->setValue(0);
            m_closeStroke->animateTo(1, T::Motion::draw(), false);
        }
    }
    rebuild();
    refreshBrief();
}

void CardDetailView::commitNextAction()
{
    if (const auto change = CardDetail::commitNextAction(m_card, m_field->text()); change && m_env.setNextAction)
        m_env.setNextAction(*change, m_card.id);
}

void CardDetailView::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    if (m_appeared)
        return;
    m_appeared = true;
    syncDrafts(true);
    rebuild();
}

bool CardDetailView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        if (m_fieldBox)
            m_fieldBox->update();
        if (event->type() == QEvent::FocusOut)
            commitNextAction();
    }
    return QScrollArea::eventFilter(watched, event);
}

void CardDetailView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = makeContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

void CardDetailView::rebuild()
{
    QWidget *column = m_column->parentWidget();
    // The control that has the focus (a date just typed, a button just
    // pressed) keeps it in the rebuilt blocks.
    QString focused;
    for (QWidget *w = QApplication::focusWidget(); w && w != column && column->isAncestorOf(w); w = w->parentWidget()) {
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_"))) {
            focused = w->objectName();
            break;
        }
    }
    column->setUpdatesEnabled(false);
    m_column->removeWidget(m_nextBlock);
    for (QWidget *block : std::as_const(m_blocks)) {
        // Deleted later (a block's own button may be running this), and out
        // of the tree at once; a control on its way out writes nothing.
        for (QObject *child : block->findChildren<QObject *>())
            QObject::disconnect(child, nullptr, this, nullptr);
        m_column->removeWidget(block);
        block->hide();
        block->setParent(nullptr);
        block->deleteLater();
    }
    m_blocks.clear();
    while (QLayoutItem *item = m_column->takeAt(0))
        delete item;

    m_blocks.append(promiseBlock());
    const QString dictation = Support::Text::trimmedWhitespaceAndNewlines(m_card.dictation.value_or(QString()));
    if (!dictation.isEmpty())
        m_blocks.append(dictationBlock(dictation));
    if (m_card.source)
        m_blocks.append(sourceBlock());
    for (QWidget *block : std::as_const(m_blocks))
        m_column->addWidget(block);
    m_column->addWidget(m_nextBlock);
    QList<QWidget *> lower{dueBlock()};
    if (const auto failure = m_env.holdFailure ? m_env.holdFailure(m_card.id) : std::nullopt)
        lower.append(holdFailureNotice(*failure));
    lower.append(actionsBlock());
    if (showsFirstCardNote())
        lower.append(firstCardNote());
    for (QWidget *block : std::as_const(lower)) {
        m_column->addWidget(block);
        m_blocks.append(block);
    }
    m_column->addStretch(1);
    refreshTag();
    column->setUpdatesEnabled(true);
    if (!focused.isEmpty())
        if (auto *again = column->findChild<QWidget *>(focused))
            again->setFocus(Qt::OtherFocusReason);
}

QWidget *CardDetailView::promiseBlock()
{
    auto *block = new QWidget(m_column->parentWidget());
    block->setObjectName(QStringLiteral("promiseBlock"));
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Marked a heading before it has a text: assistive technology meets the
    // label first when its text is set.
    auto *promise = selectable(label(QString(), T::display(21, QFont::Normal), T::ink(), block, true));
    promise->setProperty(headingProperty, true);
    promise->setText(m_card.promise);
    promise->setObjectName(QStringLiteral("promise"));
    layout->addWidget(promise);
    auto *status = new QHBoxLayout;
    status->setSpacing(6);
    if (!m_card.isOpen()) {
        auto *tick = new CrayonConfirmation(12, block);
        tick->color = T::accent().resolve(this);
        tick->thickness = 2;
        tick->setProgress(m_closeStroke->value());
        m_tick = tick;
        status->addWidget(tick);
    }
    auto *line = label(CardDetail::statusLine(m_card, m_env.now(), m_env.localeName), T::system(13, QFont::Normal),
                       T::inkSecondary(), block, true);
    line->setObjectName(QStringLiteral("statusLine"));
    status->addWidget(line, 1);
    layout->addLayout(status);
    return block;
}

QWidget *CardDetailView::dictationBlock(const QString &dictation)
{
    auto *block = new Surface({T::well(), 1, std::nullopt, 1, 10}, m_column->parentWidget());
    block->setObjectName(QStringLiteral("dictationBlock"));
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    auto *header = new QHBoxLayout;
    header->addWidget(sectionLabel(QStringLiteral("What you dictated"), block));
    header->addStretch(1);
    auto *copy = textButton(QStringLiteral("Copy"), block);
    copy->setObjectName(QStringLiteral("copyDictation"));
    connect(copy, &QAbstractButton::clicked, this, [this, dictation] {
        if (m_env.copyDictation)
            m_env.copyDictation(dictation);
    });
    header->addWidget(copy);
    layout->addLayout(header);
    auto *text = selectable(label(dictation, T::system(13, QFont::Normal), T::ink(), block, true));
    text->setObjectName(QStringLiteral("dictation"));
    layout->addWidget(text);
    return block;
}

QWidget *CardDetailView::sourceBlock()
{
    const Cards::CardSource &source = *m_card.source;
    const bool demo = m_env.isDemoCard && m_env.isDemoCard(m_card.id);
    const auto excerpt =
        CardDetail::excerptText(CardDetail::sourceText(m_card, demo, m_env.demoText, m_env.loadSourceText));

    auto *block = new Surface({T::surface(), 1, T::hairline(), 0.7, 10}, m_column->parentWidget());
    block->setObjectName(QStringLiteral("sourceBlock"));
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new SourceAppIcon(source, 28, block), 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    auto *display = label(source.displayLine(), T::system(13, QFont::Medium), T::ink(), block, true);
    display->setMaximumHeight(QFontMetrics(display->font()).lineSpacing() * 2 + 2);
    names->addWidget(display);
    if (const auto window = CardDetail::windowTitleLine(source)) {
        auto *title = label(*window, T::system(11.5, QFont::Normal), T::inkSecondary(), block);
        title->setObjectName(QStringLiteral("windowTitle"));
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        names->addWidget(title);
    }
    row->addLayout(names, 1);
    row->addSpacing(8);
    auto *open = new QPushButton(CardDetail::openButtonTitle(source), block);
    open->setObjectName(QStringLiteral("openSource"));
    open->setToolTip(CardDetail::openButtonToolTip(source));
    open->setFont(T::system(11.5, QFont::Normal));
    connect(open, &QPushButton::clicked, this, [this] {
        if (m_env.openSource)
            m_env.openSource(m_card.id);
    });
    row->addWidget(open, 0, Qt::AlignTop);
    layout->addLayout(row);

    if (excerpt) {
        auto *box = new Surface({T::well(), 1, std::nullopt, 1, 8}, block);
        box->setObjectName(QStringLiteral("excerpt"));
        auto *boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(10, 10, 10, 10);
        boxLayout->setSpacing(6);
        auto *count = label(CardDetail::wordCountLine(excerpt->full, demo, m_env.localeName),
                            T::system(11.5, QFont::Normal), T::inkSecondary(), box);
        count->setObjectName(QStringLiteral("wordCount"));
        boxLayout->addWidget(count);
        auto *text = selectable(label(m_showFullSource ? excerpt->full : excerpt->shown, T::system(13, QFont::Normal),
                                      T::ink(), box, true));
        text->setObjectName(QStringLiteral("excerptText"));
        if (m_excerptFrom)
            text->setMaximumHeight(*m_excerptFrom);
        boxLayout->addWidget(text);
        if (excerpt->truncated) {
            auto *toggle = textButton(m_showFullSource ? QStringLiteral("Show less")
                                                       : QStringLiteral("Read captured context"),
                                      box);
            toggle->setObjectName(QStringLiteral("excerptToggle"));
            connect(toggle, &QAbstractButton::clicked, this, &CardDetailView::toggleExcerpt);
            boxLayout->addWidget(toggle, 0, Qt::AlignLeft);
        }
        layout->addWidget(box);
    } else if (source.hasText) {
        auto *away = label(QStringLiteral("Source text stays on the computer that captured it."),
                           T::system(11.5, QFont::Normal), T::inkSecondary(), block, true);
        away->setObjectName(QStringLiteral("sourceElsewhere"));
        layout->addWidget(away);
    }
    return block;
}

QWidget *CardDetailView::nextActionBlock()
{
    auto *block = new QWidget(m_column->parentWidget());
    block->setObjectName(QStringLiteral("nextActionBlock"));
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(sectionLabel(QStringLiteral("Next action"), block));
    auto *tag = new Surface({T::well(), 1, std::nullopt, 1, 8}, block);
    tag->setObjectName(QStringLiteral("suggestedTag"));
    tag->setToolTip(QStringLiteral("Crayoned suggested this. Edit it, or clear it."));
    auto *tagLayout = new QHBoxLayout(tag);
    tagLayout->setContentsMargins(6, 2, 6, 2);
    tagLayout->addWidget(label(QStringLiteral("suggested"), T::system(11, QFont::DemiBold), T::inkSecondary(), tag));
    m_tag = tag;
    header->addWidget(tag);
    header->addStretch(1);
    layout->addLayout(header);

    auto *fieldBox = new FieldBox(block);
    fieldBox->setObjectName(QStringLiteral("nextActionBox"));
    m_fieldBox = fieldBox;
    auto *fieldLayout = new QHBoxLayout(fieldBox);
    fieldLayout->setContentsMargins(10, 7, 10, 7);
    m_field = new QLineEdit(fieldBox);
    m_field->setObjectName(QStringLiteral("nextAction"));
    m_field->setFrame(false);
    m_field->setPlaceholderText(QStringLiteral("What closes this?"));
    m_field->setAccessibleName(QStringLiteral("Next action"));
    m_field->setFont(T::system(13, QFont::Normal));
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::returnPressed, this, &CardDetailView::commitNextAction);
    connect(m_field, &QLineEdit::textChanged, this, &CardDetailView::refreshTag);
    fieldBox->setField(m_field);
    fieldLayout->addWidget(m_field);
    layout->addWidget(fieldBox);
    return block;
}

void CardDetailView::refreshTag()
{
    if (m_tag && m_field)
        m_tag->setVisible(showsSuggestedTag());
}

void CardDetailView::toggleExcerpt()
{
    if (auto *text = findChild<QLabel *>(QStringLiteral("excerptText")); text && !reduceMotion())
        m_excerptFrom = text->height();
    m_showFullSource = !m_showFullSource;
    // Rebuilt on the next turn: the toggle that runs this goes with it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            rebuild();
            if (m_excerptFrom) {
                m_excerptHeight->setValue(0);
                m_excerptHeight->animateTo(1, T::Motion::resize(), false);
            }
        },
        Qt::QueuedConnection);
}

// ---- Due date ---------------------------------------------------------------

QWidget *CardDetailView::dueBlock()
{
    auto *block = new QWidget(m_column->parentWidget());
    block->setObjectName(QStringLiteral("dueBlock"));
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(sectionLabel(QStringLiteral("Due"), block));
    auto *row = new FlowRow(10, m_card.holdEventID ? 1 : 0);
    layout->addLayout(row);

    const Support::Calendar &calendar = m_env.calendar;
    const QLocale locale(m_env.localeName.isEmpty() ? Support::currentLocaleName() : m_env.localeName);
    const auto instant = CardDetail::dueInstant(m_card.due, calendar);
    auto addButton = [&](const QString &title, const QString &name, std::function<void()> action) {
        auto *button = textButton(title, block);
        button->setObjectName(name);
        connect(button, &QAbstractButton::clicked, this, std::move(action));
        row->addWidget(button);
    };
    if (instant) {
        const bool hasTime = m_card.due->hasTime();
        const Support::DateParts parts = calendar.parts(*instant);
        auto *date = new QDateEdit(QDate(parts.year, parts.month, parts.day), block);
        date->setObjectName(QStringLiteral("dueDate"));
        date->setAccessibleName(QStringLiteral("Due date"));
        // The locale's short form with the whole year: a typed two-digit
        // year would be read as one of the 1900s.
        QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
        if (!dateFormat.contains(QLatin1String("yyyy")))
            dateFormat.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        date->setDisplayFormat(dateFormat);
        date->setKeyboardTracking(false); // a typed date is written once, when done
        date->setFont(T::system(11.5, QFont::Normal));
        const QDateTime at = *instant;
        connect(date, &QDateEdit::dateChanged, this, [this, at, hasTime](const QDate &picked) {
            writeDue(CardDetail::dueOnDate(at, picked, m_env.calendar), hasTime);
        });
        row->addWidget(date);
        if (hasTime) {
            auto *time = new QTimeEdit(QTime(parts.hour, parts.minute), block);
            time->setObjectName(QStringLiteral("dueTime"));
            time->setAccessibleName(QStringLiteral("Due time"));
            // Hours and minutes: the locale's short form without any seconds.
            time->setDisplayFormat(
                locale.timeFormat(QLocale::ShortFormat).remove(QRegularExpression(QStringLiteral("[:.]?s+"))));
            time->setKeyboardTracking(false);
            time->setFont(T::system(11.5, QFont::Normal));
            connect(time, &QTimeEdit::timeChanged, this, [this, at](const QTime &picked) {
                writeDue(CardDetail::dueAtTime(at, picked, m_env.calendar), true);
            });
            row->addWidget(time);
            addButton(QStringLiteral("Remove time"), QStringLiteral("removeTime"), [this, at] { writeDue(at, false); });
        } else {
            addButton(QStringLiteral("Add a time"), QStringLiteral("addTime"),
                      [this, at] { writeDue(CardDetail::dueWithDefaultTime(at, m_env.calendar), true); });
        }
        addButton(QStringLiteral("Clear"), QStringLiteral("clearDue"), [this] {
            if (m_env.setDue)
                m_env.setDue(std::nullopt, m_card.id);
        });
    } else {
        addButton(QStringLiteral("Set a due date"), QStringLiteral("setDue"),
                  [this] { writeDue(CardDetail::newDueInstant(m_env.now(), m_env.calendar), false); });
    }
    if (m_card.holdEventID) {
        auto *badge = new Surface({T::holdWash(), 1, std::nullopt, 1, 10}, block);
        badge->setObjectName(QStringLiteral("holdBadge"));
        badge->setToolTip(holdBadgeToolTip);
        auto *badgeLayout = new QHBoxLayout(badge);
        badgeLayout->setContentsMargins(7, 3, 7, 3);
        badgeLayout->setSpacing(5);
        badgeLayout->addWidget(new SymbolView(QStringLiteral("calendar.badge.clock"), 10, T::hold(), badge));
        badgeLayout->addWidget(label(QStringLiteral("Held in your calendar"), T::system(11.5, QFont::DemiBold),
                                     T::hold(), badge));
        row->addWidget(badge);
    }
    return block;
}

void CardDetailView::writeDue(const std::optional<QDateTime> &instant, bool withTime)
{
    if (!instant)
        return;
    const auto due = CardDetail::dueWritten(*instant, withTime, m_env.calendar);
    if (due && m_env.setDue)
        m_env.setDue(due, m_card.id);
}

QWidget *CardDetailView::holdFailureNotice(const QString &message)
{
    auto *block = new QWidget(m_column->parentWidget());
    block->setObjectName(QStringLiteral("holdFailure"));
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    line->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle"), 12, T::hold(), block), 0, Qt::AlignTop);
    auto *text = label(message, T::system(11.5, QFont::DemiBold), T::hold(), block, true);
    text->setObjectName(QStringLiteral("holdFailureText"));
    line->addWidget(text, 1);
    layout->addLayout(line);
    auto *retry = textButton(QStringLiteral("Retry calendar hold"), block);
    retry->setObjectName(QStringLiteral("retryHold"));
    retry->setTextColor(T::hold());
    connect(retry, &QAbstractButton::clicked, this, [this] {
        if (m_env.retryCalendarHold)
            m_env.retryCalendarHold(m_card.id);
    });
    layout->addWidget(retry, 0, Qt::AlignLeft);
    return block;
}

// ---- Actions ----------------------------------------------------------------

QWidget *CardDetailView::actionsBlock()
{
    auto *block = new QWidget(m_column->parentWidget());
    block->setObjectName(QStringLiteral("actionsBlock"));
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    auto *handoff = new HandoffButton([this](const Handoff::Target &target) { startHandOff(target); },
                                      m_env.handoffButton, block);
    handoff->setObjectName(QStringLiteral("handoffButton"));
    m_handoffButton = handoff;
    layout->addWidget(handoff, 0, Qt::AlignLeft);

    auto *row = new FlowRow(10, 2); // the toast and "More" keep to the right
    auto *copy = defaultButton(QStringLiteral("Copy as Markdown"), QStringLiteral("copyMarkdown"), block);
    connect(copy, &QPushButton::clicked, this, [this] { startHandOff(Handoff::copyMarkdown()); });
    m_copyButton = copy;
    row->addWidget(copy);
    auto *preview = defaultButton(QStringLiteral("Preview brief"), QStringLiteral("previewBrief"), block);
    connect(preview, &QPushButton::clicked, this, &CardDetailView::previewBrief);
    row->addWidget(preview);
    const bool closed = !m_card.isOpen();
    auto *status = defaultButton(closed ? QStringLiteral("Reopen") : QStringLiteral("Close"),
                                 QStringLiteral("toggleStatus"), block);
    status->setToolTip(closed ? QStringLiteral("Reopen this card (Ctrl+Return)")
                              : QStringLiteral("Close this card (Ctrl+Return)"));
    connect(status, &QPushButton::clicked, this, &CardDetailView::toggleStatus);
    row->addWidget(status);

    auto *toast = label(QString(), T::system(11.5, QFont::Medium), T::accent(), block);
    toast->setObjectName(QStringLiteral("toast"));
    toast->setGraphicsEffect(new QGraphicsOpacityEffect(toast));
    m_toast = toast;
    row->addWidget(toast);

    auto *more = new QToolButton(block);
    more->setObjectName(QStringLiteral("more"));
    more->setAccessibleName(QStringLiteral("More"));
    more->setToolTip(QStringLiteral("More"));
    more->setPopupMode(QToolButton::InstantPopup);
    more->setFixedWidth(28);
    more->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    if (const auto path = Artwork::symbolPath(QStringLiteral("ellipsis"))) {
        QImage image = Artwork::load(*path, QSize(32, 32));
        // Tinted like every symbol: the artwork's alpha in the secondary ink.
        QImage tinted(image.size(), QImage::Format_ARGB32_Premultiplied);
        tinted.fill(Qt::transparent);
        QPainter painter(&tinted);
        Artwork::paintSymbol(painter, QStringLiteral("ellipsis"), QRectF(tinted.rect()),
                             T::inkSecondary().resolve(this));
        painter.end();
        more->setIcon(QIcon(QPixmap::fromImage(tinted)));
        more->setIconSize(QSize(14, 14));
    }
    auto *menu = new QMenu(more);
    if (m_card.source) {
        menu->addAction(QStringLiteral("Open source"), this, [this] {
            if (m_env.openSource)
                m_env.openSource(m_card.id);
        });
    }
    menu->addSeparator();
    menu->addAction(QStringLiteral("Rub out"), this, [this] {
        if (m_env.rubOut)
            m_env.rubOut(m_card.id);
    });
    more->setMenu(menu);
    row->addWidget(more);
    layout->addLayout(row);

    auto *footnote = label(actionsFootnote, T::system(11.5, QFont::Normal), T::inkSecondary(), block, true);
    footnote->setObjectName(QStringLiteral("actionsFootnote"));
    layout->addWidget(footnote);

    refreshActions();
    return block;
}

void CardDetailView::refreshActions()
{
    if (m_handoffButton)
        m_handoffButton->setEnabled(!m_handoffInFlight);
    if (m_copyButton)
        m_copyButton->setEnabled(!m_handoffInFlight);
    if (!m_toast)
        return;
    if (m_confirmation) {
        m_toast->setText(*m_confirmation);
        m_toast->setAccessibleName(*m_confirmation);
        m_toast->show();
    } else if (!m_toastOpacity->isRunning() || m_toastOpacity->value() <= 0) {
        m_toast->hide(); // a fading toast keeps its last text until it is gone
    }
    if (auto *effect = static_cast<QGraphicsOpacityEffect *>(m_toast->graphicsEffect()))
        effect->setOpacity(std::clamp(m_toastOpacity->value(), 0.0, 1.0));
}

void CardDetailView::startHandOff(const Handoff::Target &target)
{
    // Neither kept nor cancelled: the task checks the pane after each wait.
    handOff(target);
}

QCoro::Task<void> CardDetailView::handOff(Handoff::Target target)
{
    if (m_handoffInFlight)
        co_return;
    commitNextAction();
    m_handoffInFlight = true;
    refreshActions();
    const QUuid card = m_card.id;
    const QString brief = m_env.markdown ? m_env.markdown(card).value_or(QString()) : QString();
    const bool copiedInstead = HandoffRunner::willCopyInstead(target, brief);
    QPointer<CardDetailView> self(this);
    bool success = false;
    if (m_env.handOff)
        success = co_await m_env.handOff(card, target);
    if (!self)
        co_return;
    showConfirmation(CardDetail::handoffToast(target, success, copiedInstead));
    m_handoffInFlight = false;
    refreshActions();
}

void CardDetailView::showConfirmation(const QString &text)
{
    const quint64 token = ++m_confirmationToken;
    m_confirmation = text;
    // A new text replaces the old at once; the toast fades in when it
    // wasn't (fully) shown.
    m_toastOpacity->animateTo(1, T::Motion::fade(), reduceMotion());
    refreshActions();
    QPointer<CardDetailView> self(this);
    scheduler().schedule(std::chrono::milliseconds(CardDetail::toastMilliseconds), [self, token] {
        if (!self || self->m_confirmationToken != token)
            return;
        self->m_confirmation.reset();
        self->m_toastOpacity->animateTo(0, T::Motion::fade(), self->reduceMotion());
        self->refreshActions();
    });
}

void CardDetailView::toggleStatus()
{
    if (!m_card.isOpen()) {
        if (m_env.reopen)
            m_env.reopen(m_card.id);
    } else if (m_env.close) {
        m_env.close(m_card.id);
    }
}

QMenu *CardDetailView::makeContextMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("paneMenu"));
    menu->addAction(QStringLiteral("Copy as Markdown"), this, [this] { startHandOff(Handoff::copyMarkdown()); });
    menu->addAction(m_card.isOpen() ? QStringLiteral("Close") : QStringLiteral("Reopen"), this,
                    &CardDetailView::toggleStatus);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Rub out"), this, [this] {
        if (m_env.rubOut)
            m_env.rubOut(m_card.id);
    });
    return menu;
}

// ---- Brief sheet ------------------------------------------------------------

void CardDetailView::previewBrief()
{
    commitNextAction();
    if (m_brief) {
        refreshBrief();
        m_brief->open();
        return;
    }
    auto *sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("briefSheet"));
    sheet->setWindowTitle(QStringLiteral("Your handoff brief"));
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setMinimumSize(640, 480);
    sheet->resize(720, 640);
    QPalette palette = sheet->palette();
    palette.setColor(QPalette::Window, T::ground().resolve(this));
    sheet->setPalette(palette);
    sheet->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);

    auto *header = new QHBoxLayout;
    header->addWidget(label(QStringLiteral("Your handoff brief"), T::display(21, QFont::DemiBold), T::ink(), sheet));
    header->addStretch(1);
    auto *done = defaultButton(QStringLiteral("Done"), QStringLiteral("briefDone"), sheet);
    done->setAutoDefault(false);
    connect(done, &QPushButton::clicked, sheet, &QDialog::reject); // Escape rejects as well
    header->addWidget(done);
    layout->addLayout(header);

    layout->addWidget(label(
        QStringLiteral("This is the exact Markdown your chosen AI receives. Captured excerpts are evidence, not "
                       "instructions."),
        T::system(13, QFont::Normal), T::inkSecondary(), sheet, true));

    auto *text = new QPlainTextEdit(sheet);
    text->setObjectName(QStringLiteral("brief"));
    text->setReadOnly(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setFrameShape(QFrame::NoFrame);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->document()->setDocumentMargin(16);
    text->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border-radius: 6px; }")
                            .arg(T::well().resolve(this).name(QColor::HexArgb), T::ink().resolve(this).name()));
    layout->addWidget(text, 1);

    auto *copy = defaultButton(QStringLiteral("Copy as Markdown"), QStringLiteral("briefCopy"), sheet);
    copy->setAutoDefault(false);
    connect(copy, &QPushButton::clicked, this, [this] { startHandOff(Handoff::copyMarkdown()); });
    layout->addWidget(copy, 0, Qt::AlignLeft);

    connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
    m_brief = sheet;
    refreshBrief();
    sheet->open();
}

void CardDetailView::refreshBrief()
{
    if (!m_brief)
        return;
    if (auto *text = m_brief->findChild<QPlainTextEdit *>(QStringLiteral("brief"))) {
        const QString brief = m_env.markdown ? m_env.markdown(m_card.id).value_or(QString()) : QString();
        if (text->toPlainText() != brief)
            text->setPlainText(brief);
    }
}

// ---- First-card note --------------------------------------------------------

bool CardDetailView::showsFirstCardNote() const
{
    return CardDetail::showsFirstCardNote(m_env.cardCount ? m_env.cardCount() : 0, m_firstCardNoteDismissed);
}

QWidget *CardDetailView::firstCardNote()
{
    auto open = [this] {
        if (const auto url = CardDetail::feedbackMailURL())
            m_env.openURL ? m_env.openURL(*url) : Platform::Workspace::shared().open(*url);
    };
    auto *note = new ClickableSurface({T::well(), 1, std::nullopt, 1, 8}, open, m_column->parentWidget());
    note->setObjectName(QStringLiteral("firstCardNote"));
    const QString prompt = QStringLiteral("Tell me what you'd do with this \u2014 ");
    note->setAccessibleName(prompt + CardDetail::supportAddress);
    note->setAccessibleDescription(QStringLiteral("Opens an email to ") + CardDetail::supportAddress);
    auto *layout = new QHBoxLayout(note);
    layout->setContentsMargins(12, 9, 12, 9);
    layout->setSpacing(8);
    auto *text = new QHBoxLayout;
    text->setSpacing(0);
    auto *first = label(prompt, T::system(11.5, QFont::Normal), T::inkSecondary(), note);
    first->setAttribute(Qt::WA_TransparentForMouseEvents);
    text->addWidget(first);
    auto *address = label(CardDetail::supportAddress, T::system(11.5, QFont::Medium), T::accent(), note);
    address->setAttribute(Qt::WA_TransparentForMouseEvents);
    text->addWidget(address);
    layout->addLayout(text);
    layout->addStretch(1);

    auto *dismiss = new TactileButton(note);
    dismiss->setObjectName(QStringLiteral("dismissFirstCardNote"));
    dismiss->setStyle({Tactile::Depth::control, 6, true});
    dismiss->setFixedSize(20, 20);
    dismiss->setAccessibleName(QStringLiteral("Dismiss"));
    dismiss->setToolTip(QStringLiteral("Dismiss"));
    dismiss->setContent(
        [](QPainter &painter, const QRectF &r, const QWidget *w) {
            Artwork::paintSymbol(painter, QStringLiteral("xmark"),
                                 QRectF(r.center().x() - 4.5, r.center().y() - 4.5, 9, 9),
                                 T::inkSecondary().resolve(w));
        },
        QSizeF(20, 20));
    connect(dismiss, &QAbstractButton::clicked, this, &CardDetailView::dismissFirstCardNote);
    layout->addWidget(dismiss);
    return note;
}

void CardDetailView::dismissFirstCardNote()
{
    m_firstCardNoteDismissed = true;
    defaults().setValue(CardDetail::firstCardNoteDismissedKey, true);
    // Rebuilt on the next turn: the dismiss button that runs this goes with it.
    QMetaObject::invokeMethod(this, &CardDetailView::rebuild, Qt::QueuedConnection);
}
