#pragma once
// Reads one supported composer window through the accessibility layer and
// copies what matters into a plain `ReplySurfaceSnapshot`: the open
// conversation of the Messages application, or the focused web page of a
// supported browser (or, for the built-in practice pages, a fixed practice
// tree). A capture only reads; every read is bounded by the layer's messaging
// timeout and the whole walk by a deadline. The element searches, projections
// and the address normalisation are shared with the insertion leases.

#include "APPKit/Reply/ReplyContext.h"
#include "Sources/Reply/ReplyInsertionLease.h"
#include "Sources/Reply/ReplySurfaceSnapshot.h"

#include "Platform/Accessibility.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace Support { class UserDefaults; }

namespace Reply::ReplyAXCapture {

using Platform::AXElement;
using TimePoint = std::chrono::steady_clock::time_point;
// The monotonic clock deadlines are measured on.
using Clock = std::function<TimePoint()>;

inline constexpr std::chrono::milliseconds messagesDeadline{250};
inline constexpr std::chrono::milliseconds browserDeadline{1000};
inline constexpr int anchorSearchBudget = 240;
inline constexpr int transcriptRows = 32;
inline constexpr int rowDepth = 3;
inline constexpr int pageDepth = 12;
inline constexpr int pageNodeBudget = 520;
inline constexpr int focusSearchBudget = 520;
inline constexpr int focusSearchMaxQueueDepth = 11;
inline constexpr int webAreaSearchBudget = 300;
inline constexpr int webAreaSearchMaxQueueDepth = 5;

inline const QString lastCaptureStageKey = QStringLiteral("reply.diagnostic.lastCaptureStage");
inline const QString messagesApplicationID = QStringLiteral("com.apple.MobileSMS");

// Messages anchors, by identifier.
inline const QString transcriptAnchor = QStringLiteral("TranscriptCollectionView");
inline const QString composerAnchor = QStringLiteral("messageBodyField");
inline const QString titleAnchor = QStringLiteral("ConversationTitle");
inline const QString conversationListAnchor = QStringLiteral("ConversationList");

// What a capture reads through.
struct Environment {
    std::shared_ptr<Platform::Accessibility> accessibility; // the shared layer when unset
    Clock clock;                                             // steady_clock when unset
    std::function<QDateTime()> now;                          // the current UTC time when unset
    Support::UserDefaults *defaults = nullptr;               // the standard store when unset
    std::function<std::optional<QString>()> language;      // `preferredLanguage` when unset
};

// A deadline on a clock: passed when the clock reads it or later.
struct Deadline {
    Clock clock;
    TimePoint at;
    bool passed() const { return clock() >= at; }
};

// The captures: the walk runs as one job on the accessibility layer's
// thread; the caller awaits it. The browser capture writes its stage under
// `lastCaptureStageKey` before it answers.
QCoro::Task<std::optional<ReplySurfaceSnapshot>> messages(qint32 processID, QString appName, Environment environment = {});
QCoro::Task<std::optional<ReplySurfaceSnapshot>> browser(qint32 processID, QString appName, QString applicationID,
                                                          Environment environment = {});

// The synchronous bodies (any thread the layer reads on).
std::optional<ReplySurfaceSnapshot> captureMessages(Platform::Accessibility &ax, qint32 processID, const QString &appName,
                                                    const Clock &clock, const std::function<QDateTime()> &now);
struct BrowserCapture {
    std::optional<ReplySurfaceSnapshot> snapshot;
    QString stage; // "browser-capture:<stage>"
};
BrowserCapture captureBrowser(Platform::Accessibility &ax, qint32 processID, const QString &appName,
                              const QString &applicationID, const Clock &clock, const std::function<QDateTime()> &now);

// Shared with the insertion leases.
std::map<QString, AXElement> findAnchors(Platform::Accessibility &ax, const AXElement &window, const Deadline &deadline);
std::optional<ReplyAXNode> project(Platform::Accessibility &ax, const AXElement &element, QList<ReplyAXNode> children);
std::optional<ReplyAXNode> project(Platform::Accessibility &ax, const AXElement &element, int depth, int maxDepth,
                                   const Deadline &deadline);
std::optional<ReplyAXNode> projectBounded(Platform::Accessibility &ax, const AXElement &element, int depth, int maxDepth,
                                          int &visited, const Deadline &deadline);
AXElement focusedDescendant(Platform::Accessibility &ax, const AXElement &window, const Deadline &deadline);
bool isSecureField(Platform::Accessibility &ax, const AXElement &element);
// Trimmed; "https://" put in front unless it starts with "https://" or
// "http://" (case-sensitive); blank gives nothing.
std::optional<QString> normalizeDocumentURL(const std::optional<QString> &address);
// The fixed practice tree of a built-in practice page; nothing for any
// other address.
std::optional<ReplySurfaceSnapshot> explicitDemoSnapshot(const QString &documentURL, const QString &applicationID,
                                                         const QString &appName, qint32 processID, const QDateTime &capturedAt);
// "identifier|title" of a window, those present.
QString windowToken(Platform::Accessibility &ax, const AXElement &window);

// The first of the user's preferred languages; nothing when there is none
// (the "C" locale is none).
std::optional<QString> preferredLanguage();

// Insertion leases: re-find the composer a context was observed in and make
// a target whose current-check repeats that match before a paste. Both are
// synchronous (main thread) and answer nothing on any failure; trust is left
// to the target's own test.
inline const QString messagesAdapterID = QStringLiteral("messages-native-v1");
std::optional<ReplyInsertionLease> messagesLease(qint32 processID, const ReplyContext &observedContext,
                                                 const ReplyOwner &stableOwner, Environment environment = {});
std::optional<ReplyInsertionLease> browserLease(qint32 processID, const ReplyContext &observedContext,
                                                const ReplyOwner &stableOwner, Environment environment = {});

// Used by the leases.
AXElement selectedDescendant(Platform::Accessibility &ax, const AXElement &element, const Deadline &deadline);
bool isExpectedPracticeComposer(Platform::Accessibility &ax, const AXElement &element);
// The raw page address seen from a window and its focused element.
std::optional<QString> currentDocumentURL(Platform::Accessibility &ax, const AXElement &window, const AXElement &focused,
                                          const Clock &clock);
// Page addresses compare as the same address text once both are read as
// URLs, since the context keeps its address as a parsed URL.
bool sameAddress(const std::optional<QString> &live, const QString &kept);

} // namespace Reply::ReplyAXCapture
