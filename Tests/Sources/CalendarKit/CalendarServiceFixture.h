#pragma once
// A calendar service over the in-memory store, with a manual clock, a fake
// scheduler, the Berlin zone, its own user defaults and a recording
// analytics client.

#include "Platform/Fake/FakeCalendarStore.h"
#include "Platform/Fake/RecordingAnalyticsClient.h"
#include "Sources/CalendarKit/CalendarService.h"
#include "Support/ManualClock.h"
#include "Support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

inline QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

inline void PrintTo(const DayEvent &e, std::ostream *os)
{
    *os << e.id.toStdString() << " \"" << e.title.toStdString() << "\" "
        << e.start.toString(Qt::ISODate).toStdString() << "–" << e.end.toString(Qt::ISODate).toStdString();
}

class CalendarServiceTest : public ::testing::Test {
protected:
    using Access = CalendarService::Access;
    using Availability = Platform::EventAvailability;

    QTemporaryDir dir;
    Support::UserDefaults defaults{dir.path() + QStringLiteral("/defaults.json")};
    TestSupport::ManualClock clock{utc(2026, 3, 5, 10)};
    TestSupport::FakeScheduler scheduler{clock};
    std::shared_ptr<Platform::FakeCalendarStore> store = std::make_shared<Platform::FakeCalendarStore>();
    std::shared_ptr<Platform::RecordingAnalyticsClient> analytics = Platform::RecordingAnalyticsClient::install();
    std::unique_ptr<CalendarService> service;

    void SetUp() override { service = makeService(); }
    void TearDown() override { Platform::AnalyticsClient::setShared(nullptr); }

    std::unique_ptr<CalendarService> makeService()
    {
        CalendarService::Dependencies d;
        d.store = store;
        d.now = clock.asNow();
        d.scheduler = &scheduler;
        d.calendar = [] { return Support::Calendar(QStringLiteral("Europe/Berlin")); };
        d.defaults = &defaults;
        d.markdown = [](const Cards::Card &card) { return QStringLiteral("> %1\n\n- Status: open\n").arg(card.promise); };
        return std::make_unique<CalendarService>(d);
    }

    static Platform::CalendarEvent event(const QString &id, const QString &calendar, const QDateTime &start,
                                         const QDateTime &end, const std::optional<QString> &title = QStringLiteral("Event"))
    {
        Platform::CalendarEvent e;
        e.identifier = id;
        e.calendarIdentifier = calendar;
        e.title = title;
        e.start = start;
        e.end = end;
        return e;
    }

    void grant()
    {
        store->setAuthorizationStatus(Platform::CalendarAuthorization::FullAccess);
        service->refreshAccess();
    }

    QStringList eventIDs(const std::vector<DayEvent> &events) const
    {
        QStringList ids;
        for (const DayEvent &e : events)
            ids.append(e.id);
        return ids;
    }

    // Names of the analytics events recorded so far, with their one telling property.
    QStringList recorded() const
    {
        QStringList out;
        for (const auto &e : analytics->sent()) {
            QString line = e.name;
            for (const char *key : {"outcome", "state", "kind"}) {
                const auto it = e.properties.find(QString::fromLatin1(key));
                if (it != e.properties.end())
                    line += QLatin1Char(':') + std::get<QString>(it->second);
            }
            out.append(line);
        }
        return out;
    }
};
