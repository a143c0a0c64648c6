#include "Platform/Workspace.h"

#include <QHash>

#include <array>

namespace Platform {

namespace {

Workspace *g_installed = nullptr;

struct KnownApplication {
    const char *identity;
    const char *name;
    bool terminal;
    std::initializer_list<const char *> linuxNames; // desktop ids and WM_CLASS names, lower case
};

// Linux applications that have an identity of their own in the system's
// tables, and the terminal emulators (known by their desktop ids).
const std::array<KnownApplication, 34> &table()
{
    static const std::array<KnownApplication, 34> known{{
        {"com.google.Chrome", "Google Chrome", false,
         {"google-chrome", "google-chrome-stable", "google-chrome-beta", "google-chrome-unstable", "com.google.chrome",
          "chromium", "chromium-browser", "org.chromium.chromium"}},
        {"org.mozilla.firefox", "Firefox", false,
         {"firefox", "firefox-esr", "org.mozilla.firefox", "firefox_firefox"}},
        {"com.microsoft.edgemac", "Microsoft Edge", false, {"microsoft-edge", "microsoft-edge-stable", "com.microsoft.edge"}},
        {"org.mozilla.thunderbird", "Thunderbird", false, {"thunderbird", "org.mozilla.thunderbird", "thunderbird-esr"}},
        {"com.tinyspeck.slackmacgap", "Slack", false, {"slack", "com.slack.slack"}},
        {"org.whispersystems.signal-desktop", "Signal", false, {"signal", "signal-desktop", "org.signal.signal"}},
        {"com.linear", "Linear", false, {"linear", "linear-app"}},
        // Password managers: their windows never give text.
        {"com.1password.1password", "1Password", false, {"1password", "com.1password.1password"}},
        {"com.bitwarden.desktop", "Bitwarden", false, {"bitwarden", "com.bitwarden.desktop"}},
        {"org.keepassxc.keepassxc", "KeePassXC", false, {"keepassxc", "org.keepassxc.keepassxc"}},
        {"in.sinew.Enpass-Desktop", "Enpass", false, {"enpass", "in.sinew.enpass-desktop"}},
        {"com.nordpass.mac", "NordPass", false, {"nordpass", "com.nordpass.nordpass"}},
        {"com.dashlane.Dashlane", "Dashlane", false, {"dashlane"}},
        {"com.apple.keychainaccess", "Passwords and Keys", false, {"org.gnome.seahorse.application", "seahorse"}},
        // Terminal emulators: they paste with Ctrl+Shift+V (Ctrl+V sends a control character).
        {"org.gnome.Terminal", "Terminal", true, {"org.gnome.terminal", "gnome-terminal", "gnome-terminal-server"}},
        {"org.gnome.Console", "Console", true, {"org.gnome.console", "kgx"}},
        {"org.gnome.Ptyxis", "Ptyxis", true, {"org.gnome.ptyxis", "ptyxis"}},
        {"org.kde.konsole", "Konsole", true, {"org.kde.konsole", "konsole"}},
        {"org.kde.yakuake", "Yakuake", true, {"org.kde.yakuake", "yakuake"}},
        {"xfce4-terminal", "Xfce Terminal", true, {"xfce4-terminal", "xfce4-terminal.wrapper"}},
        {"mate-terminal", "MATE Terminal", true, {"mate-terminal"}},
        {"lxterminal", "LXTerminal", true, {"lxterminal"}},
        {"qterminal", "QTerminal", true, {"qterminal"}},
        {"com.gexperts.Tilix", "Tilix", true, {"com.gexperts.tilix", "tilix"}},
        {"terminator", "Terminator", true, {"terminator"}},
        {"kitty", "kitty", true, {"kitty"}},
        {"Alacritty", "Alacritty", true, {"alacritty"}},
        {"org.wezfurlong.wezterm", "WezTerm", true, {"org.wezfurlong.wezterm", "wezterm"}},
        {"foot", "foot", true, {"foot", "footclient"}},
        {"guake", "Guake", true, {"guake"}},
        {"tilda", "Tilda", true, {"tilda"}},
        {"terminology", "Terminology", true, {"terminology"}},
        {"xterm", "XTerm", true, {"xterm", "uxterm", "rxvt", "urxvt", "rxvt-unicode", "st", "st-256color"}},
        {"debian-x-terminal-emulator", "Terminal", true, {"debian-x-terminal-emulator", "x-terminal-emulator"}},
    }};
    return known;
}

struct Index {
    QHash<QString, const KnownApplication *> byLinuxName;
    QHash<QString, const KnownApplication *> byIdentity;
};

const Index &index()
{
    static const Index built = [] {
        Index i;
        for (const KnownApplication &app : table()) {
            i.byIdentity.insert(QString::fromLatin1(app.identity), &app);
            for (const char *name : app.linuxNames)
                i.byLinuxName.insert(QString::fromLatin1(name), &app);
        }
        return i;
    }();
    return built;
}

QString normalised(QString name)
{
    name = name.trimmed();
    if (name.endsWith(QLatin1String(".desktop"), Qt::CaseInsensitive))
        name.chop(8);
    return name;
}

} // namespace

std::function<bool(const QUrl &)> Workspace::defaultOpener()
{
    return [](const QUrl &url) { return Workspace::shared().open(url); };
}

void Workspace::setShared(Workspace *workspace)
{
    g_installed = workspace;
}

Workspace *liveWorkspace(); // Linux/LinuxWorkspace.cpp

Workspace &Workspace::shared()
{
    return g_installed ? *g_installed : *liveWorkspace();
}

namespace ApplicationIdentity {

QString identityFor(const QString &desktopId, const QString &wmClass)
{
    const QString desktop = normalised(desktopId);
    const QString klass = wmClass.trimmed();
    for (const QString &candidate : {desktop, klass}) {
        if (candidate.isEmpty())
            continue;
        if (const auto *app = index().byLinuxName.value(candidate.toLower()))
            return QString::fromLatin1(app->identity);
    }
    // Flatpak and Snap ids end in the application's name ("com.slack.Slack"),
    // so a reverse-domain id is tried by its last part too.
    if (const qsizetype dot = desktop.lastIndexOf(QLatin1Char('.')); dot > 0) {
        if (const auto *app = index().byLinuxName.value(desktop.mid(dot + 1).toLower()))
            return QString::fromLatin1(app->identity);
    }
    return desktop.isEmpty() ? klass : desktop;
}

bool isTerminal(const QString &identity)
{
    const auto *app = index().byIdentity.value(identity);
    return app && app->terminal;
}

KeyChord pasteChord(const QString &identity)
{
    if (isTerminal(identity))
        return {Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier};
    return {Qt::Key_V, Qt::ControlModifier};
}

QString knownName(const QString &identity)
{
    const auto *app = index().byIdentity.value(identity);
    return app ? QString::fromUtf8(app->name) : QString();
}

} // namespace ApplicationIdentity

} // namespace Platform
