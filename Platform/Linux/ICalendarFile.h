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
    // Whether reading left out events it couldn't make sense of (an
    // instance whose recurrence id is no real date).
    bool damaged() const { return m_damaged; }

    // What expanding recurrences may cost. Each file gets at most
    // fileSteps rule steps and fileOccurrences occurrences per window, and
    // all files of one window query share the window's allowance, so a file
    // of minutely rules from long ago can't stall a reload.
    struct Budget {
        static constexpr qint64 fileSteps = 100000;
        static constexpr qint64 fileOccurrences = 10000;
        static constexpr qint64 windowSteps = 1000000;
        static constexpr qint64 windowOccurrences = 50000;
        qint64 steps = windowSteps;             // left for the window
        qint64 occurrences = windowOccurrences; // left for the window
    };
    enum class Expansion {
        complete,
        fileOverBudget,   // the file alone needs more than its allowance
        windowOverBudget, // the window's allowance ran out in this file
    };
    struct Expanded {
        QList<CalendarEvent> events; // the first occurrences when over budget
        Expansion expansion = Expansion::complete;
    };

    // Events overlapping [from, to): single events and every instance of a
    // series, within a budget of its own.
    QList<CalendarEvent> events(const QDateTime &from, const QDateTime &to, const Context &context) const;
    // The same, charged to a window query's budget.
    Expanded expand(const QDateTime &from, const QDateTime &to, const Context &context, Budget &window) const;
    // nullopt when the file has no such event, or (with *overBudget set) when
    // the series is too long to expand as far as the instance.
    std::optional<CalendarEvent> event(const EventRef &ref, const Context &context, bool *overBudget = nullptr) const;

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
    bool m_damaged = false;
};

} // namespace Platform
