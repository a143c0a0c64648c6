#include "Sources/App/AppModel.h"

#include "APPKit/Board/DemoBoard.h"
#include "APPKit/Support/UserDefaults.h"
#include "Platform/Linux/AtspiAccessibility.h"
#include "Platform/Linux/QtClipboard.h"
#include "Platform/Workspace.h"
#include "Sources/App/AppModelHelpers.h"
#include "Sources/HUD/HUDController.h"
#include "Sources/Reply/ReplyCalendarConfirmation.h"
#include "Sources/Reply/ReplyGeneratorRouter.h"
#include "Sources/Reply/ReplySurfaceObserver.h"
#include "Sources/Services/Analytics.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString besideNotes(const QString &name)
{
    return QFileInfo(Board::NotesStore::defaultFilePath()).dir().filePath(name);
}

Platform::AtspiAccessibility &accessibilityBus()
{
    static Platform::AtspiAccessibility bus;
    return bus;
}

// The display controller's windows as the model's panel.
class LiveHUDPanel : public HUDPanel {
public:
    explicit LiveHUDPanel(AppModel &model)
        : m_controller(&model.hudSource, actions(&model), HUDController::Environment::live())
    {
    }
    void show() override { m_controller.show(); }
    void hide() override { m_controller.hide(); }
    void setInteractive(bool interactive) override { m_controller.setInteractive(interactive); }

private:
    static HUDActions actions(AppModel *model)
    {
        QPointer<AppModel> self(model);
        HUDActions a;
        a.undoCalendarEvent = [self](const QString &eventID) {
            if (self && self->undoCalendarEvent)
                self->undoCalendarEvent(eventID);
        };
        a.openCardFromToast = [self](const QUuid &card) {
            if (self)
                self->open(card, AppModel::CardOpenVia::toast);
        };
        a.scheduleHide = [self](double seconds) {
            if (self)
                self->scheduleHide(seconds);
        };
        return a;
    }
    HUDController m_controller;
};

// Google Calendar's status, then Gmail's.
QCoro::Task<void> refreshConnections(QPointer<AppModel> model)
{
    if (!model)
        co_return;
    co_await model->googleCalendar.refreshStatus();
    if (!model)
        co_return;
    co_await model->gmailHistory.refreshStatus();
}

QCoro::Task<void> syncOnce(QPointer<NotesSync> sync)
{
    if (sync)
        co_await sync->syncNow();
}

// Fills what a hand-made environment left empty with the live services.
AppModel::Environment completed(AppModel::Environment env)
{
    if (!env.now)
        env.now = Support::systemNow();
    if (!env.scheduler)
        env.scheduler = &Support::Scheduler::system();
    if (!env.transcriber.scheduler)
        env.transcriber.scheduler = env.scheduler;
    if (!env.transcriber.now)
        env.transcriber.now = env.now;
    if (!env.notesSync.scheduler)
        env.notesSync.scheduler = env.scheduler;
    if (!env.notesSync.now)
        env.notesSync.now = env.now;
    if (!env.openURL)
        env.openURL = Platform::Workspace::defaultOpener();
    if (!env.googleCalendarTransport)
        env.googleCalendarTransport = GoogleCalendarTransport::live();
    if (!env.gmailHistoryTransport)
        env.gmailHistoryTransport = Reply::GmailHistoryTransport::live();
    if (!env.handOff)
        env.handOff = [](Cards::CardHandoff::Target target, QUuid card, QString markdown) {
            return HandoffRunner::perform(std::move(target), card, std::move(markdown));
        };
    if (!env.runningApplications)
        env.runningApplications = [] { return Platform::Workspace::shared().runningApplications(); };
    if (!env.activateApplication)
        env.activateApplication = [](const Platform::RunningApplication &) { return false; }; // no desktop-neutral way
    if (!env.chooseExportFile)
        env.chooseExportFile = &AppModel::liveChooseExportFile;
    if (!env.makeMessagesDatabase)
        env.makeMessagesDatabase = [] { return std::make_unique<Messages::MessagesDatabase>(); };
    if (!env.makeExtractor)
        env.makeExtractor = [] { return Messages::makeCommitmentExtractor(); };
    if (!env.frontmostApplicationID)
        env.frontmostApplicationID = [] {
            const auto front = Platform::Workspace::shared().frontmostApplication();
            return front ? front->identity : QString();
        };
    if (!env.makeHUD)
        env.makeHUD = [](AppModel &model) -> std::unique_ptr<HUDPanel> { return std::make_unique<LiveHUDPanel>(model); };
    return env;
}

CalendarService::Dependencies calendarDependencies(const AppModel::Environment &env)
{
    CalendarService::Dependencies d;
    d.store = env.calendarStore;
    d.now = env.now;
    d.scheduler = env.scheduler;
    const Support::Calendar calendar = env.calendar;
    d.calendar = [calendar] { return calendar; };
    return d;
}

Capture::HotkeyTap::Environment tapEnvironment(const AppModel::Environment &env)
{
    auto tapEnv = env.tap;
    if (env.accessibilityTrusted)
        tapEnv.accessibilityTrusted = env.accessibilityTrusted;
    return tapEnv;
}

} // namespace

AppModel::Environment AppModel::Environment::live()
{
    Environment env;
    env.now = Support::systemNow();
    env.scheduler = &Support::Scheduler::system();
    env.makeKeyEvents = [] { return Platform::KeyEvents::forSession(Support::UserDefaults::standard()); };
    env.tap = Capture::HotkeyTap::Environment::live();
    env.makeUpdater = [] { return Platform::Updater::system(); };
    env.accessibilityTrusted = [](bool prompting) {
        if (prompting && !accessibilityBus().isTrusted())
            accessibilityBus().requestTrust();
        return accessibilityBus().isTrusted();
    };
    env.activate = [] {
        if (QWidget *window = QApplication::activeWindow())
            window->activateWindow();
    };
    env.makeReplySurfaces = [](const ReplySurfaceServices &s) -> std::unique_ptr<Reply::ReplySurfaceObserving> {
        Reply::ReplySurfaceObserver::Environment observerEnv;
        observerEnv.watchesInteractions = qEnvironmentVariable("XDG_SESSION_TYPE") != QLatin1String("wayland");
        auto observer = std::make_unique<Reply::ReplySurfaceObserver>(
            *s.features, *s.coordinator, *s.calendar, *s.googleCalendar, *s.gmailHistory, *s.notes,
            *s.conversationIdentities, s.isReplyEnabled, s.isGmailHistoryEnabled, s.surfaces, observerEnv);
        observer->keepAlive(s.conversationIdentities);
        return observer;
    };
    env.planConfirmedEvent = [](const Reply::ReplySuggestion &suggestion, const Reply::ReplyContext &context,
                                const QString &sentText) -> std::optional<ConfirmedEventPlan> {
        const auto plan = Reply::ReplyCalendarConfirmation::plan(suggestion, context, sentText,
                                                                 Support::Calendar::current());
        if (!plan)
            return std::nullopt;
        return ConfirmedEventPlan{plan->title, plan->start, plan->end, plan->detail};
    };
    return completed(std::move(env));
}

AppModel::AppModel(Environment environment, QObject *parent)
    : QObject(parent),
      m_env(completed(std::move(environment))),
      session(m_env.transcriber),
      notes(m_env.notesPath ? m_env.notesPath : std::optional<QString>(Board::NotesStore::defaultFilePath()),
            m_env.calendar, AppModelHelpers::storeFailureHandler()),
      demoNotes(m_env.demoNotesPath ? m_env.demoNotesPath
                                    : std::optional<QString>(besideNotes(Board::DemoBoard::fileName())),
                m_env.calendar, AppModelHelpers::storeFailureHandler()),
      account(m_env.account),
      stats(m_env.statsPath, m_env.calendar, m_env.now),
      calendar(calendarDependencies(m_env)),
      googleCalendar(*m_env.googleCalendarTransport, m_env.openURL, m_env.now, *m_env.scheduler),
      gmailHistory(*m_env.gmailHistoryTransport, m_env.openURL, m_env.now, Reply::GmailHistoryService::defaultCacheTTL,
                   *m_env.scheduler),
      updates(m_env.makeUpdater ? m_env.makeUpdater() : nullptr),
      replyFeatures(Support::UserDefaults::standard()),
      replies(std::make_shared<Reply::ReplyGeneratorRouter>()),
      tap(m_env.makeKeyEvents ? m_env.makeKeyEvents() : nullptr, tapEnvironment(m_env)),
      api(APIClient::configured()),
      brainDump(APIClient::configured()),
      notesSync(m_env.notesSync),
      m_navigation(m_env.now())
{
    connect(&settings, &AppSettings::demoModeChanged, this, &AppModel::boardChanged);
    connect(&onboarding, &OnboardingModel::showingDemoChanged, this, &AppModel::boardChanged);
    connect(&notes, &Board::NotesStore::entriesChanged, this, &AppModel::boardChanged);
    connect(&demoNotes, &Board::NotesStore::entriesChanged, this, &AppModel::boardChanged);
    // Rows another device changed may leave holds in this computer's calendar.
    connect(&notesSync, &NotesSync::lastSyncAtChanged, this, &AppModel::removeHoldsLeftElsewhere);

    // The reply road's seams, taken by the capture flows.
    takeReplyRevision = [this] { return revisionForCapture(); };
    steerReply = [this](const ReplyRevisionCapture &revision, const QString &instruction) { steer(revision, instruction); };
    presentReplyPhase = [this] { projectReplyPhase(replies.machine().phase()); };
    undoCalendarEvent = [this](const QString &eventID) { undoConfirmedCalendarEvent(eventID); };

    openCardLink = [this](const QUuid &card) {
        if (!board().card(card))
            return false;
        open(card, CardOpenVia::calendar);
        return true;
    };

    // The display's meter follows the microphone.
    Capture::LiveTranscriber *transcriber = &session.transcriber();
    connect(transcriber, &Capture::LiveTranscriber::levelChanged, this,
            [this, transcriber] { hudSource.setLevel(transcriber->level()); });
    connect(transcriber, &Capture::LiveTranscriber::bandsChanged, this, [this, transcriber] {
        const auto &bands = transcriber->bands();
        hudSource.setBands(QList<float>(bands.begin(), bands.end()));
    });
}

AppModel::~AppModel()
{
    cancelMessagesImport();
    cancelHideWork();
    m_hud.reset();
    if (m_mainWindow)
        delete m_mainWindow.data();
}

Board::NotesStore &AppModel::board()
{
    return AppModelHelpers::board(settings, onboarding, notes, demoNotes);
}

int AppModel::openCardCount()
{
    int count = 0;
    for (const auto &card : board().cards())
        if (card.status == Cards::Card::Status::open)
            ++count;
    return count;
}

// ---- observable state ----

void AppModel::setHudState(const HUDState &state)
{
    const bool changed = !(state == m_hudState);
    m_hudState = state;
    if (changed) {
        hudSource.setState(state);
        emit hudStateChanged();
    }
    if (m_hud)
        m_hud->setInteractive(state.is<HUDState::CalendarEvent>() || state.is<HUDState::Card>());
}

void AppModel::setNavigation(const Navigation &navigation)
{
    if (navigation == m_navigation)
        return;
    m_navigation = navigation;
    emit navigationChanged();
}

void AppModel::focusWeek(const QDateTime &day, bool switchingPane)
{
    m_navigation.week = WeekFocus(day);
    emit navigationChanged();
    if (switchingPane) {
        m_navigation.pane = Navigation::Pane::week;
        emit navigationChanged();
    }
}

void AppModel::setNewCardsBadge(int count)
{
    if (count == m_newCardsBadge)
        return;
    m_newCardsBadge = count;
    emit newCardsBadgeChanged();
}

void AppModel::setLastDictation(const QString &text)
{
    if (m_lastDictation == text)
        return;
    m_lastDictation = text;
    emit lastDictationChanged();
}

void AppModel::setTapHealth(Capture::HotkeyTap::Health health)
{
    if (health == m_tapHealth)
        return;
    m_tapHealth = health;
    emit tapHealthChanged(health);
}

// ---- the display ----

void AppModel::showHud()
{
    if (m_hud)
        m_hud->show();
}

void AppModel::hideHud()
{
    if (m_hud)
        m_hud->hide();
}

void AppModel::cancelHideWork()
{
    if (m_hideWork)
        m_env.scheduler->cancel(std::exchange(m_hideWork, 0));
}

void AppModel::scheduleHide(double seconds)
{
    cancelHideWork();
    QPointer<AppModel> self(this);
    const auto delay = std::chrono::milliseconds(qRound64(std::max(0.0, seconds) * 1000));
    m_hideWork = m_env.scheduler->schedule(delay, [self] {
        if (!self)
            return;
        self->m_hideWork = 0;
        self->setHudState(HUDState::hidden());
        self->hideHud();
    });
}

void AppModel::scheduleReplyProjection(double seconds)
{
    cancelHideWork();
    QPointer<AppModel> self(this);
    const auto delay = std::chrono::milliseconds(qRound64(std::max(0.0, seconds) * 1000));
    m_hideWork = m_env.scheduler->schedule(delay, [self] {
        if (!self)
            return;
        self->m_hideWork = 0;
        if (self->presentReplyPhase)
            self->presentReplyPhase();
    });
}

// ---- wiring ----

void AppModel::start()
{
    if (m_started)
        return;
    m_started = true;

    QPointer<AppModel> self(this);
    m_hud = m_env.makeHUD(*this);

    tap.onAction = [self](Capture::HotKeyProcessor::Action action) {
        if (self)
            self->handle(action);
    };
    tap.onHealthChange = [self](Capture::HotkeyTap::Health health) {
        if (!self)
            return;
        self->setTapHealth(health);
        self->permissions.refresh();
    };
    auto trusted = m_env.accessibilityTrusted;
    permissions.probes.accessibilityFacts = [self, trusted] {
        Capture::AccessibilityFacts facts;
        if (!self)
            return facts;
        facts.axTrusted = trusted ? trusted(false) : false;
        const auto health = self->tap.health();
        facts.tapWorks = health == Capture::HotkeyTap::Health::running
            || health == Capture::HotkeyTap::Health::secureInput;
        facts.tapDead = health == Capture::HotkeyTap::Health::dead;
        return facts;
    };
    permissions.actions.openPermissionsSettings = [self] {
        if (!self)
            return;
        Navigation next = self->navigation();
        next.settingsSection = Navigation::SettingsSection::permissions;
        self->setNavigation(next);
        self->bringMainWindowForward();
    };
    // The reply road: the session's phases on the display, Tab, clicks and
    // typing for the watcher, and its confirmed sends.
    replies.onPhaseChange = [self](const Reply::ReplySessionMachine::Phase &phase) {
        if (self)
            self->projectReplyPhase(phase);
    };
    tap.onTab = [self] { return self ? self->acceptPreparedReply() : false; };
    if (Reply::ReplySurfaceObserving *observer = replySurfaces()) {
        tap.onSurfaceInteraction = [self] {
            if (self && self->m_replySurfaces)
                self->m_replySurfaces->refreshAfterInteraction();
        };
        tap.onTargetTyping = [self] {
            if (self && self->m_replySurfaces)
                self->m_replySurfaces->userStartedTyping();
        };
        observer->onTargetProcessChange = [self](std::optional<qint64> pid) {
            if (self)
                self->tap.installForegroundTabTap(pid);
        };
        observer->onConfirmedSend = [self](const Reply::ReplySuggestion &suggestion, const Reply::ReplyContext &context,
                                           const QString &sentText) {
            if (self)
                self->recordConfirmedReply(suggestion, context, sentText);
        };
    }

    // The watcher is installed after the probe that reads it is in place:
    // its first health change already refreshes the permissions.
    tap.install(false);
    setTapHealth(tap.health());

    notesSync.start(&notes);

    account.onAccountChanged = [self] {
        if (!self)
            return;
        self->notesSync.accountDidChange();
        self->googleCalendar.accountDidChange();
        self->gmailHistory.accountDidChange();
        refreshConnections(self);
    };
    // Newly fetched Gmail history is looked at again at once; turning the
    // history off forgets what was fetched.
    gmailHistory.onContextChanged = [self] {
        if (self && self->m_replySurfaces)
            self->m_replySurfaces->refreshAfterInteraction();
    };
    connect(&settings, &AppSettings::gmailHistoryEnabledChanged, this, [self](bool enabled) {
        if (self && !enabled)
            self->gmailHistory.clearCache();
    });

    permissions.start();
    replyFeatures.refresh();
    replies.start();
    calendar.startObserving();
    if (m_replySurfaces)
        m_replySurfaces->start();
    googleCalendar.refreshStatus();
    gmailHistory.refreshStatus();
    onboarding.startIfNeeded();
    startMessagesImportIfPossible();
}

// ---- links and the main window ----

void AppModel::handle(const QUrl &url)
{
    if (url.scheme().toLower() != QLatin1String("crayoned"))
        return;
    const QString host = url.host().toLower();
    if (host == QLatin1String("board")) {
        bringMainWindowForward();
        return;
    }
    if (host == QLatin1String("practice")) {
        Analytics::capture(QStringLiteral("onboarding_practice"), {{"outcome", QStringLiteral("returned")}});
        bringMainWindowForward();
        return;
    }
    if (const auto card = CalendarService::cardID(url.toString()); card && openCardLink)
        openCardLink(*card);
}

void AppModel::setMainWindow(QWidget *window)
{
    if (m_mainWindow.data() == window)
        return;
    m_mainWindow = window;
    emit mainWindowChanged();
}

void AppModel::bringMainWindowForward()
{
    if (m_env.activate)
        m_env.activate();
    if (!m_mainWindow && makeMainWindow)
        setMainWindow(makeMainWindow()); // made here, never through a link, so it can't loop back
    if (!m_mainWindow)
        return;
    if (m_mainWindow->isMinimized())
        m_mainWindow->showNormal();
    else
        m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
}

void AppModel::reinstallTap()
{
    tap.install(true);
    setTapHealth(tap.health());
    permissions.refresh();
}

// ---- the clipboard and the inserter ----

Inserter::Environment AppModel::inserterEnvironment()
{
    if (!m_clipboard && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        m_clipboard = std::make_unique<Platform::QtClipboard>();
    Inserter::Environment env;
    env.workspace = &Platform::Workspace::shared();
    env.keyEvents = tap.keyEvents();
    env.clipboard = m_clipboard.get();
    env.accessibility = Platform::Accessibility::shared();
    env.scheduler = m_env.scheduler;
    return env;
}

void AppModel::copyDictation(const QString &text)
{
    bool copied = false;
    if (m_env.copyText) {
        copied = m_env.copyText(text);
    } else if (Platform::Clipboard *clipboard = inserterEnvironment().clipboard.data()) {
        const QList<Platform::ClipboardItem> items{
            Platform::ClipboardItem{{Platform::ClipboardFormat{Inserter::plainTextType, text.toUtf8()}}}};
        // The clipboard can't report a refused write: read the text back.
        copied = clipboard->write(items) && clipboard->text() == text;
    }
    if (!copied)
        return;
    setHudState(HUDState::toast(QStringLiteral("Copied · paste where you need it")));
    showHud();
    scheduleHide(HideDelay::copied);
}

// ---- first card and sync ----

void AppModel::noteFirstCardCreatedIfNeeded()
{
    auto &defaults = Support::UserDefaults::standard();
    if (defaults.boolValue(AppSettings::firstCardCreatedReportedKey))
        return;
    defaults.setValue(AppSettings::firstCardCreatedReportedKey, true);
    Analytics::capture(QStringLiteral("first_card_created"));
}

void AppModel::syncSoon()
{
    syncOnce(&notesSync);
}
