#pragma once
// Finds free time: the spans of a search window that lie inside the working
// hours, keep the buffer around every busy span, are long enough and, for a
// meeting with a place, leave room to travel there and onwards.
//
// Pure and synchronous: it reads no clock, store or setting. Days, midnights
// and working minutes are counted in the query's time zone.

#include "APPKit/Domain/BusyInterval.h"
#include "APPKit/Domain/DateInterval.h"
#include "APPKit/Domain/Location.h"
#include "APPKit/Domain/SchedulingConstraints.h"
#include "APPKit/Domain/TimeSlot.h"
#include "APPKit/Domain/TravelTimeProvider.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class SlotResolver {
public:
    struct Query {
        DateInterval searchWindow;          // slots lie only in here
        double requiredDuration;            // seconds, the meeting's length
        std::optional<Location> meetingLocation;
        QString timeZone;                   // IANA id

        Query(DateInterval searchWindow, double requiredDuration, std::optional<Location> meetingLocation,
              QString timeZone)
            : searchWindow(std::move(searchWindow)), requiredDuration(requiredDuration),
              meetingLocation(std::move(meetingLocation)), timeZone(std::move(timeZone)) {}
    };

    // The resolver's working record; spans read from busy intervals keep
    // their location, spans made by subtraction and the working-hours cut
    // have none.
    struct Interval {
        QDateTime start;
        QDateTime end;
        std::optional<Location> location;
    };

    // `travel` is asked only when a query names a meeting location.
    explicit SlotResolver(std::shared_ptr<const TravelTimeProvider> travel);

    // Free slots in time order (when each weekday's windows are stored in
    // time order and do not overlap). Never fails.
    std::vector<TimeSlot> resolve(const Query &query, const std::vector<BusyInterval> &busy,
                                  const SchedulingConstraints &constraints) const;

private:
    std::shared_ptr<const TravelTimeProvider> m_travel;
};
