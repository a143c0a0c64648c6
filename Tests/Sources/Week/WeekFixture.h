#pragma once
// The week pane's world for a test: Berlin time and British English, a
// manual clock and scheduler, the local calendar service over an in-memory
// store, and the Google connector over the stub backend's Google routes.

#include "APPKit/Support/UserDefaults.h"
#include "Platform/Fake/FakeCalendarStore.h"
#include "Sources/CalendarKit/CalendarService.h"
#include "Sources/CalendarKit/GoogleCalendarService.h"
#include "Sources/CalendarKit/GoogleCalendarTransport.h"
#include "Sources/Week/WeekAgenda.h"
#include "Support/BackendSession.h"
#include "Support/ManualClock.h"
#include "Support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QJsonArray>
#include <QTemporaryDir>

namespace WeekTest {

inline const QString zone = QStringLiteral("Europe/Berlin");
inline const QString locale = QStringLiteral("en_GB");

inline Support::Calendar berlinCalendar()
{
    return Support::Calendar(zone).withFirstWeekday(2);
}

// A Berlin wall time as an instant.
inline QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return *berlinCalendar().date(y, mo, d, h, mi, s);
}

inline QString berlinText(const QDateTime &instant)
{
    return berlinCalendar().formatPattern(instant, QStringLiteral("yyyy-MM-dd HH:mm"));
}

class WeekFixture : public ::testing::Test {
protected:
    TestSupport::BackendSession session;
    QTemporaryDir dir;
    Support::UserDefaults defaults{dir.path() + QStringLiteral("/defaults.json")};
    // Thursday 5 March 2026, 13:47:30 in Berlin.
    TestSupport::ManualClock clock{at(2026, 3, 5, 13, 47, 30)};
    TestSupport::FakeScheduler scheduler{clock};
    std::shared_ptr<Platform::FakeCalendarStore> store = std::make_shared<Platform::FakeCalendarStore>();
    std::unique_ptr<CalendarService> local;
    std::unique_ptr<GoogleCalendarService> google;
    bool sampleWeek = false;

    void SetUp() override
    {
        store->addCalendar(QStringLiteral("work"), QStringLiteral("Work"));
        store->addCalendar(QStringLiteral("own"), QStringLiteral("Crayoned"));
        defaults.setValue(CalendarService::ownedIdentifierKey, QStringLiteral("own"));
        CalendarService::Dependencies d;
        d.store = store;
        d.now = clock.asNow();
        d.scheduler = &scheduler;
        d.calendar = [] { return Support::Calendar(zone); };
        d.defaults = &defaults;
        local = std::make_unique<CalendarService>(d);
        google = std::make_unique<GoogleCalendarService>(GoogleCalendarTransport::live(),
                                                         [](const QUrl &) { return true; }, clock.asNow(), scheduler);
    }

    Week::AgendaContext context() const
    {
        return Week::AgendaContext{*local, *google, berlinCalendar(), clock.now(), locale, sampleWeek};
    }

    void grantLocal()
    {
        store->setAuthorizationStatus(Platform::CalendarAuthorization::FullAccess);
        local->refreshAccess();
        local->refresh();
    }

    Platform::CalendarEvent &addEvent(const QString &title, const QDateTime &start, const QDateTime &end,
                                      const QString &calendar = QStringLiteral("work"))
    {
        Platform::CalendarEvent e;
        e.identifier = calendar + QLatin1Char('/') + QString::number(++m_eventCount);
        e.calendarIdentifier = calendar;
        e.title = title;
        e.start = start;
        e.end = end;
        store->addEvent(e);
        return m_added.emplace_back(e);
    }
    void reload() { local->refresh(); }

    static void run(QCoro::Task<void> task) { QCoro::waitFor(std::move(task)); }

    void connectGoogle()
    {
        session.backend.script(QStringLiteral("api/google/status"),
                               TestSupport::StubBackend::Answer::json(
                                   200, QJsonObject{{"configured", true}, {"connected", true}}));
        run(google->refreshStatus());
        ASSERT_EQ(google->state().kind, GoogleCalendarService::State::Kind::connected);
    }

    // Fetches the given busy spans for the whole focused week (2 to 9 March).
    void googleBusy(const std::vector<std::pair<QDateTime, QDateTime>> &spans,
                    const DateInterval &covering = DateInterval(at(2026, 3, 2), at(2026, 3, 16)))
    {
        QJsonArray busy;
        for (const auto &[start, end] : spans)
            busy.append(QJsonObject{{"start", start.toString(Qt::ISODate)}, {"end", end.toString(Qt::ISODate)}});
        session.backend.script(QStringLiteral("api/google/freebusy"),
                               TestSupport::StubBackend::Answer::json(200, QJsonObject{{"busy", busy}}));
        google->markBusyStale();
        run(google->refreshBusy(covering));
    }

    static QStringList gapTexts(const std::vector<TimeSlot> &gaps)
    {
        QStringList out;
        for (const TimeSlot &g : gaps)
            out << berlinCalendar().formatPattern(g.start, QStringLiteral("HH:mm")) + QLatin1Char('-')
                    + berlinCalendar().formatPattern(g.end, QStringLiteral("HH:mm"));
        return out;
    }

private:
    int m_eventCount = 0;
    std::deque<Platform::CalendarEvent> m_added;
};

} // namespace WeekTest
