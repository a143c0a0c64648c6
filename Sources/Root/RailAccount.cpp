#include "Sources/Root/RailAccount.h"

#include "Sources/DesignSystem/Shapes.h"
#include "Sources/Services/AccountService.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr qreal arrowWidth = 8;
constexpr qreal arrowHeight = 16;
constexpr qreal popupRadius = 10;

// The popup window: the panel with a small arrow on its leading edge that
// points at the row.
class PopoverWindow : public QWidget {
public:
    explicit PopoverWindow(QWidget *row) : QWidget(row, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint)
    {
        setObjectName(QStringLiteral("accountPopoverWindow"));
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_DeleteOnClose);
        // The click that closes the popup is not passed on, so a click on
        // the row while the popup is open only closes it.
        setAttribute(Qt::WA_NoMouseReplay);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(int(arrowWidth), 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }
    qreal arrowY = 24;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF panel = QRectF(rect()).adjusted(arrowWidth, 0.5, -0.5, -0.5);
        QPainterPath path = Shapes::continuousRoundedRect(panel, popupRadius);
        QPainterPath arrow;
        arrow.moveTo(arrowWidth + 1, arrowY - arrowHeight / 2);
        arrow.lineTo(0.5, arrowY);
        arrow.lineTo(arrowWidth + 1, arrowY + arrowHeight / 2);
        arrow.closeSubpath();
        path = path.united(arrow);
        painter.fillPath(path, T::surface().resolve(this));
        painter.setPen(QPen(T::hairline().resolve(this), 1));
        painter.drawPath(path);
    }
};

} // namespace

RailAccount::RailAccount(AccountService *account, std::function<AccountPopover::Model()> popover, QWidget *parent)
    : TactileButton(parent), m_account(account), m_popoverModel(std::move(popover))
{
    setObjectName(QStringLiteral("railAccount"));
    setStyle({Tactile::Depth::control, 6, true});
    if (m_account)
        connect(m_account, &AccountService::stateChanged, this, &RailAccount::refresh);
    connect(this, &QAbstractButton::clicked, this, &RailAccount::toggle);
    setContent(
        [this](QPainter &painter, const QRectF &r, const QWidget *w) {
            painter.setRenderHint(QPainter::Antialiasing);
            const bool on = signedIn();
            painter.setPen(Qt::NoPen);
            painter.setBrush(on ? T::accent().resolve(w) : T::inkSecondary().resolve(w, 0.45));
            painter.drawEllipse(QRectF(r.left(), r.center().y() - 3.5, 7, 7));
            const QFont font = T::system(13, QFont::Medium);
            painter.setFont(font);
            painter.setPen(T::ink().resolve(w));
            const QRectF textRect(r.left() + 16, r.top(), r.width() - 16, r.height());
            painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                             QFontMetricsF(font).elidedText(title(), Qt::ElideMiddle, textRect.width()));
        },
        QSizeF(180, QFontMetricsF(T::system(13, QFont::Medium)).height()), QMarginsF(8, 7, 8, 7));
    refresh();
}

QString RailAccount::title(const AccountState &state)
{
    if (!state.isSignedIn())
        return QStringLiteral("Sign in to sync");
    return AccountPopover::oneLine(state.email.value_or(QStringLiteral("Signed in")));
}

QString RailAccount::title() const
{
    return m_account ? title(m_account->state()) : title(AccountState::anonymous());
}

bool RailAccount::signedIn() const { return m_account && m_account->state().isSignedIn(); }

bool RailAccount::isPopoverOpen() const { return m_popup && m_popup->isVisible(); }

void RailAccount::refresh()
{
    setAccessibleName(title());
    update();
}

void RailAccount::toggle()
{
    if (isPopoverOpen()) {
        closePopover();
        return;
    }
    auto *window = new PopoverWindow(this);
    AccountPopover::Model model = m_popoverModel ? m_popoverModel() : AccountPopover::Model{};
    QPointer<QWidget> popup = window;
    model.dismiss = [popup] {
        if (popup)
            popup->close();
    };
    window->layout()->addWidget(new AccountPopover(std::move(model), window));
    window->adjustSize();
    // Beside the row's trailing edge, the arrow at the row's middle.
    const QPoint rowRight = mapToGlobal(QPoint(width(), height() / 2));
    QPoint topLeft(rowRight.x() + 4, rowRight.y() - window->height() + 28);
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        topLeft.setY(std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() - window->height())));
    }
    window->arrowY = std::clamp(qreal(rowRight.y() - topLeft.y()), 16.0, qreal(window->height()) - 16.0);
    window->move(topLeft);
    m_popup = window;
    window->show();
}

void RailAccount::closePopover()
{
    if (m_popup)
        m_popup->close();
}
