#pragma once
// Watches the frontmost application for a supported reply surface: samples
// it every 1.5 s, when the frontmost application changes and shortly after
// an interaction; passes the gates (reply switch, remote gates, trust, a
// candidate surface), captures the window, grounds the observed conversation
// (calendar, Gmail history, cards), leases its composer and asks the reply
// coordinator to prepare. Every pass leaves a diagnostic stage.
//
// It also follows a suggestion once it exists: reports a shown suggestion
// when it ends, drops preparation when the user types, and follows an
// inserted suggestion until it is seen sent (reported once through
// `onConfirmedSend`).
//
// Main thread only.

#include "APPKit/Reply/ReplyContext.h"
#include "APPKit/Reply/ReplySuggestion.h"
#include "APPKit/Support/Cancellation.h"
#include "APPKit/Support/Clock.h"
#include "Sources/Reply/ReplyInsertionLease.h"
#include "Sources/Reply/ReplyRejectionSuppression.h"
#include "Sources/Reply/ReplySuggestionLifecycle.h"
#include "Sources/Reply/ReplySurfaceDefinition.h"
#include "Sources/Reply/ReplySurfaceObserving.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CalendarService;
class GoogleCalendarService;

namespace Board {
class NotesStore;
}
namespace Platform {
class Workspace;
}
namespace Support {
class UserDefaults;
}

namespace Reply {

class GmailHistoryService;
class ReplyConversationIdentityStore;
class ReplyCoordinator;
class ReplyFeatureGate;

class ReplySurfaceObserver : public QObject, public ReplySurfaceObserving {
    Q_OBJECT
public:
    static inline const QString stageKey = QStringLiteral("reply.diagnostic.lastSurfaceStage");
    static constexpr std::chrono::milliseconds sampleInterval{1500};
    static constexpr std::chrono::milliseconds firstRefreshDelay{120};
    static constexpr std::chrono::milliseconds secondRefreshDelay{360};
    static constexpr qint64 confirmationWindowSeconds = 600;

    struct Environment {
        Support::Scheduler *scheduler = nullptr; // the system scheduler when null
        Support::Now now;                        // the system clock when unset
        Platform::Workspace *workspace = nullptr; // the shared workspace when null
        std::function<bool()> isTrusted;          // the accessibility layer's trust test when unset
        Support::UserDefaults *defaults = nullptr; // the standard store when null
        // Whether clicks and typing can be watched (not on Wayland): the
        // re-samples after an interaction and the typing cancel follow it.
        bool watchesInteractions = true;
    };

    ReplySurfaceObserver(ReplyFeatureGate &features, ReplyCoordinator &coordinator, CalendarService &calendar,
                         GoogleCalendarService &googleCalendar, GmailHistoryService &gmailHistory,
                         Board::NotesStore &notes, ReplyConversationIdentityStore &conversationIdentities,
                         std::function<bool()> isReplyEnabled, std::function<bool()> isGmailHistoryEnabled,
                         QList<ReplySurfaceDefinition> surfaces, Environment environment,
                         QObject *parent = nullptr);
    ~ReplySurfaceObserver() override;

    std::optional<ReplyContext> currentContext() const override { return m_currentContext; }
    std::optional<ReplyInsertionLease> insertionLease() const override { return m_insertionLease; }
    const std::optional<QString> &lastDiagnostic() const { return m_lastDiagnostic; }

    // Begins sampling; again does nothing.
    void start() override;
    // Two quick re-samples, 120 ms and 480 ms from now; a later call replaces
    // the ones still pending.
    void refreshAfterInteraction() override;
    // Drops everything prepared for the conversation on screen.
    void clearPrepared(ReplySuggestionEndReason reason);

    // The user typed into the application holding the prepared reply.
    void userStartedTyping() override;
    // Remembers an inserted suggestion until it is seen sent, and blocks new
    // suggestions for the composer until the other party writes again.
    void trackInserted(const ReplySuggestion &suggestion, const ReplyContext &context) override;
    // Forgets every conversation identity, pending send and suppression.
    void forgetIdentities() override;

    // Keeps a service the observer was given by reference alive as long as
    // the observer (the application hands its identity store over this way).
    void keepAlive(std::shared_ptr<void> owned) { m_owned.push_back(std::move(owned)); }

    // The text that tells two prepared contexts apart (conversation, turns,
    // facts, evidence). An availability fact without a window enters by its
    // statement alone, since its id names a window that moves with each pass.
    static QString fingerprint(const ReplyContext &context);

private:
    struct PendingAcceptance {
        ReplySuggestion suggestion;
        ReplyContext context;
        QList<ReplyTurn> baseline;
        QDateTime insertedAt;
        ReplySurfaceDefinition::ConfirmedOutgoing confirmedOutgoing;
    };
    struct CaptureRequest {
        QList<ReplySurfaceDefinition> candidates;
        qint64 processID = 0;
        QString appName;
        QString bundleID;
    };

    void sample();
    QCoro::Task<void> runCapture(CaptureRequest request, Support::CancelToken cancel, quint64 generation);
    void diagnose(const QString &stage);
    void endReadySuggestion(ReplySuggestionEndReason reason);
    void confirmPendingSend(const ReplyContext &observed);
    void cancelInteractionRefresh();

    ReplyFeatureGate &m_features;
    ReplyCoordinator &m_coordinator;
    CalendarService &m_calendar;
    GoogleCalendarService &m_googleCalendar;
    GmailHistoryService &m_gmailHistory;
    Board::NotesStore &m_notes;
    ReplyConversationIdentityStore &m_conversationIdentities;
    std::function<bool()> m_isReplyEnabled;
    std::function<bool()> m_isGmailHistoryEnabled;
    QList<ReplySurfaceDefinition> m_surfaces;
    Environment m_env;

    std::unique_ptr<Support::RepeatingTimer> m_timer;
    bool m_watchingActivation = false;
    std::optional<Support::CancelToken> m_captureTask;
    quint64 m_captureGeneration = 0;
    QList<Support::Scheduler::TaskID> m_interactionRefresh;
    bool m_captureInFlight = false;
    std::optional<QString> m_lastPreparedFingerprint;
    std::optional<QString> m_currentFingerprint;
    ReplyRejectionSuppression m_rejectionSuppression;
    std::optional<QString> m_lastDiagnostic;
    std::optional<QUuid> m_lastEndedSuggestionID;
    std::optional<PendingAcceptance> m_pendingAcceptance;
    std::optional<ReplyContext> m_currentContext;
    std::optional<ReplyInsertionLease> m_insertionLease;
    std::vector<std::shared_ptr<void>> m_owned;
};

} // namespace Reply
