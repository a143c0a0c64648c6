#include "Sources/App/AppModel.h"

#include "APPKit/Board/DemoBoard.h"
#include "APPKit/Support/UserDefaults.h"
#include "Platform/Linux/AtspiAccessibility.h"
#include "Sources/App/AppModelHelpers.h"
#include "Sources/CalendarKit/CalendarService.h"
#include "Sources/Services/Analytics.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QMimeData>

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

} // namespace

AppModel::Environment AppModel::Environment::live()
{
    Environment env;
    env.now = Support::systemNow();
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
    return env;
}

AppModel::AppModel(Environment environment, QObject *parent)
    : QObject(parent),
      notes(environment.notesPath ? environment.notesPath : std::optional<QString>(Board::NotesStore::defaultFilePath()),
            environment.calendar, AppModelHelpers::storeFailureHandler()),
      demoNotes(environment.demoNotesPath ? environment.demoNotesPath
                                          : std::optional<QString>(besideNotes(Board::DemoBoard::fileName())),
                environment.calendar, AppModelHelpers::storeFailureHandler()),
      updates(environment.makeUpdater ? environment.makeUpdater() : nullptr),
      tap(environment.makeKeyEvents ? environment.makeKeyEvents() : nullptr,
          [&environment] {
              auto tapEnv = environment.tap;
              if (environment.accessibilityTrusted)
                  tapEnv.accessibilityTrusted = environment.accessibilityTrusted;
              return tapEnv;
          }()),
      m_env(std::move(environment)),
      m_navigation(m_env.now())
{
    connect(&settings, &AppSettings::demoModeChanged, this, &AppModel::boardChanged);
    connect(&onboarding, &OnboardingModel::showingDemoChanged, this, &AppModel::boardChanged);
    connect(&notes, &Board::NotesStore::entriesChanged, this, &AppModel::boardChanged);
    connect(&demoNotes, &Board::NotesStore::entriesChanged, this, &AppModel::boardChanged);
}

AppModel::~AppModel()
{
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

void AppModel::setNavigation(const Navigation &navigation)
{
    if (navigation == m_navigation)
        return;
    m_navigation = navigation;
    emit navigationChanged();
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

void AppModel::start()
{
    if (m_started)
        return;
    m_started = true;

    QPointer<AppModel> self(this);
    tap.onAction = [self](Capture::HotKeyProcessor::Action action) { if (self) self->handle(action); };
    tap.onHealthChange = [self](Capture::HotkeyTap::Health health) {
        if (!self)
            return;
        self->setTapHealth(health);
        self->permissions.refresh();
    };
    auto trusted = m_env.accessibilityTrusted;
    permissions.probes.accessibilityFacts = [self, trusted] {
        Capture::AccessibilityFacts facts;
        facts.axTrusted = trusted ? trusted(false) : false;
        if (self) {
            const auto health = self->tap.health();
            facts.tapWorks = health == Capture::HotkeyTap::Health::running
                || health == Capture::HotkeyTap::Health::secureInput;
            facts.tapDead = health == Capture::HotkeyTap::Health::dead;
        }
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
    // The watcher is installed after the probe that reads it is in place:
    // its first health change already refreshes the permissions.
    tap.install(false);
    setTapHealth(tap.health());
    permissions.start();
}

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

void AppModel::handle(Capture::HotKeyProcessor::Action action)
{
    if (action != Capture::HotKeyProcessor::Action::none)
        emit hotkeyAction(action);
}

void AppModel::bringMainWindowForward()
{
    if (m_env.activate)
        m_env.activate();
    if (!m_mainWindow && makeMainWindow)
        m_mainWindow = makeMainWindow(); // made here, never through a link, so it can't loop back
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

void AppModel::copyDictation(const QString &text)
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        app->clipboard()->setText(text);
}
