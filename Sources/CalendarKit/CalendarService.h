#pragma once
// The one gateway to the user's local calendars: the calendar permission, the
// events of a fixed window around today (90 days back to 180 ahead, from
// local midnight), the questions the views and the reply grounding ask of
// them, one debounced reload for every trigger, and the writes into the
// system's own calendar "Crayoned": tentative card holds and confirmed events.
//
// Main thread only. Observable: each field notifies only when it really
// changes. The readers (eventsOn, busyIntervals, canOfferAvailability) use
// what is loaded and never touch the store. Every write checks access first,
// goes into the own calendar, commits at once, and on success clears
// lastError and asks for a reload; a failure sets one sentence in lastError
// and records an analytics failure.

#include "APPKit/Cards/Card.h"
#include "APPKit/Domain/BusyInterval.h"
#include "APPKit/Domain/DateInterval.h"
#include "APPKit/Domain/DayEvent.h"
#include "APPKit/Support/Calendar.h"
#include "APPKit/Support/Clock.h"
#include "APPKit/Support/UserDefaults.h"
#include "Platform/CalendarStore.h"

#include <QObject>
#include <QUrl>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class CalendarService : public QObject {
    Q_OBJECT
public:
    enum class Access { unknown, granted, denied };

    // The Markdown brief under a hold's link: the card-Markdown renderer
    // without source text or dictation, in the user's calendar and locale.
    using Markdown = std::function<QString(const Cards::Card &)>;

    struct Dependencies {
        std::shared_ptr<Platform::CalendarStore> store; // the calendars folder of the user defaults when null
        Support::Now now = Support::systemNow();
        Support::Scheduler *scheduler = nullptr;        // the system scheduler when null
        std::function<Support::Calendar()> calendar;    // Calendar::current when empty
        Support::UserDefaults *defaults = nullptr;      // the standard store when null
        Markdown markdown;                              // the hold brief; the card's Markdown when empty
    };

    static constexpr std::chrono::milliseconds refreshDelay{300};
    static constexpr std::chrono::seconds slowRefreshInterval{900};
    static constexpr int windowDaysBack = 90;
    static constexpr int windowDaysAhead = 180;
    static constexpr qint64 holdSeconds = 1800;
    static constexpr int holdAlarmOffset = -900;
    static constexpr int holdTitleLength = 60;

    static inline const QString ownCalendarTitle = QStringLiteral("Crayoned");
    static inline const QString ownedIdentifierKey = QStringLiteral("calendar.ownedIdentifier");
    static inline const QString cardLinkPrefix = QStringLiteral("crayoned://card/");

    // The sentences the user reads in lastError. Those that named the other
    // platform's calendar application speak of "your calendar" here.
    static inline const QString placeWithoutAccessText = QStringLiteral("Connect your calendar to place a hold.");
    static inline const QString holdSaveFailedText =
        QStringLiteral("Couldn't save the calendar hold. Your card is kept; try again.");
    static inline const QString updateWithoutAccessText = QStringLiteral("Connect your calendar to update the hold.");
    static inline const QString notThisCardsHoldText =
        QStringLiteral("That event is no longer this card's Crayoned hold. Check it in your calendar.");
    static inline const QString holdUpdateFailedText =
        QStringLiteral("Couldn't update the calendar hold. Your new due date is kept; try again.");
    static inline const QString removeWithoutAccessText =
        QStringLiteral("Calendar access is needed to remove this card's hold.");
    static inline const QString notAHoldText =
        QStringLiteral("That event is no longer a Crayoned hold. Check it in your calendar.");
    static inline const QString holdRemoveFailedText =
        QStringLiteral("Couldn't remove the calendar hold. Try again before closing this card.");
    static inline const QString holdLeftInCalendarText =
        QStringLiteral("Couldn't remove this card's calendar hold; the entry may remain in your calendar.");
    static inline const QString confirmWithoutAccessText =
        QStringLiteral("Connect your calendar to add the confirmed event.");
    static inline const QString confirmSaveFailedText =
        QStringLiteral("Couldn't add the confirmed event. Try again in your calendar.");
    static inline const QString undoFailedText = QStringLiteral("Couldn't undo that calendar event.");
    static inline const QString ownCalendarFailedText =
        QStringLiteral("Couldn't create Crayoned's calendar. Check calendar access and try again.");

    // The live store of the user defaults' calendars folder and the real clock.
    explicit CalendarService(QObject *parent = nullptr);
    explicit CalendarService(Dependencies dependencies, QObject *parent = nullptr);
    ~CalendarService() override;

    Access access() const { return m_access; }
    // The events of the loaded window, sorted by start (ties in store order).
    const std::vector<DayEvent> &events() const { return m_events; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    const std::optional<QUuid> &errorCardID() const { return m_errorCardID; }
    // The window whose events `events` holds; absent when nothing is loaded.
    const std::optional<DateInterval> &loadedWindow() const { return m_loadedWindow; }
    Platform::CalendarStore &store() const { return *m_store; }

    // ---- access, events and observation ----
    // Once per service: reads the permission and starts watching the store,
    // application activation and the 900 s timer.
    void startObserving();
    // Re-derives `access`; loads only when access has just become granted.
    void refreshAccess();
    // Asks for full access; `done` runs once the answer is in.
    void requestAccess(std::function<void()> done = {});
    // Reloads the window now.
    void refresh();
    // One reload 300 ms from now, replacing any reload already asked for.
    void scheduleRefresh();
    // The application came to the front.
    void applicationDidBecomeActive() { scheduleRefresh(); }

    // The loaded events that overlap the calendar day of `instant`.
    std::vector<DayEvent> eventsOn(const QDateTime &instant) const;
    // The loaded events that overlap [from, to), unclipped, as busy spans.
    std::vector<BusyInterval> busyIntervals(const QDateTime &from, const QDateTime &to) const;
    // Whether the loaded events cover the whole range, with none missing
    // (an unreadable calendar folder or event file makes it false).
    bool canOfferAvailability(const QDateTime &from, const QDateTime &to) const;

    // ---- own calendar and card holds ----
    // "crayoned://card/<lower-case uuid>".
    static QUrl cardURL(const QUuid &cardID);
    // The card of a card link: scheme exactly "crayoned", host exactly
    // "card", the last path component a UUID; blanks and tabs around it are
    // ignored.
    static std::optional<QUuid> cardID(const std::optional<QString> &urlString);
    // From the event's URL, else from the first non-empty line of its notes.
    static std::optional<QUuid> cardID(const Platform::CalendarEvent &event);

    // The own calendar: the stored one, else an existing "Crayoned" calendar
    // holding a linked event within 90 days back and 180 ahead, else (when
    // asked) a new one. Does not check access.
    std::optional<Platform::CalendarInfo> ourCalendar(bool createIfNeeded);

    // Each answers the hold's event identifier, or none (see lastError).
    std::optional<QString> placeHold(const Cards::Card &card, const Support::Calendar &calendar,
                                     const Markdown &markdown = {});
    std::optional<QString> updateHold(const QString &eventID, const Cards::Card &card,
                                      const Support::Calendar &calendar, const Markdown &markdown = {});
    // True when the hold is gone afterwards (also when it was already gone).
    bool removeHold(const QString &eventID, const QUuid &card);
    std::optional<QString> createConfirmedEvent(const QString &title, const QDateTime &start, const QDateTime &end,
                                                const std::optional<QString> &notes, const std::optional<QUrl> &url);
    // Says that the card went ahead while its hold stayed in the calendar.
    void reportHoldLeftInCalendar(const QUuid &card);
    // The undo of a confirmed event; true when it is gone afterwards.
    bool removeOwnedEvent(const QString &eventID);
    // Writes an event of another writer (the brain dump) into the own
    // calendar the way holds are written: errorCardID cleared, access
    // checked, lastError cleared and a reload asked for on success, the hold
    // texts and "hold_save_failed" on failure.
    std::optional<QString> saveInOurCalendar(Platform::CalendarEvent event);

signals:
    void accessChanged();
    void eventsChanged();
    void lastErrorChanged();
    void errorCardIDChanged();

private:
    void setAccess(Access access);
    void setEvents(std::vector<DayEvent> events);
    void setLoadedWindow(const std::optional<DateInterval> &window);
    void setLastError(const std::optional<QString> &error);
    void setErrorCardID(const std::optional<QUuid> &cardID);
    void reportAccessIfChanged();
    bool isGranted() const { return m_access == Access::granted; }

    std::optional<QString> ourCalendarIdentifier();
    bool ownsHold(const Platform::CalendarEvent &event, const QUuid &card);
    QString brief(const Cards::Card &card, const Markdown &markdown) const;
    std::optional<QString> saveNew(Platform::CalendarEvent &event, const QString &failedText, const QString &failureKind);
    // A new event in the own calendar, with errorCardID cleared first.
    std::optional<QString> writeInOurCalendar(Platform::CalendarEvent event, const QString &withoutAccessText,
                                              const QString &failedText, const QString &failureKind);

    Support::Calendar currentCalendar() const { return m_calendar(); }

    std::shared_ptr<Platform::CalendarStore> m_store;
    Support::Now m_now;
    Support::Scheduler &m_scheduler;
    std::function<Support::Calendar()> m_calendar;
    Support::UserDefaults &m_defaults;
    Markdown m_markdown;

    Access m_access = Access::unknown;
    std::vector<DayEvent> m_events;
    std::optional<QString> m_lastError;
    std::optional<QUuid> m_errorCardID;
    std::optional<DateInterval> m_loadedWindow;
    bool m_loadedComplete = false; // the store read everything in the loaded window
    std::optional<Access> m_reportedAccess;

    bool m_observing = false;
    std::unique_ptr<Support::RepeatingTimer> m_slowTimer;
    Support::Scheduler::TaskID m_refreshWork = 0;
};
