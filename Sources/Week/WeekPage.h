#pragma once
// The week pane's model: the focused week's header texts, its notice, the
// sample-week switch, the selected event or gap, and the page's refresh
// work (calendar access and Google status each time the page is shown, the
// Google busy fetch for the shown week keyed by the week and by the Google
// state, and a refetch every 45 s while shown). The view draws from here and
// forwards its clicks here; the application model is reached only through
// `WeekActions`.
//
// Main thread only. Every task holds the page weakly and stops at the first
// check after its cancel token fires; leaving the page cancels them all.

#include "APPKit/Board/NotesStore.h"
#include "APPKit/Cards/DueDate.h"
#include "APPKit/Scheduling/WeekFocus.h"
#include "APPKit/Support/Calendar.h"
#include "APPKit/Support/Cancellation.h"
#include "APPKit/Support/Clock.h"
#include "Sources/Week/WeekAgenda.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class CalendarService;
class GoogleCalendarService;

namespace Week {

// What the page needs of the application model.
struct WeekActions {
    // The focused week and its replacement.
    std::function<WeekFocus()> week;
    std::function<void(const WeekFocus &)> setWeek;
    // The board the views show.
    std::function<Board::NotesStore &()> board;
    // Shows a card on the board; `via` is how it was opened ("week").
    std::function<void(const QUuid &card, const QString &via)> open;
    std::function<void(const std::optional<Cards::DueDate> &due, const QUuid &card)> setDue;
};

class WeekPage : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds refetchInterval{45};
    static inline const QString openVia = QStringLiteral("week");

    struct Environment {
        Environment(CalendarService &local, GoogleCalendarService &google, WeekActions actions)
            : local(local), google(google), actions(std::move(actions)) {}

        CalendarService &local;
        GoogleCalendarService &google;
        WeekActions actions;
        Support::Now now = Support::systemNow();
        // The user's calendar; weeks start on Monday whatever it says.
        std::function<Support::Calendar()> calendar = [] { return Support::Calendar::current(); };
        QString localeName = Support::currentLocaleName();
        Support::Scheduler *scheduler = nullptr; // the system scheduler when null
        // Opens an address; true once something could start to open it.
        std::function<bool(const QUrl &)> openURL;
        // Whether a calendar application can be opened at a day.
        std::function<bool()> canOpenCalendarDay;
        QString googleHost = googleCalendarWebHost();
    };

    explicit WeekPage(Environment environment, QObject *parent = nullptr);
    ~WeekPage() override;

    // ---- derived values ----
    Support::Calendar calendar() const;
    QDateTime now() const { return m_env.now(); }
    const QString &localeName() const { return m_env.localeName; }
    WeekFocus focus() const { return m_env.actions.week(); }
    QDateTime weekStart() const;
    std::vector<QDateTime> days() const;
    AgendaContext agendaContext() const;
    CalendarService &local() const { return m_env.local; }
    GoogleCalendarService &google() const { return m_env.google; }

    QString title() const;
    QString rangeLabel() const;
    std::optional<QString> distanceLabel() const;
    std::optional<Insight> currentInsight() const;
    // Whether the calendar-ask banner takes the agenda's place.
    bool showsCalendarAsk() const;
    enum class Notice { none, sampleWeek, availability };
    Notice notice() const;
    // The availability notice's sentence.
    QString availabilityText() const;
    std::vector<DaySection> sections() const;

    // ---- view state ----
    bool sampleWeek() const { return m_sampleWeek; }
    void setSampleWeek(bool on);
    const std::optional<DayEvent> &selectedEvent() const { return m_selectedEvent; }
    void setSelectedEvent(const std::optional<DayEvent> &event);
    const std::optional<TimeSlot> &selectedGap() const { return m_selectedGap; }
    void setSelectedGap(const std::optional<TimeSlot> &gap);
    bool calendarOpenFailed() const { return m_calendarOpenFailed; }

    // ---- actions ----
    void shift(int weeks);
    void goToToday();
    // A tap on an event row: the linked card on the board, else the detail.
    void eventRowTapped(const DayEvent &event);
    // The event detail's open button.
    void openEventInCalendar(const DayEvent &event);
    // The event's own link; a failure gives no feedback.
    void openLink(const QUrl &url);
    // The event detail appeared.
    void eventDetailShown() { setCalendarOpenFailed(false); }
    EventDetail detail(const DayEvent &event) const;
    // The gap detail: its body, its cards, and a pick.
    GapBody gapBody() const;
    QList<Cards::Card> offeredCards() const;
    void pick(const TimeSlot &gap, const QUuid &card);
    // The gap detail's "Back to calendar setup".
    void leaveSample();

    // ---- refresh work ----
    // The page came on screen / left it.
    void shown();
    void hidden();
    bool isShown() const { return m_shown; }
    QCoro::Task<void> refreshGoogleBusy();
    // "Retry": a fetch that is not tied to the page.
    void retry();
    // The focused week may have changed (the page restarts its week task
    // only when the week itself did).
    void focusChanged();

signals:
    void changed();
    void sampleWeekChanged();
    void selectionChanged();

private:
    void setCalendarOpenFailed(bool failed);
    void restartWeekTask();
    void restartStateTask();
    static QCoro::Task<void> runFetch(QPointer<WeekPage> self, Support::CancelToken token);
    static QCoro::Task<void> runLoop(QPointer<WeekPage> self, Support::CancelToken token);

    Environment m_env;
    Support::Scheduler &m_scheduler;
    bool m_sampleWeek = false;
    std::optional<DayEvent> m_selectedEvent;
    std::optional<TimeSlot> m_selectedGap;
    bool m_calendarOpenFailed = false;

    bool m_shown = false;
    std::optional<QDateTime> m_weekKey;
    Support::CancelToken m_weekTask;
    Support::CancelToken m_stateTask;
    Support::CancelToken m_loopTask;
};

} // namespace Week
