#include "Sources/Capture/SourceCapture.h"

#include "APPKit/Cards/SourceLinker.h"
#include "APPKit/Support/Text.h"
#include "Platform/Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>
#include <QPromise>
#include <QThreadPool>
#include <algorithm>
#include <deque>

namespace SourceCapture {

namespace {

using Platform::AXElement;
namespace A = Platform::AX;

bool timeLeft(Deadline deadline)
{
    return std::chrono::steady_clock::now() < deadline;
}

const QSet<QString> &passwordManagers()
{
    static const QSet<QString> identities = [] {
        QSet<QString> set;
        for (const char *identity : {
                 "com.1password.1password", "com.agilebits.onepassword7", "com.agilebits.onepassword-osx",
                 "com.bitwarden.desktop", "com.apple.keychainaccess", "com.apple.Passwords", "com.lastpass.LastPass",
                 "com.dashlane.Dashlane", "org.keepassxc.keepassxc", "com.strongbox.mac", "com.apple.SecurityAgent",
                 "com.apple.loginwindow", "com.nordpass.mac", "in.sinew.Enpass-Desktop", "com.roboform.RoboForm",
                 // The desktop's own secret tools and prompts, by desktop id or window class.
                 "org.gnome.seahorse.Application", "seahorse", "org.kde.kwalletmanager5", "kwalletmanager5",
                 "org.kde.kwalletmanager", "kwalletmanager", "org.gnome.World.Secrets", "gnome-secrets",
                 "secrets", "gcr-prompter", "org.gnome.keyring.SystemPrompter", "gcr-viewer",
                 "org.kde.ksecretd", "ksecretd", "polkit-gnome-authentication-agent-1",
                 "org.kde.polkit-kde-authentication-agent-1", "polkit-kde-authentication-agent-1",
                 "lxpolkit", "polkit-mate-authentication-agent-1", "xfce-polkit", "pinentry", "pinentry-gtk-2",
                 "pinentry-qt", "pinentry-gnome3"})
            set.insert(QString::fromLatin1(identity).toLower());
        return set;
    }();
    return identities;
}

const QSet<QString> &snippetRoles()
{
    static const QSet<QString> roles{A::textArea, A::textField, A::comboBox, A::webArea, A::staticText};
    return roles;
}

const QSet<QString> &textRoles()
{
    static const QSet<QString> roles{A::staticText, A::textArea, A::textField, A::link, A::heading, A::cell};
    return roles;
}

QString roleOf(Platform::Accessibility &ax, const AXElement &element)
{
    return AX::string(ax, element, A::role).value_or(QString());
}

std::optional<QString> nonEmpty(const QString &text)
{
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

std::optional<QString> trimmedValue(Platform::Accessibility &ax, const AXElement &element, const QString &attribute)
{
    const auto value = AX::string(ax, element, attribute);
    return value ? nonEmpty(Support::Text::trimmedWhitespaceAndNewlines(*value)) : std::nullopt;
}

// Breadth first from the window: the first web area's address.
std::optional<QString> webAreaAddress(Platform::Accessibility &ax, const AXElement &window, Deadline deadline)
{
    std::deque<std::pair<AXElement, int>> queue{{window, 0}};
    int visited = 0;
    while (!queue.empty() && visited < webAreaSearchBudget && timeLeft(deadline)) {
        auto [element, depth] = std::move(queue.front());
        queue.pop_front();
        ++visited;
        const QString role = roleOf(ax, element);
        if (role == A::webArea) {
            if (auto url = AX::string(ax, element, A::url))
                return url;
            return AX::string(ax, element, A::document);
        }
        if (AX::chromeRoles().contains(role) || depth > webAreaSearchMaxQueueDepth)
            continue;
        for (const AXElement &child : AX::children(ax, element))
            queue.emplace_back(child, depth + 1);
    }
    return std::nullopt;
}

} // namespace

QString QuickContext::hintLine() const
{
    if (title && !title->isEmpty() && *title != appName)
        return appName + QStringLiteral(" — ") + *title;
    return appName;
}

bool isPasswordManager(const std::optional<QString> &bundleID)
{
    return bundleID && passwordManagers().contains(bundleID->toLower());
}

std::optional<QuickContext> quick(Platform::Workspace &workspace, Platform::Accessibility &accessibility)
{
    const auto front = workspace.frontmostApplication();
    if (!front)
        return std::nullopt;
    QuickContext context;
    context.pid = qint32(front->pid);
    context.bundleID = nonEmpty(front->identity);
    context.appName = front->name.isEmpty() ? QStringLiteral("unknown") : front->name;
    if (accessibility.isTrusted()) {
        const AXElement application = accessibility.application(context.pid);
        const AXElement window = AX::element(accessibility, application, A::focusedWindow);
        if (const auto title = AX::string(accessibility, window, A::title))
            context.title = nonEmpty(Support::Text::trimmedBlanksAndTabs(*title));
    }
    return context;
}

std::optional<QuickContext> quick()
{
    return quick(Platform::Workspace::shared(), *Platform::Accessibility::shared());
}

Snapshot capture(Platform::Accessibility &ax, const QuickContext &context, bool secureInput, Deadline deadline,
                 const QDateTime &capturedAt)
{
    bool textBlocked = secureInput || isPasswordManager(context.bundleID);
    const bool trusted = ax.isTrusted();
    std::optional<QString> address;
    std::optional<Cards::CardSourceText> text;

    if (trusted) {
        const AXElement application = ax.application(context.pid);
        const AXElement focused = AX::element(ax, application, A::focusedUIElement);
        const QString focusedRole = focused ? roleOf(ax, focused) : QString();
        const QString focusedSubrole = focused ? AX::string(ax, focused, A::subrole).value_or(QString()) : QString();
        if (focusedRole == A::secureTextField || focusedSubrole == A::secureTextField)
            textBlocked = true;
        const AXElement window = AX::element(ax, application, A::focusedWindow);

        if (timeLeft(deadline) && window) {
            address = AX::string(ax, window, A::document);
            if (!address)
                address = AX::string(ax, window, A::url);
            if (!address) {
                const auto known = Cards::SourceLinker::app(context.bundleID);
                const bool browser = known && Cards::SourceLinker::isBrowser(*known);
                if (browser || focusedRole == A::webArea || AX::isElectron(context.pid)) {
                    address = webAreaAddress(ax, window, deadline);
                    if (!address && browser && timeLeft(deadline)) {
                        int visited = 0;
                        address = AX::addressBarValue(ax, window, addressBarBudget, visited, deadline);
                    }
                }
            }
            if (address && address->startsWith(QStringLiteral("file://")))
                address.reset();
        }

        std::optional<QString> snippet;
        if (!textBlocked && timeLeft(deadline) && focused) {
            snippet = trimmedValue(ax, focused, A::selectedText);
            if (!snippet && snippetRoles().contains(focusedRole))
                snippet = trimmedValue(ax, focused, A::value);
        }

        std::optional<QString> thread;
        if (!textBlocked && timeLeft(deadline) && window) {
            AXElement pane = focused ? AX::contentPane(ax, focused, window) : nullptr;
            if (!pane)
                pane = window;
            QStringList collected;
            int visited = 0;
            AX::collectText(ax, pane, focused, 0, threadMaxDepth, threadBudget, visited, deadline, collected);
            std::reverse(collected.begin(), collected.end());
            thread = nonEmpty(collected.join(QLatin1Char('\n')));
        }

        if (snippet || thread) {
            Cards::CardSourceText made(QUuid::createUuid(), snippet, thread, capturedAt);
            if (!made.isEmpty())
                text = std::move(made);
        }
    }

    Snapshot result;
    Cards::CardSource &source = result.source;
    source.appName = context.appName;
    source.bundleID = context.bundleID;
    source.windowTitle = context.title;
    source.threadHint = Cards::SourceLinker::threadHint(context.bundleID, context.title);
    source.deepLink = Cards::SourceLinker::deepLink(context.bundleID, context.title,
                                                    trusted ? address : std::nullopt).url;
    source.capturedAt = capturedAt;
    source.hasText = text.has_value();
    result.text = std::move(text);
    return result;
}

QFuture<Snapshot> snapshot(const QuickContext &context, bool secureInput,
                           std::shared_ptr<Platform::Accessibility> accessibility, std::function<QDateTime()> now)
{
    if (!now)
        now = [] { return QDateTime::currentDateTimeUtc(); };
    auto promise = std::make_shared<QPromise<Snapshot>>();
    QFuture<Snapshot> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start(
        [promise, context, secureInput, accessibility = std::move(accessibility), now = std::move(now)] {
            const Deadline deadline = std::chrono::steady_clock::now() + snapshotBudget;
            promise->addResult(capture(*accessibility, context, secureInput, deadline, now()));
            promise->finish();
        });
    return future;
}

namespace AX {

AXElement element(Platform::Accessibility &ax, const AXElement &element, const QString &attribute)
{
    return element ? ax.element(element, attribute) : nullptr;
}

std::optional<QString> string(Platform::Accessibility &ax, const AXElement &element, const QString &attribute)
{
    return element ? ax.string(element, attribute) : std::nullopt;
}

QList<AXElement> children(Platform::Accessibility &ax, const AXElement &element)
{
    return element ? ax.children(element) : QList<AXElement>{};
}

const QSet<QString> &chromeRoles()
{
    static const QSet<QString> roles{QStringLiteral("AXMenuBar"), QStringLiteral("AXToolbar"), QStringLiteral("AXMenu"),
                                     QStringLiteral("AXPopUpButton"), QStringLiteral("AXScrollBar"),
                                     QStringLiteral("AXMenuButton")};
    return roles;
}

AXElement contentPane(Platform::Accessibility &ax, const AXElement &element, const AXElement &window)
{
    AXElement current = element;
    for (int step = 0; step < contentPaneAncestors && current; ++step) {
        const AXElement parent = AX::element(ax, current, A::parent);
        if (!parent)
            return nullptr;
        const QString role = roleOf(ax, parent);
        if (role == A::splitGroup || role == A::window || ax.isEqual(parent, window))
            return current;
        current = parent;
    }
    return nullptr;
}

bool isElectron(qint32 pid)
{
    if (pid <= 0)
        return false;
    const QString executable = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    if (executable.isEmpty())
        return false;
    const QDir folder = QFileInfo(executable).dir();
    return QFileInfo::exists(folder.filePath(QStringLiteral("resources/app.asar")))
        || QFileInfo::exists(folder.filePath(QStringLiteral("resources/app")));
}

std::optional<QString> addressBarValue(Platform::Accessibility &ax, const AXElement &element, int budget,
                                       int &visited, Deadline deadline)
{
    static const Support::Text::Regex label(QStringLiteral("address|url|search or enter"),
                                            Support::Text::Regex::CaseInsensitive);
    std::deque<std::pair<AXElement, int>> queue{{element, 0}};
    while (!queue.empty() && visited < budget && timeLeft(deadline)) {
        auto [current, depth] = std::move(queue.front());
        queue.pop_front();
        ++visited;
        const QString role = roleOf(ax, current);
        if (role == A::textField || role == A::comboBox) {
            QStringList parts;
            for (const QString &attribute : {A::description, A::title, A::identifier})
                if (auto part = AX::string(ax, current, attribute))
                    parts.append(*part);
            if (label.contains(parts.join(QLatin1Char(' ')))) {
                const QString value = AX::string(ax, current, A::value).value_or(QString());
                if (!value.isEmpty())
                    return value.contains(QStringLiteral("://")) ? value : QStringLiteral("https://") + value;
            }
        }
        if (depth <= 7)
            for (const AXElement &child : AX::children(ax, current))
                queue.emplace_back(child, depth + 1);
    }
    return std::nullopt;
}

void collectText(Platform::Accessibility &ax, const AXElement &element, const AXElement &skipping, int depth,
                 int maxDepth, int budget, int &visited, Deadline deadline, QStringList &out)
{
    if (!element || visited >= budget || depth > maxDepth || !timeLeft(deadline))
        return;
    ++visited;
    if (skipping && ax.isEqual(element, skipping))
        return;
    const QString role = roleOf(ax, element);
    if (chromeRoles().contains(role))
        return;
    if (textRoles().contains(role)) {
        if (const auto value = trimmedValue(ax, element, A::value)) {
            out.append(*value);
            if (role != A::cell)
                return;
        } else if (role != A::cell) {
            if (const auto description = trimmedValue(ax, element, A::description))
                out.append(*description);
            if (role == A::staticText)
                return;
        }
    }
    const QList<AXElement> kids = AX::children(ax, element);
    for (auto it = kids.crbegin(); it != kids.crend() && visited < budget; ++it)
        collectText(ax, *it, skipping, depth + 1, maxDepth, budget, visited, deadline, out);
}

} // namespace AX

} // namespace SourceCapture
