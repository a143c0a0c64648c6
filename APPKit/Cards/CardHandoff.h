#pragma once
// The places a card's Markdown brief can be handed to (an AI web app, a
// command-line tool, the clipboard) and the pure text builders each kind
// needs: the prefilled web address, the bare address, the shell script that
// starts a command-line tool on a brief file, and where such a tool may be
// installed. Nothing here runs anything. Any thread.

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

namespace Cards::CardHandoff {

enum class Kind { clipboard, webPrefill, localCLI, oauth };

QString kindRawValue(Kind kind);
std::optional<Kind> kindFromRawValue(const QString &raw);
QJsonValue kindToJson(Kind kind);
// Throws Support::Json::DecodeError for anything but one of the four names.
Kind kindFromJson(const QJsonValue &value);

struct Target {
    QString id;    // stable: kept in settings and in hand-off events
    QString title;
    Kind kind = Kind::clipboard;
    std::optional<QString> urlTemplate; // web targets: "{q}" marks the brief
    std::optional<QString> executable;  // command-line targets: the tool's file name
    QString hint;

    // The artwork name of the target's provider: "claude" for both Claude
    // targets, "codex", "chatgpt", else the id itself.
    QString brandName() const;

    friend bool operator==(const Target &, const Target &) = default;
};
size_t qHash(const Target &target, size_t seed = 0);

const Target &copyMarkdown();
const Target &claudeWeb();
const Target &chatgptWeb();
const Target &geminiWeb();
const Target &claudeCLI();
const Target &codexCLI();
const Target &cowork();

// The seven targets, in the order they are offered.
const QList<Target> &targets();
// Exact, case-sensitive id match.
std::optional<Target> target(const QString &id);

// The longest web address a brief may make, in characters as sent.
constexpr qsizetype maxPrefillLength = 6000;

// The web target's address with the brief percent-encoded into it; nothing
// for other targets, for a brief that is not valid text, or when the address
// as sent (fully percent-encoded) is longer than `maxLength`.
std::optional<QUrl> prefillURL(const Target &target, const QString &markdown, qsizetype maxLength = maxPrefillLength);
// The address without the brief.
std::optional<QUrl> bareURL(const Target &target);

// A POSIX shell script that starts the tool (by its full path) in the home
// folder with a task prompt naming the brief file as its one argument. Every
// argument is single-quoted; the title's line breaks are removed so that it
// stays on its comment line.
QString commandScript(const Target &target, const QString &executablePath, const QString &markdownPath);
// The eight places the tool is looked for, in order; `home` has no trailing slash.
QStringList candidatePaths(const QString &tool, const QString &home);

} // namespace Cards::CardHandoff
