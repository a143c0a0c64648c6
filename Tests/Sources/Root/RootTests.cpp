#include "Sources/Root/RootView.h"

#include "Platform/Fake/FakeCalendarStore.h"
#include "Sources/App/AppModel.h"
#include "Sources/DesignSystem/Tactile.h"
#include "Sources/Root/AccountPopover.h"
#include "Sources/Root/RailAccount.h"
#include "Sources/Vedizuvizor/VedizuvizorView.h"
#include "Sources/Week/MiniMonth.h"
#include "Platform/Fake/RecordingAnalyticsClient.h"
#include "Tests/Support/Await.h"
#include "Tests/Support/BackendSession.h"
#include "Tests/Support/SyncMailbox.h"
#include "APPKit/Auth/BoardCrypto.h"
#include "APPKit/Auth/WireNote.h"
#include "APPKit/Support/Json.h"
#include "Sources/Notes/SyncIdentity.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Health = Capture::HotkeyTap::Health;
using Capture::PermissionState;
using Platform::Permissions::InputMonitoring;

namespace {

const QDateTime fixedNow(QDate(2026, 3, 4), QTime(12, 0), Qt::UTC);

// One application model for the whole suite, made on first use and kept
// to the end of the process; each test starts it from the overview.
AppModel &sharedModel()
{
    static TestSupport::BackendSession *session = new TestSupport::BackendSession;
    static QTemporaryDir *dir = new QTemporaryDir;
    static AppModel *model = [] {
        (void)session;
        AppModel::Environment env = AppModel::Environment::live();
        env.now = [] { return fixedNow; };
        env.notesPath = dir->filePath(QStringLiteral("notes.json"));
        env.demoNotesPath = dir->filePath(QStringLiteral("demo-notes.json"));
        env.statsPath = dir->filePath(QStringLiteral("stats.json"));
        env.makeKeyEvents = nullptr;
        env.makeUpdater = nullptr;
        env.accessibilityTrusted = [](bool) { return false; };
        env.calendarStore = std::make_shared<Platform::FakeCalendarStore>();
        return new AppModel(std::move(env));
    }();
    return *model;
}

struct Shell {
    Shell() : model(&sharedModel())
    {
        model->setNavigation(Navigation(fixedNow));
        model->setNewCardsBadge(0);
        factories = ShellFactories::shared();
        factories.board = [this](AppModel &, QWidget *parent) {
            ++boardBuilds;
            return ShellFactories::standIn(QStringLiteral("Cards"), parent);
        };
        factories.settings = [](AppModel &, QWidget *parent) {
            return ShellFactories::standIn(QStringLiteral("Settings"), parent);
        };
        factories.onboarding = [](AppModel &, QWidget *parent) {
            return ShellFactories::standIn(QStringLiteral("Tour"), parent);
        };
    }

    RootView::Environment environment()
    {
        RootView::Environment env;
        env.factories = factories;
        env.account = &model->account;
        env.notesSync = &model->notesSync;
        env.inputMonitoring = [this] { return inputMonitoring; };
        env.legend = [] { return QStringLiteral("Right Ctrl"); };
        env.tourShowing = [this] { return tour; };
        env.reportWindow = [this](QWidget *window) { reported.append(window); };
        env.reduceMotion = true;
        return env;
    }

    void setPane(Navigation::Pane pane)
    {
        Navigation next = model->navigation();
        next.pane = pane;
        model->setNavigation(next);
    }

    AppModel *model;
    ShellFactories factories;
    int boardBuilds = 0;
    InputMonitoring inputMonitoring = InputMonitoring::granted;
    bool tour = false;
    QList<QWidget *> reported;
};

// Whether any pixel of the rectangle is close to the colour.
bool hasColour(const QImage &image, const QRect &area, const QColor &colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 6 && std::abs(c.green() - colour.green()) < 6
                && std::abs(c.blue() - colour.blue()) < 6)
                return true;
        }
    return false;
}

} // namespace

TEST(RootView, WarningFollowsTheKeyWatcherAndTheDesktop)
{
    struct Case {
        Health health;
        PermissionState accessibility;
        InputMonitoring input;
        std::optional<QString> message;
    } cases[] = {
        {Health::running, PermissionState::denied, InputMonitoring::denied, std::nullopt},
        {Health::dead, PermissionState::granted, InputMonitoring::granted, QStringLiteral("The hotkey stopped \u2014 open Settings")},
        {Health::unauthorised, PermissionState::denied, InputMonitoring::denied,
         QStringLiteral("Grant Accessibility to enable the Right Ctrl key")},
        {Health::unauthorised, PermissionState::unknown, InputMonitoring::granted,
         QStringLiteral("Grant Accessibility to enable the Right Ctrl key")},
        {Health::unauthorised, PermissionState::granted, InputMonitoring::denied,
         QStringLiteral("The hold key needs a desktop shortcut")},
        {Health::unauthorised, PermissionState::granted, InputMonitoring::granted,
         QStringLiteral("The Right Ctrl key isn't available on this display")},
        {Health::unauthorised, PermissionState::granted, InputMonitoring::unknown,
         QStringLiteral("The Right Ctrl key isn't available on this display")},
    };
    for (const Case &c : cases) {
        const auto warning = RootView::warning(c.health, c.accessibility, c.input, QStringLiteral("Right Ctrl"));
        EXPECT_EQ(warning ? std::optional<QString>(warning->message) : std::nullopt, c.message)
            << int(c.health) << ' ' << int(c.accessibility) << ' ' << int(c.input);
    }
}

TEST(RootView, StartsOnTheOverviewAndRebuildsPagesOnEverySwitch)
{
    Shell shell;
    RootView root(*shell.model, shell.environment());
    root.resize(1180, 780);
    EXPECT_EQ(root.minimumSize(), QSize(1120, 720));
    EXPECT_EQ(root.rail()->width(), 232);
    EXPECT_TRUE(qobject_cast<VedizuvizorView *>(root.page()));
    root.show();
    QApplication::processEvents();

    shell.setPane(Navigation::Pane::board);
    shell.setPane(Navigation::Pane::week);
    shell.setPane(Navigation::Pane::board);
    EXPECT_EQ(shell.boardBuilds, 2);
    EXPECT_EQ(root.page()->accessibleName(), QStringLiteral("Cards"));
    QApplication::processEvents();
    EXPECT_EQ(root.pillRect(), QRectF(root.railItem(Navigation::Pane::board)->geometry()));
    EXPECT_FALSE(root.railItem(Navigation::Pane::board)->tactileStyle().hoverFill);
    EXPECT_TRUE(root.railItem(Navigation::Pane::week)->tactileStyle().hoverFill);

    // The badge draws a capsule in the hold colours; none at 0.
    TactileButton *cards = root.railItem(Navigation::Pane::board);
    const QRect badgeArea(cards->width() - 40, 0, 38, cards->height());
    const QColor wash = T::holdWash().resolve(cards);
    shell.model->setNewCardsBadge(3);
    EXPECT_TRUE(hasColour(cards->grab().toImage(), badgeArea, wash));
    shell.model->setNewCardsBadge(0);
    EXPECT_FALSE(hasColour(cards->grab().toImage(), badgeArea, wash));

    QImage image(root.size(), QImage::Format_ARGB32_Premultiplied);
    root.render(&image);
}

TEST(RootView, WarningOpensPermissionsAndOverlaysHideTheContent)
{
    Shell shell;
    shell.inputMonitoring = InputMonitoring::denied;
    RootView root(*shell.model, shell.environment());
    root.resize(1180, 780);
    root.refresh();
    ASSERT_TRUE(root.warningButton()->isVisibleTo(&root));
    EXPECT_EQ(root.warningButton()->accessibleName(), QStringLiteral("Grant Accessibility to enable the Right Ctrl key"));
    EXPECT_FALSE(root.contentHiddenFromAccessibility());

    root.warningButton()->click();
    ASSERT_EQ(shell.model->navigation().settingsSection, Navigation::SettingsSection::permissions);
    ASSERT_TRUE(root.settingsOverlay());
    EXPECT_TRUE(root.contentHiddenFromAccessibility());

    shell.tour = true;
    root.refresh();
    ASSERT_TRUE(root.tourOverlay());
    const auto children = root.children();
    EXPECT_GT(children.indexOf(root.tourOverlay()), children.indexOf(root.settingsOverlay())) << "the tour is on top";

    Navigation closed = shell.model->navigation();
    closed.settingsSection.reset();
    shell.model->setNavigation(closed);
    EXPECT_FALSE(root.settingsOverlay());
    EXPECT_TRUE(root.contentHiddenFromAccessibility()) << "still under the tour";
    shell.tour = false;
    root.refresh();
    EXPECT_FALSE(root.contentHiddenFromAccessibility());
}

TEST(RootView, ReportsItsWindowOnceAWindow)
{
    Shell shell;
    QWidget first;
    auto *root = new RootView(*shell.model, shell.environment(), &first);
    first.show();
    QApplication::processEvents();
    root->hide();
    root->show();
    QApplication::processEvents();
    ASSERT_EQ(shell.reported.size(), 1);
    EXPECT_EQ(shell.reported[0], &first);

    QWidget second;
    root->setParent(&second);
    second.show();
    root->show();
    QApplication::processEvents();
    ASSERT_EQ(shell.reported.size(), 2);
    EXPECT_EQ(shell.reported[1], &second);
}

TEST(RootView, TellsTheModelItsWindow)
{
    Shell shell;
    QSignalSpy changes(shell.model, &AppModel::mainWindowChanged);
    auto window = std::make_unique<QWidget>();
    RootView::make(*shell.model, window.get());
    EXPECT_EQ(shell.model->mainWindow(), nullptr) << "not before it is in a window";
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(shell.model->mainWindow(), window.get());
    window->hide();
    window->show();
    QApplication::processEvents();
    EXPECT_EQ(changes.count(), 1) << "the same window again changes nothing";
    window.reset();
    EXPECT_EQ(shell.model->mainWindow(), nullptr);
}

TEST(RootView, KeepsTheMonthCalendarWhenADayIsPicked)
{
    Shell shell;
    RootView root(*shell.model, shell.environment());
    root.resize(1180, 780);
    root.show();
    QApplication::processEvents();
    auto *month = root.findChild<Week::MiniMonth *>(QStringLiteral("miniMonth"));
    ASSERT_TRUE(month);
    const QPointer<Week::MiniMonth> kept(month);

    // A click on a day moves the focus from inside the month's own button.
    ASSERT_GT(month->dayButtons().size(), 20);
    month->dayButtons()[20]->click();
    QApplication::processEvents();
    ASSERT_TRUE(kept);
    EXPECT_EQ(root.findChild<Week::MiniMonth *>(QStringLiteral("miniMonth")), month);
    EXPECT_EQ(shell.model->navigation().pane, Navigation::Pane::week);
    EXPECT_EQ(month->model().focus(), shell.model->navigation().week);

    // A focus set elsewhere reaches the same calendar.
    shell.model->focusWeek(fixedNow.addDays(40), false);
    EXPECT_EQ(root.findChild<Week::MiniMonth *>(QStringLiteral("miniMonth")), month);
    EXPECT_EQ(month->model().focus(), shell.model->navigation().week);
}

TEST(ShellFactories, OverviewOpensItsCardsThroughTheModel)
{
    Shell shell;
    const auto analytics = Platform::RecordingAnalyticsClient::install();
    Cards::CardEvent::Created created;
    created.promise = QStringLiteral("send the deck");
    Cards::CardSource source;
    source.appName = QStringLiteral("Slack");
    source.capturedAt = fixedNow.addDays(-1);
    created.source = source;
    const QUuid id = QUuid::createUuid();
    shell.model->notes.addCard(
        id, Cards::CardEvent{QUuid::createUuid(), fixedNow.addSecs(-3600), Cards::CardEvent::Actor::mac(), created});

    std::unique_ptr<QWidget> page(shell.factories.vedizuvizor(*shell.model, nullptr));
    const auto review = page->findChildren<QAbstractButton *>(QStringLiteral("reviewCommitment"));
    ASSERT_EQ(review.size(), 1);
    review[0]->click();
    EXPECT_EQ(shell.model->navigation().pane, Navigation::Pane::board);
    EXPECT_EQ(shell.model->navigation().selectedCardID, id);
    const auto events = analytics->captured();
    const auto opened = std::find_if(events.begin(), events.end(), [](const auto &e) { return e.name == "card_opened"; });
    ASSERT_NE(opened, events.end());
    EXPECT_EQ(opened->properties.at(QStringLiteral("via")), Platform::AnalyticsValue(QStringLiteral("unprompted")));

    shell.model->notes.remove(id);
    Platform::AnalyticsClient::setShared(nullptr);
}

TEST(RailAccount, TitleFollowsTheAccountAndTheRowTogglesThePopover)
{
    EXPECT_EQ(RailAccount::title(AccountState::anonymous()), QStringLiteral("Sign in to sync"));
    EXPECT_EQ(RailAccount::title(AccountState::signedIn(std::nullopt)), QStringLiteral("Signed in"));
    EXPECT_EQ(RailAccount::title(AccountState::signedIn(QStringLiteral("dana@example.com"))),
              QStringLiteral("dana@example.com"));

    TestSupport::BackendSession session;
    AccountService account;
    QWidget window;
    auto *row = new RailAccount(&account, [&] {
        AccountPopover::Model model;
        model.account = &account;
        return model;
    }, &window);
    window.show();
    EXPECT_EQ(row->accessibleName(), QStringLiteral("Sign in to sync"));
    row->click();
    ASSERT_TRUE(row->isPopoverOpen());
    EXPECT_TRUE(row->popover()->testAttribute(Qt::WA_NoMouseReplay)) << "a click on the row only closes it";
    EXPECT_TRUE(row->popover()->windowFlags() & Qt::Popup);
    row->toggle();
    EXPECT_FALSE(row->isPopoverOpen());
    row->click();
    EXPECT_TRUE(row->isPopoverOpen());
    row->closePopover();
}

TEST(AccountPopover, SyncLine)
{
    const QDateTime now = fixedNow;
    using Issue = NotesSync::Issue;
    struct Case {
        std::optional<QDateTime> at;
        bool ok;
        std::optional<Issue> issue;
        QString line;
    } cases[] = {
        {std::nullopt, true, std::nullopt, QStringLiteral("Sync hasn't run yet")},
        {now.addSecs(-60), false, Issue::encryptionKeyMismatch, QStringLiteral("Board key needs attention")},
        {now.addSecs(-60), false, Issue::transport, QStringLiteral("Sync couldn't reach the server")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AccountPopover::syncLine(c.at, c.ok, c.issue, now), c.line);
    EXPECT_TRUE(AccountPopover::syncLine(now.addSecs(-120), true, std::nullopt, now).startsWith(QStringLiteral("Synced ")));
}

TEST(AccountPopover, FollowsTheRealAccountAndSync)
{
    TestSupport::BackendSession session;
    const QString longAddress = QString(480, u'a') + QStringLiteral("@example.com\nsecond line");
    Support::UserDefaults::standard().setValue(AccountService::signedInKey, true);
    Support::UserDefaults::standard().setValue(AccountService::emailKey, longAddress);
    AccountService account;
    ASSERT_TRUE(account.state().isSignedIn());

    QTemporaryDir dir;
    Board::NotesStore store(Board::NotesStore::Directory{dir.path()}, Support::Calendar(QStringLiteral("UTC")));
    Cards::Card open;
    NotesSync sync;

    QList<Cards::Card> cards;
    Cards::Card c;
    c.id = QUuid::createUuid();
    c.status = Cards::Card::Status::open;
    cards.append(c);
    c.id = QUuid::createUuid();
    c.status = Cards::Card::Status::closed;
    cards.append(c);

    int dismissals = 0;
    std::optional<AccountState> stateAtDismissal;
    AccountPopover::Model model;
    model.account = &account;
    model.notesSync = &sync;
    model.cards = [&] { return cards; };
    model.now = [] { return fixedNow; };
    model.dismiss = [&] {
        ++dismissals;
        stateAtDismissal = account.state();
    };
    AccountPopover popover(model);
    QImage image(popover.sizeHint(), QImage::Format_ARGB32_Premultiplied);
    popover.render(&image);

    EXPECT_EQ(popover.findChild<QLabel *>(QStringLiteral("openCards"))->text(), QStringLiteral("1 open card"));
    EXPECT_EQ(popover.findChild<QLabel *>(QStringLiteral("syncLine"))->text(), QStringLiteral("Sync hasn't run yet"));
    const QString identity = popover.findChild<QLabel *>(QStringLiteral("identity"))->text();
    EXPECT_TRUE(identity.contains(QChar(0x2026))) << "middle-elided";
    EXPECT_FALSE(identity.contains(u'\n'));
    EXPECT_EQ(popover.findChild<QLabel *>(QStringLiteral("identity"))->textFormat(), Qt::PlainText);

    // No sync service answers here: the attempt fails as a transport problem.
    sync.start(&store);
    while (sync.isOperationInProgress())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(popover.findChild<QLabel *>(QStringLiteral("syncLine"))->text(), QStringLiteral("Sync couldn't reach the server"));
    EXPECT_FALSE(popover.findChild<QLabel *>(QStringLiteral("mismatch")));

    popover.findChild<TactileButton *>(QStringLiteral("Sign out"))->click();
    EXPECT_EQ(dismissals, 1);
    ASSERT_TRUE(stateAtDismissal);
    EXPECT_TRUE(stateAtDismissal->isSignedIn()) << "dismissed before the state changes";
    (void)QTest::qWaitFor([&] { return !account.state().isSignedIn(); }, 5000);
    EXPECT_FALSE(account.state().isSignedIn());
    EXPECT_TRUE(popover.findChild<TactileButton *>(QStringLiteral("All settings\u2026")));
}

TEST(AccountPopover, KeyMismatchExplainsAndRetriesInPlace)
{
    TestSupport::BackendSession session;
    const QDateTime now = QDateTime::currentDateTimeUtc().addSecs(60); // after the first pull
    TestSupport::SyncMailbox mailbox([] { return QDateTime::currentDateTimeUtc(); });
    mailbox.serve(session.backend);
    QTemporaryDir dir;
    Board::NotesStore store(Board::NotesStore::Directory{dir.path()}, Support::Calendar(QStringLiteral("UTC")));
    QStringList failures;
    NotesSyncEnvironment syncEnv;
    syncEnv.recordFailure = [&](const QString &kind, const std::optional<QString> &detail) {
        failures.append(kind + u' ' + detail.value_or(QString()));
    };
    NotesSync sync(syncEnv);
    sync.start(&store);
    while (sync.isOperationInProgress())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ASSERT_TRUE(sync.lastSyncOK()) << failures.join(u'\n').toStdString();
    Support::UserDefaults::standard().setValue(AccountService::signedInKey, true);
    AccountService account;

    // A row of another board in this board's group.
    const QString group = QString::fromUtf8(session.keychain->value(SyncIdentity::service, SyncIdentity::groupAccount).value());
    const BoardKey other = *BoardKey::fromBytes(QByteArray(32, 'o'));
    const Board::Note note(QUuid::createUuid(), QStringLiteral("theirs"), now, false, Board::Note::Kind::dictation);
    mailbox.put(group, WireNote{Support::Json::formatUUIDLower(note.id()),
                                *BoardCrypto::seal(note, other, BoardCrypto::rowAssociatedData(note.id(), false, now)),
                                BoardCrypto::formatTimestamp(now), false}
                           .toJson());

    int dismissals = 0;
    AccountPopover::Model model;
    model.account = &account;
    model.notesSync = &sync;
    model.dismiss = [&] { ++dismissals; };
    AccountPopover popover(model);
    TestSupport::await(sync.syncNow());
    ASSERT_EQ(sync.issue(), NotesSync::Issue::encryptionKeyMismatch) << failures.join(u'\n').toStdString();
    EXPECT_EQ(popover.findChild<QLabel *>(QStringLiteral("syncLine"))->text(), QStringLiteral("Board key needs attention"));
    ASSERT_TRUE(popover.findChild<QLabel *>(QStringLiteral("mismatch")));
    EXPECT_EQ(popover.findChild<QLabel *>(QStringLiteral("mismatch"))->text(),
              QStringLiteral("This device has a different Board key. Use your recovery code in Settings, then retry. "
                             "Nothing local was uploaded or removed."));
    popover.findChild<TactileButton *>(QStringLiteral("Retry key sync"))->click();
    EXPECT_EQ(dismissals, 0) << "the popover stays open";
    while (sync.isOperationInProgress())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_TRUE(popover.findChild<QLabel *>(QStringLiteral("mismatch"))) << "the block stays until a sync ends otherwise";
}
