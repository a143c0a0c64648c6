#include "Sources/Reply/ReplyCalendarGrounder.h"

#include "APPKit/Domain/TravelTimeProvider.h"
#include "APPKit/Domain/WorkingHours.h"
#include "APPKit/Scheduling/SlotResolver.h"
#include "Sources/CalendarKit/CalendarService.h"
#include "Sources/CalendarKit/GoogleCalendarService.h"
#include "Sources/Reply/ReplyOpaqueID.h"
#include "Sources/Services/Analytics.h"

#include <QPointer>
#include <set>

namespace Reply::ReplyCalendarGrounder {

namespace {

constexpr int workdayStartMinute = 8 * 60;
constexpr int workdayEndMinute = 20 * 60;
constexpr double bufferSeconds = 600;
constexpr qsizetype maximumGenerated = 48;
constexpr qsizetype startsOnOneDay = 3;
constexpr qsizetype daysOffered = 5;

// Up to the next :00 or :30 of the calendar's zone. A time with seconds
// counts from its next whole minute, so a start is never earlier than its
// slot (a slot that begins now, at 14:30:45, offers 15:00 first).
QDateTime roundedUpToHalfHour(const QDateTime &instant, const Support::Calendar &calendar)
{
    QDateTime t = instant;
    const qint64 intoMinute = t.toMSecsSinceEpoch() % 60000;
    if (intoMinute != 0)
        t = t.addMSecs(60000 - (intoMinute < 0 ? intoMinute + 60000 : intoMinute));
    const int rest = calendar.parts(t).minute % 30;
    if (rest > 0)
        t = t.addSecs(qint64(30 - rest) * 60);
    return t;
}

QString format(const QDateTime &instant, const QString &skeleton, const Support::Calendar &calendar,
               const QString &localeName)
{
    return calendar.format(instant, skeleton, localeName);
}

void record(const ReplyContext &context, const QString &outcome, qint64 factCount)
{
    Analytics::replyCalendarGrounding(context.source.adapterID, outcome, factCount);
}

} // namespace

QString durationLabel(double seconds)
{
    const qint64 minutes = qint64(seconds / 60);
    if (minutes % 60 != 0)
        return QStringLiteral("%1-minute").arg(minutes);
    return QStringLiteral("%1-hour").arg(minutes / 60);
}

std::vector<QDateTime> candidateStarts(const std::vector<TimeSlot> &freeSlots, const ReplyCalendarQuery &query,
                                       const Support::Calendar &calendar)
{
    const qint64 length = qint64(query.duration * 1000);
    if (const auto requested = query.requestedStart) {
        for (const TimeSlot &slot : freeSlots) {
            if (slot.start <= *requested && requested->addMSecs(length) <= slot.end)
                return {*requested};
        }
    }

    std::vector<QDateTime> generated;
    for (const TimeSlot &slot : freeSlots) {
        if (qsizetype(generated.size()) >= maximumGenerated)
            break;
        for (QDateTime t = roundedUpToHalfHour(slot.start, calendar);
             t.addMSecs(length) <= slot.end && qsizetype(generated.size()) < maximumGenerated; t = t.addSecs(1800))
            generated.push_back(t);
    }

    std::vector<QDateTime> firstOfEachDay;
    std::set<QDateTime> days;
    for (const QDateTime &t : generated) {
        if (days.insert(calendar.startOfDay(t)).second)
            firstOfEachDay.push_back(t);
    }
    if (days.size() < 2) {
        generated.resize(std::min<size_t>(generated.size(), startsOnOneDay));
        return generated;
    }
    firstOfEachDay.resize(std::min<size_t>(firstOfEachDay.size(), daysOffered));
    return firstOfEachDay;
}

QCoro::Task<ReplyContext> enrich(ReplyContext context, CalendarService &calendar, GoogleCalendarService &google,
                                 QDateTime now, Support::Calendar userCalendar, QString localeName)
{
    const auto query = ReplyCalendarQuery::detect(context, now, userCalendar);
    if (!query)
        co_return context;
    const DateInterval &window = query->window;

    calendar.refreshAccess();
    if (calendar.access() != CalendarService::Access::granted
        || !calendar.canOfferAvailability(window.start, window.end)) {
        record(context, QStringLiteral("apple_unavailable"), 0);
        co_return context;
    }

    QPointer<CalendarService> local(&calendar);
    QPointer<GoogleCalendarService> remote(&google);
    using GoogleState = GoogleCalendarService::State::Kind;
    if (google.state().kind == GoogleState::unknown) {
        co_await google.refreshStatus();
        if (!local || !remote)
            co_return context;
    }
    if (google.state().kind == GoogleState::connected) {
        co_await google.refreshBusy(window);
        if (!local || !remote)
            co_return context;
    }
    // Asked in every state: a connector that lost its connection still
    // refuses until Google's busy time is known again.
    if (!google.canOfferAvailability(window.start, window.end)) {
        record(context, QStringLiteral("google_incomplete"), 0);
        co_return context;
    }

    std::vector<BusyInterval> busy = calendar.busyIntervals(window.start, window.end);
    for (BusyInterval &span : google.busyIntervals(window.start, window.end))
        busy.push_back(std::move(span));

    // Nothing before now is offered; the facts still name the asked window.
    const QString zone = userCalendar.timeZoneId();
    const DateInterval searched(std::max(window.start, now), window.end);
    std::vector<TimeSlot> freeSlots;
    if (searched.start < searched.end) {
        const SlotResolver resolver(std::make_shared<ReplyNoTravel>());
        freeSlots = resolver.resolve(SlotResolver::Query(searched, query->duration, std::nullopt, zone), busy,
                                 SchedulingConstraints(WorkingHours::everyDay(workdayStartMinute, workdayEndMinute), {},
                                                       query->duration, bufferSeconds));
    }
    const std::vector<QDateTime> starts = candidateStarts(freeSlots, *query, userCalendar);

    const QString sourceLabel =
        google.state().kind == GoogleState::connected ? localAndGoogleSourceLabel : localSourceLabel;
    const QString &conversation = context.owner.conversationID;
    QList<ReplyFact> facts;
    for (const QDateTime &start : starts) {
        const QDateTime end = start.addMSecs(qint64(query->duration * 1000));
        facts.append(ReplyFact{
            QStringLiteral("availability-") + ReplyOpaqueID::make(conversation, secondsText(start), secondsText(end)),
            ReplyFactKind::availability,
            QStringLiteral("Verified open slot: %1 to %2 (%3).")
                .arg(format(start, QStringLiteral("yMMMMEEEEdjmm"), userCalendar, localeName),
                     format(end, QStringLiteral("jmm"), userCalendar, localeName), zone),
            sourceLabel, now, true, ReplyAvailabilityWindow{start, end, zone}});
    }
    QString outcome = QStringLiteral("grounded");
    if (facts.isEmpty()) {
        outcome = QStringLiteral("no_opening");
        facts.append(ReplyFact{QStringLiteral("availability-")
                                   + ReplyOpaqueID::make(conversation, secondsText(window.start),
                                                         secondsText(window.end), QStringLiteral("none")),
                               ReplyFactKind::availability,
                               QStringLiteral("No verified %1 opening exists in the requested window.")
                                   .arg(durationLabel(query->duration)),
                               sourceLabel, now, true, std::nullopt});
    }
    context.facts.append(facts);
    record(context, outcome, facts.size());
    co_return context;
}

} // namespace Reply::ReplyCalendarGrounder
