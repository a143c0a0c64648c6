// Writing side of the calendar service: card links, the own calendar, card
// holds and confirmed events, with their sentences and failure kinds.

#include "CalendarServiceFixture.h"

using namespace std::chrono_literals;

namespace {

const QString uuidText = QStringLiteral("0b5f6c1e-1d2a-4e8f-9a7b-3c4d5e6f7a8b");
const QUuid cardUUID = QUuid::fromString(uuidText);
const Support::Calendar berlin(QStringLiteral("Europe/Berlin"));

Cards::Card makeCard(const QString &promise = QStringLiteral("Send Maya the deck"),
                     std::optional<Cards::DueDate> due = Cards::DueDate{QStringLiteral("2026-03-10"), std::nullopt,
                                                                        QStringLiteral("Europe/Berlin")},
                     QUuid id = cardUUID)
{
    Cards::Card card;
    card.id = id;
    card.promise = promise;
    card.due = std::move(due);
    return card;
}

} // namespace

class CalendarHoldsTest : public CalendarServiceTest {
protected:
    void SetUp() override
    {
        CalendarServiceTest::SetUp();
        store->addCalendar(QStringLiteral("home"), QStringLiteral("Home"));
        store->setDefaultCalendar(QStringLiteral("home"));
        grant();
    }

    std::optional<Platform::CalendarEvent> stored(const std::optional<QString> &id) const
    {
        return id ? store->event(*id) : std::nullopt;
    }
};

TEST(CalendarCardLinks, ReadOnlyExactCardLinks)
{
    const QString upper = uuidText.toUpper();
    struct Case {
        std::optional<QString> text;
        bool found;
    };
    const Case cases[] = {
        {"crayoned://card/" + uuidText, true},
        {"  crayoned://card/" + upper + "\t", true},
        {"crayoned://card/" + uuidText + "/", true},
        {std::nullopt, false},
        {QString(), false},
        {"crayoned://cards/" + uuidText, false},
        {"crayoned://card/" + uuidText + "/x", false},
        {"crayoned://card/{" + uuidText + "}", false},
        {"CRAYONED://card/" + uuidText, false},
        {"crayoned://CARD/" + uuidText, false},
        {"crayoned://card/", false},
        {"crayoned://card/" + uuidText.left(35), false},
        {"\ncrayoned://card/" + uuidText, false}, // line breaks are not trimmed
        {"https://card/" + uuidText, false},
        {"crayoned:card/" + uuidText, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.value_or("<none>").toStdString());
        const auto id = CalendarService::cardID(c.text);
        EXPECT_EQ(id.value_or(QUuid()), c.found ? cardUUID : QUuid());
    }
    EXPECT_EQ(CalendarService::cardURL(cardUUID).toString(), "crayoned://card/" + uuidText);
    EXPECT_EQ(CalendarService::cardID(CalendarService::cardURL(cardUUID).toString()), cardUUID);
}

TEST(CalendarCardLinks, AnEventCarriesItsLinkInItsURLOrFirstNotesLine)
{
    const QString link = "crayoned://card/" + uuidText;
    struct Case {
        std::optional<QUrl> url;
        std::optional<QString> notes;
        bool found;
    };
    const Case cases[] = {
        {QUrl(link), std::nullopt, true},
        {std::nullopt, "\n\n" + link + "\n\n> Send the deck\n", true},
        {QUrl("https://example.com/meeting"), link + "\nmore", true},
        {std::nullopt, "Agenda\n" + link, false},
        {std::nullopt, std::nullopt, false},
        {std::nullopt, QStringLiteral("\n\n"), false},
    };
    for (const Case &c : cases) {
        Platform::CalendarEvent e;
        e.url = c.url;
        e.notes = c.notes;
        EXPECT_EQ(CalendarService::cardID(e).has_value(), c.found) << c.notes.value_or("<none>").toStdString();
    }
}

TEST_F(CalendarHoldsTest, AHoldIsATentativeHalfHourAtNineWithItsLinkAndBrief)
{
    const auto id = service->placeHold(makeCard(), berlin);
    ASSERT_TRUE(id);
    const auto hold = stored(id);
    ASSERT_TRUE(hold);
    EXPECT_EQ(hold->title, QStringLiteral("Send Maya the deck"));
    EXPECT_EQ(hold->start, utc(2026, 3, 10, 8)); // 09:00 in Berlin
    EXPECT_EQ(hold->end, utc(2026, 3, 10, 8, 30));
    EXPECT_EQ(hold->timeZone, QStringLiteral("Europe/Berlin"));
    EXPECT_EQ(hold->availability, Availability::Tentative);
    EXPECT_EQ(hold->alarmOffsets, QList<int>{-900});
    EXPECT_EQ(hold->url, QUrl("crayoned://card/" + uuidText));
    // Placed notes are trimmed: no closing line break.
    EXPECT_EQ(hold->notes, "crayoned://card/" + uuidText + "\n\n> Send Maya the deck\n\n- Status: open");
    // The own calendar was made in the default calendar's source and remembered.
    const auto own = store->calendar(hold->calendarIdentifier);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->title, QStringLiteral("Crayoned"));
    EXPECT_EQ(defaults.stringValue(CalendarService::ownedIdentifierKey), own->identifier);
    EXPECT_EQ(service->lastError(), std::nullopt);
    EXPECT_EQ(service->errorCardID(), std::nullopt);
    // The reload follows 300 ms later.
    const int queries = store->eventQueryCount();
    scheduler.advance(300ms);
    EXPECT_EQ(store->eventQueryCount(), queries + 1);
    ASSERT_EQ(service->events().size(), 1u);
    EXPECT_TRUE(service->events()[0].isOurs);
}

TEST_F(CalendarHoldsTest, HoldTitlesKeepSixtyCharacters)
{
    const QString sixty = QString(59, QLatin1Char('a')) + QStringLiteral("e\u0301"); // the last one is two code units
    struct Case {
        QString promise;
        QString title;
    };
    const Case cases[] = {
        {sixty, sixty},
        {sixty + "b", sixty + QChar(0x2026)},
        {QString(61, QLatin1Char('x')), QString(60, QLatin1Char('x')) + QChar(0x2026)},
        {QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(stored(service->placeHold(makeCard(c.promise), berlin))->title, c.title);
}

TEST_F(CalendarHoldsTest, PlacingAHoldThatCannotBePlaced)
{
    // No due date, or one that does not resolve: nothing happens at all.
    service->placeHold(makeCard(QStringLiteral("x"), std::nullopt, QUuid::createUuid()), berlin); // sets nothing
    store->setSaveFailure(QStringLiteral("disk full"));
    ASSERT_FALSE(service->placeHold(makeCard(), berlin));
    EXPECT_EQ(service->lastError(), CalendarService::holdSaveFailedText);
    EXPECT_EQ(service->errorCardID(), cardUUID);
    for (const auto &due : {std::optional<Cards::DueDate>(), std::optional<Cards::DueDate>(Cards::DueDate{
                                                                  QStringLiteral("someday"), std::nullopt, QStringLiteral("Europe/Berlin")})}) {
        EXPECT_FALSE(service->placeHold(makeCard(QStringLiteral("y"), due, QUuid::createUuid()), berlin));
        EXPECT_EQ(service->lastError(), CalendarService::holdSaveFailedText);
        EXPECT_EQ(service->errorCardID(), cardUUID);
    }
    EXPECT_EQ(recorded().filter("failure"), QStringList{"failure:hold_save_failed"});
    store->setSaveFailure(std::nullopt);

    // The own calendar can't be made.
    store->setCreateCalendarFailure(QStringLiteral("read-only"));
    defaults.remove(CalendarService::ownedIdentifierKey);
    store->removeCalendar(store->calendars().last().identifier);
    EXPECT_FALSE(service->placeHold(makeCard(), berlin));
    EXPECT_EQ(service->lastError(), CalendarService::ownCalendarFailedText);
    EXPECT_EQ(service->errorCardID(), cardUUID);
    EXPECT_EQ(recorded().last(), QStringLiteral("failure:our_calendar_create_failed"));
    store->setCreateCalendarFailure(std::nullopt);

    // No access.
    store->setAuthorizationStatus(Platform::CalendarAuthorization::Denied);
    service->refreshAccess();
    const int saves = store->saveCount();
    EXPECT_FALSE(service->placeHold(makeCard(), berlin));
    EXPECT_EQ(service->lastError(), CalendarService::placeWithoutAccessText);
    EXPECT_EQ(service->errorCardID(), cardUUID);
    EXPECT_EQ(store->saveCount(), saves);
}

TEST_F(CalendarHoldsTest, TheOwnCalendarIsFoundByItsIdentifierThenByItsLinkedEvents)
{
    const QString link = "crayoned://card/" + uuidText;
    store->addCalendar(QStringLiteral("stale"), QStringLiteral("Crayoned"));  // only an old linked event
    store->addCalendar(QStringLiteral("plain"), QStringLiteral("Crayoned"));  // no linked event
    store->addCalendar(QStringLiteral("linked"), QStringLiteral("Crayoned")); // a linked event in the window
    auto old = event(QStringLiteral("old"), QStringLiteral("stale"), clock.now().addDays(-91), clock.now().addDays(-91).addSecs(1800));
    old.url = QUrl(link);
    auto recent = event(QStringLiteral("recent"), QStringLiteral("linked"), clock.now().addDays(-3), clock.now().addDays(-3).addSecs(1800));
    recent.notes = link;
    store->addEvent(old);
    store->addEvent(event(QStringLiteral("other"), QStringLiteral("plain"), clock.now(), clock.now().addSecs(600)));
    store->addEvent(recent);

    // A stored identifier whose calendar is gone leads to adoption.
    defaults.setValue(CalendarService::ownedIdentifierKey, QStringLiteral("deleted"));
    EXPECT_EQ(service->ourCalendar(false)->identifier, QStringLiteral("linked"));
    EXPECT_EQ(defaults.stringValue(CalendarService::ownedIdentifierKey), QStringLiteral("linked"));

    // Once stored, the calendar stays the own one even when renamed.
    store->removeCalendar(QStringLiteral("linked"));
    store->addCalendar(QStringLiteral("linked"), QStringLiteral("Renamed"));
    EXPECT_EQ(service->ourCalendar(false)->identifier, QStringLiteral("linked"));

    // Without a usable one: none, unless creating is allowed.
    store->removeCalendar(QStringLiteral("linked"));
    EXPECT_FALSE(service->ourCalendar(false));
    const auto created = service->ourCalendar(true);
    ASSERT_TRUE(created);
    EXPECT_FALSE(QStringList({"stale", "plain", "linked"}).contains(created->identifier));
    EXPECT_EQ(defaults.stringValue(CalendarService::ownedIdentifierKey), created->identifier);
}

TEST_F(CalendarHoldsTest, UpdatingAHold)
{
    const auto id = service->placeHold(makeCard(), berlin);
    ASSERT_TRUE(id);
    // The user marked it busy and changed its alarm: those stay.
    auto edited = *stored(id);
    edited.availability = Availability::Busy;
    edited.alarmOffsets = {-3600};
    store->saveEvent(edited);

    auto moved = makeCard(QStringLiteral("Send Maya the final deck"),
                          Cards::DueDate{QStringLiteral("2026-03-12"), QStringLiteral("14:30"), QStringLiteral("Europe/Berlin")});
    EXPECT_EQ(service->updateHold(*id, moved, berlin), id);
    const auto hold = *stored(id);
    EXPECT_EQ(hold.start, utc(2026, 3, 12, 13, 30));
    EXPECT_EQ(hold.end, utc(2026, 3, 12, 14));
    EXPECT_EQ(hold.title, QStringLiteral("Send Maya the final deck"));
    EXPECT_EQ(hold.availability, Availability::Busy);
    EXPECT_EQ(hold.alarmOffsets, QList<int>{-3600});
    // Rewritten notes keep the brief's closing line break.
    EXPECT_EQ(hold.notes, "crayoned://card/" + uuidText + "\n\n> Send Maya the final deck\n\n- Status: open\n");
    EXPECT_EQ(service->errorCardID(), cardUUID);
    EXPECT_EQ(service->lastError(), std::nullopt);

    // A failed save keeps the event as it was.
    store->setSaveFailure(QStringLiteral("disk full"));
    EXPECT_FALSE(service->updateHold(*id, makeCard(), berlin));
    EXPECT_EQ(service->lastError(), CalendarService::holdUpdateFailedText);
    EXPECT_EQ(recorded().last(), QStringLiteral("failure:hold_update_failed"));
    store->setSaveFailure(std::nullopt);

    // Moved to another calendar by the user: refused, untouched.
    auto elsewhere = *stored(id);
    elsewhere.calendarIdentifier = QStringLiteral("home");
    store->saveEvent(elsewhere);
    EXPECT_FALSE(service->updateHold(*id, makeCard(), berlin));
    EXPECT_EQ(service->lastError(), CalendarService::notThisCardsHoldText);
    EXPECT_EQ(*stored(id), elsewhere);

    // Another card's hold: refused too.
    const auto other = service->placeHold(makeCard(QStringLiteral("Other"), makeCard().due, QUuid::createUuid()), berlin);
    EXPECT_FALSE(service->updateHold(*other, makeCard(), berlin));
    EXPECT_EQ(service->lastError(), CalendarService::notThisCardsHoldText);

    // Deleted by the user: a fresh hold takes its place.
    const auto lost = service->placeHold(makeCard(), berlin);
    store->removeEvent(*lost);
    const auto replacement = service->updateHold(*lost, makeCard(), berlin);
    ASSERT_TRUE(replacement);
    EXPECT_NE(*replacement, *lost);
    EXPECT_EQ(CalendarService::cardID(*stored(replacement)), cardUUID);

    // The due date was cleared: the hold goes.
    EXPECT_FALSE(service->updateHold(*replacement, makeCard(QStringLiteral("x"), std::nullopt), berlin));
    EXPECT_FALSE(stored(replacement));

    store->setAuthorizationStatus(Platform::CalendarAuthorization::Denied);
    service->refreshAccess();
    EXPECT_FALSE(service->updateHold(*other, makeCard(), berlin));
    EXPECT_EQ(service->lastError(), CalendarService::updateWithoutAccessText);
}

TEST_F(CalendarHoldsTest, RemovingAHold)
{
    const auto id = service->placeHold(makeCard(), berlin);
    const auto other = service->placeHold(makeCard(QStringLiteral("Other"), makeCard().due, QUuid::createUuid()), berlin);
    ASSERT_TRUE(id && other);

    EXPECT_FALSE(service->removeHold(*other, cardUUID));
    EXPECT_EQ(service->lastError(), CalendarService::notAHoldText);
    EXPECT_TRUE(stored(other));

    store->setRemoveFailure(QStringLiteral("busy"));
    EXPECT_FALSE(service->removeHold(*id, cardUUID));
    EXPECT_EQ(service->lastError(), CalendarService::holdRemoveFailedText);
    EXPECT_EQ(recorded().last(), QStringLiteral("failure:hold_remove_failed"));
    store->setRemoveFailure(std::nullopt);

    EXPECT_TRUE(service->removeHold(*id, cardUUID));
    EXPECT_FALSE(stored(id));
    EXPECT_EQ(service->lastError(), std::nullopt);
    // Already gone counts as removed.
    service->placeHold(makeCard(QStringLiteral("x"), std::nullopt), berlin);
    store->setSaveFailure(QStringLiteral("disk full"));
    service->placeHold(makeCard(), berlin);
    ASSERT_TRUE(service->lastError());
    const QUuid second = QUuid::createUuid();
    EXPECT_TRUE(service->removeHold(*id, second));
    EXPECT_EQ(service->lastError(), std::nullopt);
    EXPECT_EQ(service->errorCardID(), second);

    store->setAuthorizationStatus(Platform::CalendarAuthorization::Denied);
    service->refreshAccess();
    EXPECT_FALSE(service->removeHold(*other, cardUUID));
    EXPECT_EQ(service->lastError(), CalendarService::removeWithoutAccessText);
}

TEST_F(CalendarHoldsTest, AHoldThatCantBeReadIsNeitherGoneNorPlacedAgain)
{
    const auto id = service->placeHold(makeCard(), berlin);
    ASSERT_TRUE(id);
    const int saves = store->saveCount();
    store->setReadFailure(QStringLiteral("the event's file can't be read"));

    EXPECT_FALSE(service->removeHold(*id, cardUUID));
    EXPECT_EQ(service->lastError(), CalendarService::holdRemoveFailedText);
    EXPECT_EQ(recorded().last(), QStringLiteral("failure:hold_remove_failed"));

    EXPECT_FALSE(service->updateHold(*id, makeCard(), berlin));
    EXPECT_EQ(service->lastError(), CalendarService::holdUpdateFailedText);
    EXPECT_EQ(recorded().last(), QStringLiteral("failure:hold_update_failed"));

    EXPECT_EQ(store->saveCount(), saves);
    EXPECT_EQ(store->removeCount(), 0);
    EXPECT_EQ(store->allEvents().size(), 1);
}

TEST_F(CalendarHoldsTest, ConfirmedEventsAndTheirUndo)
{
    service->placeHold(makeCard(), berlin);
    store->setSaveFailure(QStringLiteral("x"));
    service->placeHold(makeCard(), berlin);
    store->setSaveFailure(std::nullopt);
    ASSERT_EQ(service->errorCardID(), cardUUID);

    const auto id = service->createConfirmedEvent(QStringLiteral("Call with Maya"), utc(2026, 3, 11, 15), utc(2026, 3, 11, 15, 30),
                                                  std::nullopt, QUrl(QStringLiteral("https://mail.example.com/t/1")));
    ASSERT_TRUE(id);
    EXPECT_EQ(service->errorCardID(), std::nullopt);
    EXPECT_EQ(service->lastError(), std::nullopt);
    const auto confirmed = *stored(id);
    EXPECT_EQ(confirmed.availability, Availability::Busy);
    EXPECT_TRUE(confirmed.alarmOffsets.isEmpty());
    EXPECT_EQ(confirmed.notes, std::nullopt);
    EXPECT_EQ(confirmed.url, QUrl(QStringLiteral("https://mail.example.com/t/1")));
    EXPECT_EQ(confirmed.title, QStringLiteral("Call with Maya"));

    // Undo refuses an event outside the own calendar, silently.
    store->addEvent(event(QStringLiteral("theirs"), QStringLiteral("home"), utc(2026, 3, 11, 9), utc(2026, 3, 11, 10)));
    EXPECT_FALSE(service->removeOwnedEvent(QStringLiteral("theirs")));
    EXPECT_EQ(service->lastError(), std::nullopt);
    store->setRemoveFailure(QStringLiteral("busy"));
    EXPECT_FALSE(service->removeOwnedEvent(*id));
    EXPECT_EQ(service->lastError(), CalendarService::undoFailedText);
    EXPECT_EQ(recorded().last(), QStringLiteral("failure:confirmed_event_undo_failed"));
    store->setRemoveFailure(std::nullopt);
    // An event that can't be read may still be there: not "already gone".
    store->setReadFailure(QStringLiteral("the event's file can't be read"));
    EXPECT_FALSE(service->removeOwnedEvent(*id));
    EXPECT_EQ(service->lastError(), CalendarService::undoFailedText);
    EXPECT_EQ(recorded().last(), QStringLiteral("failure:confirmed_event_undo_failed"));
    store->setReadFailure(std::nullopt);
    EXPECT_TRUE(stored(id));
    EXPECT_TRUE(service->removeOwnedEvent(*id));
    EXPECT_TRUE(service->removeOwnedEvent(*id)); // already gone
    EXPECT_EQ(service->lastError(), std::nullopt);

    store->setSaveFailure(QStringLiteral("x"));
    EXPECT_FALSE(service->createConfirmedEvent(QStringLiteral("t"), utc(2026, 3, 11, 15), utc(2026, 3, 11, 16), {}, {}));
    EXPECT_EQ(service->lastError(), CalendarService::confirmSaveFailedText);
    EXPECT_EQ(recorded().last(), QStringLiteral("failure:confirmed_event_save_failed"));

    store->setAuthorizationStatus(Platform::CalendarAuthorization::Denied);
    service->refreshAccess();
    EXPECT_FALSE(service->createConfirmedEvent(QStringLiteral("t"), utc(2026, 3, 11, 15), utc(2026, 3, 11, 16), {}, {}));
    EXPECT_EQ(service->lastError(), CalendarService::confirmWithoutAccessText);
    EXPECT_FALSE(service->removeOwnedEvent(QStringLiteral("theirs")));
}
