#include "Sources/Messages/ImportedCard.h"

#include "APPKit/Board/NotesStore.h"
#include "APPKit/Cards/CardEvent.h"
#include "APPKit/Cards/CardSource.h"
#include "APPKit/Cards/CardSourceText.h"
#include "APPKit/Support/Hashing.h"
#include "Sources/Services/Analytics.h"
#include "Sources/Services/CardSourceTextStore.h"

#include <QLocale>
#include <QUrl>
#include <cmath>

namespace Messages {

namespace {

const QString sourceApp = QStringLiteral("com.apple.MobileSMS");

} // namespace

QUuid importedCardID(const MessagesDatabase::Row &row)
{
    const QString key = !row.guid.isEmpty()
        ? row.guid
        : row.handle + QLatin1Char('|')
              + secondsText(row.exactSeconds.value_or(double(row.date.toMSecsSinceEpoch()) / 1000.0))
              + QLatin1Char('|') + row.text;
    return Support::derivedUUID(QStringLiteral("crayoned.import.v1."), key);
}

bool makeImportedCard(Board::NotesStore &notes, const QString &promise, const std::optional<QString> &nextAction,
                      double confidence, const MessagesDatabase::Row &row)
{
    const QUuid cardID = importedCardID(row);
    if (notes.hasEntry(cardID))
        return false;

    const QString conversation = row.displayName.value_or(row.handle);
    Cards::CardSource source;
    source.appName = QStringLiteral("Messages");
    source.bundleID = sourceApp;
    source.windowTitle = conversation;
    source.threadHint = conversation;
    source.deepLink = QUrl(QStringLiteral("imessage://"));
    source.capturedAt = row.date;
    source.hasText = true;

    Cards::CardEvent::Created created;
    created.promise = promise;
    created.source = source;
    created.detection = Cards::CardEvent::Detection{
        confidence, Cards::CardEvent::Detection::messagesImportClassifier(), std::nullopt};

    if (!notes.addCard(cardID, Cards::CardEvent{QUuid::createUuid(), notes.now(),
                                                Cards::CardEvent::Actor::channel(QStringLiteral("messages")),
                                                created}))
        return false;

    CardSourceTextStore::save(Cards::CardSourceText(cardID, row.text, row.sentContext, row.date));

    const bool hasNextAction = nextAction && !nextAction->isEmpty();
    if (hasNextAction)
        notes.append(Cards::CardEvent{QUuid::createUuid(), notes.now(), Cards::CardEvent::Actor::system(),
                                      Cards::CardEvent::NextActionSet{*nextAction}},
                     cardID);

    Analytics::capture(QStringLiteral("card_created"),
                       {{QStringLiteral("has_source"), true},
                        {QStringLiteral("source_app"), sourceApp},
                        {QStringLiteral("has_deeplink"), true},
                        {QStringLiteral("confidence_bucket"), Analytics::confidenceBucket(confidence)},
                        {QStringLiteral("has_due"), false},
                        {QStringLiteral("held"), false},
                        {QStringLiteral("has_next_action"), hasNextAction},
                        {QStringLiteral("kind"), QStringLiteral("import")}});
    return true;
}

} // namespace Messages
