#pragma once
// Delivers a card's brief to an outside AI tool: on the clipboard, in a web
// assistant's address (the desktop assistant's own scheme first when one is
// registered), or through a command-line tool that a terminal runs on a
// brief file. Also which targets the user may choose and whether a web
// hand-off will be a copy instead. Shows and records nothing; failures come
// back as a value. Main thread only.
//
// Command-line hand-offs write into "<product folder>/handoff" (0700): the
// brief "<card id>.md" (0600) and a POSIX script "<card id>.command" (0700),
// both replaced atomically, with their permissions set before the file takes
// its name. The terminal is started with an argument list whose only
// variable part is the script's path.

#include "APPKit/Cards/CardHandoff.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>

namespace Platform {
class Clipboard;
class Workspace;
} // namespace Platform

namespace HandoffRunner {

struct HandoffError {
    enum class Kind {
        executableNotFound, // `name`: the tool
        couldNotOpen,       // `name`: what failed to open
        notConfigured,
        notAWebTarget,
        noTerminal,
        fileSystem, // `name`: the path; `detail`: the system's reason
    };
    Kind kind;
    QString name;
    QString detail;

    // The one sentence the user sees.
    QString description() const;
    friend bool operator==(const HandoffError &, const HandoffError &) = default;
};

// A terminal program and the arguments that come before "/bin/sh <script>".
struct Terminal {
    QString program;
    QStringList leadingArguments;
};

struct Environment {
    Platform::Workspace *workspace = nullptr; // the shared workspace when null
    Platform::Clipboard *clipboard = nullptr; // the session clipboard when null
    QString home;                             // the user's home folder when empty
    QString productFolder;                    // the product data folder when empty
    // The desktop entry registered for an address scheme; nullopt when none
    // is, or when the desktop doesn't answer in time.
    std::function<QCoro::Task<std::optional<QString>>(QString scheme)> schemeHandler;
    // The full path of a program on PATH.
    std::function<std::optional<QString>(const QString &program)> findProgram;
    // Starts a program detached; false when it could not start.
    std::function<bool(const QString &program, const QStringList &arguments)> startDetached;

    // Every empty member filled with its live default.
    Environment resolved() const;
};

// Web targets never offered to the user (still delivered when passed in).
const QStringList &unverifiedWebTargetIDs();

// Nothing on success, else why it failed.
QCoro::Task<std::optional<HandoffError>> perform(Cards::CardHandoff::Target target, QUuid cardID, QString markdown,
                                                 Environment environment = {});

// The targets the user may choose, in the order of CardHandoff::targets().
QList<Cards::CardHandoff::Target> availableTargets(const Environment &environment = {});
// Whether a hand-off of this brief to this target copies it and opens the
// bare address.
bool willCopyInstead(const Cards::CardHandoff::Target &target, const QString &markdown);
// The first of the tool's candidate paths that is a regular file (links
// followed) this user may execute.
std::optional<QString> executablePath(const Cards::CardHandoff::Target &target, const Environment &environment = {});

// x-terminal-emulator when on PATH, else the first known terminal found;
// nullopt when none is (the script then runs without one).
std::optional<Terminal> terminal(const std::function<std::optional<QString>(const QString &)> &findProgram);

// Asks xdg-mime (or `program`, with the same arguments) for the handler of
// "x-scheme-handler/<scheme>"; nullopt when it names none, fails, or takes
// longer than `timeoutMs`.
QCoro::Task<std::optional<QString>> queryDefaultHandler(QString scheme, QString program = QStringLiteral("xdg-mime"),
                                                        int timeoutMs = 2000);

} // namespace HandoffRunner
