#pragma once
// The week pane's content as plain values: each day's events, free gaps and
// rows, their texts, the biggest-gap insight, and what the event and gap
// sheets say and do. Nothing here draws or keeps state; every answer is
// computed from the moment, the calendar, the sample switch and what the two
// calendar services hold right now.

#include "APPKit/Cards/Card.h"
#include "APPKit/Cards/DueDate.h"
#include "APPKit/Domain/DayEvent.h"
#include "APPKit/Domain/TimeSlot.h"
#include "APPKit/Support/Calendar.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>
#include <variant>
#include <vector>

class CalendarService;
class GoogleCalendarService;

namespace Week {

// The free-time window, minutes after the start of a day (08:00 to 20:00).
inline constexpr int openMinute = 480;
inline constexpr int closeMinute = 1200;
// Gaps shorter than this are not offered; busy spans are widened by the buffer.
inline constexpr double minimumGapSeconds = 1800;
inline constexpr double bufferSeconds = 600;
inline constexpr double insightMinimumSeconds = 3600;

inline const QString sampleIDPrefix = QStringLiteral("sample-");
inline const QString googleBusyIDPrefix = QStringLiteral("google-busy-");

// What every question of the agenda reads. `calendar` must start weeks on Monday.
struct AgendaContext {
    const CalendarService &local;
    const GoogleCalendarService &google;
    Support::Calendar calendar;
    QDateTime now;
    QString localeName;
    bool sampleWeek = false;
};

// One line of a day's list: a timed event or a free gap.
struct Row {
    std::variant<DayEvent, TimeSlot> value;

    bool isEvent() const { return std::holds_alternative<DayEvent>(value); }
    const DayEvent &event() const { return std::get<DayEvent>(value); }
    const TimeSlot &gap() const { return std::get<TimeSlot>(value); }
    const QDateTime &start() const;
    // "e-<event id>" or "f-<gap start in seconds>".
    QString id() const;
};

// ---- texts ----
// "0m", "59m", "1h", "1h 5m"; whole minutes cut toward zero, never negative.
QString durationLabel(double seconds);
// The two instants in the locale's short time style joined by " – ".
QString timeRange(const QDateTime &start, const QDateTime &end, const Support::Calendar &calendar,
                  const QString &localeName);
// The abbreviated weekday, day and month, after "Today · " or "Tomorrow · ".
QString dayLabel(const QDateTime &day, const AgendaContext &context);
// The gaps' summed length and " free".
QString totalFreeLabel(const std::vector<TimeSlot> &gaps);

// ---- one day ----
std::vector<DayEvent> sampleEvents(const QDateTime &day, const AgendaContext &context);
std::vector<DayEvent> googleEvents(const QDateTime &day, const AgendaContext &context);
// One event per title and times; the copy in the system's own calendar wins.
// Events whose card links name different cards are kept apart.
std::vector<DayEvent> deduped(const std::vector<DayEvent> &events);
std::vector<TimeSlot> freeGaps(const QDateTime &day, const AgendaContext &context);
std::vector<Row> rows(const std::vector<DayEvent> &timed, const std::vector<TimeSlot> &gaps);

struct DaySection {
    QDateTime day;
    bool isToday = false;
    bool isPast = false;
    QString label;
    std::vector<TimeSlot> gaps;
    std::optional<QString> freeLabel; // only when the day has gaps
    std::vector<DayEvent> allDay;
    std::vector<Row> rows;
    std::optional<QString> emptyText; // only when there is nothing at all
};
DaySection daySection(const QDateTime &day, const AgendaContext &context);

// ---- the week ----
// The availability notice for a service error: the error without its own
// closing full stop, then ". Availability is hidden until refreshed.".
QString availabilityNotice(QString error);

struct Insight {
    QString icon;
    QString text;
    bool warning = false;
};
// The remaining day with the biggest gap, when it is an hour or more. Empty
// without local calendar access.
std::optional<Insight> insight(const std::vector<QDateTime> &days, const AgendaContext &context);

// ---- rows ----
// The card of a hold: only events of the system's own calendar carry one.
std::optional<QUuid> linkedCard(const DayEvent &event);
struct EventRowLook {
    QString time;
    QString title;
    bool semibold = false;
    bool dimmed = false;
    std::optional<QString> subtitle;
    QString duration;
    bool holdTint = false;    // tinted background and leading bar
    bool holdChevron = false; // chevron in the hold colour
    QString tooltip;
    QString accessibleText;   // the row's texts as one element
};
EventRowLook eventRowLook(const DayEvent &event, bool dimmed, const Support::Calendar &calendar,
                          const QString &localeName);
struct FreeRowLook {
    QString range;
    QString freeText;
    QString action;
    QString accessibleText;
};
FreeRowLook freeRowLook(const TimeSlot &gap, const Support::Calendar &calendar, const QString &localeName);

// ---- event detail ----
enum class EventKind { sample, googleBusy, local };
EventKind eventKind(const DayEvent &event);
// "calshow:" and the start as seconds since 1 January 2001 UTC.
QString calshowAddress(const QDateTime &start);
// "https://<host>/calendar/u/0/r"; none when `host` is not a bare host name.
std::optional<QUrl> googleCalendarAddress(const QString &host);
// The configured Google Calendar web host ("calendar.google.com" by default).
QString googleCalendarWebHost();
// The event's own link, when its scheme is "https" or "http".
std::optional<QUrl> eventLink(const DayEvent &event);

struct EventDetail {
    QString title;
    QString dateLine;
    QString timeLine;
    std::optional<QString> calendarLine;
    std::optional<QString> locationLine;
    // The open button's title; none when the row has no such button.
    std::optional<QString> openTitle;
    std::optional<QUrl> link;
    bool hasActionRow = false;
    QString footnote;
};
// `canOpenDay`: whether a calendar application can be opened at a day here.
EventDetail eventDetail(const DayEvent &event, bool openFailed, bool canOpenDay, const Support::Calendar &calendar,
                        const QString &localeName);
// The open button's address; none when it can't be formed.
std::optional<QUrl> openAddress(const DayEvent &event, const QString &googleHost);

// ---- gap detail ----
enum class GapBody { sample, connect, cards, noCards };
// The due date at the gap's start (seconds dropped) in the calendar's zone.
Cards::DueDate dueDate(const TimeSlot &gap, const Support::Calendar &calendar);
// The open cards, in the board's order.
QList<Cards::Card> offeredCards(const QList<Cards::Card> &cards);
GapBody gapBody(bool sampleWeek, bool localAccessGranted, const QList<Cards::Card> &offered);
// The gap's date (abbreviated), " · " and its time range.
QString slotLine(const TimeSlot &gap, const Support::Calendar &calendar, const QString &localeName);

} // namespace Week
