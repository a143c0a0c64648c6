#pragma once
// The one road of every product-analytics event and failure. Every capture
// reads the user's consent from the standard user-defaults store; nothing
// leaves the process while it is off. Events carry counts, states, the
// system's own identifiers and durations, never user text.
//
// Safe to call from any thread.

#include "Platform/AnalyticsClient.h"

#include <QString>
#include <optional>

namespace Analytics {

using Properties = Platform::AnalyticsProperties;

// Once per process, when launching has finished: records the first launch
// time, configures the client (opted out when the consent is off) and
// captures "app_launch".
void start();

void capture(const QString &event, const Properties &properties = {});
// A "failure" event carrying only `kind`; the detail goes to the log, and
// there only at debug level.
void failure(const QString &kind, const std::optional<QString> &detail = std::nullopt);
// Stores the consent and opts the client in or out at once.
void setCollectionEnabled(bool enabled);

// "<0.85", "0.85-0.9", "0.9-0.95" or "0.95+"; each bound belongs to the
// higher bucket.
QString confidenceBucket(double confidence);
// Seconds as sent: truncated toward zero.
qint64 wholeSeconds(double seconds);

// Typed wrappers: the names and properties of the shared events.
void dictationSession(double seconds, qint64 transcriptChars);
void insertion(const QString &outcome, qint64 settleMS);
void replyModelReadiness(bool ready);
void replyCalendarGrounding(const QString &adapter, const QString &outcome, qint64 factCount);
void replyEvidenceUsed(const QString &adapter, qint64 count, qint64 priorDateCount);
void replyEvidencePromoted(const QString &adapter, const QString &kind, double confidence);
void cardOpened(const QString &via, bool hasSource, double ageSeconds);
void cardClosed(double ageSeconds, bool hadHandoff, const QString &via);
void cardHandoff(const QString &target, const QString &kind, bool ok);
void cardSourceVisited(const QString &via, const std::optional<QString> &sourceApp);

// User-defaults keys of the wrapper.
inline const QString firstLaunchKey = QStringLiteral("analytics.firstLaunchAt");
inline const QString onboardingCompletedKey = QStringLiteral("onboarding.completed.v2");

} // namespace Analytics
