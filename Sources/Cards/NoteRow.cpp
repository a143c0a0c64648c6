#include "Sources/Cards/NoteRow.h"

#include "APPKit/Support/RelativeDate.h"
#include "Platform/Clipboard.h"
#include "Platform/Linux/QtClipboard.h"
#include "Sources/DesignSystem/Artwork.h"
#include "Sources/DesignSystem/Tactile.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A symbol from the artwork table in a token colour.
class SymbolMark : public QWidget {
public:
    SymbolMark(QString symbol, qreal size, T::Color color, QWidget *parent)
        : QWidget(parent), m_symbol(std::move(symbol)), m_color(std::move(color))
    {
        setFixedSize(QSizeF(size + 2, size + 2).toSize());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        Artwork::paintSymbol(painter, m_symbol, QRectF(rect()).adjusted(1, 1, -1, -1), m_color.resolve(this));
    }

private:
    QString m_symbol;
    T::Color m_color;
};

TactileButton *smallButton(const QString &title, QWidget *parent)
{
    auto *button = new TactileButton(title, parent);
    button->setStyle({Tactile::Depth::control, 6, true});
    button->setFont(T::system(11, QFont::Normal));
    button->setTextColor(T::accent());
    return button;
}

} // namespace

NoteRow::NoteRow(Board::Note note, Actions actions, Environment environment, QWidget *parent)
    : Surface({T::surface(), 1, T::hairline(), 0.7, 10}, parent), m_note(std::move(note)),
      m_actions(std::move(actions)), m_env(std::move(environment))
{
    setObjectName(QStringLiteral("noteRow"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(5);

    if (const auto symbol = badgeSymbol(m_note.kind)) {
        auto *badge = new Surface({T::holdWash(), 1, std::nullopt, 1, 9}, this);
        badge->setObjectName(QStringLiteral("noteBadge"));
        auto *layout = new QHBoxLayout(badge);
        layout->setContentsMargins(7, 3, 7, 3);
        layout->setSpacing(5);
        layout->addWidget(new SymbolMark(*symbol, 9, T::hold(), badge));
        if (m_note.detail)
            layout->addWidget(new TokenLabel(*m_note.detail, T::system(11.5, QFont::DemiBold), T::hold(), badge));
        column->addWidget(badge, 0, Qt::AlignLeft);
    }

    auto *text = new TokenLabel(m_note.text, T::system(15, QFont::Normal), T::ink(), this);
    text->setObjectName(QStringLiteral("noteText"));
    text->setWrapping(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(text);

    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(10);
    bottom->addWidget(new TokenLabel(Support::RelativeDate::format(m_note.createdAt(), m_env.now(),
                                                                   Support::RelativeDate::Style::wide,
                                                                   m_env.localeName),
                                     T::system(11, QFont::Normal), T::inkSecondary(), this));
    if (m_note.pinned) {
        auto *pin = new SymbolMark(QStringLiteral("pin.fill"), 8.5, T::hold(), this);
        pin->setObjectName(QStringLiteral("pinMark"));
        pin->setAccessibleName(QStringLiteral("Pinned"));
        bottom->addWidget(pin);
    }
    bottom->addStretch(1);
    auto *copy = smallButton(QStringLiteral("Copy"), this);
    connect(copy, &QAbstractButton::clicked, this, [this] {
        if (m_actions.onCopy)
            m_actions.onCopy();
    });
    bottom->addWidget(copy);
    if (m_note.kind == Board::Note::Kind::link && m_note.detail) {
        auto *copyLinkButton = smallButton(QStringLiteral("Copy link"), this);
        connect(copyLinkButton, &QAbstractButton::clicked, this, [this] { copyLink(); });
        bottom->addWidget(copyLinkButton);
    }
    column->addLayout(bottom);
}

std::optional<QString> NoteRow::badgeSymbol(Board::Note::Kind kind)
{
    switch (kind) {
    case Board::Note::Kind::hold:
        return QStringLiteral("calendar.badge.clock");
    case Board::Note::Kind::link:
        return QStringLiteral("link");
    default:
        return std::nullopt;
    }
}

QStringList NoteRow::menuTitles() const
{
    return {QStringLiteral("Copy dictation"), m_note.pinned ? QStringLiteral("Unpin") : QStringLiteral("Pin"),
            QStringLiteral("Rub out")};
}

QMenu *NoteRow::makeMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    const QStringList titles = menuTitles();
    const std::function<void()> calls[] = {m_actions.onCopy, m_actions.onPin, m_actions.onRubOut};
    for (qsizetype i = 0; i < titles.size(); ++i) {
        const std::function<void()> call = calls[i];
        menu->addAction(titles[i], menu, [call] {
            if (call)
                call();
        });
    }
    return menu;
}

bool NoteRow::copyLink()
{
    if (!m_note.detail)
        return false;
    const Platform::ClipboardItem item{{Platform::ClipboardFormat{QStringLiteral("text/plain"), m_note.detail->toUtf8()}}};
    if (m_env.clipboard)
        return m_env.clipboard->write({item});
    Platform::QtClipboard session;
    return session.write({item});
}

void NoteRow::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = makeMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}
