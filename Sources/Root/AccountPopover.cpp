#include "Sources/Root/AccountPopover.h"

#include "APPKit/Support/RelativeDate.h"
#include "Sources/DesignSystem/Surface.h"
#include "Sources/DesignSystem/Tactile.h"
#include "Sources/Root/ShellWording.h"
#include "Sources/Services/AccountService.h"

#include <QCoro/QCoroTask>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

class Dot : public QWidget {
public:
    Dot(qreal size, T::Color color, QWidget *parent) : QWidget(parent), m_color(std::move(color))
    {
        setFixedSize(int(size), int(size));
        setObjectName(QStringLiteral("dot"));
    }
    const T::Color &color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_color.resolve(this));
        painter.drawEllipse(rect());
    }

private:
    T::Color m_color;
};

TactileButton *button(const QString &title, QWidget *parent, const QFont &font = T::system(13, QFont::Normal))
{
    auto *b = new TactileButton(title, parent);
    b->setObjectName(title);
    b->setFont(font);
    b->setTextColor(T::ink());
    return b;
}

QWidget *divider(QWidget *parent)
{
    auto *rule = new Surface({T::hairline(), 1, std::nullopt, 1, 0}, parent);
    rule->setFixedHeight(1);
    return rule;
}

QCoro::Task<void> signOutTask(QPointer<AccountService> account)
{
    if (account)
        co_await account->signOut();
}

} // namespace

AccountPopover::AccountPopover(Model model, QWidget *parent) : QWidget(parent), m_model(std::move(model))
{
    setObjectName(QStringLiteral("accountPopover"));
    setFixedWidth(320);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(0);
    if (m_model.account)
        connect(m_model.account, &AccountService::stateChanged, this, &AccountPopover::rebuild);
    if (m_model.notesSync) {
        connect(m_model.notesSync, &NotesSync::lastSyncAtChanged, this, &AccountPopover::rebuild);
        connect(m_model.notesSync, &NotesSync::lastSyncOKChanged, this, &AccountPopover::rebuild);
        connect(m_model.notesSync, &NotesSync::issueChanged, this, &AccountPopover::rebuild);
    }
    if (m_model.board) {
        if (m_model.board->metaObject()->indexOfSignal("entriesChanged()") >= 0)
            connect(m_model.board, SIGNAL(entriesChanged()), this, SLOT(rebuild()));
        if (m_model.board->metaObject()->indexOfSignal("boardChanged()") >= 0)
            connect(m_model.board, SIGNAL(boardChanged()), this, SLOT(rebuild()));
    }
    rebuild();
}

QString AccountPopover::oneLine(QString text)
{
    for (QChar &c : text)
        if (c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar(0x2028)
            || c == QChar(0x2029))
            c = u' ';
    return text;
}

QString AccountPopover::openCardsLine(const QList<Cards::Card> &cards)
{
    const auto open = std::count_if(cards.begin(), cards.end(), [](const Cards::Card &c) { return c.isOpen(); });
    return open == 1 ? QStringLiteral("1 open card") : QString::number(open) + QStringLiteral(" open cards");
}

QString AccountPopover::syncLine(const std::optional<QDateTime> &lastSyncAt, bool lastSyncOK,
                                 const std::optional<NotesSync::Issue> &issue, const QDateTime &now)
{
    if (!lastSyncAt)
        return QStringLiteral("Sync hasn't run yet");
    if (issue == NotesSync::Issue::encryptionKeyMismatch)
        return QStringLiteral("Board key needs attention");
    if (lastSyncOK)
        return QStringLiteral("Synced ")
            + Support::RelativeDate::format(*lastSyncAt, now, Support::RelativeDate::Style::shortUnits);
    return QStringLiteral("Sync couldn't reach the server");
}

void AccountPopover::rebuild()
{
    delete m_content;
    if (!m_model.account)
        return;
    const AccountState &state = m_model.account->state();
    m_content = state.isSignedIn() ? signedIn(state.email) : signedOut();
    static_cast<QVBoxLayout *>(layout())->addWidget(m_content);
    adjustSize();
}

QWidget *AccountPopover::signedIn(const std::optional<QString> &email)
{
    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *identity = new QWidget(content);
    auto *identityLayout = new QHBoxLayout(identity);
    identityLayout->setContentsMargins(0, 0, 0, 10);
    identityLayout->setSpacing(10);
    identityLayout->addWidget(new Dot(8, T::accent(), identity));
    auto *names = new QWidget(identity);
    auto *namesLayout = new QVBoxLayout(names);
    namesLayout->setContentsMargins(0, 0, 0, 0);
    namesLayout->setSpacing(1);
    const QFont nameFont = T::system(13, QFont::DemiBold);
    const QString name = oneLine(email.value_or(QStringLiteral("Signed in")));
    auto *nameLabel = new TokenLabel(QFontMetrics(nameFont).elidedText(name, Qt::ElideMiddle, 320 - 32 - 18), nameFont,
                                     T::ink(), names);
    nameLabel->setObjectName(QStringLiteral("identity"));
    nameLabel->setToolTip(name);
    namesLayout->addWidget(nameLabel);
    auto *cards = new TokenLabel(openCardsLine(m_model.cards ? m_model.cards() : QList<Cards::Card>{}),
                                 T::system(11, QFont::Medium), T::inkSecondary(), names);
    cards->setObjectName(QStringLiteral("openCards"));
    namesLayout->addWidget(cards);
    identityLayout->addWidget(names, 1);
    layout->addWidget(identity);

    auto *sync = new Surface({T::well(), 1, std::nullopt, 1, 6}, content);
    auto *syncLayout = new QVBoxLayout(sync);
    syncLayout->setContentsMargins(10, 7, 10, 7);
    syncLayout->addWidget(syncStatus());
    layout->addWidget(sync);
    layout->addSpacing(12);
    layout->addWidget(divider(content));
    layout->addSpacing(8);

    auto *actions = new QWidget(content);
    auto *actionsLayout = new QHBoxLayout(actions);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    actionsLayout->setSpacing(10);
    auto *manage = button(QStringLiteral("Manage account"), actions);
    connect(manage, &QAbstractButton::clicked, this, [this] {
        if (m_model.dismiss)
            m_model.dismiss();
        if (m_model.openAccountSettings)
            m_model.openAccountSettings();
    });
    actionsLayout->addWidget(manage);
    actionsLayout->addStretch(1);
    auto *signOutButton = button(QStringLiteral("Sign out"), actions);
    connect(signOutButton, &QAbstractButton::clicked, this, &AccountPopover::signOut);
    actionsLayout->addWidget(signOutButton);
    layout->addWidget(actions);
    return content;
}

QWidget *AccountPopover::syncStatus()
{
    auto *block = new QWidget;
    block->setObjectName(QStringLiteral("syncStatus"));
    auto *layout = new QVBoxLayout(block);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(7);
    NotesSync *sync = m_model.notesSync;
    const std::optional<QDateTime> lastSyncAt = sync ? sync->lastSyncAt() : std::nullopt;
    const bool ok = sync ? sync->lastSyncOK() : true;
    const std::optional<NotesSync::Issue> issue = sync ? sync->issue() : std::nullopt;
    const QDateTime now = m_model.now ? m_model.now() : QDateTime::currentDateTimeUtc();

    auto *status = new QWidget(block);
    auto *statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(7);
    statusLayout->addWidget(new Dot(6, ok ? T::accent() : T::hold(), status));
    auto *line = new TokenLabel(syncLine(lastSyncAt, ok, issue, now), T::system(11, QFont::Medium), T::inkSecondary(),
                                status);
    line->setObjectName(QStringLiteral("syncLine"));
    statusLayout->addWidget(line, 1);
    layout->addWidget(status);

    if (issue == NotesSync::Issue::encryptionKeyMismatch) {
        auto *explanation = new TokenLabel(ShellWording::keyMismatch(), T::system(11, QFont::Medium), T::hold(), block);
        explanation->setObjectName(QStringLiteral("mismatch"));
        explanation->setWrapping(true);
        layout->addWidget(explanation);
        auto *retry = button(QStringLiteral("Retry key sync"), block, T::system(11, QFont::DemiBold));
        connect(retry, &QAbstractButton::clicked, this, [this] {
            if (m_model.notesSync)
                m_model.notesSync->retryKeyContinuity(); // the popover stays open
        });
        layout->addWidget(retry, 0, Qt::AlignLeft);
    }
    return block;
}

QWidget *AccountPopover::signedOut()
{
    auto *content = new QWidget(this);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new TokenLabel(QStringLiteral("Sign in to sync"), T::system(13, QFont::DemiBold), T::ink(), content));
    layout->addSpacing(2);
    auto *pitch = new TokenLabel(ShellWording::signedOutPitch(), T::system(11, QFont::Medium), T::inkSecondary(), content);
    pitch->setWrapping(true);
    layout->addWidget(pitch);
    layout->addSpacing(10);
    if (m_model.emailSignIn && m_model.account) {
        QWidget *form = m_model.emailSignIn(*m_model.account, content);
        form->setObjectName(QStringLiteral("emailSignIn"));
        layout->addWidget(form);
        layout->addSpacing(10);
    }
    layout->addWidget(divider(content));
    layout->addSpacing(8);
    auto *all = button(QStringLiteral("All settings\u2026"), content);
    connect(all, &QAbstractButton::clicked, this, [this] {
        if (m_model.dismiss)
            m_model.dismiss();
        if (m_model.openAccountSettings)
            m_model.openAccountSettings();
    });
    layout->addWidget(all, 0, Qt::AlignLeft);
    return content;
}

void AccountPopover::signOut()
{
    // Taken first: dismissing may delete the popover.
    QPointer<AccountService> account = m_model.account;
    if (auto dismiss = m_model.dismiss)
        dismiss();
    // Runs on the main thread after the popover is gone; nothing is done
    // with its completion.
    signOutTask(account);
}
