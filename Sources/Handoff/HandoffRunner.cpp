#include "Sources/Handoff/HandoffRunner.h"

#include "APPKit/Support/Files.h"
#include "Platform/Clipboard.h"
#include "Platform/Linux/QtClipboard.h"
#include "Platform/Workspace.h"
#include "Sources/Handoff/HandoffWording.h"

#include <QCoro/QCoroProcess>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <unistd.h>

namespace HandoffRunner {

using Cards::CardHandoff::Kind;
using Cards::CardHandoff::Target;

namespace {

constexpr QFileDevice::Permissions ownerReadWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions ownerAll = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

const QString plainTextType = QStringLiteral("text/plain");

bool copy(Platform::Clipboard &clipboard, const QString &text)
{
    return clipboard.write({Platform::ClipboardItem{{Platform::ClipboardFormat{plainTextType, text.toUtf8()}}}});
}

HandoffError fileError(const QString &path, const QString &detail)
{
    return {HandoffError::Kind::fileSystem, path, detail};
}

// The folder, created when missing and then made private to this user.
std::optional<HandoffError> prepareFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.exists() && !info.isDir())
        return fileError(folder, QStringLiteral("it is not a folder"));
    if (!QDir().mkpath(folder))
        return fileError(folder, QStringLiteral("it could not be created"));
    if (!QFile::setPermissions(folder, ownerAll))
        return fileError(folder, QStringLiteral("its permissions could not be set"));
    return std::nullopt;
}

// Replaces the file atomically; the new file has `permissions` before it
// takes the name, and again after.
std::optional<HandoffError> writeFile(const QString &path, const QByteArray &data, QFileDevice::Permissions permissions)
{
    if (QFileInfo(path).isDir())
        return fileError(path, QStringLiteral("a folder is in its place"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fileError(path, file.errorString());
    if (!file.setPermissions(permissions)) {
        file.cancelWriting();
        return fileError(path, QStringLiteral("its permissions could not be set"));
    }
    if (file.write(data) != data.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fileError(path, reason);
    }
    if (!file.commit())
        return fileError(path, file.errorString());
    if (!QFile::setPermissions(path, permissions))
        return fileError(path, QStringLiteral("its permissions could not be set"));
    return std::nullopt;
}

bool isExecutableFile(const QString &path)
{
    const QFileInfo info(path); // follows links
    return info.exists() && info.isFile() && ::access(QFile::encodeName(path).constData(), X_OK) == 0;
}

// The address the desktop assistant opens, when one is registered for its scheme.
QCoro::Task<std::optional<QUrl>> preferDesktop(QUrl address, Target target, Environment environment)
{
    if (target.id != Cards::CardHandoff::claudeWeb().id || !target.urlTemplate)
        co_return std::nullopt;
    const QString webHost = QUrl(target.urlTemplate->section(u'?', 0, 0)).host();
    if (webHost.isEmpty() || address.host() != webHost)
        co_return std::nullopt;
    const std::optional<QString> handler = co_await environment.schemeHandler(QStringLiteral("claude"));
    if (!handler)
        co_return std::nullopt;
    QUrl desktop = address;
    desktop.setScheme(QStringLiteral("claude"));
    if (!desktop.isValid())
        co_return std::nullopt;
    co_return desktop;
}

} // namespace

QString HandoffError::description() const
{
    switch (kind) {
    case Kind::executableNotFound:
        return u'`' + name + QStringLiteral("` isn't installed where Crayoned can find it.");
    case Kind::couldNotOpen:
        return QStringLiteral("Couldn't open ") + name + u'.';
    case Kind::notConfigured:
        return QStringLiteral("Not available yet.");
    case Kind::notAWebTarget:
        return QStringLiteral("That target has no web address.");
    case Kind::noTerminal:
        return HandoffWording::couldNotOpenTerminal();
    case Kind::fileSystem:
        return QStringLiteral("Couldn't write the hand-off files: ") + detail + u'.';
    }
    return {};
}

Environment Environment::resolved() const
{
    Environment env = *this;
    if (!env.workspace)
        env.workspace = &Platform::Workspace::shared();
    if (!env.clipboard) {
        static Platform::QtClipboard *session = new Platform::QtClipboard;
        env.clipboard = session;
    }
    if (env.home.isEmpty())
        env.home = QDir::homePath();
    if (env.productFolder.isEmpty())
        env.productFolder = Support::Files::productFolder();
    if (!env.schemeHandler)
        env.schemeHandler = [](QString scheme) { return queryDefaultHandler(std::move(scheme)); };
    if (!env.findProgram) {
        env.findProgram = [](const QString &program) -> std::optional<QString> {
            const QString path = QStandardPaths::findExecutable(program);
            if (path.isEmpty())
                return std::nullopt;
            return path;
        };
    }
    if (!env.startDetached) {
        env.startDetached = [](const QString &program, const QStringList &arguments) {
            return QProcess::startDetached(program, arguments);
        };
    }
    return env;
}

const QStringList &unverifiedWebTargetIDs()
{
    static const QStringList ids{QStringLiteral("gemini-web")};
    return ids;
}

std::optional<QString> executablePath(const Target &target, const Environment &environment)
{
    if (!target.executable)
        return std::nullopt;
    const QString home = environment.home.isEmpty() ? QDir::homePath() : environment.home;
    for (const QString &path : Cards::CardHandoff::candidatePaths(*target.executable, home))
        if (isExecutableFile(path))
            return path;
    return std::nullopt;
}

QList<Target> availableTargets(const Environment &environment)
{
    QList<Target> available;
    for (const Target &target : Cards::CardHandoff::targets()) {
        switch (target.kind) {
        case Kind::clipboard:
            available.append(target);
            break;
        case Kind::webPrefill:
            if (!unverifiedWebTargetIDs().contains(target.id))
                available.append(target);
            break;
        case Kind::localCLI:
            if (executablePath(target, environment))
                available.append(target);
            break;
        case Kind::oauth:
            break;
        }
    }
    return available;
}

bool willCopyInstead(const Target &target, const QString &markdown)
{
    return target.kind == Kind::webPrefill && !Cards::CardHandoff::prefillURL(target, markdown);
}

std::optional<Terminal> terminal(const std::function<std::optional<QString>(const QString &)> &findProgram)
{
    static const QList<Terminal> known{
        {QStringLiteral("x-terminal-emulator"), {QStringLiteral("-e")}},
        {QStringLiteral("gnome-terminal"), {QStringLiteral("--")}},
        {QStringLiteral("konsole"), {QStringLiteral("-e")}},
        {QStringLiteral("xfce4-terminal"), {QStringLiteral("-x")}},
        {QStringLiteral("alacritty"), {QStringLiteral("-e")}},
        {QStringLiteral("kitty"), {}},
        {QStringLiteral("foot"), {}},
        {QStringLiteral("xterm"), {QStringLiteral("-e")}},
    };
    for (const Terminal &candidate : known) {
        if (const auto path = findProgram(candidate.program))
            return Terminal{*path, candidate.leadingArguments};
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> queryDefaultHandler(QString scheme, QString program, int timeoutMs)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments({QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + scheme});
    auto coProcess = qCoro(process);
    if (!co_await coProcess.start(QIODevice::ReadOnly, std::chrono::milliseconds(timeoutMs)))
        co_return std::nullopt;
    const bool finished = co_await coProcess.waitForFinished(std::chrono::milliseconds(timeoutMs));
    if (!finished) {
        process.kill();
        process.waitForFinished(1000);
        co_return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        co_return std::nullopt;
    const QString handler = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    if (handler.isEmpty())
        co_return std::nullopt;
    co_return handler;
}

QCoro::Task<std::optional<HandoffError>> perform(Target target, QUuid cardID, QString markdown, Environment environment)
{
    const Environment env = environment.resolved();
    switch (target.kind) {
    case Kind::clipboard:
        copy(*env.clipboard, markdown);
        co_return std::nullopt;

    case Kind::webPrefill: {
        if (const auto prefilled = Cards::CardHandoff::prefillURL(target, markdown)) {
            const std::optional<QUrl> desktop = co_await preferDesktop(*prefilled, target, env);
            if (desktop && env.workspace->open(*desktop))
                co_return std::nullopt;
            if (env.workspace->open(*prefilled))
                co_return std::nullopt;
            co_return HandoffError{HandoffError::Kind::couldNotOpen, target.title, {}};
        }
        copy(*env.clipboard, markdown);
        const auto bare = Cards::CardHandoff::bareURL(target);
        if (!bare)
            co_return HandoffError{HandoffError::Kind::notAWebTarget, {}, {}};
        if (!env.workspace->open(*bare))
            co_return HandoffError{HandoffError::Kind::couldNotOpen, target.title, {}};
        co_return std::nullopt;
    }

    case Kind::localCLI: {
        const auto tool = executablePath(target, env);
        if (!tool)
            co_return HandoffError{HandoffError::Kind::executableNotFound, target.executable.value_or(target.title), {}};
        const QString folder = env.productFolder + QStringLiteral("/handoff");
        if (auto error = prepareFolder(folder))
            co_return error;
        const QString id = cardID.toString(QUuid::WithoutBraces).toLower();
        const QString briefPath = folder + u'/' + id + QStringLiteral(".md");
        const QString scriptPath = folder + u'/' + id + QStringLiteral(".command");
        if (auto error = writeFile(briefPath, markdown.toUtf8(), ownerReadWrite))
            co_return error;
        const QString script = Cards::CardHandoff::commandScript(target, *tool, briefPath);
        if (auto error = writeFile(scriptPath, script.toUtf8(), ownerAll))
            co_return error;
        // Two arguments after the terminal's own option, so no terminal
        // hands them to a shell as one command line.
        const QString shell = QStringLiteral("/bin/sh");
        if (const auto term = terminal(env.findProgram)) {
            if (env.startDetached(term->program, term->leadingArguments + QStringList{shell, scriptPath}))
                co_return std::nullopt;
            co_return HandoffError{HandoffError::Kind::noTerminal, {}, {}};
        }
        if (env.startDetached(shell, {scriptPath}))
            co_return std::nullopt;
        co_return HandoffError{HandoffError::Kind::noTerminal, {}, {}};
    }

    case Kind::oauth:
        co_return HandoffError{HandoffError::Kind::notConfigured, {}, {}};
    }
    co_return std::nullopt;
}

} // namespace HandoffRunner
