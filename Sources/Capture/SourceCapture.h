#pragma once
// Where a dictation was spoken: the frontmost application and its window,
// read cheaply when the hold key goes down (`quick`), then a bounded snapshot
// of the focused window on a worker thread (`snapshot`): the page or
// document address, the selection or focused field as the snippet and the
// visible conversation as the thread. `AX` holds the bounded accessibility
// reads that insertion and the reply capture share.

#include "APPKit/Cards/CardSource.h"
#include "APPKit/Cards/CardSourceText.h"
#include "Platform/Accessibility.h"

#include <QFuture>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

namespace Platform { class Workspace; }

namespace SourceCapture {

struct QuickContext {
    qint32 pid = 0;
    std::optional<QString> bundleID;
    QString appName;
    // The focused window's title without surrounding blanks and tabs; never
    // empty.
    std::optional<QString> title;

    // "App — Title", or the app name alone when the title is missing or the
    // same as the name.
    QString hintLine() const;
    bool operator==(const QuickContext &) const = default;
};

struct Snapshot {
    Cards::CardSource source;
    std::optional<Cards::CardSourceText> text;
};

using Deadline = std::chrono::steady_clock::time_point;

// Fixed limits of the snapshot.
inline constexpr std::chrono::milliseconds snapshotBudget{250};
inline constexpr int webAreaSearchBudget = 300;
inline constexpr int webAreaSearchMaxQueueDepth = 5; // children queued below depth ≤ 5
inline constexpr int addressBarBudget = 300;
inline constexpr int contentPaneAncestors = 12;
inline constexpr int threadBudget = 700;
inline constexpr int threadMaxDepth = 14;

// Identities whose windows never give text: password managers and the
// desktop's secret and authentication prompts.
bool isPasswordManager(const std::optional<QString> &bundleID);

// The frontmost application and its focused window's title; nullopt when no
// application is in front. Main thread.
std::optional<QuickContext> quick(Platform::Workspace &workspace, Platform::Accessibility &accessibility);
std::optional<QuickContext> quick();

// The snapshot body: synchronous, any thread, bounded by `deadline`.
// `secureInput` blocks all text. Never fails.
Snapshot capture(Platform::Accessibility &accessibility, const QuickContext &context, bool secureInput,
                 Deadline deadline, const QDateTime &capturedAt);

// Runs `capture` on a worker thread with a deadline 250 ms after it starts
// and the capture time from `now`.
QFuture<Snapshot> snapshot(const QuickContext &context, bool secureInput,
                           std::shared_ptr<Platform::Accessibility> accessibility = Platform::Accessibility::shared(),
                           std::function<QDateTime()> now = {});

namespace AX {
using Platform::AXElement;

// Bounded reads; failures, timeouts and values of another kind are missing.
AXElement element(Platform::Accessibility &ax, const AXElement &element, const QString &attribute);
std::optional<QString> string(Platform::Accessibility &ax, const AXElement &element, const QString &attribute);
QList<AXElement> children(Platform::Accessibility &ax, const AXElement &element);

// Parts of a window that are never searched or read.
const QSet<QString> &chromeRoles();

// The child on the path from `element` up to the nearest split group, window
// or `window` itself (at most 12 ancestors); nullopt when none is found.
AXElement contentPane(Platform::Accessibility &ax, const AXElement &element, const AXElement &window);

// Whether the process runs an Electron application: the folder of its
// executable holds "resources/app.asar" or "resources/app".
bool isElectron(qint32 pid);

// The value of a browser's address field below `element` (breadth first),
// given "https://" when it has no scheme.
std::optional<QString> addressBarValue(Platform::Accessibility &ax, const AXElement &element, int budget,
                                       int &visited, Deadline deadline);

// Appends the visible texts below `element`, depth first and from the last
// child to the first, leaving out `skipping` and chrome.
void collectText(Platform::Accessibility &ax, const AXElement &element, const AXElement &skipping, int depth,
                 int maxDepth, int budget, int &visited, Deadline deadline, QStringList &out);
} // namespace AX

} // namespace SourceCapture
