// The vdir calendar store on real files: the fixture folder holds events the
// way common calendar programs write them (CRLF lines, VTIMEZONEs, a zone
// known only by its VTIMEZONE, a moved instance, an exception date) and one
// file that isn't iCalendar.

#include "Platform/Linux/VdirCalendarStore.h"
#include "Support/LogCapture.h"
#include "Support/ManualClock.h"
#include "Support/QtPrinters.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Platform::CalendarAuthorization;
using Platform::CalendarEvent;
using Platform::EventAvailability;
using Platform::VdirCalendarStore;

namespace {

const QString weekly = QStringLiteral("work/3B1F0C2A-6F1D-4C55-9D1E-0A1B2C3D4E5F.ics");
const QString dentist = QStringLiteral("work/20260115T140000-dentist@mail.example.org.ics");

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + source.mid(from.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        QFile::copy(source, target);
    }
}

// A copy of the fixture folder with its own store; consent granted.
struct Fixture {
    QTemporaryDir dir;
    QString root = dir.path() + QStringLiteral("/calendars");
    std::optional<bool> consent = true;
    TestSupport::ManualClock clock{utc(2026, 1, 10, 8)};
    TestSupport::FakeScheduler scheduler{clock};

    Fixture(bool withFiles = true)
    {
        if (withFiles)
            copyTree(QStringLiteral(CRAYONED_TEST_DATA "/fixtures/calendars"), root);
        else
            QDir().mkpath(root);
    }

    VdirCalendarStore::Options options(Support::Scheduler *sched = nullptr)
    {
        VdirCalendarStore::Options o;
        o.root = root;
        o.scheduler = sched ? sched : &scheduler;
        o.calendar = [] { return Support::Calendar(QStringLiteral("Europe/Berlin")); };
        o.now = clock.asNow();
        o.readConsent = [this] { return consent; };
        o.writeConsent = [this](bool granted) { consent = granted; };
        return o;
    }

    QString path(const QString &relative) const { return root + QLatin1Char('/') + relative; }
};

QList<CalendarEvent> window(VdirCalendarStore &store)
{
    return store.events(utc(2026, 1, 1), utc(2026, 8, 1));
}

std::map<QString, CalendarEvent> byIdentifier(const QList<CalendarEvent> &events)
{
    std::map<QString, CalendarEvent> out;
    for (const CalendarEvent &e : events)
        out.emplace(e.identifier, e);
    return out;
}

// libical's own reading of a written file.
struct Parsed {
    icalcomponent *root = nullptr;
    explicit Parsed(const QByteArray &text) : root(icalparser_parse_string(text.constData())) {}
    ~Parsed() { if (root) icalcomponent_free(root); }
    icalcomponent *event() const { return icalcomponent_get_first_component(root, ICAL_VEVENT_COMPONENT); }
};

} // namespace

TEST(VdirCalendarStore, LoadsTheFixtureFolderAndSkipsTheFileThatIsNotICalendar)
{
    Fixture fx;
    const QByteArray badBefore = readAll(fx.path(QStringLiteral("personal/shopping-list.ics")));
    VdirCalendarStore store(fx.options());
    QSignalSpy skipped(&store, &VdirCalendarStore::unreadableFile);
    TestSupport::LogCapture log;

    bool complete = true;
    const auto events = byIdentifier(store.events(utc(2026, 1, 1), utc(2026, 8, 1), {}, &complete));
    EXPECT_FALSE(complete); // the unreadable file may hold events
    window(store); // a second reload reports nothing new

    struct Expected {
        QString id;
        std::optional<QString> title;
        QDateTime start, end;
        bool allDay;
        EventAvailability availability;
        bool recurring;
    };
    const auto B = EventAvailability::Busy, F = EventAvailability::Free, T = EventAvailability::Tentative;
    const std::vector<Expected> expected = {
        // Weekly on Mondays, 10:00 Berlin; the 19th is excluded, the 26th moved to 14:30; summer time from 29 March.
        {weekly + "/20260105T090000Z", "Team sync", utc(2026, 1, 5, 9), utc(2026, 1, 5, 9, 30), false, B, true},
        {weekly + "/20260112T090000Z", "Team sync", utc(2026, 1, 12, 9), utc(2026, 1, 12, 9, 30), false, B, true},
        {weekly + "/20260126T090000Z", "Team sync (moved)", utc(2026, 1, 26, 13, 30), utc(2026, 1, 26, 14), false, B, true},
        {weekly + "/20260323T090000Z", "Team sync", utc(2026, 3, 23, 9), utc(2026, 3, 23, 9, 30), false, B, true},
        {weekly + "/20260330T080000Z", "Team sync", utc(2026, 3, 30, 8), utc(2026, 3, 30, 8, 30), false, B, true},
        {weekly + "/20260406T080000Z", "Team sync", utc(2026, 4, 6, 8), utc(2026, 4, 6, 8, 30), false, B, true},
        // A zone named only by the file's VTIMEZONE.
        {dentist, "Dentist", utc(2026, 7, 1, 7), utc(2026, 7, 1, 7, 30), false, B, false},
        // An IANA TZID without a VTIMEZONE.
        {"work/ny-call.ics", "Call with New York", utc(2026, 1, 15, 14), utc(2026, 1, 15, 15), false, T, false},
        // Dates: local midnights of the user's zone, two days.
        {"personal/holiday.ics", "Ski trip", utc(2026, 1, 11, 23), utc(2026, 1, 13, 23), true, F, false},
        {"personal/untitled.ics", std::nullopt, utc(2026, 1, 16, 12), utc(2026, 1, 16, 12, 30), false, F, false},
    };
    for (const Expected &x : expected) {
        SCOPED_TRACE(x.id.toStdString());
        ASSERT_TRUE(events.count(x.id));
        const CalendarEvent &e = events.at(x.id);
        EXPECT_EQ(e.title, x.title);
        EXPECT_EQ(e.start, x.start);
        EXPECT_EQ(e.end, x.end);
        EXPECT_EQ(e.isAllDay, x.allDay);
        EXPECT_EQ(e.availability, x.availability);
        EXPECT_EQ(e.isRecurring, x.recurring);
        EXPECT_EQ(e.calendarIdentifier, x.id.section('/', 0, 0));
    }
    // 13 Mondays of 14 (one excluded), plus four single events.
    EXPECT_EQ(events.size(), 17u);
    EXPECT_FALSE(events.count(weekly + "/20260119T090000Z"));

    const CalendarEvent &first = events.at(weekly + "/20260105T090000Z");
    EXPECT_EQ(first.location, QStringLiteral("Room 4"));
    EXPECT_EQ(first.alarmOffsets, QList<int>{-600});
    EXPECT_EQ(first.timeZone, QStringLiteral("Europe/Berlin"));
    const CalendarEvent &dentistEvent = events.at(dentist);
    EXPECT_EQ(dentistEvent.notes, QStringLiteral("Bring the referral.\nSecond floor."));

    ASSERT_EQ(skipped.count(), 1);
    EXPECT_EQ(skipped.at(0).at(0).toString(), fx.path(QStringLiteral("personal/shopping-list.ics")));
    EXPECT_EQ(store.unreadableFiles(), QStringList{fx.path(QStringLiteral("personal/shopping-list.ics"))});
    // The file's path is logged once, at debug level only.
    EXPECT_EQ(log.text().count(QStringLiteral("shopping-list.ics")), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("events may be missing")));

    // Asked to rewrite or remove it, the store refuses and leaves it as it is.
    CalendarEvent overwrite;
    overwrite.identifier = QStringLiteral("personal/shopping-list.ics");
    overwrite.title = QStringLiteral("x");
    overwrite.start = utc(2026, 1, 1, 9);
    overwrite.end = utc(2026, 1, 1, 10);
    EXPECT_FALSE(store.saveEvent(overwrite));
    EXPECT_FALSE(store.removeEvent(overwrite.identifier));
    EXPECT_EQ(readAll(fx.path(QStringLiteral("personal/shopping-list.ics"))), badBefore);
}

TEST(VdirCalendarStore, InstancesKeepTheirIdentifiersAndReadBackOneByOne)
{
    Fixture fx;
    VdirCalendarStore first(fx.options());
    VdirCalendarStore second(fx.options());
    QStringList a, b;
    for (const CalendarEvent &e : window(first))
        a.append(e.identifier);
    for (const CalendarEvent &e : window(second))
        b.append(e.identifier);
    EXPECT_EQ(a, b);

    struct Case {
        QString id;
        std::optional<QDateTime> start;
    };
    const std::vector<Case> cases = {
        {weekly + "/20260112T090000Z", utc(2026, 1, 12, 9)},
        {weekly + "/20260126T090000Z", utc(2026, 1, 26, 13, 30)}, // the moved instance
        {weekly, utc(2026, 1, 5, 9)},                             // the series itself
        {weekly + "/20260119T090000Z", std::nullopt},             // excluded
        {weekly + "/20260113T090000Z", std::nullopt},             // not an occurrence
        {weekly + "/20260420T080000Z", std::nullopt},             // after COUNT ran out
        {"personal/holiday.ics", utc(2026, 1, 11, 23)},
        {"personal/holiday.ics/20260112", std::nullopt},          // not recurring
        {"personal/missing.ics", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        const auto e = second.event(c.id);
        ASSERT_EQ(e.has_value(), c.start.has_value());
        if (e) {
            EXPECT_EQ(e->start, *c.start);
            EXPECT_EQ(e->identifier, c.id);
        }
    }
}

TEST(VdirCalendarStore, ChangesOneInstanceOfASeriesAndKeepsTheRest)
{
    Fixture fx;
    VdirCalendarStore store(fx.options());
    auto instance = store.event(weekly + "/20260112T090000Z");
    ASSERT_TRUE(instance);
    instance->title = QStringLiteral("Team sync, short");
    instance->end = instance->start.addSecs(900);
    QString error;
    ASSERT_TRUE(store.saveEvent(*instance, &error)) << error.toStdString();
    ASSERT_TRUE(store.removeEvent(weekly + "/20260202T090000Z", &error)) << error.toStdString();
    ASSERT_TRUE(store.removeEvent(weekly + "/20260126T090000Z", &error)) << error.toStdString(); // the moved one

    VdirCalendarStore fresh(fx.options());
    const auto events = byIdentifier(window(fresh));
    ASSERT_TRUE(events.count(weekly + "/20260112T090000Z"));
    EXPECT_EQ(events.at(weekly + "/20260112T090000Z").title, QStringLiteral("Team sync, short"));
    EXPECT_EQ(events.at(weekly + "/20260112T090000Z").end, utc(2026, 1, 12, 9, 15));
    EXPECT_EQ(events.at(weekly + "/20260105T090000Z").title, QStringLiteral("Team sync"));
    EXPECT_EQ(events.at(weekly + "/20260105T090000Z").end, utc(2026, 1, 5, 9, 30));
    EXPECT_FALSE(events.count(weekly + "/20260202T090000Z"));
    EXPECT_FALSE(events.count(weekly + "/20260126T090000Z"));
    EXPECT_TRUE(events.count(weekly + "/20260209T090000Z"));
    // What the store doesn't model stays in the file.
    EXPECT_TRUE(readAll(fx.path(weekly)).contains("X-APPLE-TRAVEL-ADVISORY-BEHAVIOR:AUTOMATIC"));
}

TEST(VdirCalendarStore, AHoldRoundTripsThroughLibical)
{
    Fixture fx;
    VdirCalendarStore store(fx.options());
    const QString notes = QStringLiteral("crayoned://card/9f1c2d3e-4b5a-6978-8a9b-0c1d2e3f4a5b\n\n# Send the deck\n- Due 10 Mar, 09:00");
    CalendarEvent hold;
    hold.calendarIdentifier = QStringLiteral("personal");
    hold.title = QStringLiteral("Send the deck; call back, later");
    hold.start = utc(2026, 3, 10, 8);
    hold.end = utc(2026, 3, 10, 8, 30);
    hold.timeZone = QStringLiteral("Europe/Berlin");
    hold.availability = EventAvailability::Tentative;
    hold.url = QUrl(QStringLiteral("crayoned://card/9f1c2d3e-4b5a-6978-8a9b-0c1d2e3f4a5b"));
    hold.notes = notes;
    hold.alarmOffsets = {-900};
    QString error;
    ASSERT_TRUE(store.saveEvent(hold, &error)) << error.toStdString();

    // Written inside the calendar's folder under a UUID name.
    ASSERT_TRUE(QRegularExpression(QStringLiteral("^personal/[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.ics$"))
                    .match(hold.identifier).hasMatch())
        << hold.identifier.toStdString();
    const QByteArray text = readAll(fx.path(hold.identifier));

    Parsed parsed(text);
    ASSERT_TRUE(parsed.root);
    icalcomponent *ev = parsed.event();
    ASSERT_TRUE(ev);
    icalproperty *dtstart = icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY);
    EXPECT_STREQ(icalparameter_get_tzid(icalproperty_get_first_parameter(dtstart, ICAL_TZID_PARAMETER)), "Europe/Berlin");
    EXPECT_STREQ(icaltime_as_ical_string(icalproperty_get_dtstart(dtstart)), "20260310T090000");
    EXPECT_STREQ(icaltime_as_ical_string(icalcomponent_get_dtend(ev)), "20260310T093000");
    EXPECT_EQ(icalcomponent_get_status(ev), ICAL_STATUS_TENTATIVE);
    EXPECT_STREQ(icalproperty_get_url(icalcomponent_get_first_property(ev, ICAL_URL_PROPERTY)),
                 "crayoned://card/9f1c2d3e-4b5a-6978-8a9b-0c1d2e3f4a5b");
    EXPECT_EQ(QString::fromUtf8(icalcomponent_get_description(ev)), notes);
    EXPECT_EQ(QString::fromUtf8(icalcomponent_get_summary(ev)), *hold.title);
    icalcomponent *alarm = icalcomponent_get_first_component(ev, ICAL_VALARM_COMPONENT);
    ASSERT_TRUE(alarm);
    const icaltriggertype trigger = icalproperty_get_trigger(icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY));
    EXPECT_EQ(icaldurationtype_as_int(trigger.duration), -900);
    EXPECT_TRUE(icalcomponent_get_first_component(parsed.root, ICAL_VTIMEZONE_COMPONENT));

    // And the store reads back what it wrote.
    VdirCalendarStore fresh(fx.options());
    const auto back = fresh.event(hold.identifier);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, hold);
}

TEST(VdirCalendarStore, ASecondProcessSeesAHoldAfterTheChangeSignal)
{
    Fixture fx;
    QProcess peer;
    peer.setProcessChannelMode(QProcess::SeparateChannels);
    peer.start(QStringLiteral(CALENDAR_STORE_PEER), {fx.root});
    ASSERT_TRUE(peer.waitForStarted());
    ASSERT_TRUE(peer.waitForReadyRead(20000));
    ASSERT_EQ(peer.readLine().trimmed(), QByteArray("ready"));

    VdirCalendarStore store(fx.options(&Support::Scheduler::system()));
    CalendarEvent hold;
    hold.calendarIdentifier = QStringLiteral("work");
    hold.title = QStringLiteral("Review the contract");
    hold.start = utc(2026, 2, 3, 8);
    hold.end = utc(2026, 2, 3, 8, 30);
    hold.availability = EventAvailability::Tentative;
    ASSERT_TRUE(store.saveEvent(hold));

    ASSERT_TRUE(peer.waitForFinished(20000));
    const QString seen = QString::fromUtf8(peer.readAllStandardOutput());
    EXPECT_TRUE(seen.contains(hold.identifier + QStringLiteral(" Review the contract 2026-02-03T08:00:00Z")))
        << seen.toStdString() << peer.readAllStandardError().toStdString();
}

TEST(VdirCalendarStore, RewritingAnEventKeepsItsFileAndWhatTheStoreDoesNotModel)
{
    Fixture fx;
    VdirCalendarStore store(fx.options());
    auto event = store.event(dentist);
    ASSERT_TRUE(event);
    event->title = QStringLiteral("Dentist (new time)");
    event->start = utc(2026, 7, 2, 7);
    event->end = utc(2026, 7, 2, 8);
    QString error;
    ASSERT_TRUE(store.saveEvent(*event, &error)) << error.toStdString();
    EXPECT_EQ(event->identifier, dentist);

    const QByteArray text = readAll(fx.path(dentist));
    for (const char *kept : {"UID:040000008200E00074C5B7101A82E00800000000", "X-MICROSOFT-CDO-BUSYSTATUS:BUSY",
                             "PRIORITY:5", "TZID:W. Europe Standard Time"})
        EXPECT_TRUE(text.contains(kept)) << kept;
    const auto back = VdirCalendarStore(fx.options()).event(dentist);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->title, QStringLiteral("Dentist (new time)"));
    EXPECT_EQ(back->start, utc(2026, 7, 2, 7));
    EXPECT_EQ(back->end, utc(2026, 7, 2, 8));
    EXPECT_EQ(back->notes, event->notes);
}

TEST(VdirCalendarStore, NeverWritesOutsideTheRoot)
{
    Fixture fx;
    QTemporaryDir outside;
    QFile victim(outside.path() + QStringLiteral("/x.ics"));
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write(readAll(fx.path(QStringLiteral("work/ny-call.ics"))));
    victim.close();
    const QByteArray victimBefore = readAll(victim.fileName());
    // A calendar folder and an event file that are links to the outside.
    ASSERT_TRUE(QFile::link(outside.path(), fx.path(QStringLiteral("linked"))));
    ASSERT_TRUE(QFile::link(victim.fileName(), fx.path(QStringLiteral("work/linked.ics"))));

    VdirCalendarStore store(fx.options());
    const QString up = QStringLiteral("../") + QFileInfo(outside.path()).fileName();
    const QStringList identifiers = {
        up + QStringLiteral("/x.ics"),
        QStringLiteral("linked/x.ics"),
        QStringLiteral("work/linked.ics"),
        QStringLiteral("work/../../x.ics"),
        QStringLiteral("work/ny-call.ics/../../x.ics"),
        QStringLiteral("/work/ny-call.ics"),
        QStringLiteral("work/.hidden.ics"),
        QStringLiteral("work"),
    };
    for (const QString &id : identifiers) {
        SCOPED_TRACE(id.toStdString());
        EXPECT_FALSE(store.event(id));
        CalendarEvent e;
        e.identifier = id;
        e.title = QStringLiteral("x");
        e.start = utc(2026, 1, 1, 9);
        e.end = utc(2026, 1, 1, 10);
        EXPECT_FALSE(store.saveEvent(e));
        EXPECT_FALSE(store.removeEvent(id));
    }
    for (const QString &calendar : {QStringLiteral("linked"), up, QStringLiteral(".."), QString()}) {
        CalendarEvent e;
        e.calendarIdentifier = calendar;
        e.title = QStringLiteral("../../x");
        e.start = utc(2026, 1, 1, 9);
        e.end = utc(2026, 1, 1, 10);
        EXPECT_FALSE(store.saveEvent(e)) << calendar.toStdString();
    }
    EXPECT_EQ(readAll(victim.fileName()), victimBefore);
    EXPECT_EQ(QDir(outside.path()).entryList(QDir::Files), QStringList{"x.ics"});
}

TEST(VdirCalendarStore, AccessIsTheUsersConsent)
{
    Fixture fx;
    fx.consent.reset();
    auto options = fx.options();
    std::optional<bool> promptAnswer;
    int prompts = 0;
    options.askConsent = [&](const QString &, std::function<void(bool)> answer) {
        ++prompts;
        answer(*promptAnswer);
    };
    VdirCalendarStore store(options);
    EXPECT_EQ(store.authorizationStatus(), CalendarAuthorization::NotDetermined);
    // Nothing is read or written before the user agrees.
    EXPECT_TRUE(window(store).isEmpty());
    EXPECT_TRUE(store.calendars().isEmpty());
    CalendarEvent e;
    e.calendarIdentifier = QStringLiteral("work");
    e.start = utc(2026, 1, 1, 9);
    e.end = utc(2026, 1, 1, 10);
    EXPECT_FALSE(store.saveEvent(e));
    EXPECT_FALSE(store.createCalendar(QStringLiteral("Crayoned"), VdirCalendarStore::sourceIdentifier));
    EXPECT_EQ(QDir(fx.path(QStringLiteral("work"))).entryList(QDir::Files).size(), 5);

    struct Case {
        bool answer;
        CalendarAuthorization status;
    };
    for (const Case &c : {Case{false, CalendarAuthorization::Denied}, Case{true, CalendarAuthorization::FullAccess}}) {
        promptAnswer = c.answer;
        std::optional<bool> granted;
        store.requestFullAccess([&](bool yes, const QString &error) {
            EXPECT_TRUE(error.isEmpty());
            granted = yes;
        });
        EXPECT_EQ(granted, c.answer);
        EXPECT_EQ(fx.consent, c.answer);
        EXPECT_EQ(store.authorizationStatus(), c.status);
    }
    EXPECT_EQ(prompts, 2);
    EXPECT_EQ(window(store).size(), 17);
    // Once granted it is not asked again.
    store.requestFullAccess([](bool yes, const QString &) { EXPECT_TRUE(yes); });
    EXPECT_EQ(prompts, 2);

    options.askConsent = nullptr;
    fx.consent.reset();
    VdirCalendarStore mute(options);
    QString failure;
    mute.requestFullAccess([&](bool, const QString &error) { failure = error; });
    EXPECT_FALSE(failure.isEmpty());
}

TEST(VdirCalendarStore, CreatesCalendarsUnderUuidNames)
{
    Fixture fx(false);
    VdirCalendarStore store(fx.options());
    EXPECT_FALSE(store.defaultCalendarForNewEvents());
    const auto created = store.createCalendar(QStringLiteral("../Crayoned"), VdirCalendarStore::sourceIdentifier);
    ASSERT_TRUE(created);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f-]{36}$")).match(created->identifier).hasMatch());
    EXPECT_EQ(created->title, QStringLiteral("../Crayoned"));
    EXPECT_EQ(readAll(fx.path(created->identifier + QStringLiteral("/displayname"))), QByteArray("../Crayoned"));
    EXPECT_EQ(store.calendars(), QList<Platform::CalendarInfo>{*created});
    EXPECT_EQ(store.calendar(created->identifier), created);
    EXPECT_EQ(store.defaultCalendarForNewEvents(), created);
    EXPECT_FALSE(store.createCalendar(QStringLiteral("x"), QStringLiteral("elsewhere")));
    EXPECT_EQ(QDir(fx.dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"calendars"});
}

TEST(VdirCalendarStore, ABurstOfFileChangesIsOneSignal)
{
    Fixture fx;
    VdirCalendarStore store(fx.options());
    QSignalSpy changed(&store, &VdirCalendarStore::changed);
    const QByteArray ny = readAll(fx.path(QStringLiteral("work/ny-call.ics")));
    for (int i = 0; i < 3; ++i) {
        QFile f(fx.path(QStringLiteral("personal/copy-%1.ics").arg(i)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(ny);
    }
    QFile::remove(fx.path(QStringLiteral("work/ny-call.ics")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fx.scheduler.pendingCount() > 0; }, 10000));
    QTest::qWait(200); // let the rest of the burst's notifications arrive
    EXPECT_EQ(changed.count(), 0);
    fx.scheduler.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(fx.scheduler.pendingCount(), 0u);

    // A calendar folder made later is watched too.
    QDir().mkpath(fx.path(QStringLiteral("later")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fx.scheduler.pendingCount() > 0; }, 10000));
    fx.scheduler.advance(std::chrono::milliseconds(100));
    QFile f(fx.path(QStringLiteral("later/a.ics")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ny);
    f.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fx.scheduler.pendingCount() > 0; }, 10000));
    fx.scheduler.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(changed.count(), 3);
}

namespace {

// A calendar file of the given VEVENT bodies (CRLF lines).
QByteArray calendarFile(const QStringList &events)
{
    QString text = QStringLiteral("BEGIN:VCALENDAR\nVERSION:2.0\nPRODID:-//Crayoned tests//EN\n");
    for (const QString &body : events)
        text += QStringLiteral("BEGIN:VEVENT\nDTSTAMP:20251201T000000Z\n") + body + QStringLiteral("END:VEVENT\n");
    text += QStringLiteral("END:VCALENDAR\n");
    return text.replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toUtf8();
}

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

} // namespace

TEST(VdirCalendarStore, AnswersSayWhenEventsMayBeMissing)
{
    Fixture fx(false);
    writeFile(fx.path(QStringLiteral("work/one.ics")),
              calendarFile({QStringLiteral("UID:one\nDTSTART:20260112T090000Z\nDTEND:20260112T100000Z\n")}));
    VdirCalendarStore store(fx.options());
    const auto query = [&] {
        bool complete = false;
        const auto events = store.events(utc(2026, 1, 1), utc(2026, 8, 1), {}, &complete);
        return std::pair{events.size(), complete};
    };
    EXPECT_EQ(query(), (std::pair{qsizetype(1), true}));

    writeFile(fx.path(QStringLiteral("work/bad.ics")), "not a calendar");
    EXPECT_EQ(query(), (std::pair{qsizetype(1), false}));
    QString error;
    EXPECT_EQ(store.event(QStringLiteral("work/bad.ics"), &error), std::nullopt);
    EXPECT_FALSE(error.isEmpty()); // may exist: not the same as no such event
    error.clear();
    EXPECT_EQ(store.event(QStringLiteral("work/absent.ics"), &error), std::nullopt);
    EXPECT_TRUE(error.isEmpty());
    QFile::remove(fx.path(QStringLiteral("work/bad.ics")));
    EXPECT_EQ(query(), (std::pair{qsizetype(1), true}));

    // No calendar folder at all: nothing can be vouched for.
    ASSERT_TRUE(QDir(fx.root).removeRecursively());
    EXPECT_EQ(query(), (std::pair{qsizetype(0), false}));
}

// Ten minutely rules from long before the window: expansion stops at the
// file's budget, shows the first occurrences and reports the file once.
TEST(VdirCalendarStore, RecurrencesBeyondTheBudgetAreCutAndReported)
{
    Fixture fx(false);
    QStringList bodies;
    for (int i = 0; i < 10; ++i)
        bodies << QStringLiteral("UID:m%1\nDTSTART:20251201T000000Z\nDTEND:20251201T000100Z\nRRULE:FREQ=MINUTELY\n").arg(i);
    const QString path = fx.path(QStringLiteral("work/minutely.ics"));
    writeFile(path, calendarFile(bodies));
    writeFile(fx.path(QStringLiteral("work/one.ics")),
              calendarFile({QStringLiteral("UID:one\nDTSTART:20260112T090000Z\nDTEND:20260112T100000Z\n")}));
    VdirCalendarStore store(fx.options());
    QSignalSpy reported(&store, &VdirCalendarStore::unreadableFile);

    for (int reload = 0; reload < 2; ++reload) {
        bool complete = true;
        const auto events = store.events(utc(2025, 12, 1), utc(2026, 8, 1), {}, &complete);
        EXPECT_FALSE(complete);
        EXPECT_LE(events.size(), Platform::ICalendarFile::Budget::fileOccurrences + 1);
        EXPECT_TRUE(byIdentifier(events).count(QStringLiteral("work/minutely.ics/20251201T000000Z")));
        EXPECT_TRUE(byIdentifier(events).count(QStringLiteral("work/one.ics"))); // other files still load
    }
    ASSERT_EQ(reported.count(), 1);
    EXPECT_EQ(reported.at(0).at(0).toString(), path);

    // An instance beyond what the budget reaches may exist: not "no such event".
    QString error;
    EXPECT_EQ(store.event(QStringLiteral("work/minutely.ics/20260601T000000Z"), &error), std::nullopt);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(store.event(QStringLiteral("work/minutely.ics/20251201T000500Z")));
}

// libical takes 30 February as a date; such an instance could never be
// found again, so it is left out and the file reported.
TEST(VdirCalendarStore, AnInstanceWhoseRecurrenceIdIsNoDateIsLeftOut)
{
    Fixture fx(false);
    const QString path = fx.path(QStringLiteral("work/weekly.ics"));
    writeFile(path, calendarFile({
        QStringLiteral("UID:w\nDTSTART;VALUE=DATE:20260202\nRRULE:FREQ=WEEKLY;COUNT=5\nSUMMARY:Weekly\n"),
        QStringLiteral("UID:w\nRECURRENCE-ID;VALUE=DATE:20260230\nDTSTART;VALUE=DATE:20260301\nSUMMARY:Moved\n"),
    }));
    VdirCalendarStore store(fx.options());
    QSignalSpy reported(&store, &VdirCalendarStore::unreadableFile);
    bool complete = true;
    const auto events = store.events(utc(2026, 1, 1), utc(2026, 8, 1), {}, &complete);
    EXPECT_EQ(events.size(), 5);
    for (const CalendarEvent &e : events) {
        SCOPED_TRACE(e.identifier.toStdString());
        EXPECT_EQ(e.title, QStringLiteral("Weekly"));
        EXPECT_TRUE(store.event(e.identifier)); // every instance can be opened again
    }
    EXPECT_FALSE(complete);
    ASSERT_EQ(reported.count(), 1);
    EXPECT_EQ(reported.at(0).at(0).toString(), path);
}

TEST(VdirCalendarStore, AlarmOffsetsThatDontFitAreLeftOut)
{
    Fixture fx(false);
    writeFile(fx.path(QStringLiteral("work/long.ics")), calendarFile({QStringLiteral(
        "UID:long\nDTSTART:19900101T000000Z\nDTEND:20220101T000000Z\n"
        "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:x\nTRIGGER;RELATED=END:P3000W\nEND:VALARM\n"
        "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:x\nTRIGGER;RELATED=END:-P11688D\nEND:VALARM\n"
        "BEGIN:VALARM\nACTION:DISPLAY\nDESCRIPTION:x\nTRIGGER:-PT15M\nEND:VALARM\n")}));
    VdirCalendarStore store(fx.options());
    const auto events = store.events(utc(2000, 1, 1), utc(2001, 1, 1));
    ASSERT_EQ(events.size(), 1);
    // 32 years less 11,688 days is 0 seconds after the start.
    EXPECT_EQ(events[0].alarmOffsets, (QList<int>{0, -900}));
}

// A store that has answered before gives its last answer again while the
// folder is unchanged; after any change it answers as a fresh store does.
TEST(VdirCalendarStore, ARepeatedQuerySeesEveryChangeAFreshStoreSees)
{
    Fixture fx(false);
    QString zone = QStringLiteral("Europe/Berlin");
    const auto options = [&] {
        VdirCalendarStore::Options o = fx.options();
        o.calendar = [&zone] { return Support::Calendar(zone); };
        return o;
    };
    const auto eventBody = [](const char *uid, const char *title) {
        return QStringLiteral("UID:%1\nDTSTART;TZID=Europe/Berlin:20260112T090000\nDTEND;TZID=Europe/Berlin:20260112T100000\n"
                              "SUMMARY:%2\n")
            .arg(QLatin1String(uid), QLatin1String(title));
    };
    writeFile(fx.path(QStringLiteral("work/one.ics")), calendarFile({eventBody("one", "Title A")}));
    writeFile(fx.path(QStringLiteral("home/two.ics")),
              calendarFile({eventBody("two", "Weekly") + QStringLiteral("RRULE:FREQ=WEEKLY;COUNT=4\n")}));
    QDateTime from = utc(2026, 1, 1), to = utc(2026, 8, 1);
    VdirCalendarStore store(options());
    const auto same = [&](const char *step) {
        SCOPED_TRACE(step);
        bool complete = false, freshComplete = false;
        const QList<CalendarEvent> events = store.events(from, to, {}, &complete);
        VdirCalendarStore fresh(options());
        EXPECT_EQ(events, fresh.events(from, to, {}, &freshComplete));
        EXPECT_EQ(complete, freshComplete);
        EXPECT_EQ(store.events(from, to, {}, &complete), events) << "asked again";
        return events;
    };
    ASSERT_EQ(same("first").size(), 5);

    // The same size, a later modification time.
    const QString one = fx.path(QStringLiteral("work/one.ics"));
    const QDateTime modified = QFileInfo(one).lastModified();
    writeFile(one, calendarFile({eventBody("one", "Title B")}));
    QFile file(one);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(modified.addSecs(1), QFileDevice::FileModificationTime));
    file.close();
    const auto titled = same("rewritten");
    EXPECT_TRUE(std::any_of(titled.begin(), titled.end(),
                            [](const CalendarEvent &e) { return e.title == QStringLiteral("Title B"); }));

    writeFile(fx.path(QStringLiteral("work/three.ics")), calendarFile({eventBody("three", "Added")}));
    EXPECT_EQ(same("added").size(), 6);
    writeFile(fx.path(QStringLiteral("work/bad.ics")), "not a calendar");
    same("unreadable file");
    ASSERT_TRUE(QFile::remove(fx.path(QStringLiteral("work/bad.ics"))));
    ASSERT_TRUE(QFile::remove(fx.path(QStringLiteral("work/three.ics"))));
    EXPECT_EQ(same("removed").size(), 5);

    to = utc(2026, 1, 20);
    EXPECT_EQ(same("smaller window").size(), 3);
    zone = QStringLiteral("America/New_York");
    same("other zone");

    CalendarEvent hold;
    hold.calendarIdentifier = QStringLiteral("work");
    hold.title = QStringLiteral("Hold");
    hold.start = utc(2026, 1, 13, 8);
    hold.end = utc(2026, 1, 13, 9);
    ASSERT_TRUE(store.saveEvent(hold));
    EXPECT_EQ(same("saved").size(), 4);
    ASSERT_TRUE(store.removeEvent(hold.identifier));
    EXPECT_EQ(same("removed by the store").size(), 3);

    ASSERT_TRUE(QDir(fx.path(QStringLiteral("home"))).removeRecursively());
    EXPECT_EQ(same("calendar gone").size(), 1);
}
