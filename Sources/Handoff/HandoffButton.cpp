#include "Sources/Handoff/HandoffButton.h"

#include "APPKit/Support/UserDefaults.h"
#include "Sources/DesignSystem/Artwork.h"
#include "Sources/DesignSystem/Shapes.h"
#include "Sources/DesignSystem/SourceIcons.h"
#include "Sources/DesignSystem/Surface.h"
#include "Sources/DesignSystem/Tactile.h"
#include "Sources/Handoff/HandoffWording.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

using Cards::CardHandoff::Target;

HandoffButton::HandoffButton(std::function<void(const Target &)> perform, Environment environment, QWidget *parent)
    : QWidget(parent), m_perform(std::move(perform)), m_env(std::move(environment))
{
    setObjectName(QStringLiteral("handoffButton"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_main = new TactileButton(this);
    m_main->setObjectName(QStringLiteral("handOver"));
    m_main->setFixedHeight(42);
    connect(m_main, &QAbstractButton::clicked, this, [this] {
        if (m_perform)
            m_perform(selected());
    });
    layout->addWidget(m_main);

    auto *separator = new Surface({T::hairline(), 1, std::nullopt, 1, 0}, this);
    separator->setFixedSize(1, 22);
    layout->addWidget(separator, 0, Qt::AlignVCenter);

    m_chevron = new TactileButton(this);
    m_chevron->setObjectName(QStringLiteral("chooseAI"));
    m_chevron->setAccessibleName(QStringLiteral("Choose your AI"));
    m_chevron->setToolTip(QStringLiteral("Choose your preferred AI. This does not hand over the card."));
    m_chevron->setFixedSize(36, 42);
    m_chevron->setContent(
        [](QPainter &painter, const QRectF &r, const QWidget *w) {
            painter.setRenderHint(QPainter::Antialiasing);
            Artwork::paintSymbol(painter, QStringLiteral("chevron.down"),
                                 QRectF(r.center().x() - 5.5, r.center().y() - 5.5, 11, 11), T::ink().resolve(w));
        },
        QSizeF(36, 42));
    connect(m_chevron, &QAbstractButton::clicked, this, &HandoffButton::toggleChooser);
    layout->addWidget(m_chevron);
    refresh();
}

Support::UserDefaults &HandoffButton::defaults() const
{
    return m_env.defaults ? *m_env.defaults : Support::UserDefaults::standard();
}

QString HandoffButton::preferredID() const
{
    return defaults().stringValue(preferredTargetKey).value_or(defaultTargetID);
}

QList<Target> HandoffButton::targets() const
{
    QList<Target> out;
    for (const Target &target : HandoffRunner::availableTargets(m_env.runner))
        if (target.kind != Cards::CardHandoff::Kind::clipboard)
            out.append(target);
    return out;
}

Target HandoffButton::selected() const
{
    const QString preferred = preferredID();
    for (const Target &target : targets())
        if (target.id == preferred)
            return target;
    return Cards::CardHandoff::chatgptWeb();
}

QList<Target> HandoffButton::chooserOrder(const QList<Target> &targets, const QString &preferredID)
{
    QList<Target> ordered = targets;
    std::stable_partition(ordered.begin(), ordered.end(), [&](const Target &t) { return t.id == preferredID; });
    return ordered;
}

QString HandoffButton::caption(const Target &target)
{
    return target.kind == Cards::CardHandoff::Kind::localCLI ? HandoffWording::openInTerminal()
                                                             : QStringLiteral("Open and paste your brief");
}

void HandoffButton::refresh()
{
    const Target target = selected();
    const QString label = QStringLiteral("Hand over to ") + target.title;
    const QString brand = target.brandName();
    const QFont font = T::system(13, QFont::DemiBold);
    const qreal width = QFontMetricsF(font).horizontalAdvance(label);
    m_main->setAccessibleName(label);
    m_main->setContent(
        [label, brand, font, width](QPainter &painter, const QRectF &r, const QWidget *w) {
            painter.setRenderHint(QPainter::Antialiasing);
            ProviderIcon::paint(painter, QRectF(r.left(), r.center().y() - 12, 24, 24), brand,
                                T::inkSecondary().resolve(w));
            painter.setFont(font);
            painter.setPen(T::ink().resolve(w));
            painter.drawText(QRectF(r.left() + 33, r.top(), width + 2, r.height()), Qt::AlignVCenter, label);
        },
        QSizeF(33 + width + 2, 24), QMarginsF(12, 9, 12, 9));
    m_main->updateGeometry();
}

void HandoffButton::toggleChooser()
{
    if (isChoosing()) {
        m_chooser->close();
        return;
    }
    auto *popup = new QWidget(this, Qt::Popup | Qt::FramelessWindowHint);
    popup->setObjectName(QStringLiteral("handoffChooser"));
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setAutoFillBackground(true);
    QPalette palette = popup->palette();
    palette.setColor(QPalette::Window, T::surface().resolve(this));
    popup->setPalette(palette);
    popup->setFixedWidth(290);
    auto *layout = new QVBoxLayout(popup);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    auto *heading = new TokenLabel(QStringLiteral("Hand over to"), T::system(13, QFont::DemiBold), T::ink(), popup);
    heading->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(heading);

    const QString selectedID = selected().id;
    for (const Target &target : chooserOrder(targets(), preferredID())) {
        const bool isSelected = target.id == selectedID;
        auto *row = new TactileButton(popup);
        row->setObjectName(target.id);
        row->setAccessibleName(target.title);
        row->setCheckable(false);
        if (isSelected)
            row->setBackground(T::well(), std::nullopt, 6);
        const QString title = target.title;
        const QString captionText = caption(target);
        const QString brand = target.brandName();
        row->setContent(
            [title, captionText, brand, isSelected](QPainter &painter, const QRectF &r, const QWidget *w) {
                painter.setRenderHint(QPainter::Antialiasing);
                ProviderIcon::paint(painter, QRectF(r.left(), r.center().y() - 14, 28, 28), brand,
                                    T::inkSecondary().resolve(w));
                const QFont titleFont = T::system(13, QFont::Medium);
                const QFont captionFont = T::system(11.5, QFont::Normal);
                const qreal x = r.left() + 38;
                const qreal titleHeight = QFontMetricsF(titleFont).height();
                painter.setFont(titleFont);
                painter.setPen(T::ink().resolve(w));
                painter.drawText(QRectF(x, r.top(), r.width() - 60, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
                painter.setFont(captionFont);
                painter.setPen(T::inkSecondary().resolve(w));
                painter.drawText(QRectF(x, r.top() + titleHeight + 2, r.width() - 60, r.height() - titleHeight - 2),
                                 Qt::AlignLeft | Qt::AlignTop, captionText);
                if (isSelected)
                    Artwork::paintSymbol(painter, QStringLiteral("checkmark"),
                                         QRectF(r.right() - 14, r.center().y() - 7, 14, 14), T::accent().resolve(w));
            },
            QSizeF(290 - 16 - 18, 34), QMarginsF(9, 9, 9, 9));
        const QString id = target.id;
        connect(row, &QAbstractButton::clicked, this, [this, id] { choose(id); });
        layout->addWidget(row);
    }
    auto *footer = new TokenLabel(QStringLiteral("Your choice is remembered. Review the brief before handing it over."),
                                  T::system(11.5, QFont::Normal), T::inkSecondary(), popup);
    footer->setWrapping(true);
    footer->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(footer);
    popup->adjustSize();
    // Above the chevron, the popup's bottom edge at the button.
    const QPoint anchor = m_chevron->mapToGlobal(QPoint(m_chevron->width() / 2, 0));
    popup->move(anchor.x() - popup->width() / 2, anchor.y() - popup->height() - 4);
    m_chooser = popup;
    popup->show();
}

void HandoffButton::choose(const QString &id)
{
    defaults().setValue(preferredTargetKey, id); // only the preference; nothing is handed over
    if (m_chooser)
        m_chooser->close();
    refresh();
}

void HandoffButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    painter.fillPath(Shapes::continuousRoundedRect(r, 6), T::well().resolve(this));
    Shapes::strokeInside(painter, r, 6, T::hairline().resolve(this), 1);
}
