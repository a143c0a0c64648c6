#pragma once
// One .ics file of a calendar folder, read and written with libical.
//
// Reading turns the file into series (one per UID: the master event, its
// recurrence rules and exceptions, and the overriding instances) and expands
// them into CalendarEvents for a window. Writing edits the parsed file in
// place, so properties this code does not model (attendees, categories,
// other programs' extensions) survive a rewrite.
//
// Times: UTC values stay UTC; a TZID that names an IANA zone goes through the
// shared ICU calendar; any other TZID uses the file's own VTIMEZONE; floating
// times and dates belong to the user's zone (`local`).

#include "APPKit/Support/Calendar.h"
#include "Platform/CalendarStore.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace Platform {

class ICalendarFile {
public:
    // Which event of a file an identifier names: the series (by the position
    // of its UID in the file) and, for one instance of a recurring series, the
    // instance's recurrence id ("20260310T080000Z", or "20260310" for dates).
    struct EventRef {
        int series = 0;
        QString recurrence;
        bool operator==(const EventRef &) const = default;
    };

    // What the expanded events carry besides their own fields.
    struct Context {
        QString calendarIdentifier;
        QString identifierBase; // "<calendar>/<file>"
        Support::Calendar local;
    };

    // nullopt (and *error) when libical can't read the text as iCalendar.
    static std::optional<ICalendarFile> read(const QByteArray &text, const Support::Calendar &local,
                                             QString *error = nullptr);

    int seriesCount() const { return int(m_series.size()); }
    // Events overlapping [from, to): single events and every instance of a series.
    QList<CalendarEvent> events(const QDateTime &from, const QDateTime &to, const Context &context) const;
    std::optional<CalendarEvent> event(const EventRef &ref, const Context &context) const;

    // Identifiers: "<base>", "<base>/s<n>" for the n-th further series of a
    // file, each followed by "/<recurrence id>" for an instance.
    static QString identifier(const QString &base, const EventRef &ref);
    // Splits the part after "<calendar>/<file>"; nullopt when malformed.
    static std::optional<EventRef> parseRef(const QStringList &segments);

    // A whole new file holding one event with the given UID.
    static QByteArray created(const CalendarEvent &event, const QString &uid, const QDateTime &now,
                              const Support::Calendar &local);
    // The file with the named event (or instance) rewritten from `event`.
    static std::optional<QByteArray> edited(const QByteArray &text, const EventRef &ref, const CalendarEvent &event,
                                            const QDateTime &now, const Support::Calendar &local,
                                            QString *error = nullptr);
    // The file without the named event or instance; an empty result means
    // nothing is left and the file should go.
    static std::optional<QByteArray> removed(const QByteArray &text, const EventRef &ref, const QDateTime &now,
                                             const Support::Calendar &local, QString *error = nullptr);

    struct Series;

private:
    std::vector<std::shared_ptr<const Series>> m_series;
};

} // namespace Platform
