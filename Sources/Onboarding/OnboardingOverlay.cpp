#include "Sources/Onboarding/OnboardingOverlay.h"

#include "Sources/DesignSystem/Animator.h"
#include "Sources/DesignSystem/Artwork.h"
#include "Sources/DesignSystem/SourceIcons.h"
#include "Sources/DesignSystem/Surface.h"
#include "Sources/DesignSystem/Tactile.h"
#include "Sources/DesignSystem/Theme.h"
#include "Sources/Onboarding/WordmarkIntro.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

using Onboarding::Action;
using Onboarding::Tone;

namespace {

constexpr int panelMaxWidth = 560;
constexpr int panelBottom = 28;
constexpr int panelMargin = 16; // kept free at the window's sides

const T::Color &color(Tone tone)
{
    switch (tone) {
    case Tone::ink: return T::ink();
    case Tone::accent: return T::accent();
    case Tone::hold: return T::hold();
    case Tone::inkSecondary: break;
    }
    return T::inkSecondary();
}

// A symbol from the design system's table, tinted.
class SymbolView : public QWidget {
public:
    SymbolView(QString name, qreal size, T::Color tint, QWidget *parent)
        : QWidget(parent), m_name(std::move(name)), m_size(size), m_tint(std::move(tint))
    {
        setObjectName(QStringLiteral("symbol:") + m_name);
        setFixedSize(qCeil(size) + 2, qCeil(size) + 2);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Artwork::paintSymbol(painter, m_name, QRectF(1, 1, m_size, m_size), m_tint.resolve(this));
    }

private:
    QString m_name;
    qreal m_size;
    T::Color m_tint;
};

// The shortcut's keycap: the key's name in the rounded face on a square
// face that widens for longer names.
class ShortcutKey : public QWidget {
public:
    ShortcutKey(QString key, QWidget *parent) : QWidget(parent), m_key(std::move(key))
    {
        setObjectName(QStringLiteral("keycap"));
        setFont(T::rounded(16, QFont::Medium));
        const qreal text = QFontMetricsF(font()).horizontalAdvance(m_key);
        setFixedSize(std::max(42, qCeil(text + 16)), 42);
        setAccessibleName(m_key);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF face = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(T::hairline().resolve(this), 1));
        painter.setBrush(T::surface().resolve(this));
        painter.drawRoundedRect(face, 8, 8);
        painter.setPen(T::ink().resolve(this));
        painter.drawText(rect(), Qt::AlignCenter, m_key);
    }

private:
    QString m_key;
};

// The panel's card: T.surface, hairline border, radius 12.
class PanelCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(T::hairline().resolve(this), 1));
        painter.setBrush(T::surface().resolve(this));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

// The progress dots: one per step, the reached ones dark.
class Dots : public QWidget {
public:
    Dots(int filled, QWidget *parent) : QWidget(parent), m_filled(filled)
    {
        setObjectName(QStringLiteral("dots"));
        setFixedSize(7 * 5 + 6 * 5, 5);
    }
    int filled() const { return m_filled; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < 7; ++i) {
            painter.setBrush(i < m_filled ? T::ink().resolve(this, 0.55) : T::hairline().resolve(this));
            painter.drawEllipse(QRectF(i * 10, 0, 5, 5));
        }
    }

private:
    int m_filled;
};

class Rule : public QWidget {
public:
    Rule(QSize size, QWidget *parent) : QWidget(parent) { setFixedSize(size); }
    explicit Rule(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), T::hairline().resolve(this)); }
};

TactileButton *tactile(const QString &title, const QFont &font, QWidget *parent)
{
    auto *button = new TactileButton(title, parent);
    button->setObjectName(title);
    button->setFont(font);
    button->setStyle(Tactile::Style{Tactile::Depth::control, 6, true});
    button->setTextColor(T::ink());
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

TokenLabel *label(const QString &text, const QFont &font, const T::Color &tint, bool wraps, QWidget *parent)
{
    auto *result = new TokenLabel(text, font, tint, parent);
    result->setTextFormat(Qt::PlainText);
    result->setWrapping(wraps);
    if (wraps) {
        // The panel's height follows the wrapped text at its real width.
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        result->setSizePolicy(policy);
        result->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    return result;
}

} // namespace

OnboardingOverlay::OnboardingOverlay(OnboardingModel &onboarding, Environment environment, QWidget *parent)
    : QWidget(parent), m_onboarding(onboarding), m_env(std::move(environment))
{
    setObjectName(QStringLiteral("onboardingOverlay"));
    setAttribute(Qt::WA_NoSystemBackground);
    // Return presses the primary button while the overlay shows.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (m_primary && m_primary->isEnabled() && m_primary->isVisible())
                m_primary->click();
        });
    }
    connect(&m_onboarding, &OnboardingModel::stepChanged, this, &OnboardingOverlay::refresh);
    connect(&m_onboarding, &OnboardingModel::replyProgressChanged, this, &OnboardingOverlay::refresh);
    refresh();
}

bool OnboardingOverlay::reduceMotion() const { return m_env.reduceMotion.value_or(T::reduceMotion()); }

void OnboardingOverlay::refresh()
{
    Onboarding::Snapshot snapshot = m_env.snapshot ? m_env.snapshot() : Onboarding::Snapshot{};
    m_onboarding.setInsertionRequired(snapshot.tabInsertion());
    snapshot.step = m_onboarding.step();
    snapshot.replyProgress = m_onboarding.replyProgress();
    snapshot.canAdvance = m_onboarding.canAdvance();
    snapshot.introDone = m_introDone;
    m_content = Onboarding::content(snapshot);

    if (m_content.curtain && !m_curtain) {
        auto *curtain = new QWidget(this);
        curtain->setObjectName(QStringLiteral("introCurtain"));
        curtain->setAutoFillBackground(true);
        QPalette palette = curtain->palette();
        palette.setColor(QPalette::Window, T::ground().resolve(this));
        curtain->setPalette(palette);
        auto *layout = new QVBoxLayout(curtain);
        // The finish may come after this overlay is gone; it then does nothing.
        QPointer<OnboardingOverlay> self(this);
        WordmarkIntro::Environment introEnv{m_env.scheduler, m_env.reduceMotion};
        m_intro = new WordmarkIntro([self] {
            if (self)
                self->finishIntro();
        }, introEnv, curtain);
        layout->addWidget(m_intro, 0, Qt::AlignCenter);
        curtain->setGeometry(rect());
        m_curtain = curtain;
        curtain->show();
    } else if (!m_content.curtain && m_curtain) {
        QWidget *curtain = m_curtain;
        m_curtain = nullptr;
        m_intro = nullptr;
        if (reduceMotion() || !isVisible()) {
            curtain->hide();
            curtain->deleteLater();
        } else {
            auto *effect = new QGraphicsOpacityEffect(curtain);
            curtain->setGraphicsEffect(effect);
            auto *fade = new Animator(curtain);
            fade->setValue(1);
            connect(fade, &Animator::valueChanged, curtain, [curtain, effect](double value) {
                effect->setOpacity(std::clamp(value, 0.0, 1.0));
                if (value <= 0)
                    curtain->deleteLater();
            });
            fade->animateTo(0, T::Motion::pane(), false);
        }
    }
    rebuildPanel();
    if (m_curtain)
        m_curtain->raise();
}

void OnboardingOverlay::finishIntro()
{
    if (m_introDone)
        return;
    m_introDone = true;
    refresh();
}

void OnboardingOverlay::trigger(Action action)
{
    switch (action) {
    case Action::back: m_onboarding.goBack(); return;
    case Action::skip: m_onboarding.skip(); return;
    case Action::advance: m_onboarding.advance(); return;
    default: break;
    }
    if (m_env.perform)
        m_env.perform(action);
    // The effect may change what the lines say (a setting, a permission).
    refresh();
}

QAbstractButton *OnboardingOverlay::button(const QString &title) const
{
    if (!m_panel)
        return nullptr;
    for (auto *candidate : m_panel->findChildren<QAbstractButton *>())
        if (candidate->text() == title)
            return candidate;
    return nullptr;
}

void OnboardingOverlay::rebuildPanel()
{
    const bool stepChanged = m_builtStep != m_onboarding.step();
    const bool hadPanel = m_panel != nullptr;
    if (m_panel) {
        // Its button may be the one being clicked right now.
        m_panel->hide();
        m_panel->deleteLater();
        m_panel = nullptr;
    }
    m_primary = nullptr;
    m_builtStep = m_content.panel ? m_onboarding.step() : std::nullopt;
    if (!m_content.panel) {
        applyMask();
        return;
    }
    const Onboarding::Content &c = m_content;

    auto *holder = new QWidget(this); // fades and rises as a whole
    holder->setObjectName(QStringLiteral("panel"));
    auto *holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(18, 12, 18, 24); // room for the shadow
    auto *card = new PanelCard(holder);
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setColor(QColor(0, 0, 0, 26));
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 6);
    card->setGraphicsEffect(shadow);
    holderLayout->addWidget(card);

    auto *stack = new QVBoxLayout(card);
    stack->setContentsMargins(24, 24, 24, 24);
    stack->setSpacing(16);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new SymbolView(c.symbol, 13, T::inkSecondary(), card));
    header->addWidget(label(c.header, T::system(11.5, QFont::DemiBold), T::inkSecondary(), false, card));
    header->addStretch(1);
    header->addWidget(new Dots(c.dotsFilled, card));
    stack->addLayout(header);

    auto *title = label(c.title, T::display(25, QFont::DemiBold), T::ink(), true, card);
    title->setObjectName(QStringLiteral("title"));
    stack->addWidget(title);
    auto *body = label(c.body, T::system(15, QFont::Normal), T::inkSecondary(), true, card);
    body->setObjectName(QStringLiteral("body"));
    stack->addWidget(body);

    if (!c.shortcuts.empty()) {
        auto *well = new Surface(Surface::Paint{T::well(), 1, std::nullopt, 1, 10}, card);
        well->setObjectName(QStringLiteral("shortcuts"));
        auto *row = new QHBoxLayout(well);
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(20);
        for (size_t i = 0; i < c.shortcuts.size(); ++i) {
            if (i > 0)
                row->addWidget(new Rule(QSize(1, 36), well));
            const auto &shortcut = c.shortcuts[i];
            auto *item = new QWidget(well);
            item->setAccessibleName(shortcut.key + QStringLiteral(", ") + shortcut.title + QStringLiteral(", ") +
                                    shortcut.subtitle);
            auto *itemRow = new QHBoxLayout(item);
            itemRow->setContentsMargins(0, 0, 0, 0);
            itemRow->setSpacing(10);
            itemRow->addWidget(new ShortcutKey(shortcut.key, item));
            auto *texts = new QVBoxLayout;
            texts->setSpacing(4);
            texts->addWidget(label(shortcut.title, T::system(13, QFont::DemiBold), T::ink(), true, item));
            texts->addWidget(label(shortcut.subtitle, T::system(11, QFont::Medium), T::inkSecondary(), true, item));
            itemRow->addLayout(texts, 1);
            row->addWidget(item, 1);
        }
        stack->addWidget(well);
    }

    const QFont lineFont = T::system(11, QFont::Medium);
    for (const auto &line : c.lines) {
        auto *row = new QHBoxLayout;
        row->setSpacing(line.kind == Onboarding::Line::Kind::replyStatus || line.kind == Onboarding::Line::Kind::voice
                            ? 7
                        : line.kind == Onboarding::Line::Kind::hotkey && line.buttons.empty() ? 6
                                                                                              : 8);
        const Qt::Alignment align =
            line.kind == Onboarding::Line::Kind::cloudChoice || line.textTone == Tone::hold ? Qt::AlignTop
                                                                                              : Qt::AlignVCenter;
        if (line.appIcon)
            row->addWidget(new AppIcon(QStringLiteral("com.apple.iCal"), 18, QStringLiteral("calendar"), card), 0,
                           align);
        if (!line.symbol.isEmpty())
            row->addWidget(new SymbolView(line.symbol, 11, color(line.symbolTone), card), 0, align);
        auto addButtons = [&](const std::vector<Onboarding::Button> &buttons) {
            for (const auto &spec : buttons) {
                auto *b = tactile(spec.title, T::system(11, spec.semibold ? QFont::DemiBold : QFont::Medium), card);
                const Action action = spec.action;
                connect(b, &QAbstractButton::clicked, this, [this, action] { trigger(action); });
                row->addWidget(b, 0, align);
            }
        };
        addButtons(line.leadButtons);
        auto *text = label(line.text, lineFont, color(line.textTone), line.wraps, card);
        text->setObjectName(QStringLiteral("line"));
        row->addWidget(text, line.wraps ? 1 : 0, align);
        if (!line.trailingSymbol.isEmpty())
            row->addWidget(new SymbolView(line.trailingSymbol, 11, T::accent(), card), 0, align);
        addButtons(line.buttons);
        if (!line.wraps)
            row->addStretch(1);
        stack->addLayout(row);
    }

    auto *ruleHolder = new QVBoxLayout;
    ruleHolder->setContentsMargins(0, 4, 0, 0);
    ruleHolder->addWidget(new Rule(card));
    stack->addLayout(ruleHolder);

    auto *controls = new QHBoxLayout;
    controls->setContentsMargins(0, 2, 0, 0);
    controls->setSpacing(8);
    if (c.back) {
        auto *back = tactile(QStringLiteral("Back"), T::system(13, QFont::Normal), card);
        connect(back, &QAbstractButton::clicked, this, [this] { trigger(Action::back); });
        controls->addWidget(back);
    }
    controls->addStretch(1);
    if (c.skip) {
        auto *skip = tactile(QStringLiteral("Skip tour"), T::system(13, QFont::Normal), card);
        connect(skip, &QAbstractButton::clicked, this, [this] { trigger(Action::skip); });
        controls->addWidget(skip);
    }
    auto *primary = new QPushButton(c.primaryTitle, card);
    primary->setObjectName(QStringLiteral("primary"));
    primary->setFont(T::system(13, QFont::DemiBold));
    primary->setEnabled(c.primaryEnabled);
    primary->setToolTip(c.primaryHelp);
    primary->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: "
                                          "6px; padding: 5px 14px; } QPushButton:disabled { background: %2; color: "
                                          "%3; }")
                               .arg(T::accent().resolve(this).name(), T::well().resolve(this).name(),
                                    T::inkSecondary().resolve(this).name()));
    connect(primary, &QAbstractButton::clicked, this, [this] { trigger(Action::advance); });
    controls->addWidget(primary);
    stack->addLayout(controls);
    m_primary = primary;

    m_panel = holder;
    placePanel();
    holder->show();

    // A new step's panel fades in and rises 10 points into place.
    if ((stepChanged || !hadPanel) && !reduceMotion() && isVisible()) {
        auto *effect = new QGraphicsOpacityEffect(holder);
        effect->setOpacity(0);
        holder->setGraphicsEffect(effect);
        auto *rise = new Animator(holder);
        const QPoint home = holder->pos();
        connect(rise, &Animator::valueChanged, holder, [holder, effect, home](double value) {
            effect->setOpacity(std::clamp(value, 0.0, 1.0));
            holder->move(home + QPoint(0, qRound((1 - value) * 10)));
            if (value >= 1)
                holder->setGraphicsEffect(nullptr);
        });
        rise->animateTo(1, T::Motion::pane(), false);
    }
}

void OnboardingOverlay::placePanel()
{
    if (m_curtain)
        m_curtain->setGeometry(rect());
    if (!m_panel) {
        applyMask();
        return;
    }
    const int cardWidth = std::min(panelMaxWidth, std::max(200, width() - 2 * panelMargin));
    const int holderWidth = cardWidth + 36;
    const int holderHeight = m_panel->layout()->hasHeightForWidth()
                                 ? m_panel->layout()->totalHeightForWidth(holderWidth)
                                 : m_panel->sizeHint().height();
    // The card floats 28 points above the bottom edge; the holder's own
    // bottom margin (the shadow's room) hangs below it.
    const int bottom = height() - panelBottom + 24;
    m_panel->setGeometry((width() - holderWidth) / 2, bottom - holderHeight, holderWidth, holderHeight);
    applyMask();
}

void OnboardingOverlay::applyMask()
{
    // Laid over a window, only the panel (and the curtain) take clicks; the
    // window stays usable around the panel.
    if (!parentWidget())
        return;
    if (m_curtain || !m_panel)
        clearMask();
    else
        setMask(QRegion(m_panel->geometry()));
}

void OnboardingOverlay::resizeEvent(QResizeEvent *)
{
    placePanel();
}
