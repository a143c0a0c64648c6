// What the views, the display, links and the importer do to a card. Every
// change is a new event in the card's log; a calendar hold changes only after
// the calendar has answered, and demo cards never touch the calendar.

#include "Sources/App/AppModel.h"

#include "APPKit/Board/DemoBoard.h"
#include "Sources/App/DemoSourceContext.h"
#include "Sources/Handoff/HandoffBrief.h"
#include "Sources/Messages/ImportedCard.h"
#include "Sources/Services/Analytics.h"
#include "Sources/Services/CardSourceTextStore.h"

#include <QSet>

#include <algorithm>

using Cards::CardEvent;

namespace {

double secondsSince(const QDateTime &from, const QDateTime &now)
{
    return from.isValid() ? double(from.msecsTo(now)) / 1000.0 : 0.0;
}

// The schemes a card's source link may open: the web and the applications
// whose links reopen a source.
bool opensSource(const QUrl &url)
{
    static const QSet<QString> schemes{QStringLiteral("http"),  QStringLiteral("https"), QStringLiteral("notion"),
                                       QStringLiteral("linear"), QStringLiteral("slack"), QStringLiteral("message"),
                                       QStringLiteral("imessage")};
    return url.isValid() && schemes.contains(url.scheme().toLower());
}

bool sameDue(const std::optional<Cards::DueDate> &a, const std::optional<Cards::DueDate> &b)
{
    if (!a || !b)
        return !a && !b;
    return a->date == b->date && a->time == b->time && a->timeZone == b->timeZone;
}

} // namespace

QString AppModel::rawValue(CardOpenVia via)
{
    switch (via) {
    case CardOpenVia::toast: return QStringLiteral("toast");
    case CardOpenVia::calendar: return QStringLiteral("calendar");
    case CardOpenVia::unprompted: return QStringLiteral("unprompted");
    case CardOpenVia::search: return QStringLiteral("search");
    case CardOpenVia::week: return QStringLiteral("week");
    }
    return {};
}

CardEvent AppModel::cardEvent(CardEvent::Actor actor, CardEvent::Payload payload) const
{
    return CardEvent{QUuid::createUuid(), m_env.now(), std::move(actor), std::move(payload)};
}

bool AppModel::isDemoCard(const QUuid &card) const
{
    return settings.demoMode() || onboarding.showingDemo() || Board::DemoBoard::accountSeedIDs().contains(card);
}

bool AppModel::removeHoldOrReport(const Cards::Card &card)
{
    // A hold that can't be removed (access revoked, its file unreadable)
    // never keeps the card from closing: the user is told the entry may
    // still be in the calendar.
    if (calendar.removeHold(*card.holdEventID, card.id))
        return true;
    calendar.reportHoldLeftInCalendar(card.id);
    return false;
}

void AppModel::open(const QUuid &card, CardOpenVia via)
{
    const auto found = board().card(card);
    if (!found)
        return;
    Navigation next = m_navigation;
    next.pane = Navigation::Pane::board;
    setNavigation(next);
    next.selectedCardID = card;
    setNavigation(next);
    if (via == CardOpenVia::toast || via == CardOpenVia::calendar)
        bringMainWindowForward();
    Analytics::cardOpened(rawValue(via), found->hasSource(), secondsSince(found->createdAt, m_env.now()));
}

void AppModel::close(const QUuid &cardID)
{
    auto &store = board();
    const auto card = store.card(cardID);
    if (!card || !card->isOpen())
        return;
    if (card->holdEventID && !isDemoCard(cardID) && removeHoldOrReport(*card))
        store.append(cardEvent(CardEvent::Actor::system(), CardEvent::HoldRemoved{*card->holdEventID}), cardID);
    store.append(cardEvent(CardEvent::Actor::mac(), CardEvent::Closed{}), cardID);
    Analytics::cardClosed(secondsSince(card->createdAt, m_env.now()), card->wasHandedOff(), QStringLiteral("detail"));
    syncSoon();
}

void AppModel::reopen(const QUuid &cardID)
{
    auto &store = board();
    const auto card = store.card(cardID);
    if (!card || card->isOpen())
        return;
    store.append(cardEvent(CardEvent::Actor::mac(), CardEvent::Reopened{}), cardID);
    if (card->due) {
        const auto dueAt = card->due->resolve(m_env.calendar);
        if (dueAt && *dueAt > m_env.now() && !isDemoCard(cardID)) {
            if (const auto current = store.card(cardID)) {
                if (const auto eventID = calendar.placeHold(*current, m_env.calendar))
                    store.append(cardEvent(CardEvent::Actor::system(), CardEvent::HoldPlaced{*eventID}), cardID);
            }
        }
    }
    const double closedFor = card->closedAt ? secondsSince(*card->closedAt, m_env.now()) : 0;
    Analytics::capture(QStringLiteral("card_reopened"), {{QStringLiteral("closed_for_s"), Analytics::wholeSeconds(closedFor)}});
    syncSoon();
}

void AppModel::setNextAction(const std::optional<QString> &text, const QUuid &cardID)
{
    std::optional<QString> value;
    if (text && !text->trimmed().isEmpty())
        value = text->trimmed();
    auto &store = board();
    const auto card = store.card(cardID);
    if (card ? card->nextAction == value : !value)
        return;
    store.append(cardEvent(CardEvent::Actor::mac(), CardEvent::NextActionSet{value}), cardID);
    syncSoon();
}

void AppModel::setDue(const std::optional<Cards::DueDate> &due, const QUuid &cardID)
{
    auto &store = board();
    const auto card = store.card(cardID);
    if (!card || sameDue(card->due, due))
        return;
    store.append(cardEvent(CardEvent::Actor::mac(), CardEvent::DueSet{due}), cardID);
    retryCalendarHold(cardID);
}

void AppModel::retryCalendarHold(const QUuid &cardID)
{
    auto &store = board();
    const auto card = store.card(cardID);
    if (!card)
        return;
    if (isDemoCard(cardID)) {
        syncSoon();
        return;
    }
    const auto system = CardEvent::Actor::system();
    if (card->holdEventID && card->due) {
        const auto eventID = calendar.updateHold(*card->holdEventID, *card, m_env.calendar);
        if (eventID && *eventID != *card->holdEventID) {
            store.append(cardEvent(system, CardEvent::HoldRemoved{*card->holdEventID}), cardID);
            store.append(cardEvent(system, CardEvent::HoldPlaced{*eventID}), cardID);
        }
    } else if (card->holdEventID) {
        if (calendar.removeHold(*card->holdEventID, cardID))
            store.append(cardEvent(system, CardEvent::HoldRemoved{*card->holdEventID}), cardID);
    } else if (card->due) {
        if (const auto eventID = calendar.placeHold(*card, m_env.calendar))
            store.append(cardEvent(system, CardEvent::HoldPlaced{*eventID}), cardID);
    }
    syncSoon();
}

void AppModel::rubOut(const QUuid &cardID)
{
    auto &store = board();
    const auto card = store.card(cardID);
    if (!card)
        return;
    if (card->holdEventID && !isDemoCard(cardID))
        removeHoldOrReport(*card);
    CardSourceTextStore::remove(cardID);
    store.remove(cardID);
    if (m_navigation.selectedCardID == cardID) {
        Navigation next = m_navigation;
        next.selectedCardID.reset();
        setNavigation(next);
    }
    Analytics::capture(QStringLiteral("card_rubbed_out"),
                       {{QStringLiteral("age_s"), Analytics::wholeSeconds(secondsSince(card->createdAt, m_env.now()))},
                        {QStringLiteral("opened"), card->sourceVisits > 0 || card->wasHandedOff()}});
    syncSoon();
}

void AppModel::openSource(const QUuid &cardID)
{
    auto &store = board();
    const auto card = store.card(cardID);
    if (!card || !card->source)
        return;
    const auto &source = *card->source;
    QString via;
    if (source.deepLink) {
        const QUrl link(*source.deepLink);
        if (!opensSource(link) || !m_env.openURL(link))
            return;
        const QString scheme = link.scheme().toLower();
        via = scheme == QLatin1String("http") || scheme == QLatin1String("https") ? QStringLiteral("deeplink")
                                                                                   : QStringLiteral("app_switch_heuristic");
    } else {
        if (!source.bundleID || source.bundleID->isEmpty())
            return;
        const auto running = m_env.runningApplications();
        const auto app = std::find_if(running.begin(), running.end(),
                                      [&](const Platform::RunningApplication &a) { return a.identity == *source.bundleID; });
        if (app == running.end() || !m_env.activateApplication(*app))
            return;
        via = QStringLiteral("app_switch_heuristic");
    }
    store.append(cardEvent(CardEvent::Actor::mac(), CardEvent::SourceVisited{via}), cardID);
    Analytics::cardSourceVisited(via, source.bundleID);
}

std::optional<Cards::CardSourceText> AppModel::sourceText(const Cards::Card &card, bool demo)
{
    if (demo) {
        if (auto text = DemoSourceContext::text(card))
            return text;
    }
    return CardSourceTextStore::load(card.id);
}

std::optional<QString> AppModel::markdown(const QUuid &cardID)
{
    auto &store = board();
    const auto card = store.card(cardID);
    if (!card)
        return std::nullopt;
    const bool demoBoard = settings.demoMode() || onboarding.showingDemo();

    QList<Cards::Card> related;
    for (const auto &other : store.cards())
        if (HandoffBrief::sameThread(*card, other))
            related.append(other);
    std::stable_sort(related.begin(), related.end(),
                     [](const Cards::Card &a, const Cards::Card &b) { return a.createdAt > b.createdAt; });
    if (related.size() > HandoffBrief::maxRelated)
        related.resize(HandoffBrief::maxRelated);

    HandoffBrief::Related pairs;
    pairs.reserve(related.size());
    for (const auto &other : related)
        pairs.append({other, sourceText(other, demoBoard)});
    return HandoffBrief::render(*card, sourceText(*card, isDemoCard(cardID)), pairs, m_env.calendar,
                                Support::currentLocaleName());
}

QCoro::Task<bool> AppModel::handOff(QUuid cardID, Cards::CardHandoff::Target target)
{
    const auto brief = markdown(cardID);
    if (!brief)
        co_return false;
    QPointer<AppModel> self(this);
    const auto error = co_await m_env.handOff(target, cardID, *brief);
    if (!self)
        co_return false;
    const QString kind = Cards::CardHandoff::kindRawValue(target.kind);
    if (error) {
        Analytics::cardHandoff(target.id, kind, false);
        Analytics::failure(QStringLiteral("handoff_failed"), target.id);
        co_return false;
    }
    board().append(cardEvent(CardEvent::Actor::mac(), CardEvent::HandedOff{target.id}), cardID);
    Analytics::cardHandoff(target.id, kind, true);
    syncSoon();
    co_return true;
}

void AppModel::makeImportedCard(const QString &promise, const std::optional<QString> &nextAction, double confidence,
                                const Messages::MessagesDatabase::Row &row)
{
    if (!Messages::makeImportedCard(notes, promise, nextAction, confidence, row))
        return;
    // The raise always tells observers.
    ++m_newCardsBadge;
    emit newCardsBadgeChanged();
}

void AppModel::removeHoldsLeftElsewhere()
{
    const auto &seeds = Board::DemoBoard::accountSeedIDs();
    // Collected first: a removal asks the calendar to reload, never the board.
    QList<std::pair<QUuid, QString>> stale;
    for (const auto &entry : notes.entries()) {
        if (entry.note.kind != Board::Note::Kind::card || !entry.note.card || seeds.contains(entry.note.id()))
            continue;
        const auto card = entry.note.projectedCard();
        if (!card)
            continue;
        const bool gone = entry.deleted || !card->isOpen();
        for (const auto &event : entry.note.card->events()) {
            const auto &value = event.payload.value();
            if (gone) {
                if (const auto *placed = std::get_if<CardEvent::HoldPlaced>(&value))
                    stale.append({card->id, placed->eventID});
            }
            if (const auto *removed = std::get_if<CardEvent::HoldRemoved>(&value))
                stale.append({card->id, removed->eventID});
        }
    }
    if (stale.isEmpty() || calendar.access() != CalendarService::Access::granted)
        return;
    QSet<QString> done;
    for (const auto &[cardID, eventID] : stale) {
        if (eventID.isEmpty() || done.contains(eventID))
            continue;
        done.insert(eventID);
        QString error;
        const auto event = calendar.store().event(eventID, &error);
        // Only an event of this computer's calendar that links to the card.
        if (!event || CalendarService::cardID(*event) != cardID)
            continue;
        calendar.removeHold(eventID, cardID);
    }
}
