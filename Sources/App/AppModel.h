#pragma once
// The application's central model: it owns the long-lived services, wires
// them at start, and runs what the hold key sets off: the capture of one
// utterance, its routing (an answer to an open question, a spoken brain
// dump, or a dictation), the dictation's note, clean-up and insertion, and
// the card a spoken promise becomes. It also holds what the heads-up display
// shows, the main window's navigation, and answers the application's links.
//
// Main thread only; one instance, kept for the life of the process. Every
// callback and task it starts holds it weakly and does nothing once it is
// gone.

#include "APPKit/Board/NotesStore.h"
#include "APPKit/Capture/HotKeyProcessor.h"
#include "APPKit/Guards/CommitmentResult.h"
#include "APPKit/Reply/ReplyContext.h"
#include "APPKit/Support/Calendar.h"
#include "APPKit/Support/Clock.h"
#include "Platform/CalendarStore.h"
#include "Sources/App/AppSettings.h"
#include "Sources/App/AppUpdateController.h"
#include "Sources/App/HUDPanel.h"
#include "Sources/App/HUDState.h"
#include "Sources/App/Navigation.h"
#include "Sources/App/PermissionsModel.h"
#include "Sources/App/StatsStore.h"
#include "Sources/CalendarKit/CalendarService.h"
#include "Sources/CalendarKit/GoogleCalendarService.h"
#include "Sources/Capture/CaptureSession.h"
#include "Sources/Capture/HotkeyTap.h"
#include "Sources/Capture/SourceCapture.h"
#include "Sources/HUD/HUDSource.h"
#include "Sources/Insertion/Inserter.h"
#include "Sources/Insertion/InsertionQueue.h"
#include "Sources/Notes/NotesSync.h"
#include "Sources/Onboarding/OnboardingModel.h"
#include "Sources/Reply/GmailHistoryService.h"
#include "Sources/Reply/ReplyCoordinator.h"
#include "Sources/Reply/ReplyConversationIdentityStore.h"
#include "Sources/Reply/ReplyFeatureGate.h"
#include "Sources/Reply/ReplySurfaceDefinition.h"
#include "Sources/Reply/ReplySurfaceObserving.h"
#include "Sources/Services/APIClient.h"
#include "Sources/Services/AccountService.h"
#include "Sources/Services/BrainDumpResolver.h"
#include "APPKit/Cards/CardHandoff.h"
#include "Sources/App/EvidenceExportDocument.h"
#include "Sources/Handoff/HandoffRunner.h"
#include "Sources/Messages/CommitmentExtractor.h"
#include "Sources/Messages/MessagesDatabase.h"
#include "Platform/Workspace.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace Platform {
class Clipboard;
class Workspace;
} // namespace Platform

class AppModel;

// A confirmed event implied by a sent reply.
struct ConfirmedEventPlan {
    QString title;
    QDateTime start;
    QDateTime end;
    QString detail; // shown under the title
};

// What the watcher of reply surfaces is made with, in this order.
struct ReplySurfaceServices {
    Reply::ReplyFeatureGate *features = nullptr;
    Reply::ReplyCoordinator *coordinator = nullptr;
    CalendarService *calendar = nullptr;
    GoogleCalendarService *googleCalendar = nullptr;
    Reply::GmailHistoryService *gmailHistory = nullptr;
    Board::NotesStore *notes = nullptr;
    std::shared_ptr<Reply::ReplyConversationIdentityStore> conversationIdentities;
    std::function<bool()> isReplyEnabled;
    std::function<bool()> isGmailHistoryEnabled;
    QList<Reply::ReplySurfaceDefinition> surfaces;
};

class AppModel : public QObject {
    Q_OBJECT
public:
    // Everything the model reaches outside the process. `live()` fills every
    // member; an empty member of a hand-made environment takes its live
    // default too, so tests set only what they replace.
    struct Environment {
        Support::Now now;
        Support::Calendar calendar = Support::Calendar::current();
        // Delayed hides and the services' timers; the system scheduler when null.
        Support::Scheduler *scheduler = nullptr;
        // Board and statistics files; nullopt: the product folder's
        // "notes.json", "demo-notes.json" and "stats.json".
        std::optional<QString> notesPath;
        std::optional<QString> demoNotesPath;
        std::optional<QString> statsPath;
        // The session's key input (none without a graphical session).
        std::function<std::unique_ptr<Platform::KeyEvents>()> makeKeyEvents;
        Capture::HotkeyTap::Environment tap;
        std::function<std::unique_ptr<Platform::Updater>()> makeUpdater;
        // The accessibility trust test; `prompting` may switch it on.
        std::function<bool(bool prompting)> accessibilityTrusted;
        // Activates this application (raises it above others).
        std::function<void()> activate;
        // The microphone and speech engine of the capture session.
        Capture::LiveTranscriber::Environment transcriber;
        // The user's calendars; the configured calendars folder when null.
        std::shared_ptr<Platform::CalendarStore> calendarStore;
        NotesSyncEnvironment notesSync;
        AccountServiceEnvironment account;
        std::optional<GoogleCalendarTransport> googleCalendarTransport;
        std::optional<Reply::GmailHistoryTransport> gmailHistoryTransport;
        // Opens an address in the user's browser; answers whether it could.
        std::function<bool(const QUrl &)> openURL;
        // The display's windows over the model's display source.
        std::function<std::unique_ptr<HUDPanel>(AppModel &)> makeHUD;
        // What a capture reads of the desktop when it begins: the insertion
        // target, the frontmost application, and the snapshot of its window
        // (on a worker thread).
        std::function<std::optional<Inserter::Target>()> captureTarget;
        std::function<std::optional<SourceCapture::QuickContext>()> quickContext;
        std::function<QFuture<SourceCapture::Snapshot>(const SourceCapture::QuickContext &, bool secureInput)> snapshot;
        // Pastes a text into a target (run inside the insertion queue's turn).
        std::function<QCoro::Task<Inserter::Outcome>(QString, std::optional<Inserter::Target>, Inserter::Timing)> insert;
        // Writes a plain text to the clipboard and answers whether it is
        // there afterwards.
        std::function<bool(const QString &)> copyText;
        // Delivers a card's brief to a hand-off target; nothing on success.
        std::function<QCoro::Task<std::optional<HandoffRunner::HandoffError>>(Cards::CardHandoff::Target, QUuid,
                                                                              QString)>
            handOff;
        // The desktop's running applications, and raising one of them
        // (false when the desktop can't).
        std::function<QList<Platform::RunningApplication>()> runningApplications;
        std::function<bool(const Platform::RunningApplication &)> activateApplication;
        // Asks where to save the evidence export, window-modal on `parent`
        // when there is one: the chosen path, or nothing when cancelled.
        std::function<QCoro::Task<std::optional<QString>>(QWidget *parent, QString proposedName, QString message)>
            chooseExportFile;
        // The Messages database an import reads, and the extractor it asks.
        std::function<std::unique_ptr<Messages::MessagesDatabase>()> makeMessagesDatabase;
        std::function<std::shared_ptr<Messages::CommitmentExtracting>()> makeExtractor;

        // Whether an insertion target is still the focused composer, and
        // focusing it again (answers whether it could).
        std::function<bool(const Inserter::Target &)> targetIsCurrent;
        std::function<bool(const Inserter::Target &)> restoreFocus;
        // The frontmost application's identity; empty when none.
        std::function<QString()> frontmostApplicationID;
        // The meeting a confirmed reply accepted, when it accepted a verified
        // time; none where no plan is made.
        std::function<std::optional<struct ConfirmedEventPlan>(const Reply::ReplySuggestion &,
                                                                const Reply::ReplyContext &, const QString &sentText)>
            planConfirmedEvent;
        // Makes the watcher of reply surfaces; none where it isn't built.
        std::function<std::unique_ptr<Reply::ReplySurfaceObserving>(const struct ReplySurfaceServices &)>
            makeReplySurfaces;

        static Environment live();
    };
    // The save dialog of the evidence export.
    static QCoro::Task<std::optional<QString>> liveChooseExportFile(QWidget *parent, QString proposedName,
                                                                    QString message);

    // Where the user opened a card from.
    enum class CardOpenVia { toast, calendar, unprompted, search, week };
    static QString rawValue(CardOpenVia via);

    // When a new card from dictation takes over the display.
    enum class CardToastPolicy { morphOnly, lineItemWhenHeld, always };

    // A capture that steers the reply on screen: the conversation and the
    // composer it belongs to, and the suggestion being revised (none when it
    // supplies the intent the session asked for).
    struct ReplyRevisionCapture {
        Reply::ReplyContext context;
        QString adapterID;
        Inserter::Target target;
        std::optional<QUuid> suggestionID;
    };

    // An open brain-dump question conversation.
    struct PendingConversation {
        QUuid id = QUuid::createUuid();
        QString utterance;       // the brain dump as spoken so far, with the answers given
        QStringList questions;   // the backend's questions, in its order
        int answered = 0;        // the question on screen is the one at this index
        // Events held so far in this conversation, so a later call never
        // holds one of them again: title, start, end and the toast's line.
        struct Held {
            QString title;
            QDateTime start;
            QDateTime end;
            QString line;
        };
        QList<Held> held;
    };

    // Delays of the display's delayed hides, in seconds.
    struct HideDelay {
        static constexpr double trouble = 4;
        static constexpr double insertedChecking = 2.5;
        static constexpr double inserted = 1.4;
        static constexpr double notInserted = 5;
        static constexpr double copied = 2;
        static constexpr double card = 4;
        static constexpr double cardKept = 1.6;
        static constexpr double brainDumpTrouble = 3;
        static constexpr double held = 2.2;
        static constexpr double nothingToCrayon = 2;
    };

    explicit AppModel(Environment environment = Environment::live(), QObject *parent = nullptr);
    ~AppModel() override;

private:
    Environment m_env;

public:
    Capture::CaptureSession session;
    Board::NotesStore notes;
    Board::NotesStore demoNotes;
    AccountService account;
    StatsStore stats;
    CalendarService calendar;
    GoogleCalendarService googleCalendar;
    Reply::GmailHistoryService gmailHistory;
    AppSettings settings;
    AppUpdateController updates;
    Reply::ReplyFeatureGate replyFeatures;
    Reply::ReplyCoordinator replies;
    PermissionsModel permissions;
    OnboardingModel onboarding;
    Capture::HotkeyTap tap;
    APIClient api;
    BrainDumpResolver brainDump;
    NotesSync notesSync;
    // The one lane of every paste. Shared, so that a queued insertion keeps
    // the lane it holds alive even when it outlasts the model.
    const std::shared_ptr<InsertionQueue> insertionQueue = std::make_shared<InsertionQueue>();
    // What the display draws; kept equal to `hudState()`, with the
    // microphone's level and bands while listening.
    HUDSource hudSource;

    // The board the views show and change: the demo board in demo mode or
    // while the tour shows it, else the user's.
    Board::NotesStore &board();
    // Cards of `board()` that are open.
    int openCardCount();

    // ---- observable state ----
    const HUDState &hudState() const { return m_hudState; }
    // Stores the state (observers told only on a change) and, once the
    // display exists, makes it take clicks only for a card or a placed event.
    void setHudState(const HUDState &state);
    Capture::HotkeyTap::Health tapHealth() const { return m_tapHealth; }
    const Navigation &navigation() const { return m_navigation; }
    void setNavigation(const Navigation &navigation);
    // Moves the week view to the week of `day` (observers always told) and,
    // when asked, opens the week pane.
    void focusWeek(const QDateTime &day, bool switchingPane);
    int newCardsBadge() const { return m_newCardsBadge; }
    void setNewCardsBadge(int count);
    const std::optional<QString> &lastDictation() const { return m_lastDictation; }
    void setLastDictation(const QString &text);
    CardToastPolicy cardToastPolicy() const { return m_cardToastPolicy; }

    // ---- capture state (read by tests and the reply flows) ----
    bool latched() const { return m_latched; }
    bool captureActive() const { return m_captureActive; }
    bool finalising() const { return m_finalising; }
    const QUuid &utteranceID() const { return m_utteranceID; }
    const std::optional<QString> &contextHint() const { return m_contextHint; }
    const std::optional<PendingConversation> &pendingConversation() const { return m_pendingConversation; }
    HUDPanel *hud() const { return m_hud.get(); }
    bool hideIsPending() const { return m_hideWork != 0; }

    // Makes the main window when there is none (the entry sets it).
    std::function<QWidget *()> makeMainWindow;
    QWidget *mainWindow() const { return m_mainWindow; }
    // The window the main window's content is in, told by that content;
    // held weakly, so it becomes none when the window goes. The same window
    // again changes nothing.
    void setMainWindow(QWidget *window);
    // Opens a card link (card operations set it); false when it named no card here.
    std::function<bool(const QUuid &card)> openCardLink;

    // Seams of the reply flows. `takeReplyRevision` decides, as a capture
    // begins, whether it steers the reply on screen; `steerReply` gets the
    // words of such a capture; `presentReplyPhase` puts the reply session's
    // current phase back on the display; `undoCalendarEvent` is a click on a
    // placed event. Unset: captures are dictations and nothing is presented.
    std::function<std::optional<ReplyRevisionCapture>()> takeReplyRevision;
    std::function<void(const ReplyRevisionCapture &, const QString &instruction)> steerReply;
    std::function<void()> presentReplyPhase;
    std::function<void(const QString &eventID)> undoCalendarEvent;

    // Creates the display, wires the services, installs the key watcher (no
    // prompt), starts board sync, the permission probes, the reply
    // coordinator and calendar observation. Once.
    void start();
    // The application's links: "crayoned://board", "crayoned://practice…",
    // card links; other schemes are ignored.
    void handle(const QUrl &url);
    // An action of the key watcher: begin, latch or end a capture.
    void handle(Capture::HotKeyProcessor::Action action);
    // Raises the main window, making it again when it was closed.
    void bringMainWindowForward();
    // Installs the key watcher again, this time letting the desktop ask.
    void reinstallTap();
    // Puts the text on the clipboard and says so in the display; nothing
    // when the clipboard didn't take it.
    void copyDictation(const QString &text);
    // Hides the display `seconds` from now, replacing any pending delayed
    // hide or reply re-projection.
    void scheduleHide(double seconds);
    // Puts the reply session's phase back on the display `seconds` from
    // now, in the same slot as the delayed hide.
    void scheduleReplyProjection(double seconds);
    // Reports the first card once per user-defaults store.
    void noteFirstCardCreatedIfNeeded();

    // ---- card operations (on `board()`; imports on `notes`) ----
    void open(const QUuid &card, CardOpenVia via);
    void close(const QUuid &card);
    void reopen(const QUuid &card);
    void setNextAction(const std::optional<QString> &text, const QUuid &card);
    void setDue(const std::optional<Cards::DueDate> &due, const QUuid &card);
    void retryCalendarHold(const QUuid &card);
    void rubOut(const QUuid &card);
    void openSource(const QUuid &card);
    bool isDemoCard(const QUuid &card) const;
    // The hand-off brief of a card of the board, with its same-thread cards.
    std::optional<QString> markdown(const QUuid &card);
    // Hands the card's brief to the target; whether it got there.
    QCoro::Task<bool> handOff(QUuid card, Cards::CardHandoff::Target target);
    // A card from a sent message (the importer's callback); nothing when the
    // message was imported before.
    void makeImportedCard(const QString &promise, const std::optional<QString> &nextAction, double confidence,
                          const Messages::MessagesDatabase::Row &row);
    // Removes from this computer's calendar the holds whose cards were
    // closed or rubbed out elsewhere, or whose hold another device gave up.
    void removeHoldsLeftElsewhere();

    // ---- replies ----
    // The watcher of reply surfaces, made on first use; none where this
    // system has none.
    Reply::ReplySurfaceObserving *replySurfaces();
    // Shows a phase of the reply session.
    void projectReplyPhase(const Reply::ReplySessionMachine::Phase &phase);
    // The Tab callback: true when the Tab was used for the prepared reply.
    bool acceptPreparedReply();
    // A confirmed send of an inserted reply.
    void recordConfirmedReply(const Reply::ReplySuggestion &suggestion, const Reply::ReplyContext &context,
                              const QString &sentText);
    // A click on a placed event in the display.
    void undoConfirmedCalendarEvent(const QString &eventID);

    // ---- export, import, practice ----
    QCoro::Task<EvidenceExportOutcome> exportEvidence();
    // Starts the Messages history import when everything allows it, else
    // says why in the tour's import state.
    void startMessagesImportIfPossible();
    // Ends a running import and waits until its database call is over.
    void cancelMessagesImport();
    bool messagesImportRunning() const;
    struct MessagesImport; // one run: its importer, cancel token and task
    // Opens the practice conversation page in the browser.
    void openPracticeConversation();
    // Starts one board sync and returns at once.
    void syncSoon();

signals:
    void hudStateChanged();
    void tapHealthChanged(Capture::HotkeyTap::Health health);
    void navigationChanged();
    void mainWindowChanged();
    void newCardsBadgeChanged();
    void lastDictationChanged();
    void boardChanged();

private:
    struct CommitmentCheck {
        std::optional<CommitmentResult> result;
        qint64 ms = 0;
    };
    struct InsertionResult {
        QString text;
        std::optional<QUuid> noteID;
    };
    using SourceTask = QFuture<SourceCapture::Snapshot>;

    void setTapHealth(Capture::HotkeyTap::Health health);
    void cancelHideWork();
    void showHud();
    void hideHud();
    Inserter::Environment inserterEnvironment();

    // Capture lifecycle.
    void beginCapture();
    void captureDidSettle();
    void endCapture();
    void stopTranscriber();
    void closeConversationKeepingWords();
    // Routing and dictation.
    void finishCapture(const QString &transcript);
    void dictate(const QString &text);
    static QCoro::Task<void> runBegin(QPointer<AppModel> self);
    static QCoro::Task<void> runEnd(QPointer<AppModel> self);
    static QCoro::Task<QString> runCleanup(APIClient api, QString raw);
    static QCoro::Task<CommitmentCheck> runCommitment(APIClient api, QString raw, QString timeZoneID, QDateTime now,
                                                      std::optional<QString> context);
    static QCoro::Task<std::optional<InsertionResult>> runInsertion(QPointer<AppModel> self,
                                                                    std::shared_ptr<QCoro::Task<QString>> cleanup,
                                                                    std::optional<Inserter::Target> target, QUuid owner,
                                                                    bool needsReview, bool checking,
                                                                    std::optional<QUuid> noteID);
    void presentInsertion(Inserter::Outcome outcome, bool needsReview, bool checking);
    // Cards.
    static QCoro::Task<void> runCardTask(QPointer<AppModel> self, QCoro::Task<std::optional<InsertionResult>> insertion,
                                         QCoro::Task<CommitmentCheck> commitment, QString raw,
                                         std::optional<SourceTask> source, QUuid owner);
    void makeCard(const QString &promise, const QString &dictation, const std::optional<QUuid> &noteID,
                  const CommitmentResult &result, const std::optional<SourceCapture::Snapshot> &captured,
                  const QUuid &owner);
    void presentCard(const QUuid &id, const QString &promise, const std::optional<QString> &held);
    // Brain dump.
    void crayonIn(const QString &utterance, QList<PendingConversation::Held> held = {});
    void answer(const PendingConversation &conversation, const QString &text);
    static QCoro::Task<void> runBrainDump(QPointer<AppModel> self, QString utterance,
                                          QList<PendingConversation::Held> held, std::optional<QString> context);
    void placeBrainDump(const QString &utterance, const BrainDumpResolver::Extraction &extraction,
                        QList<PendingConversation::Held> held);
    void openConversation(PendingConversation conversation);

    HUDState m_hudState;
    Capture::HotkeyTap::Health m_tapHealth = Capture::HotkeyTap::Health::unauthorised;
    Navigation m_navigation;
    int m_newCardsBadge = 0;
    CardToastPolicy m_cardToastPolicy = CardToastPolicy::lineItemWhenHeld;
    std::unique_ptr<HUDPanel> m_hud;
    Support::Scheduler::TaskID m_hideWork = 0;
    bool m_latched = false;
    bool m_captureActive = false;
    bool m_finalising = false;
    QUuid m_utteranceID = QUuid::createUuid();
    std::optional<Inserter::Target> m_insertionTarget;
    std::optional<ReplyRevisionCapture> m_replyRevision;
    std::optional<QString> m_lastDictation;
    std::optional<PendingConversation> m_pendingConversation;
    // The conversation whose question was on screen when the capture began;
    // only that capture may answer it.
    std::optional<QUuid> m_answering;
    std::optional<QString> m_contextHint;
    std::optional<SourceTask> m_sourceTask;
    QPointer<QWidget> m_mainWindow;
    std::unique_ptr<Platform::Clipboard> m_clipboard;
    bool m_started = false;

    std::shared_ptr<MessagesImport> m_messagesImport;
    std::unique_ptr<Reply::ReplySurfaceObserving> m_replySurfaces;
    bool m_replySurfacesBuilt = false;
    std::optional<ReplyRevisionCapture> revisionForCapture();
    void steer(const ReplyRevisionCapture &revision, const QString &instruction);
    bool targetIsCurrent(const Inserter::Target &target);
    static QCoro::Task<void> runReplyInsertion(QPointer<AppModel> self, QCoro::Task<Inserter::Outcome> paste,
                                               Reply::ReplySuggestion suggestion, Reply::ReplyContext context);
    static QCoro::Task<Inserter::Outcome> pasteReply(QPointer<AppModel> self, std::shared_ptr<InsertionQueue> queue,
                                                     QString text, Inserter::Target target, Inserter::Timing timing);
    static QCoro::Task<void> runConfirmedCard(QPointer<AppModel> self, QString sentText, Reply::ReplyContext context);
    Cards::CardEvent cardEvent(Cards::CardEvent::Actor actor, Cards::CardEvent::Payload payload) const;
    std::optional<Cards::CardSourceText> sourceText(const Cards::Card &card, bool demo);
    bool removeHoldOrReport(const Cards::Card &card);
};
