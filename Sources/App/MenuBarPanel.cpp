#include "Sources/App/MenuBarPanel.h"

#include "Sources/App/AppModel.h"
#include "Sources/DesignSystem/Artwork.h"
#include "Sources/DesignSystem/Tactile.h"
#include "Sources/DesignSystem/Theme.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The status dot and text; a text too long for one line wraps.
class StatusLine : public QWidget {
public:
    StatusLine(QString text, bool running, QWidget *parent) : QWidget(parent), m_text(std::move(text)), m_running(running)
    {
        const QFontMetricsF metrics(statusFont());
        const qreal lineHeight = std::max<qreal>(18, metrics.height());
        const qreal textHeight = std::max(lineHeight, metrics.boundingRect(QRectF(0, 0, textWidth(), 1000),
                                                                            Qt::TextWordWrap, m_text).height());
        setFixedHeight(int(std::ceil(13 + textHeight + 11)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QFontMetricsF metrics(statusFont());
        const qreal firstLineMid = 13 + std::max<qreal>(18, metrics.height()) / 2;
        p.setPen(Qt::NoPen);
        p.setBrush((m_running ? T::accent() : T::hold()).resolve(this));
        p.drawEllipse(QRectF(14, firstLineMid - 3.5, 7, 7));
        p.setFont(statusFont());
        p.setPen(T::ink().resolve(this));
        const qreal lineHeight = std::max<qreal>(18, metrics.height());
        const QRectF textRect(textLeft, 13 + (lineHeight - metrics.height()) / 2, textWidth(), height() - 13 - 11);
        p.drawText(textRect, Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap, m_text);
    }

private:
    static constexpr qreal textLeft = 14 + 7 + 8;
    static QFont statusFont() { return T::system(13, QFont::Medium); }
    static qreal textWidth() { return MenuBarPanel::width - textLeft - 14; }

    QString m_text;
    bool m_running;
};

class Divider : public QWidget {
public:
    explicit Divider(QWidget *parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), T::hairline().resolve(this)); }
};

} // namespace

MenuBarPanel::MenuBarPanel(AppModel &model, std::function<void()> quit, QWidget *parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint), m_model(model), m_quit(std::move(quit))
{
    setObjectName(QStringLiteral("MenuBarPanel"));
    setFixedWidth(width);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    auto refresh = [this] {
        if (isVisible())
            rebuild();
    };
    connect(&m_model, &AppModel::tapHealthChanged, this, refresh);
    connect(&m_model, &AppModel::boardChanged, this, refresh);
    connect(&m_model, &AppModel::lastDictationChanged, this, refresh);
    rebuild();
}

void MenuBarPanel::rebuild()
{
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Later, not now: the clicked button may be among them.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_shown = MenuBarModel::make(m_model, m_quit);
    m_layout->addWidget(statusLine());
    if (m_shown.fix)
        m_layout->addWidget(fixButton(*m_shown.fix));
    m_layout->addWidget(divider());
    m_layout->addWidget(rows(m_shown.paneRows));
    m_layout->addWidget(divider());
    m_layout->addWidget(rows(m_shown.applicationRows));
    adjustSize();
}

QWidget *MenuBarPanel::statusLine()
{
    return new StatusLine(m_shown.status, m_shown.running, this);
}

QWidget *MenuBarPanel::fixButton(const MenuBarModel::Fix &fix)
{
    auto *holder = new QWidget(this);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(8, 0, 8, 8);
    auto *button = new TactileButton(holder);
    button->setObjectName(QStringLiteral("fix"));
    button->setStyle({Tactile::Depth::control, 6, true});
    button->setBackground(T::holdWash(), std::nullopt, 6);
    const QString title = fix.title;
    const QFont font = T::system(13, QFont::Medium);
    button->setContent(
        [title, font](QPainter &p, const QRectF &r, const QWidget *w) {
            p.setFont(font);
            p.setPen(T::hold().resolve(w));
            p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft, title);
        },
        QSizeF(QFontMetricsF(font).horizontalAdvance(title), QFontMetricsF(font).height()), QMarginsF(10, 6, 10, 6));
    button->setAccessibleName(title);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto action = fix.action;
    connect(button, &QAbstractButton::clicked, this, [this, action] {
        if (action)
            action();
        hide();
    });
    layout->addWidget(button);
    return holder;
}

QWidget *MenuBarPanel::divider()
{
    return new Divider(this);
}

QWidget *MenuBarPanel::rows(const QList<MenuBarModel::Row> &rows)
{
    auto *holder = new QWidget(this);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(1);
    const QFont font = T::system(13, QFont::Normal);
    for (const MenuBarModel::Row &row : rows) {
        auto *button = new TactileButton(holder);
        button->setStyle({Tactile::Depth::control, 6, true});
        button->setAccessibleName(row.title);
        const QString symbol = row.symbol, title = row.title;
        button->setContent(
            [symbol, title, font](QPainter &p, const QRectF &r, const QWidget *w) {
                p.setRenderHint(QPainter::Antialiasing);
                const QRectF icon(r.left(), r.center().y() - 7, 16, 14);
                Artwork::paintSymbol(p, symbol, icon, T::inkSecondary().resolve(w));
                p.setFont(font);
                p.setPen(T::ink().resolve(w));
                p.drawText(QRectF(r.left() + 16 + 9, r.top(), r.width() - 25, r.height()),
                           Qt::AlignVCenter | Qt::AlignLeft, title);
            },
            QSizeF(width - 12 - 16, 18), QMarginsF(8, 6, 8, 6));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        auto action = row.action;
        const bool dismisses = row.dismisses;
        connect(button, &QAbstractButton::clicked, this, [this, action, dismisses] {
            if (dismisses)
                hide();
            if (action)
                action();
        });
        layout->addWidget(button);
    }
    return holder;
}

void MenuBarPanel::popUp(const QPoint &anchor)
{
    rebuild();
    QRect area = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry() : QRect();
    if (QScreen *screen = QGuiApplication::screenAt(anchor))
        area = screen->availableGeometry();
    QPoint at = anchor;
    if (area.isValid()) {
        at.setX(std::clamp(at.x(), area.left(), area.right() - width));
        if (at.y() + height() > area.bottom())
            at.setY(anchor.y() - height());
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() - height())));
    }
    move(at);
    show();
    raise();
    activateWindow();
}

void MenuBarPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), T::surface().resolve(this));
    p.setPen(T::hairline().resolve(this));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
