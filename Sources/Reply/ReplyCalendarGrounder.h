#pragma once
// When the other person asks for a time, adds verified availability to a
// reply context: one fact for the requested start when it is free, otherwise
// up to three half-hour starts on one day or the first start of each of up
// to five days, or one fact saying no opening exists. Nothing is added when
// the local calendar (or Google Calendar, where it plays a part) can't vouch
// for the requested span. Starts are searched from the later of the window's
// start and now, between 08:00 and 20:00 every day, 10 minutes clear of
// every busy span. Each grounding of a request records one analytics event.
//
// Main thread, like both calendar services; suspends only while Google is
// refreshed.

#include "APPKit/Domain/TimeSlot.h"
#include "APPKit/Reply/ReplyContext.h"
#include "APPKit/Support/Calendar.h"
#include "APPKit/Support/SecondsText.h"
#include "Sources/Reply/ReplyCalendarQuery.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <vector>

class CalendarService;
class GoogleCalendarService;

namespace Reply::ReplyCalendarGrounder {

// `userCalendar` and `localeName` are the user's own unless given: the zone
// the facts are stated in and the words they are written with.
QCoro::Task<ReplyContext> enrich(ReplyContext context, CalendarService &calendar, GoogleCalendarService &google,
                                 QDateTime now, Support::Calendar userCalendar = Support::Calendar::current(),
                                 QString localeName = Support::currentLocaleName());

// The starts to offer within free slots (see above).
std::vector<QDateTime> candidateStarts(const std::vector<TimeSlot> &freeSlots, const ReplyCalendarQuery &query,
                                       const Support::Calendar &calendar);
// "30-minute", "1-hour", "90-minute".
QString durationLabel(double seconds);
// Seconds since 1970 as the shortest decimal that reads back the same, always
// with a fraction: "1780498800.0".
using Support::secondsText;

// Where the facts come from, in the words the user reads.
inline const QString localSourceLabel = QStringLiteral("Local calendar");
inline const QString localAndGoogleSourceLabel = QStringLiteral("Local calendar + Google Calendar");

} // namespace Reply::ReplyCalendarGrounder
