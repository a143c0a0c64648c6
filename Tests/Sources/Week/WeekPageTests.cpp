#include "WeekFixture.h"

#include "APPKit/Board/NotesStore.h"
#include "Sources/Week/MiniMonthModel.h"
#include "Sources/Week/WeekPage.h"
#include "Sources/Week/WeekWording.h"
#include "APPKit/Cards/CardEvent.h"

#include <QCoreApplication>
#include <QTimer>

using namespace WeekTest;
using namespace Week;
using namespace std::chrono_literals;

namespace {

const QString kFreeBusy = QStringLiteral("api/google/freebusy");

QUuid cardID(int n)
{
    return QUuid::fromString(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0')));
}

Cards::Card openCard(int n, Cards::Card::Status status = Cards::Card::Status::open)
{
    Cards::Card c;
    c.id = cardID(n);
    c.promise = QStringLiteral("Send the deck");
    c.status = status;
    return c;
}

bool spinUntil(const std::function<bool()> &done)
{
    bool expired = false;
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [&] { expired = true; });
    safety.start(20s);
    while (!done() && !expired)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

class WeekPageTest : public WeekFixture {
protected:
    WeekFocus week{clock.now()};
    std::unique_ptr<Board::NotesStore> board;
    QStringList calls;
    QList<QUrl> opened;
    bool openAnswer = true;
    std::unique_ptr<WeekPage> page;

    void SetUp() override
    {
        WeekFixture::SetUp();
        board = std::make_unique<Board::NotesStore>(dir.path() + QStringLiteral("/notes.json"), Support::Calendar(zone));
        WeekActions actions;
        actions.week = [this] { return week; };
        actions.setWeek = [this](const WeekFocus &f) { week = f; };
        actions.board = [this]() -> Board::NotesStore & { return *board; };
        actions.open = [this](const QUuid &card, const QString &via) {
            calls << QStringLiteral("open %1 %2").arg(card.toString(QUuid::WithoutBraces), via);
        };
        actions.setDue = [this](const std::optional<Cards::DueDate> &due, const QUuid &card) {
            calls << QStringLiteral("setDue %1 %2 %3 %4")
                         .arg(due->date, due->time.value_or("-"), due->timeZone, card.toString(QUuid::WithoutBraces));
        };
        WeekPage::Environment env(*local, *google, std::move(actions));
        env.now = clock.asNow();
        env.calendar = [] { return Support::Calendar(zone); };
        env.localeName = locale;
        env.scheduler = &scheduler;
        env.openURL = [this](const QUrl &url) {
            opened << url;
            return openAnswer;
        };
        env.canOpenCalendarDay = [] { return false; };
        page = std::make_unique<WeekPage>(std::move(env));
    }
    void TearDown() override { page.reset(); }

    qsizetype fetches() const { return session.backend.requests(kFreeBusy).size(); }
};

TEST_F(WeekPageTest, TheLoopRefetchesEvery45SecondsOverTheCalendarWeek)
{
    // The week in which Berlin moves its clocks: 167 hours from Monday to Monday.
    clock.set(at(2026, 3, 24, 10));
    week = WeekFocus(clock.now());
    connectGoogle();
    session.backend.on(kFreeBusy, [](const TestSupport::StubBackend::Request &) {
        return TestSupport::StubBackend::Answer::json(200, QJsonObject{{"busy", QJsonArray{}}});
    });
    page->shown();
    ASSERT_TRUE(spinUntil([&] { return fetches() >= 1 && google->busyFetchedAt(); }));
    const auto first = session.backend.requests(kFreeBusy).front().json;
    EXPECT_EQ(first.value("windowStart").toString(), "2026-03-22T23:00:00Z");
    EXPECT_EQ(first.value("windowEnd").toString(), "2026-03-29T22:00:00Z");
    const qsizetype afterShow = fetches();

    // "Today" inside the shown week moves the focused day only.
    page->goToToday();
    scheduler.advance(44s);
    QCoreApplication::processEvents();
    EXPECT_EQ(fetches(), afterShow);
    EXPECT_TRUE(google->busyFetchedAt());

    clock.advance(1s);
    scheduler.advance(1s);
    EXPECT_FALSE(google->busyFetchedAt()); // cleared before the fetch
    ASSERT_TRUE(spinUntil([&] { return fetches() == afterShow + 1 && google->busyFetchedAt(); }));

    page->hidden();
    clock.advance(100s);
    scheduler.advance(100s);
    QCoreApplication::processEvents();
    EXPECT_EQ(fetches(), afterShow + 1);
    EXPECT_EQ(scheduler.pendingCount(), 0u);

    // Showing it again starts over, and a new week fetches that week.
    page->shown();
    page->shift(1);
    ASSERT_TRUE(spinUntil([&] {
        const auto all = session.backend.requests(kFreeBusy);
        return !all.isEmpty() && all.back().json.value("windowStart").toString() == "2026-03-29T22:00:00Z";
    }));
}

TEST_F(WeekPageTest, NoticeAndBanner)
{
    // Nothing connected: the banner alone.
    EXPECT_TRUE(page->showsCalendarAsk());
    EXPECT_EQ(page->notice(), WeekPage::Notice::none);

    // A device that never connected Google fails its status check offline:
    // nothing is hidden, so there is no notice once the agenda shows.
    session.backend.script(QStringLiteral("api/google/status"), TestSupport::StubBackend::Answer::json(503, QJsonObject{}));
    run(google->refreshStatus());
    grantLocal();
    ASSERT_TRUE(google->lastError());
    EXPECT_FALSE(page->showsCalendarAsk());
    EXPECT_EQ(page->notice(), WeekPage::Notice::none);
    EXPECT_FALSE(page->sections()[6].gaps.empty());

    // A connected Google whose fetch failed hides its availability.
    connectGoogle();
    session.backend.script(kFreeBusy, TestSupport::StubBackend::Answer::json(503, QJsonObject{}));
    run(page->refreshGoogleBusy());
    EXPECT_EQ(page->notice(), WeekPage::Notice::availability);
    EXPECT_EQ(page->availabilityText(), "Couldn't reach Google Calendar. Availability is hidden until refreshed.");

    // The sample week's notice takes its place.
    page->setSampleWeek(true);
    EXPECT_EQ(page->notice(), WeekPage::Notice::sampleWeek);
}

TEST(WeekNoticeTest, AvailabilityTextNeverDoublesItsFullStop)
{
    EXPECT_EQ(availabilityNotice(GoogleCalendarService::pollTimedOutText),
              "Google didn't finish connecting. Try again, or check the browser tab. Availability is hidden until "
              "refreshed.");
    EXPECT_EQ(availabilityNotice(GoogleCalendarService::revokedText),
              QStringLiteral("Google access expired \u2014 reconnect to keep the week accurate. Availability is hidden "
                             "until refreshed."));
}

TEST_F(WeekPageTest, EventRowsOpenTheirCardOrTheDetail)
{
    const Cards::CardEvent created{cardID(90), clock.now(), Cards::CardEvent::Actor::mac(),
                                   Cards::CardEvent::Created{"Call the landlord", std::nullopt, std::nullopt,
                                                             std::nullopt, std::nullopt}};
    const QUuid card = board->addCard(cardID(1), created)->id;
    DayEvent hold;
    hold.id = "own/1";
    hold.title = "Call the landlord";
    hold.start = at(2026, 3, 10, 15);
    hold.end = at(2026, 3, 10, 15, 30);
    hold.isOurs = true;
    hold.cardID = card;

    page->eventRowTapped(hold);
    EXPECT_EQ(calls, QStringList{"open " + card.toString(QUuid::WithoutBraces) + " week"});
    EXPECT_FALSE(page->selectedEvent());

    DayEvent other = hold; // a card that is not on this board
    other.cardID = cardID(2);
    page->eventRowTapped(other);
    EXPECT_EQ(page->selectedEvent(), other);
    const EventRowLook look = eventRowLook(other, false, berlinCalendar(), locale);
    EXPECT_EQ(look.subtitle, Wording::holdWithCard);
    EXPECT_EQ(look.tooltip, Wording::openThisCard);

    DayEvent foreign = hold; // a link outside the own calendar is ignored
    foreign.isOurs = false;
    calls.clear();
    page->eventRowTapped(foreign);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(eventRowLook(foreign, false, berlinCalendar(), locale).tooltip, Wording::viewEventDetails);
}

TEST_F(WeekPageTest, EventDetailActionsAndFootnotes)
{
    DayEvent meeting;
    meeting.id = "work/1";
    meeting.title = "Planning";
    meeting.start = at(2026, 3, 10, 10);
    meeting.end = at(2026, 3, 10, 11);
    meeting.calendarName = QString();
    meeting.location = QString();

    const struct {
        const char *url;
        bool link;
    } links[] = {{"https://meet.example.org/x", true}, {"http://example.org", true}, {"mailto:a@example.org", false},
                 {"HTTPS://meet.example.org/x", true}, // the URL parser lower-cases schemes
                 {"ftp://example.org/x", false}};
    for (const auto &c : links) {
        meeting.eventURL = QUrl(QString::fromLatin1(c.url));
        EXPECT_EQ(page->detail(meeting).link.has_value(), c.link) << c.url;
    }

    EventDetail d = page->detail(meeting);
    EXPECT_EQ(d.dateLine, "Tuesday, 10 March 2026");
    EXPECT_EQ(d.timeLine, QStringLiteral("10:00 \u2013 11:00"));
    EXPECT_EQ(d.calendarLine, QString()); // shown, with the symbol alone
    EXPECT_FALSE(d.locationLine);
    EXPECT_FALSE(d.openTitle); // no calendar application opens at a day here
    EXPECT_EQ(d.footnote, Wording::usualFootnote);
    EXPECT_EQ(eventDetail(meeting, false, true, berlinCalendar(), locale).openTitle, Wording::showDayInCalendar);
    EXPECT_EQ(openAddress(meeting, "calendar.google.com")->toString(), "calshow:794826000.0");

    // Google busy blocks open Google Calendar in the browser.
    DayEvent busy;
    busy.id = "google-busy-1.0-2.0";
    busy.title = Wording::googleBusyTitle;
    busy.start = meeting.start;
    busy.end = meeting.end;
    EXPECT_EQ(page->detail(busy).openTitle, Wording::openGoogleCalendar);
    page->openEventInCalendar(busy);
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://calendar.google.com/calendar/u/0/r")});
    EXPECT_FALSE(page->calendarOpenFailed());

    openAnswer = false;
    page->openEventInCalendar(busy);
    EXPECT_EQ(page->detail(busy).footnote, Wording::openFailedFootnote);
    page->eventDetailShown();
    EXPECT_EQ(page->detail(busy).footnote, Wording::usualFootnote);

    for (const char *host : {"calendar.google.com/evil", "user@calendar.google.com", "", "calendar.google.com:8080"})
        EXPECT_FALSE(googleCalendarAddress(QString::fromLatin1(host))) << host;

    DayEvent sample = meeting;
    sample.id = "sample-1.0";
    const EventDetail s = eventDetail(sample, true, true, berlinCalendar(), locale);
    EXPECT_FALSE(s.hasActionRow);
    EXPECT_EQ(s.footnote, Wording::sampleFootnote);

    DayEvent allDay = meeting;
    allDay.isAllDay = true;
    EXPECT_EQ(page->detail(allDay).timeLine, Wording::allDay);
}

TEST_F(WeekPageTest, PickingACardSetsItsDueTimeThenOpensIt)
{
    const TimeSlot gap(at(2026, 3, 5, 10, 30), at(2026, 3, 5, 11, 45));
    page->setSelectedGap(gap);
    const QUuid card = cardID(1);
    page->pick(gap, card);
    const QString id = card.toString(QUuid::WithoutBraces);
    EXPECT_EQ(calls, (QStringList{"setDue 2026-03-05 10:30 Europe/Berlin " + id, "open " + id + " week"}));
    EXPECT_FALSE(page->selectedGap());

    EXPECT_EQ(dueDate(TimeSlot(at(2026, 3, 5, 9, 5, 42), at(2026, 3, 5, 10)), berlinCalendar()).time, "09:05");
    EXPECT_EQ(slotLine(gap, berlinCalendar(), locale), QStringLiteral("5 Mar 2026 \u00B7 10:30 \u2013 11:45"));

    const QList<Cards::Card> cards{openCard(3, Cards::Card::Status::closed), openCard(4)};
    EXPECT_EQ(offeredCards(cards).size(), 1);
    EXPECT_EQ(gapBody(false, true, offeredCards({cards[0]})), GapBody::noCards);
    EXPECT_EQ(gapBody(false, true, offeredCards(cards)), GapBody::cards);
    EXPECT_EQ(gapBody(false, false, offeredCards(cards)), GapBody::connect);
    EXPECT_EQ(gapBody(true, true, offeredCards(cards)), GapBody::sample);

    page->setSampleWeek(true);
    page->setSelectedGap(gap);
    page->leaveSample();
    EXPECT_FALSE(page->selectedGap());
    EXPECT_FALSE(page->sampleWeek());
}

TEST(MiniMonthTest, GridShiftAndFocus)
{
    const Support::Calendar calendar = berlinCalendar();
    MiniMonthModel month(WeekFocus(at(2026, 1, 31, 12)), calendar, at(2026, 2, 10, 12), locale);
    const auto days = month.monthDays();
    ASSERT_EQ(days.size(), 6u + 28u);
    EXPECT_FALSE(days[5]);
    EXPECT_EQ(berlinText(*days[6]), "2026-02-01 00:00");
    EXPECT_EQ(berlinText(*days.back()), "2026-02-28 00:00");
    EXPECT_EQ(month.title(), "February 2026");

    MiniMonthModel june(WeekFocus(at(2026, 6, 3)), calendar, at(2026, 6, 3), locale);
    EXPECT_TRUE(june.monthDays().front().has_value());

    MiniMonthModel shifting(WeekFocus(at(2026, 1, 31)), calendar, at(2026, 1, 31, 12), locale);
    shifting.shift(1);
    EXPECT_EQ(berlinText(shifting.shownMonth()), "2026-02-28 12:00");

    // The month follows the focus only when it moves to another month.
    month.setFocus(WeekFocus(at(2026, 2, 20)));
    EXPECT_EQ(berlinText(month.shownMonth()), "2026-02-10 12:00");
    month.setFocus(WeekFocus(at(2026, 4, 2)));
    EXPECT_EQ(berlinText(month.shownMonth()), "2026-04-02 00:00");

    // Marks: focused day, its Monday-to-Sunday week across the month's edge, today.
    MiniMonthModel marks(WeekFocus(at(2026, 4, 2)), calendar, at(2026, 4, 1, 9), locale);
    const auto focused = marks.cell(at(2026, 4, 2), at(2026, 4, 1, 9));
    EXPECT_TRUE(focused.isFocused);
    EXPECT_EQ(focused.accessibleName, "Thursday, 2 April");
    EXPECT_TRUE(marks.cell(at(2026, 3, 30), at(2026, 4, 1, 9)).inShownWeek);
    EXPECT_FALSE(marks.cell(at(2026, 4, 6), at(2026, 4, 1, 9)).inShownWeek);
    EXPECT_TRUE(marks.cell(at(2026, 4, 1), at(2026, 4, 1, 9)).isToday);
}

} // namespace
