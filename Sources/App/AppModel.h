#pragma once
// The application's central model: it owns the services, wires them at
// start, and answers the application's own links. This holds the members
// that the entry, the tray panel and the key watcher use; the dictation,
// card and reply flows build on it.
//
// Main thread only; one instance, kept for the life of the process.

#include "APPKit/Board/NotesStore.h"
#include "APPKit/Capture/HotKeyProcessor.h"
#include "APPKit/Support/Calendar.h"
#include "APPKit/Support/Clock.h"
#include "Sources/App/AppSettings.h"
#include "Sources/App/AppUpdateController.h"
#include "Sources/App/Navigation.h"
#include "Sources/App/PermissionsModel.h"
#include "Sources/Capture/HotkeyTap.h"
#include "Sources/Onboarding/OnboardingModel.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppModel : public QObject {
    Q_OBJECT
public:
    struct Environment {
        Support::Now now;
        Support::Calendar calendar = Support::Calendar::current();
        // Board files; nullopt: the product folder's "notes.json" and "demo-notes.json".
        std::optional<QString> notesPath;
        std::optional<QString> demoNotesPath;
        // The session's key input (none without a graphical session).
        std::function<std::unique_ptr<Platform::KeyEvents>()> makeKeyEvents;
        Capture::HotkeyTap::Environment tap;
        std::function<std::unique_ptr<Platform::Updater>()> makeUpdater;
        // The accessibility trust test; `prompting` may switch it on.
        std::function<bool(bool prompting)> accessibilityTrusted;
        // Activates this application (raises it above others).
        std::function<void()> activate;

        static Environment live();
    };

    explicit AppModel(Environment environment = Environment::live(), QObject *parent = nullptr);
    ~AppModel() override;

    AppSettings settings;
    OnboardingModel onboarding;
    Board::NotesStore notes;
    Board::NotesStore demoNotes;
    PermissionsModel permissions;
    AppUpdateController updates;
    Capture::HotkeyTap tap;

    // The board the views show and change: the demo board in demo mode or
    // while the tour shows it, else the user's.
    Board::NotesStore &board();
    // Cards of `board()` that are open.
    int openCardCount();

    Capture::HotkeyTap::Health tapHealth() const { return m_tapHealth; }
    const Navigation &navigation() const { return m_navigation; }
    void setNavigation(const Navigation &navigation);
    const std::optional<QString> &lastDictation() const { return m_lastDictation; }
    void setLastDictation(const QString &text);

    // Makes the main window when there is none (the entry sets it).
    std::function<QWidget *()> makeMainWindow;
    QWidget *mainWindow() const { return m_mainWindow; }
    // Opens a card link (card operations set it); false when it named no card here.
    std::function<bool(const QUuid &card)> openCardLink;

    // Wires the services, installs the key watcher (no prompt), starts the
    // permission probes. Once.
    void start();
    // The application's links: "crayoned://board", "crayoned://practice…",
    // card links; other schemes are ignored.
    void handle(const QUrl &url);
    // What the key watcher asks for; goes out through `hotkeyAction`.
    void handle(Capture::HotKeyProcessor::Action action);
    // Raises the main window, making it again when it was closed.
    void bringMainWindowForward();
    // Installs the key watcher again, this time letting the desktop ask.
    void reinstallTap();
    // Puts the text on the clipboard.
    void copyDictation(const QString &text);

signals:
    void tapHealthChanged(Capture::HotkeyTap::Health health);
    void navigationChanged();
    void lastDictationChanged();
    void boardChanged();
    void hotkeyAction(Capture::HotKeyProcessor::Action action);

private:
    void setTapHealth(Capture::HotkeyTap::Health health);

    Environment m_env;
    Capture::HotkeyTap::Health m_tapHealth = Capture::HotkeyTap::Health::unauthorised;
    Navigation m_navigation;
    std::optional<QString> m_lastDictation;
    QPointer<QWidget> m_mainWindow;
    bool m_started = false;
};
