// Reading side of the calendar service: access, the loaded window, the
// readers, and the debounced reload.

#include "CalendarServiceFixture.h"

#include "APPKit/Cards/CardMarkdown.h"
#include "APPKit/Support/Json.h"
#include "APPKit/Support/Text.h"
#include "Platform/Linux/VdirCalendarStore.h"

#include <QDir>
#include <QDirIterator>
#include <QSignalSpy>

using namespace std::chrono_literals;
using Platform::CalendarAuthorization;

TEST_F(CalendarServiceTest, StartingWithAccessGrantedLoadsAtOnceAndReportsOnce)
{
    store->setAuthorizationStatus(CalendarAuthorization::FullAccess);
    store->addCalendar(QStringLiteral("work"), QStringLiteral("Work"));
    store->addEvent(event(QStringLiteral("a"), QStringLiteral("work"), utc(2026, 3, 5, 9), utc(2026, 3, 5, 10)));

    service->startObserving();
    EXPECT_EQ(service->access(), Access::granted);
    EXPECT_EQ(eventIDs(service->events()), QStringList{"a"});
    EXPECT_EQ(store->eventQueryCount(), 1);

    service->startObserving(); // no second read, no second set of observers
    service->refreshAccess();  // already granted: nothing reloads
    EXPECT_EQ(store->eventQueryCount(), 1);
    store->emitChanged();
    scheduler.advance(300ms);
    EXPECT_EQ(store->eventQueryCount(), 2); // one observer, one reload
    EXPECT_EQ(recorded(), QStringList{"permission_state:granted"});
}

TEST_F(CalendarServiceTest, AccessFollowsTheStoresStatus)
{
    store->addCalendar(QStringLiteral("work"), QStringLiteral("Work"));
    store->addEvent(event(QStringLiteral("a"), QStringLiteral("work"), utc(2026, 3, 5, 9), utc(2026, 3, 5, 10)));
    struct Case {
        CalendarAuthorization status;
        Access access;
    };
    const Case cases[] = {
        {CalendarAuthorization::FullAccess, Access::granted},   {CalendarAuthorization::WriteOnly, Access::denied},
        {CalendarAuthorization::FullAccess, Access::granted},   {CalendarAuthorization::Restricted, Access::denied},
        {CalendarAuthorization::NotDetermined, Access::unknown}, {CalendarAuthorization::FullAccess, Access::granted},
        {CalendarAuthorization::Denied, Access::denied},
    };
    for (const Case &c : cases) {
        store->setAuthorizationStatus(c.status);
        service->refreshAccess();
        EXPECT_EQ(service->access(), c.access);
        EXPECT_EQ(service->events().size(), c.access == Access::granted ? 1u : 0u);
        EXPECT_EQ(service->loadedWindow().has_value(), c.access == Access::granted);
    }
    EXPECT_EQ(recorded(), (QStringList{"permission_state:granted", "permission_state:denied", "permission_state:granted",
                                       "permission_state:denied", "permission_state:unknown",
                                       "permission_state:granted", "permission_state:denied"}));

    // Access revoked behind the service's back: the next reload notices.
    grant();
    store->setAuthorizationStatus(CalendarAuthorization::Denied);
    service->refresh();
    EXPECT_EQ(service->access(), Access::denied);
    EXPECT_TRUE(service->events().empty());
    EXPECT_FALSE(service->canOfferAvailability(utc(2026, 3, 5), utc(2026, 3, 6)));
}

TEST_F(CalendarServiceTest, TheWindowRunsFromLocalMidnightsAcrossClockChanges)
{
    clock.set(utc(2026, 4, 15, 10)); // summer time in Berlin; 90 days back is winter time
    grant();
    const DateInterval window = *service->loadedWindow();
    EXPECT_EQ(window.start, utc(2026, 1, 14, 23));
    EXPECT_EQ(window.end, utc(2026, 10, 11, 22));

    struct Case {
        QDateTime from, to;
        bool offered;
    };
    const Case cases[] = {
        {window.start, window.end, true},
        {window.start.addSecs(-1), window.end, false},
        {window.start, window.end.addSecs(1), false},
        {utc(2026, 4, 15, 9), utc(2026, 4, 15, 17), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(service->canOfferAvailability(c.from, c.to), c.offered) << c.from.toString(Qt::ISODate).toStdString();

    // With events the store couldn't read, no free time is vouched for.
    store->setEventsIncomplete(true);
    service->refresh();
    EXPECT_FALSE(service->canOfferAvailability(utc(2026, 4, 15, 9), utc(2026, 4, 15, 17)));
    store->setEventsIncomplete(false);
    service->refresh();
    EXPECT_TRUE(service->canOfferAvailability(utc(2026, 4, 15, 9), utc(2026, 4, 15, 17)));
}

// In Santiago the clocks go forward at midnight on Sunday 2026-09-06: that
// day starts at 01:00, every other day at its own midnight.
TEST_F(CalendarServiceTest, DayBoundariesAfterASkippedMidnight)
{
    store->addCalendar(QStringLiteral("work"), QStringLiteral("Work"));
    // Monday 00:00-01:00 local (UTC-3).
    store->addEvent(event(QStringLiteral("early"), QStringLiteral("work"), utc(2026, 9, 7, 3), utc(2026, 9, 7, 4)));
    store->setAuthorizationStatus(Platform::CalendarAuthorization::FullAccess);
    CalendarService::Dependencies d;
    d.store = store;
    d.now = [] { return utc(2026, 9, 6, 15); }; // Sunday noon
    d.scheduler = &scheduler;
    d.calendar = [] { return Support::Calendar(QStringLiteral("America/Santiago")); };
    d.defaults = &defaults;
    CalendarService santiago(d);
    santiago.refreshAccess();

    EXPECT_TRUE(santiago.eventsOn(utc(2026, 9, 6, 15)).empty());
    EXPECT_EQ(eventIDs(santiago.eventsOn(utc(2026, 9, 7, 15))), QStringList{"early"});
    const DateInterval window = *santiago.loadedWindow();
    EXPECT_EQ(window.start, utc(2026, 6, 8, 4));  // midnight, UTC-4
    EXPECT_EQ(window.end, utc(2027, 3, 5, 3));    // midnight, UTC-3
}

TEST_F(CalendarServiceTest, EventsBecomeDayEvents)
{
    store->addCalendar(QStringLiteral("work"), QStringLiteral("Work"));
    store->addCalendar(QStringLiteral("own"), QStringLiteral("Crayoned"));
    defaults.setValue(CalendarService::ownedIdentifierKey, QStringLiteral("own"));
    const QUuid card = QUuid::fromString(QStringLiteral("{0b5f6c1e-1d2a-4e8f-9a7b-3c4d5e6f7a8b}"));

    auto untitled = event(QStringLiteral("untitled"), QStringLiteral("work"), utc(2026, 3, 6, 9), utc(2026, 3, 6, 10), std::nullopt);
    untitled.location = QString(); // present but empty
    auto empty = event(QStringLiteral("empty"), QStringLiteral("work"), utc(2026, 3, 6, 9), utc(2026, 3, 6, 9, 30), QString());
    empty.location = QStringLiteral("Room 4");
    auto hold = event(QStringLiteral("hold"), QStringLiteral("own"), utc(2026, 3, 5, 8), utc(2026, 3, 5, 8, 30));
    hold.availability = Availability::Tentative;
    hold.url = CalendarService::cardURL(card);
    auto noID = event(QString(), QStringLiteral("work"), utc(2026, 3, 7, 9), utc(2026, 3, 7, 10));
    auto orphan = event(QStringLiteral("orphan"), QStringLiteral("gone"), utc(2026, 3, 8, 9), utc(2026, 3, 8, 10));
    for (const auto &e : {untitled, empty, hold, noID, orphan})
        store->addEvent(e);
    grant();

    const auto &events = service->events();
    ASSERT_EQ(events.size(), 5u);
    // Sorted by start; the two events at 09:00 on the 6th keep the store's order.
    EXPECT_EQ(events[0].id, QStringLiteral("hold"));
    EXPECT_EQ(events[1].id, QStringLiteral("untitled"));
    EXPECT_EQ(events[2].id, QStringLiteral("empty"));

    const DayEvent expectedHold{QStringLiteral("hold"), QStringLiteral("Event"), utc(2026, 3, 5, 8), utc(2026, 3, 5, 8, 30),
                                false, true, true, false, card, QStringLiteral("Crayoned"), std::nullopt, hold.url};
    EXPECT_EQ(events[0], expectedHold);
    EXPECT_EQ(events[1].title, QStringLiteral("Untitled"));
    EXPECT_FALSE(events[1].hasLocation);
    EXPECT_EQ(events[1].location, QString());
    EXPECT_FALSE(events[1].isOurs);
    EXPECT_EQ(events[2].title, QString());
    EXPECT_TRUE(events[2].hasLocation);
    EXPECT_EQ(events[2].calendarName, QStringLiteral("Work"));
    // An event the store gives no identifier gets a fresh upper-case UUID.
    EXPECT_TRUE(Support::Json::parseUUID(events[3].id).has_value());
    EXPECT_EQ(events[3].id, events[3].id.toUpper());
    EXPECT_FALSE(events[4].calendarName.has_value());
}

TEST_F(CalendarServiceTest, DaysAndBusySpansComeFromTheLoadedEvents)
{
    store->addCalendar(QStringLiteral("work"), QStringLiteral("Work"));
    // Berlin midnight at the start of 10 March is 9 March 23:00 UTC.
    const QDateTime midnight = utc(2026, 3, 9, 23);
    auto free = event(QStringLiteral("free"), QStringLiteral("work"), utc(2026, 3, 10, 9), utc(2026, 3, 10, 10));
    free.availability = Availability::Free;
    auto hold = event(QStringLiteral("hold"), QStringLiteral("work"), utc(2026, 3, 10, 11), utc(2026, 3, 10, 11, 30));
    hold.availability = Availability::Tentative;
    auto allDay = event(QStringLiteral("allday"), QStringLiteral("work"), midnight, midnight.addDays(1));
    allDay.isAllDay = true;
    for (const auto &e : {event(QStringLiteral("endsAtMidnight"), QStringLiteral("work"), midnight.addSecs(-3600), midnight),
                          event(QStringLiteral("zeroAtMidnight"), QStringLiteral("work"), midnight, midnight),
                          event(QStringLiteral("multiDay"), QStringLiteral("work"), utc(2026, 3, 8, 9), utc(2026, 3, 11, 9)),
                          allDay, free, hold})
        store->addEvent(e);
    grant();

    EXPECT_EQ(eventIDs(service->eventsOn(utc(2026, 3, 10, 12))), (QStringList{"multiDay", "allday", "free", "hold"}));
    EXPECT_EQ(eventIDs(service->eventsOn(utc(2026, 3, 11, 12))), QStringList{"multiDay"});

    const auto busy = service->busyIntervals(utc(2026, 3, 10, 10), utc(2026, 3, 10, 11));
    // "free" ends at `from` and "hold" starts at `to`: neither overlaps.
    ASSERT_EQ(busy.size(), 2u);
    EXPECT_EQ(busy[0], BusyInterval(utc(2026, 3, 8, 9), utc(2026, 3, 11, 9), std::nullopt, false));
    EXPECT_EQ(busy[1], BusyInterval(midnight, midnight.addDays(1), std::nullopt, true));
    const auto wider = service->busyIntervals(utc(2026, 3, 10, 9), utc(2026, 3, 10, 12));
    EXPECT_EQ(wider.size(), 4u); // free events and tentative holds count as busy
}

TEST_F(CalendarServiceTest, BurstsOfTriggersReloadOnce300msAfterTheLast)
{
    store->setAuthorizationStatus(CalendarAuthorization::FullAccess);
    service->startObserving();
    const int afterStart = store->eventQueryCount();
    for (int i = 0; i < 5; ++i) {
        store->emitChanged();
        scheduler.advance(100ms);
    }
    // The last signal came 100 ms ago.
    scheduler.advance(199ms);
    EXPECT_EQ(store->eventQueryCount(), afterStart);
    scheduler.advance(1ms);
    EXPECT_EQ(store->eventQueryCount(), afterStart + 1);
    scheduler.advance(10s);
    EXPECT_EQ(store->eventQueryCount(), afterStart + 1);

    // Activation and the slow timer go through the same debounce.
    service->applicationDidBecomeActive();
    scheduler.advance(300ms); // 11 s after startObserving
    EXPECT_EQ(store->eventQueryCount(), afterStart + 2);
    scheduler.advance(889s); // the timer's first tick, 900 s after startObserving
    EXPECT_EQ(store->eventQueryCount(), afterStart + 2);
    scheduler.advance(300ms);
    EXPECT_EQ(store->eventQueryCount(), afterStart + 3);
}

TEST_F(CalendarServiceTest, RequestingAccess)
{
    struct Case {
        bool granted;
        QString error;
        Access access;
        QString outcome;
        int loads;
    };
    const Case cases[] = {
        {false, {}, Access::denied, QStringLiteral("denied"), 0},
        {false, QStringLiteral("no prompt"), Access::denied, QStringLiteral("failed"), 0},
        {true, {}, Access::granted, QStringLiteral("granted"), 1},
    };
    for (const Case &c : cases) {
        auto fresh = std::make_shared<Platform::FakeCalendarStore>();
        store = fresh;
        service = makeService();
        const int before = int(analytics->sent().size());
        fresh->setAccessAnswer(c.granted, c.error);
        fresh->setHoldAccessAnswers(true);
        bool done = false;
        service->requestAccess([&] { done = true; });
        EXPECT_FALSE(done);
        fresh->answerPendingRequests();
        EXPECT_TRUE(done);
        EXPECT_EQ(service->access(), c.access);
        EXPECT_EQ(fresh->eventQueryCount(), c.loads);
        EXPECT_FALSE(service->lastError().has_value());
        EXPECT_EQ(recorded().mid(before),
                  (QStringList{"permission_action:requested", "permission_action:" + c.outcome,
                               "permission_state:" + QString(c.access == Access::granted ? "granted" : "denied")}));
    }
}

TEST_F(CalendarServiceTest, TheFixtureFolderLoadsThroughTheLinuxStore)
{
    QTemporaryDir folder;
    const QString source = QStringLiteral(CRAYONED_TEST_DATA "/../../Platform/CalendarStore/fixtures/calendars");
    QDirIterator files(source, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString target = folder.path() + path.mid(source.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(path, target);
    }
    Platform::VdirCalendarStore::Options options;
    options.root = folder.path();
    options.scheduler = &scheduler;
    options.calendar = [] { return Support::Calendar(QStringLiteral("Europe/Berlin")); };
    options.readConsent = [] { return std::optional<bool>(true); };
    auto vdir = std::make_shared<Platform::VdirCalendarStore>(options);
    QSignalSpy skipped(vdir.get(), &Platform::VdirCalendarStore::unreadableFile);
    store.reset();
    CalendarService::Dependencies d;
    d.store = vdir;
    d.now = [] { return utc(2026, 1, 10, 12); };
    d.scheduler = &scheduler;
    d.calendar = [] { return Support::Calendar(QStringLiteral("Europe/Berlin")); };
    d.defaults = &defaults;
    CalendarService real(d);
    real.startObserving();
    real.refresh();

    QStringList titles;
    for (const DayEvent &e : real.eventsOn(utc(2026, 1, 12, 12)))
        titles.append(e.title + (e.isAllDay ? " (all day)" : "") + " @" + e.calendarName.value_or("?"));
    EXPECT_EQ(titles, (QStringList{"Ski trip (all day) @Personal", "Team sync @Work"}));
    const auto ny = real.eventsOn(utc(2026, 1, 15, 12));
    ASSERT_EQ(ny.size(), 1u);
    EXPECT_TRUE(ny[0].isTentative);
    EXPECT_EQ(ny[0].start, utc(2026, 1, 15, 14));
    EXPECT_EQ(real.eventsOn(utc(2026, 1, 16, 12)).at(0).title, QStringLiteral("Untitled"));
    EXPECT_EQ(skipped.count(), 1);
    // The folder holds a file that can't be read: its events may be busy time.
    EXPECT_FALSE(real.canOfferAvailability(utc(2026, 1, 12, 8), utc(2026, 1, 12, 17)));

    // A hold placed through it lands in a new "Crayoned" calendar folder and
    // comes back as the card's own tentative event.
    Cards::Card card;
    card.id = QUuid::createUuid();
    card.promise = QStringLiteral("Send the deck");
    card.due = Cards::DueDate{QStringLiteral("2026-01-20"), std::nullopt, QStringLiteral("Europe/Berlin")};
    const auto id = real.placeHold(card, Support::Calendar(QStringLiteral("Europe/Berlin")));
    ASSERT_TRUE(id) << real.lastError().value_or(QString()).toStdString();
    scheduler.advance(300ms);
    const auto day = real.eventsOn(utc(2026, 1, 20, 12));
    ASSERT_EQ(day.size(), 1u);
    EXPECT_EQ(day[0].id, *id);
    EXPECT_TRUE(day[0].isOurs);
    EXPECT_TRUE(day[0].isTentative);
    EXPECT_EQ(day[0].cardID, card.id);
    EXPECT_EQ(day[0].calendarName, QStringLiteral("Crayoned"));
    EXPECT_EQ(skipped.count(), 1);
    // Its notes are the link and the card's own Markdown brief.
    const QString brief = Cards::CardMarkdown::render(card, std::nullopt,
                                                      {false, false, Support::Calendar(QStringLiteral("Europe/Berlin")),
                                                       Support::currentLocaleName()});
    EXPECT_EQ(vdir->event(*id)->notes,
              Support::Text::trimmedWhitespaceAndNewlines(CalendarService::cardURL(card.id).toString() + "\n\n" + brief));
    EXPECT_TRUE(brief.contains(card.promise));
}
