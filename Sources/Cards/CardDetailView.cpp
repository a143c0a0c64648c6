#include "Sources/Cards/CardDetailView.h"

#include "APPKit/Support/Text.h"
#include "Sources/Cards/CardDetail.h"
#include "Sources/DesignSystem/Animator.h"
#include "Sources/DesignSystem/CrayonOutline.h"
#include "Sources/DesignSystem/SourceIcons.h"
#include "Sources/DesignSystem/Surface.h"
#include "Sources/DesignSystem/Tactile.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using Cards::Card;

namespace {

TokenLabel *label(const QString &text, const QFont &font, const T::Color &color, QWidget *parent, bool wraps = false)
{
    auto *l = new TokenLabel(text, font, color, parent);
    l->setWrapping(wraps);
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

} // namespace

CardDetailView::CardDetailView(Card card, Environment environment, QWidget *parent)
    : QScrollArea(parent), m_card(std::move(card)), m_env(std::move(environment))
{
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

    auto *page = new QWidget;
    page->setAutoFillBackground(false);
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
    if (watched == m_field && event->type() == QEvent::FocusOut)
        commitNextAction();
    return QScrollArea::eventFilter(watched, event);
}

void CardDetailView::rebuild()
{
    QWidget *column = m_column->parentWidget();
    column->setUpdatesEnabled(false);
    m_column->removeWidget(m_nextBlock);
    for (QWidget *block : std::as_const(m_blocks)) {
        // Deleted later (a block's own button may be running this), and out
        // of the tree at once.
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
    m_column->addStretch(1);
    refreshTag();
    column->setUpdatesEnabled(true);
}

QWidget *CardDetailView::promiseBlock()
{
    auto *block = new QWidget(m_column->parentWidget());
    block->setObjectName(QStringLiteral("promiseBlock"));
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *promise = selectable(label(m_card.promise, T::display(21, QFont::Normal), T::ink(), block, true));
    promise->setObjectName(QStringLiteral("promise"));
    promise->setAccessibleDescription(QStringLiteral("heading"));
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
        boxLayout->addWidget(text);
        if (excerpt->truncated) {
            auto *toggle = textButton(m_showFullSource ? QStringLiteral("Show less")
                                                       : QStringLiteral("Read captured context"),
                                      box);
            toggle->setObjectName(QStringLiteral("excerptToggle"));
            connect(toggle, &QAbstractButton::clicked, this, [this] {
                m_showFullSource = !m_showFullSource;
                QMetaObject::invokeMethod(this, &CardDetailView::rebuild, Qt::QueuedConnection);
            });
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

    auto *fieldBox = new Surface({T::well(), 1, std::nullopt, 1, 8}, block);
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
    fieldLayout->addWidget(m_field);
    layout->addWidget(fieldBox);
    return block;
}

void CardDetailView::refreshTag()
{
    if (m_tag && m_field)
        m_tag->setVisible(showsSuggestedTag());
}
