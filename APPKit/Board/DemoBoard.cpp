#include "APPKit/Board/DemoBoard.h"

#include "APPKit/Cards/CardEvent.h"
#include "APPKit/Cards/CardSource.h"
#include "APPKit/Cards/DueDate.h"
#include "APPKit/Support/Hashing.h"
#include "APPKit/Support/Json.h"

#include <QFileInfo>
#include <QUrl>
#include <array>

namespace Board::DemoBoard {

namespace {

using Cards::CardEvent;

constexpr int none = -1;

// One sample row: a dictation of the user's, and for 12 of them the card
// made from it. Times are wall-clock times on the seeding calendar.
struct Row {
    int daysAgo = 0;
    int hour = 0;
    int minute = 0;
    const char *dictation = nullptr;
    const char *promise = nullptr; // a verbatim part of the dictation
    const char *nextAction = nullptr;
    int dueDaysFromCreation = none; // days after the dictation
    const char *dueTime = nullptr; // "HH:mm"
    double confidence = 0;
    const char *kind = nullptr;
    const char *app = nullptr;
    const char *bundleID = nullptr;
    const char *windowTitle = nullptr;
    const char *threadHint = nullptr;
    const char *deepLink = nullptr;
    const char *captured = nullptr;
    int closedDaysAgo = none;
    bool held = false;
};

// The texts are used character for character: the central model finds its
// conversation texts by these thread hints.
const std::array<Row, 21> rows{{
        // 0
        {.daysAgo = 2,
         .hour = 15,
         .minute = 18,
         .dictation = "After the client review, the approved Halcyon launch scope is $42k. The earlier $48k estimate is superseded.",
         .promise = "the approved Halcyon launch scope is $42k",
         .nextAction = "Use the approved scope in the client introduction",
         .confidence = 0.98,
         .kind = "decision",
         .app = "Slack",
         .bundleID = "com.tinyspeck.slackmacgap",
         .windowTitle = "#halcyon-launch — Kestrel Studio",
         .threadHint = "#halcyon-launch",
         .deepLink = "slack://channel",
         .captured = "Elena: The original estimate in my notes is $48k.\nJonas: Approved revision is $42k after the review. Use that number from now on."},
        // 1
        {.daysAgo = 5,
         .hour = 10,
         .minute = 12,
         .dictation = "The working estimate for the Halcyon launch is $48k pending the scope review.",
         .promise = "The working estimate for the Halcyon launch is $48k",
         .nextAction = "Replace this estimate after the scope review",
         .confidence = 0.93,
         .kind = "decision",
         .app = "Gmail",
         .bundleID = "com.google.Chrome",
         .windowTitle = "Halcyon scope estimate — Gmail",
         .threadHint = "Odile Marsh",
         .deepLink = "https://mail.google.com/",
         .captured = "Odile: Please use the $48k working estimate until the scope review is complete.",
         .closedDaysAgo = 2},
        // 2
        {.daysAgo = 6,
         .hour = 8,
         .minute = 42,
         .dictation = "Morning — yep all good for Thursday. I'll send through the updated deck by Wednesday arvo so you've got time to read it before we talk.",
         .promise = "I'll send through the updated deck by Wednesday arvo",
         .nextAction = "Export the deck to PDF and send to Zofia",
         .dueDaysFromCreation = 2,
         .dueTime = "16:00",
         .confidence = 0.94,
         .kind = "deliverable",
         .app = "Messages",
         .bundleID = "com.apple.MobileSMS",
         .windowTitle = "Zofia Vartan",
         .threadHint = "Zofia Vartan",
         .deepLink = "imessage://",
         .captured = "Zofia: hey — are we still on for Thursday? keen to see where the deck landed\nZofia: no rush if it's not ready",
         .closedDaysAgo = 3},
        // 3
        {.daysAgo = 6,
         .hour = 9,
         .minute = 15,
         .dictation = "Rewrite this paragraph so it's shorter and drop the second sentence entirely.",
         .confidence = 0.91,
         .kind = "deliverable",
         .app = "Notion",
         .bundleID = "notion.id",
         .windowTitle = "Q3 planning — Notion",
         .threadHint = "Q3 planning"},
        // 4
        {.daysAgo = 6,
         .hour = 11,
         .minute = 3,
         .dictation = "Thanks for flagging that. Leave it with me — I'll take a look at the migration script this week and let you know if it's a blocker.",
         .promise = "I'll take a look at the migration script this week",
         .nextAction = "Review the migration script and reply in the thread",
         .dueDaysFromCreation = 4,
         .confidence = 0.88,
         .kind = "reply",
         .app = "Slack",
         .bundleID = "com.tinyspeck.slackmacgap",
         .windowTitle = "#eng-platform — Brightlane",
         .threadHint = "#eng-platform",
         .deepLink = "slack://channel",
         .captured = "Zud: heads up, the 0014 migration is taking ~40s on staging\nZud: might be fine but wanted someone else's eyes on it"},
        // 5
        {.daysAgo = 5,
         .hour = 10,
         .minute = 20,
         .dictation = "Hi Felix, thanks for reaching out. I'm not looking at the moment but happy to keep in touch — I'll add you on here.",
         .confidence = 0.91,
         .kind = "deliverable",
         .app = "Safari",
         .bundleID = "com.apple.Safari",
         .windowTitle = "Messaging | LinkedIn",
         .threadHint = "Felix Grange",
         .deepLink = "https://www.linkedin.com/messaging/"},
        // 6
        {.daysAgo = 5,
         .hour = 14,
         .minute = 8,
         .dictation = "Yeah I reckon that works. I'll ring the plumber tomorrow morning and get a quote for the whole bathroom, not just the leak.",
         .promise = "I'll ring the plumber tomorrow morning",
         .nextAction = "Call the plumber and ask for a full bathroom quote",
         .dueDaysFromCreation = 1,
         .dueTime = "09:00",
         .confidence = 0.93,
         .kind = "call",
         .app = "Messages",
         .bundleID = "com.apple.MobileSMS",
         .windowTitle = "Wren",
         .threadHint = "Wren",
         .captured = "Wren: did the guy ever get back to you about the leak\nWren: it's still doing the thing",
         .held = true},
        // 7
        {.daysAgo = 5,
         .hour = 16,
         .minute = 45,
         .dictation = "Can you clean this up and make it sound less formal.",
         .confidence = 0.91,
         .kind = "deliverable",
         .app = "Mail",
         .bundleID = "com.apple.mail",
         .windowTitle = "Re: Contract — Tidewell",
         .threadHint = "Re: Contract"},
        // 8
        {.daysAgo = 4,
         .hour = 9,
         .minute = 30,
         .dictation = "Sorry for the delay on this. I'll get you the signed contract back by Friday and I'll copy in Noor so she's across it too.",
         .promise = "I'll get you the signed contract back by Friday",
         .nextAction = "Sign the contract and reply, copying Noor",
         .dueDaysFromCreation = 2,
         .dueTime = "17:00",
         .confidence = 0.96,
         .kind = "deliverable",
         .app = "Mail",
         .bundleID = "com.apple.mail",
         .windowTitle = "Re: Contract — Tidewell Services",
         .threadHint = "Re: Contract",
         .deepLink = "message://",
         .captured = "Talia Roskam wrote:\n> Just following up on the contract — no pressure, but our finance team\n> would like it before end of month if possible.",
         .held = true},
        // 9
        {.daysAgo = 4,
         .hour = 13,
         .minute = 12,
         .dictation = "Let's catch up sometime in the next few weeks, it's been ages.",
         .confidence = 0.91,
         .kind = "deliverable",
         .app = "Messages",
         .bundleID = "com.apple.MobileSMS",
         .windowTitle = "Vaz Brandt",
         .threadHint = "Vaz Brandt"},
        // 10
        {.daysAgo = 4,
         .hour = 15,
         .minute = 55,
         .dictation = "Good spot. I'll push a fix for the timezone bug before standup tomorrow and add a regression test so it doesn't come back.",
         .promise = "I'll push a fix for the timezone bug before standup tomorrow",
         .nextAction = "Fix the DST offset and open a PR with a regression test",
         .dueDaysFromCreation = 1,
         .dueTime = "09:30",
         .confidence = 0.95,
         .kind = "deliverable",
         .app = "Linear",
         .bundleID = "com.linear",
         .windowTitle = "ENG-482 — Dates shift by an hour in April",
         .threadHint = "ENG-482",
         .deepLink = "linear://",
         .captured = "ENG-482 · Dates shift by an hour in April\nReported by Rhea · 3 comments\nRepro: set TZ to Australia/Sydney, create an event on 5 Apr",
         .closedDaysAgo = 3},
        // 11
        {.daysAgo = 3,
         .hour = 8,
         .minute = 5,
         .dictation = "Morning all — running about ten minutes late, start without me.",
         .confidence = 0.91,
         .kind = "deliverable",
         .app = "Slack",
         .bundleID = "com.tinyspeck.slackmacgap",
         .windowTitle = "#standup — Brightlane",
         .threadHint = "#standup"},
        // 12
        {.daysAgo = 3,
         .hour = 11,
         .minute = 40,
         .dictation = "That's a fair point about pricing. I'll put together a one-pager on the tiers by Monday and we can go from there.",
         .promise = "I'll put together a one-pager on the tiers by Monday",
         .nextAction = "Draft the pricing one-pager",
         .dueDaysFromCreation = 4,
         .dueTime = "10:00",
         .confidence = 0.92,
         .kind = "deliverable",
         .app = "Google Chrome",
         .bundleID = "com.google.Chrome",
         .windowTitle = "Intro call: Fairlow — Google Meet",
         .threadHint = "Fairlow",
         .captured = "Talia: finding a better employee engagement tool is a priority for Q2\nTalia: what does pricing look like at our size?",
         .held = true},
        // 13
        {.daysAgo = 3,
         .hour = 17,
         .minute = 22,
         .dictation = "No worries at all, take your time.",
         .confidence = 0.91,
         .kind = "deliverable",
         .app = "Messages",
         .bundleID = "com.apple.MobileSMS",
         .windowTitle = "Wren",
         .threadHint = "Wren"},
        // 14
        {.daysAgo = 2,
         .hour = 9,
         .minute = 48,
         .dictation = "Hey Noor — I owe you an intro to Zofia from Fairlow. I'll send that through today, she's expecting it.",
         .promise = "I'll send that through today",
         .nextAction = "Email an intro connecting Noor and Zofia",
         .dueDaysFromCreation = 0,
         .dueTime = "17:00",
         .confidence = 0.89,
         .kind = "reply",
         .app = "Messages",
         .bundleID = "com.apple.MobileSMS",
         .windowTitle = "Noor Halvorsen",
         .threadHint = "Noor Halvorsen",
         .captured = "Noor: any luck with that intro?\nNoor: no stress if it's slipped, just don't want to lose the thread"},
        // 15
        {.daysAgo = 2,
         .hour = 14,
         .minute = 30,
         .dictation = "Add a section here about how the free tier works and keep it to three sentences.",
         .confidence = 0.91,
         .kind = "deliverable",
         .app = "Notion",
         .bundleID = "notion.id",
         .windowTitle = "Pricing page copy — Notion",
         .threadHint = "Pricing page copy"},
        // 16
        {.daysAgo = 2,
         .hour = 16,
         .minute = 10,
         .dictation = "Thanks Rhea — I'll review your PR first thing Monday, it's next on my list.",
         .promise = "I'll review your PR first thing Monday",
         .nextAction = "Review PR #218 and leave comments",
         .dueDaysFromCreation = 3,
         .dueTime = "09:00",
         .confidence = 0.9,
         .kind = "reply",
         .app = "Safari",
         .bundleID = "com.apple.Safari",
         .windowTitle = "Add spectrum analyser by rhea · Pull Request #218",
         .threadHint = "PR #218",
         .deepLink = "https://github.com",
         .captured = "rhea commented:\nReady for review whenever you get a chance — no rush, it's behind a flag."},
        // 17
        {.daysAgo = 1,
         .hour = 10,
         .minute = 15,
         .dictation = "I'm around most of next week, just not Tuesday afternoon.",
         .confidence = 0.91,
         .kind = "deliverable",
         .app = "Messages",
         .bundleID = "com.apple.MobileSMS",
         .windowTitle = "Vaz Brandt",
         .threadHint = "Vaz Brandt"},
        // 18
        {.daysAgo = 1,
         .hour = 12,
         .minute = 2,
         .dictation = "Yep happy to speak at the meetup. I'll confirm the title with you by the end of next week once I've settled on the angle.",
         .promise = "I'll confirm the title with you by the end of next week",
         .nextAction = "Decide on the talk angle and send the title",
         .dueDaysFromCreation = 6,
         .dueTime = "17:00",
         .confidence = 0.87,
         .kind = "deliverable",
         .app = "Mail",
         .bundleID = "com.apple.mail",
         .windowTitle = "Speaking at BayJS — April",
         .threadHint = "BayJS",
         .deepLink = "message://",
         .captured = "Would love to have you. We just need a title and a one-line blurb\nfor the site — whenever suits."},
        // 19
        {.daysAgo = 0,
         .hour = 9,
         .minute = 5,
         .dictation = "Make this shorter and take out the bit about the timeline.",
         .confidence = 0.91,
         .kind = "deliverable",
         .app = "Mail",
         .bundleID = "com.apple.mail",
         .windowTitle = "Re: Q3 deck",
         .threadHint = "Re: Q3 deck"},
        // 20
        {.daysAgo = 0,
         .hour = 9,
         .minute = 34,
         .dictation = "All good — I'll get the invoice over to you this afternoon and I'll include the extra day.",
         .promise = "I'll get the invoice over to you this afternoon",
         .nextAction = "Send the invoice including the extra day",
         .dueDaysFromCreation = 0,
         .dueTime = "15:00",
         .confidence = 0.93,
         .kind = "payment",
         .app = "Messages",
         .bundleID = "com.apple.MobileSMS",
         .windowTitle = "Greta Polanski",
         .threadHint = "Greta Polanski",
         .captured = "Greta: whenever you're ready for the invoice — and add the extra day,\nyou definitely worked it",
         .held = true},
}};

std::optional<QString> text(const char *utf8)
{
    if (!utf8)
        return std::nullopt;
    return QString::fromUtf8(utf8);
}

QUuid demoUUID(const QString &key)
{
    return Support::derivedUUID(QStringLiteral("crayoned.demo.v1."), key);
}

QString noteKey(int n)
{
    return QStringLiteral("note.%1").arg(n);
}

QString cardKey(int n)
{
    return QStringLiteral("card.%1").arg(n);
}

// The row's times, from one reading of `now`.
struct RowDates {
    QDateTime created;
    std::optional<Cards::DueDate> due;
    std::optional<QDateTime> closedAt;
};

std::optional<RowDates> datesOf(const Row &row, const QDateTime &now, const Support::Calendar &calendar)
{
    const std::optional<QDateTime> day = calendar.addingDays(now, -row.daysAgo);
    if (!day)
        return std::nullopt;
    const std::optional<QDateTime> created = calendar.settingTime(*day, row.hour, row.minute, 0);
    if (!created)
        return std::nullopt;
    RowDates dates{*created, std::nullopt, std::nullopt};
    if (row.dueDaysFromCreation != none) {
        if (const std::optional<QDateTime> dueDay = calendar.addingDays(*created, row.dueDaysFromCreation)) {
            dates.due = Cards::DueDate{calendar.formatPattern(*dueDay, QStringLiteral("yyyy-MM-dd")), text(row.dueTime),
                                       calendar.timeZoneId()};
        }
    }
    if (row.closedDaysAgo != none)
        dates.closedAt = calendar.addingDays(now, -row.closedDaysAgo);
    return dates;
}

// The row's card carries a promise that its dictation really holds.
bool hasCard(const Row &row)
{
    return row.promise && QString::fromUtf8(row.dictation).contains(QString::fromUtf8(row.promise));
}

CardEvent createdEvent(const Row &row, const QUuid &eventID, const QDateTime &created,
                       const std::optional<QUuid> &noteID, bool hasText)
{
    Cards::CardSource source;
    source.appName = QString::fromUtf8(row.app);
    source.bundleID = text(row.bundleID);
    source.windowTitle = text(row.windowTitle);
    source.threadHint = text(row.threadHint);
    if (row.deepLink) {
        const QUrl link(QString::fromUtf8(row.deepLink), QUrl::StrictMode);
        if (link.isValid())
            source.deepLink = link;
    }
    source.capturedAt = created;
    source.hasText = hasText;
    return CardEvent{eventID, created, CardEvent::Actor::mac(),
                     CardEvent::Created{QString::fromUtf8(row.promise), QString::fromUtf8(row.dictation), noteID,
                                        source,
                                        CardEvent::Detection{row.confidence, CardEvent::Detection::dictationClassifier(),
                                                             text(row.kind)}}};
}

// The follow-up events of a card; ids from `eventID` (random or derived).
template <typename MakeID>
void appendFollowUps(NotesStore &store, const QUuid &cardID, const Row &row, const RowDates &dates, MakeID eventID,
                     bool placeHold)
{
    if (row.nextAction) {
        store.append(CardEvent{eventID(".next"), dates.created.addMSecs(1400), CardEvent::Actor::system(),
                               CardEvent::NextActionSet{QString::fromUtf8(row.nextAction)}},
                     cardID);
    }
    if (dates.due) {
        store.append(CardEvent{eventID(".due"), dates.created.addMSecs(1600), CardEvent::Actor::system(),
                               CardEvent::DueSet{dates.due}},
                     cardID);
    }
    if (placeHold && row.held) {
        store.append(CardEvent{eventID(".hold"), dates.created.addMSecs(1800), CardEvent::Actor::system(),
                               CardEvent::HoldPlaced{QStringLiteral("demo-hold-") + Support::Json::formatUUID(cardID)}},
                     cardID);
    }
    if (dates.closedAt) {
        store.append(CardEvent{eventID(".closed"), *dates.closedAt, CardEvent::Actor::mac(), CardEvent::Closed{}},
                     cardID);
    }
}

void removeVisibleRows(NotesStore &store)
{
    for (const Note &note : store.notes())
        store.remove(note.id());
}

} // namespace

bool isDemoStore(const NotesStore &store)
{
    return QFileInfo(store.filePath()).fileName() == fileName();
}

void seed(NotesStore &store, const Support::Calendar &calendar, const std::optional<SourceTextSink> &sourceText)
{
    // Seeding first tombstones every visible row: never on the user's board.
    if (!isDemoStore(store))
        return;
    const QDateTime now = store.now();
    removeVisibleRows(store);
    for (const Row &row : rows) {
        const std::optional<RowDates> dates = datesOf(row, now, calendar);
        if (!dates)
            continue;
        const std::optional<QUuid> noteID = store.add(QString::fromUtf8(row.dictation));
        if (!hasCard(row))
            continue;
        const QUuid cardID = QUuid::createUuid();
        if (!store.addCard(cardID, createdEvent(row, QUuid::createUuid(), dates->created, noteID, row.captured != nullptr)))
            continue;
        if (sourceText && sourceText->save && row.captured)
            sourceText->save(cardID, QString::fromUtf8(row.captured), text(row.threadHint), dates->created);
        appendFollowUps(store, cardID, row, *dates, [](const char *) { return QUuid::createUuid(); }, true);
    }
}

void seedAdditive(NotesStore &store, const Support::Calendar &calendar)
{
    const QDateTime now = store.now();
    for (int n = 0; n < int(rows.size()); ++n) {
        const Row &row = rows[n];
        const std::optional<RowDates> dates = datesOf(row, now, calendar);
        if (!dates)
            continue;
        const QUuid noteID = demoUUID(noteKey(n));
        store.add(QString::fromUtf8(row.dictation), noteID, dates->created);
        if (!hasCard(row))
            continue;
        const QUuid cardID = demoUUID(cardKey(n));
        if (store.hasEntry(cardID))
            continue;
        if (!store.addCard(cardID, createdEvent(row, demoUUID(cardKey(n) + QStringLiteral(".created")), dates->created,
                                                noteID, false)))
            continue;
        appendFollowUps(store, cardID, row, *dates,
                        [n](const char *suffix) { return demoUUID(cardKey(n) + QLatin1String(suffix)); }, false);
    }
}

void clear(NotesStore &store, const std::optional<SourceTextSink> &sourceText)
{
    // Like seeding, clearing tombstones every visible row and deletes the
    // cards' captured text: never on the user's board.
    if (!isDemoStore(store))
        return;
    if (sourceText && sourceText->remove) {
        for (const Cards::Card &card : store.cards())
            sourceText->remove(card.id);
    }
    removeVisibleRows(store);
}

void removeSeeded(NotesStore &store)
{
    for (const QUuid &id : accountSeedIDs()) {
        if (store.note(id))
            store.remove(id);
    }
}

bool hasSeededData(const NotesStore &store)
{
    for (const QUuid &id : accountSeedIDs()) {
        if (store.note(id))
            return true;
    }
    return false;
}

const QList<QUuid> &accountSeedIDs()
{
    static const QList<QUuid> ids = [] {
        QList<QUuid> list;
        for (int n = 0; n < int(rows.size()); ++n) {
            list.append(demoUUID(noteKey(n)));
            if (rows[n].promise)
                list.append(demoUUID(cardKey(n)));
        }
        return list;
    }();
    return ids;
}

} // namespace Board::DemoBoard
