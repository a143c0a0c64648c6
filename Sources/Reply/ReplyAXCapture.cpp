#include "Sources/Reply/ReplyAXCapture.h"

#include "APPKit/Support/Text.h"
#include "APPKit/Support/UserDefaults.h"
#include "Sources/Capture/SourceCapture.h"
#include "Sources/Reply/BrowserReplyRoute.h"
#include "Sources/Reply/MessagesReplyAdapter.h"

#include <QCoroFuture>
#include <QFuture>
#include <QLocale>
#include <QPromise>
#include <QUrl>
#include <QUrlQuery>
#include <deque>

namespace Reply::ReplyAXCapture {

namespace {

namespace A = Platform::AX;
namespace AXRead = SourceCapture::AX;

const QSet<QString> &composerRoles()
{
    static const QSet<QString> roles{A::textArea, A::textField, A::group, A::webArea};
    return roles;
}

QString roleOf(Platform::Accessibility &ax, const AXElement &element)
{
    return AXRead::string(ax, element, A::role).value_or(QString());
}

std::optional<QString> pageAddress(Platform::Accessibility &ax, const AXElement &element)
{
    if (auto document = AXRead::string(ax, element, A::document))
        return document;
    return AXRead::string(ax, element, A::url);
}

Environment resolved(Environment environment)
{
    if (!environment.accessibility)
        environment.accessibility = Platform::Accessibility::shared();
    if (!environment.clock)
        environment.clock = [] { return std::chrono::steady_clock::now(); };
    if (!environment.now)
        environment.now = [] { return QDateTime::currentDateTimeUtc(); };
    if (!environment.defaults)
        environment.defaults = &Support::UserDefaults::standard();
    if (!environment.language)
        environment.language = [] { return preferredLanguage(); };
    return environment;
}

// Runs `body` as one job on the layer's thread and awaits its answer.
template <typename T>
QCoro::Task<T> onLayerThread(Platform::Accessibility &ax, std::function<T()> body)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    ax.perform([promise, body = std::move(body)] {
        promise->addResult(body());
        promise->finish();
    });
    co_return co_await future;
}

// Practice trees.
ReplyAXNode node(const QString &role, QList<ReplyAXNode> children = {})
{
    ReplyAXNode n;
    n.role = role;
    n.children = std::move(children);
    return n;
}
ReplyAXNode withValue(ReplyAXNode n, const QString &value)
{
    n.value = value;
    return n;
}
ReplyAXNode withDescription(ReplyAXNode n, const QString &description)
{
    n.description = description;
    return n;
}
ReplyAXNode staticText(const QString &value)
{
    return withValue(node(A::staticText), value);
}
ReplyAXNode message(const QString &recipient, const QString &text)
{
    return node(A::group, {withDescription(node(A::button), recipient), staticText(text)});
}

ReplyAXNode linkedInPractice()
{
    ReplyAXNode profile = node(A::link);
    profile.help = QStringLiteral("Open Elena Sorvik’s profile");
    ReplyAXNode list = node(A::list, {
        node(A::group, {staticText(QStringLiteral("SEP 3 Quentin Harlow sent the following message at 1:00 PM")),
                        staticText(QStringLiteral("The original launch estimate was $48k. We revised the scope after the review."))}),
        node(A::group, {staticText(QStringLiteral("SEP 3 Elena Sorvik sent the following message at 1:00 PM")),
                        staticText(QStringLiteral("Should I use the original $48k scope or the approved $42k scope for the "
                                                  "introduction? If you want me to send it today, let me know the tone and timing."))}),
    });
    ReplyAXNode composer = withValue(withDescription(node(A::textArea), QStringLiteral("Write a message…")), QString());
    return node(A::window, {profile, list, composer});
}

ReplyAXNode gmailPractice(const std::optional<QString> &sent)
{
    QList<ReplyAXNode> groups{
        message(QStringLiteral("to Odile"),
                QStringLiteral("Perfect. Jonas is doing the final claims pass and I’ll confirm delivery timing once that is clear.")),
        message(QStringLiteral("to me"),
                QStringLiteral("Could we use Thursday at 3:30 for the Halcyon deck review? Half an hour is enough. Please keep it "
                               "inside the approved $42k scope, and only promise the revised deck beforehand if Jonas signs off today.")),
    };
    if (sent == QLatin1String("initial"))
        groups.append(message(QStringLiteral("to Odile"),
                              QStringLiteral("Thursday at 3:30 works for me. I’ll keep it within the approved $42k scope and send "
                                             "the revised deck beforehand if Jonas signs off today.")));
    else if (sent == QLatin1String("revised"))
        groups.append(message(QStringLiteral("to Odile"),
                              QStringLiteral("Thursday at 3:30 works for me. I’ll keep it within the approved $42k scope, but I "
                                             "won’t promise the revised deck until Jonas has signed off.")));
    ReplyAXNode composer = withValue(withDescription(node(A::textArea), QStringLiteral("Message Body")), QString());
    return node(A::window, {node(A::list, groups), composer});
}

// The value of the first query item named "sent", when it has one.
std::optional<QString> sentItem(const QUrl &url)
{
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto &[name, value] : items)
        if (name == QLatin1String("sent"))
            return value;
    return std::nullopt;
}

} // namespace

QString windowToken(Platform::Accessibility &ax, const AXElement &window)
{
    QStringList parts;
    if (auto identifier = AXRead::string(ax, window, A::identifier))
        parts << *identifier;
    if (auto title = AXRead::string(ax, window, A::title))
        parts << *title;
    return parts.join(QLatin1Char('|'));
}

std::optional<ReplyAXNode> project(Platform::Accessibility &ax, const AXElement &element, QList<ReplyAXNode> children)
{
    const auto role = AXRead::string(ax, element, A::role);
    if (!role)
        return std::nullopt;
    ReplyAXNode n;
    n.role = *role;
    n.subrole = AXRead::string(ax, element, A::subrole);
    n.identifier = AXRead::string(ax, element, A::identifier);
    n.title = AXRead::string(ax, element, A::title);
    n.description = AXRead::string(ax, element, A::description);
    n.help = AXRead::string(ax, element, A::help);
    n.value = AXRead::string(ax, element, A::value);
    n.placeholder = AXRead::string(ax, element, A::placeholderValue);
    n.children = std::move(children);
    return n;
}

std::optional<ReplyAXNode> project(Platform::Accessibility &ax, const AXElement &element, int depth, int maxDepth,
                                   const Deadline &deadline)
{
    if (deadline.passed())
        return std::nullopt;
    QList<ReplyAXNode> children;
    if (depth < maxDepth)
        for (const AXElement &child : AXRead::children(ax, element))
            if (auto projected = project(ax, child, depth + 1, maxDepth, deadline))
                children.append(std::move(*projected));
    return project(ax, element, std::move(children));
}

std::optional<ReplyAXNode> projectBounded(Platform::Accessibility &ax, const AXElement &element, int depth, int maxDepth,
                                          int &visited, const Deadline &deadline)
{
    if (visited >= pageNodeBudget || depth > maxDepth || deadline.passed())
        return std::nullopt;
    ++visited;
    QList<ReplyAXNode> children;
    if (depth < maxDepth && !AXRead::chromeRoles().contains(roleOf(ax, element)))
        for (const AXElement &child : AXRead::children(ax, element))
            if (auto projected = projectBounded(ax, child, depth + 1, maxDepth, visited, deadline))
                children.append(std::move(*projected));
    return project(ax, element, std::move(children));
}

std::map<QString, AXElement> findAnchors(Platform::Accessibility &ax, const AXElement &window, const Deadline &deadline)
{
    static const QSet<QString> anchors{transcriptAnchor, composerAnchor, titleAnchor, conversationListAnchor};
    std::map<QString, AXElement> found;
    std::deque<AXElement> queue{window};
    int taken = 0;
    while (!queue.empty() && taken < anchorSearchBudget && !deadline.passed() && found.size() < 4) {
        const AXElement element = queue.front();
        queue.pop_front();
        ++taken;
        if (auto identifier = AXRead::string(ax, element, A::identifier); identifier && anchors.contains(*identifier))
            found[*identifier] = element;
        if (!AXRead::chromeRoles().contains(roleOf(ax, element)))
            for (const AXElement &child : AXRead::children(ax, element))
                queue.push_back(child);
    }
    return found;
}

AXElement focusedDescendant(Platform::Accessibility &ax, const AXElement &window, const Deadline &deadline)
{
    std::deque<std::pair<AXElement, int>> queue{{window, 0}};
    int taken = 0;
    while (!queue.empty() && taken < focusSearchBudget && !deadline.passed()) {
        auto [element, depth] = std::move(queue.front());
        queue.pop_front();
        ++taken;
        const QString role = roleOf(ax, element);
        if ((role == A::textArea || role == A::textField) && ax.boolean(element, A::focused) == true)
            return element;
        if (depth <= focusSearchMaxQueueDepth && !AXRead::chromeRoles().contains(role))
            for (const AXElement &child : AXRead::children(ax, element))
                queue.emplace_back(child, depth + 1);
    }
    return nullptr;
}

bool isSecureField(Platform::Accessibility &ax, const AXElement &element)
{
    return AXRead::string(ax, element, A::role) == A::secureTextField
        || AXRead::string(ax, element, A::subrole) == A::secureTextField;
}

std::optional<QString> normalizeDocumentURL(const std::optional<QString> &address)
{
    if (!address)
        return std::nullopt;
    const QString trimmed = Support::Text::trimmedWhitespaceAndNewlines(*address);
    if (trimmed.isEmpty())
        return std::nullopt;
    if (trimmed.startsWith(QLatin1String("https://")) || trimmed.startsWith(QLatin1String("http://")))
        return trimmed;
    return QStringLiteral("https://") + trimmed;
}

std::optional<ReplySurfaceSnapshot> explicitDemoSnapshot(const QString &documentURL, const QString &applicationID,
                                                         const QString &appName, qint32 processID, const QDateTime &capturedAt)
{
    const QUrl url(documentURL, QUrl::StrictMode);
    if (!url.isValid() || !BrowserReplyRoute::isExplicitFixture(url))
        return std::nullopt;
    const auto route = BrowserReplyRoute::route(documentURL, applicationID);
    if (!route)
        return std::nullopt;
    ReplySurfaceSnapshot snapshot;
    snapshot.applicationID = applicationID;
    snapshot.appName = appName;
    snapshot.processID = processID;
    snapshot.windowToken = QStringLiteral("explicit-launch-demo-") + BrowserReplyRoute::rawValue(*route);
    snapshot.documentURL = documentURL;
    snapshot.root = *route == BrowserReplyRoute::gmail ? gmailPractice(sentItem(url)) : linkedInPractice();
    snapshot.capturedAt = capturedAt;
    return snapshot;
}

std::optional<ReplySurfaceSnapshot> captureMessages(Platform::Accessibility &ax, qint32 processID, const QString &appName,
                                                    const Clock &clock, const std::function<QDateTime()> &now)
{
    if (!ax.isTrusted())
        return std::nullopt;
    const Deadline deadline{clock, clock() + messagesDeadline};
    const AXElement window = AXRead::element(ax, ax.application(processID), A::focusedWindow);
    if (!window)
        return std::nullopt;
    const auto anchors = findAnchors(ax, window, deadline);
    const auto transcript = anchors.find(transcriptAnchor);
    const auto composer = anchors.find(composerAnchor);
    const auto title = anchors.find(titleAnchor);
    if (transcript == anchors.end() || composer == anchors.end() || title == anchors.end())
        return std::nullopt;
    if (deadline.passed())
        return std::nullopt;

    const QList<AXElement> allRows = AXRead::children(ax, transcript->second);
    QList<ReplyAXNode> rows;
    for (const AXElement &row : allRows.mid(std::max<qsizetype>(0, allRows.size() - transcriptRows))) {
        if (deadline.passed())
            continue;
        if (auto projected = project(ax, row, 0, rowDepth, deadline))
            rows.append(std::move(*projected));
    }
    auto transcriptNode = project(ax, transcript->second, std::move(rows));
    auto composerNode = project(ax, composer->second, {});
    auto titleNode = project(ax, title->second, {});
    if (!transcriptNode || !composerNode || !titleNode)
        return std::nullopt;

    ReplySurfaceSnapshot snapshot;
    snapshot.applicationID = messagesApplicationID;
    snapshot.appName = appName;
    snapshot.processID = processID;
    snapshot.windowToken = windowToken(ax, window);
    snapshot.root = node(A::window, {*transcriptNode, *composerNode, *titleNode});
    snapshot.capturedAt = now();
    return snapshot;
}

namespace {

// The address of the first web area below the window (its URL, else its
// document), searched breadth first without descending into browser chrome.
std::optional<QString> webAreaAddress(Platform::Accessibility &ax, const AXElement &window, const Deadline &deadline)
{
    std::deque<std::pair<AXElement, int>> queue{{window, 0}};
    int taken = 0;
    while (!queue.empty() && taken < webAreaSearchBudget && !deadline.passed()) {
        auto [element, depth] = std::move(queue.front());
        queue.pop_front();
        ++taken;
        const QString role = roleOf(ax, element);
        if (role == A::webArea) {
            if (auto url = AXRead::string(ax, element, A::url))
                return url;
            return AXRead::string(ax, element, A::document);
        }
        if (depth <= webAreaSearchMaxQueueDepth && !AXRead::chromeRoles().contains(role))
            for (const AXElement &child : AXRead::children(ax, element))
                queue.emplace_back(child, depth + 1);
    }
    return std::nullopt;
}

} // namespace

BrowserCapture captureBrowser(Platform::Accessibility &ax, qint32 processID, const QString &appName,
                              const QString &applicationID, const Clock &clock, const std::function<QDateTime()> &now)
{
    const auto fail = [](const char *stage) {
        return BrowserCapture{std::nullopt, QStringLiteral("browser-capture:") + QLatin1String(stage)};
    };
    if (!ax.isTrusted())
        return fail("ax-untrusted");
    const TimePoint start = clock();
    const AXElement application = ax.application(processID);
    const AXElement window = AXRead::element(ax, application, A::focusedWindow);
    if (!window)
        return fail("no-window");

    if (const auto address = normalizeDocumentURL(pageAddress(ax, window))) {
        if (auto practice = explicitDemoSnapshot(*address, applicationID, appName, processID, now()))
            return {std::move(practice), QStringLiteral("browser-capture:demo-ready")};
    }

    const Deadline deadline{clock, start + browserDeadline};
    AXElement focused = AXRead::element(ax, application, A::focusedUIElement);
    if (!focused)
        focused = focusedDescendant(ax, window, deadline);
    if (!focused || isSecureField(ax, focused))
        return fail("no-composer");
    if (!composerRoles().contains(roleOf(ax, focused)))
        return fail("wrong-focus-role");

    std::optional<QString> address = pageAddress(ax, window);
    if (!address)
        address = pageAddress(ax, focused);
    if (!address)
        address = webAreaAddress(ax, window, deadline);
    const auto documentURL = normalizeDocumentURL(address);
    if (!documentURL || !QUrl(*documentURL, QUrl::StrictMode).isValid())
        return fail("no-document-url");

    AXElement root = AXRead::contentPane(ax, focused, window);
    if (!root)
        root = focused;
    int visited = 0;
    auto projected = projectBounded(ax, root, 0, pageDepth, visited, deadline);
    if (!projected || deadline.passed())
        return fail("projection-timeout");

    ReplySurfaceSnapshot snapshot;
    snapshot.applicationID = applicationID;
    snapshot.appName = appName;
    snapshot.processID = processID;
    snapshot.windowToken = windowToken(ax, window);
    snapshot.documentURL = documentURL;
    snapshot.root = std::move(*projected);
    snapshot.capturedAt = now();
    return {std::move(snapshot), QStringLiteral("browser-capture:ready")};
}

QCoro::Task<std::optional<ReplySurfaceSnapshot>> messages(qint32 processID, QString appName, Environment environment)
{
    const Environment env = resolved(environment);
    const auto ax = env.accessibility;
    // The job is a named local: a temporary inside the co_await expression
    // would be destroyed twice by this compiler's coroutine lowering.
    std::function<std::optional<ReplySurfaceSnapshot>()> job = [ax, processID, appName, clock = env.clock, now = env.now] {
        return captureMessages(*ax, processID, appName, clock, now);
    };
    auto running = onLayerThread<std::optional<ReplySurfaceSnapshot>>(*ax, std::move(job));
    co_return co_await running;
}

QCoro::Task<std::optional<ReplySurfaceSnapshot>> browser(qint32 processID, QString appName, QString applicationID,
                                                          Environment environment)
{
    const Environment env = resolved(environment);
    const auto ax = env.accessibility;
    std::function<BrowserCapture()> job = [ax, processID, appName, applicationID, clock = env.clock, now = env.now] {
        return captureBrowser(*ax, processID, appName, applicationID, clock, now);
    };
    auto running = onLayerThread<BrowserCapture>(*ax, std::move(job));
    BrowserCapture result = co_await running;
    env.defaults->setValue(lastCaptureStageKey, result.stage);
    co_return std::move(result.snapshot);
}

std::optional<QString> preferredLanguage()
{
    const QStringList languages = QLocale::system().uiLanguages();
    if (languages.isEmpty() || languages.first() == QLatin1String("C") || languages.first().isEmpty())
        return std::nullopt;
    return languages.first();
}

AXElement selectedDescendant(Platform::Accessibility &ax, const AXElement &element, const Deadline &deadline)
{
    std::deque<AXElement> queue{element};
    int taken = 0;
    while (!queue.empty() && taken < anchorSearchBudget && !deadline.passed()) {
        const AXElement current = queue.front();
        queue.pop_front();
        ++taken;
        if (ax.boolean(current, A::selected) == true)
            return current;
        for (const AXElement &child : AXRead::children(ax, current))
            queue.push_back(child);
    }
    return nullptr;
}

bool isExpectedPracticeComposer(Platform::Accessibility &ax, const AXElement &element)
{
    const QString role = roleOf(ax, element);
    return (role == A::textArea || role == A::textField)
        && AXRead::string(ax, element, A::description) == QStringLiteral("Message Body");
}

std::optional<QString> currentDocumentURL(Platform::Accessibility &ax, const AXElement &window, const AXElement &focused,
                                          const Clock &clock)
{
    if (auto address = pageAddress(ax, window))
        return address;
    if (auto address = pageAddress(ax, focused))
        return address;
    return webAreaAddress(ax, window, {clock, clock() + messagesDeadline});
}

bool sameAddress(const std::optional<QString> &live, const QString &kept)
{
    if (!live)
        return false;
    const QUrl a(*live, QUrl::StrictMode), b(kept, QUrl::StrictMode);
    return a.isValid() && b.isValid() && a.toString(QUrl::FullyEncoded) == b.toString(QUrl::FullyEncoded);
}

namespace {

// The application's focused element, else a focused text field below the
// window, searched for at most a second.
AXElement focusedComposer(Platform::Accessibility &ax, const AXElement &application, const AXElement &window, const Clock &clock)
{
    if (AXElement focused = AXRead::element(ax, application, A::focusedUIElement))
        return focused;
    return focusedDescendant(ax, window, {clock, clock() + browserDeadline});
}

} // namespace

std::optional<ReplyInsertionLease> messagesLease(qint32 processID, const ReplyContext &observedContext,
                                                 const ReplyOwner &stableOwner, Environment environment)
{
    const Environment env = resolved(std::move(environment));
    const auto ax = env.accessibility;
    const Clock clock = env.clock;
    const AXElement window = AXRead::element(*ax, ax->application(processID), A::focusedWindow);
    if (!window)
        return std::nullopt;
    const auto anchors = findAnchors(*ax, window, {clock, clock() + messagesDeadline});
    for (const QString &anchor : {transcriptAnchor, composerAnchor, titleAnchor, conversationListAnchor})
        if (!anchors.count(anchor))
            return std::nullopt;
    const AXElement list = anchors.at(conversationListAnchor);
    const AXElement selected = selectedDescendant(*ax, list, {clock, clock() + messagesDeadline});
    if (!selected)
        return std::nullopt;
    const AXElement transcript = anchors.at(transcriptAnchor);
    const AXElement composer = anchors.at(composerAnchor);
    const AXElement title = anchors.at(titleAnchor);
    const auto now = env.now;
    const auto language = env.language;

    Inserter::Target target;
    target.pid = processID;
    target.element = composer;
    target.additionalCurrentCheck = [ax, clock, now, language, list, selected, processID, transcript, composer, title,
                                     expected = observedContext] {
        const Deadline deadline{clock, clock() + messagesDeadline};
        const AXElement nowSelected = selectedDescendant(*ax, list, deadline);
        if (!nowSelected || !ax->isEqual(nowSelected, selected))
            return false;
        const QList<AXElement> allRows = AXRead::children(*ax, transcript);
        QList<ReplyAXNode> rows;
        for (const AXElement &row : allRows.mid(std::max<qsizetype>(0, allRows.size() - transcriptRows)))
            if (auto projected = project(*ax, row, 0, rowDepth, deadline))
                rows.append(std::move(*projected));
        auto transcriptNode = project(*ax, transcript, std::move(rows));
        auto composerNode = project(*ax, composer, {});
        auto titleNode = project(*ax, title, {});
        if (!transcriptNode || !composerNode || !titleNode || deadline.passed())
            return false;
        ReplySurfaceSnapshot snapshot;
        snapshot.applicationID = messagesApplicationID;
        snapshot.appName = QStringLiteral("Messages");
        snapshot.processID = processID;
        snapshot.windowToken = QStringLiteral("acceptance-preflight");
        snapshot.root = node(A::window, {*transcriptNode, *composerNode, *titleNode});
        snapshot.capturedAt = now();
        const auto observed = MessagesReplyAdapter::observe(snapshot, language());
        return observed && MessagesReplyAdapter::leaseMatches(expected, *observed);
    };
    return ReplyInsertionLease{stableOwner, messagesAdapterID, std::move(target)};
}

std::optional<ReplyInsertionLease> browserLease(qint32 processID, const ReplyContext &observedContext,
                                                const ReplyOwner &stableOwner, Environment environment)
{
    if (!observedContext.source.deepLink)
        return std::nullopt;
    const QString page = observedContext.source.deepLink->toString(QUrl::FullyEncoded);
    const Environment env = resolved(std::move(environment));
    const auto ax = env.accessibility;
    const Clock clock = env.clock;
    const AXElement application = ax->application(processID);
    const AXElement window = AXRead::element(*ax, application, A::focusedWindow);
    if (!window)
        return std::nullopt;

    Inserter::Target target;
    target.pid = processID;
    const bool practice = explicitDemoSnapshot(page, observedContext.source.bundleID, observedContext.source.appName,
                                               processID, env.now())
                              .has_value();
    if (practice && !BrowserReplyRoute::isProductionPractice(QUrl(page, QUrl::StrictMode))) {
        // A local practice page: no element; the page must still be shown.
        // Nothing on this desktop keeps a paste out of a password field (no
        // secure input), so a focused one fails the check too.
        target.additionalCurrentCheck = [ax, application, page] {
            const AXElement window = AXRead::element(*ax, application, A::focusedWindow);
            if (!window || !sameAddress(normalizeDocumentURL(pageAddress(*ax, window)), page))
                return false;
            const AXElement focused = AXRead::element(*ax, application, A::focusedUIElement);
            return !focused || !isSecureField(*ax, focused);
        };
        return ReplyInsertionLease{stableOwner, observedContext.source.adapterID, std::move(target)};
    }

    const AXElement focused = focusedComposer(*ax, application, window, clock);
    if (!focused)
        return std::nullopt;
    if (practice ? !isExpectedPracticeComposer(*ax, focused) : isSecureField(*ax, focused))
        return std::nullopt;
    if (!sameAddress(normalizeDocumentURL(currentDocumentURL(*ax, window, focused, clock)), page))
        return std::nullopt;
    target.element = focused;
    const QString adapterID = observedContext.source.adapterID;
    target.additionalCurrentCheck = [ax, application, clock, page, focused, practice, adapterID] {
        const AXElement window = AXRead::element(*ax, application, A::focusedWindow);
        if (!window)
            return false;
        const AXElement now = focusedComposer(*ax, application, window, clock);
        if (!now || !ax->isEqual(now, focused))
            return false;
        if (practice && !isExpectedPracticeComposer(*ax, now))
            return false;
        if (!sameAddress(normalizeDocumentURL(currentDocumentURL(*ax, window, now, clock)), page))
            return false;
        if (practice)
            return true;
        const QString role = roleOf(*ax, now);
        const QString description = AXRead::string(*ax, now, A::description).value_or(QString());
        if (role != A::textArea && role != A::textField)
            return false;
        if (adapterID.startsWith(QLatin1String("gmail-")))
            return description == QStringLiteral("Message Body");
        return Support::Text::lowercased(description).startsWith(QLatin1String("write a message"));
    };
    return ReplyInsertionLease{stableOwner, observedContext.source.adapterID, std::move(target)};
}

} // namespace Reply::ReplyAXCapture
