#include "APPKit/Board/Note.h"

#include "APPKit/Support/Json.h"
#include "APPKit/Support/OptionalText.h"
#include "APPKit/Support/Text.h"

namespace Board {

namespace {
const QString kId = QStringLiteral("id");
const QString kText = QStringLiteral("text");
const QString kCreatedAt = QStringLiteral("createdAt");
const QString kPinned = QStringLiteral("pinned");
const QString kKind = QStringLiteral("kind");
const QString kDetail = QStringLiteral("detail");
const QString kEventID = QStringLiteral("eventID");
const QString kCard = QStringLiteral("card");
} // namespace

QString Note::kindRawValue(Kind kind)
{
    switch (kind) {
    case Kind::dictation: return QStringLiteral("dictation");
    case Kind::hold: return QStringLiteral("hold");
    case Kind::link: return QStringLiteral("link");
    case Kind::card: return QStringLiteral("card");
    }
    return {};
}

std::optional<Note::Kind> Note::kindFromRawValue(const QString &raw)
{
    for (Kind kind : {Kind::dictation, Kind::hold, Kind::link, Kind::card}) {
        if (raw == kindRawValue(kind))
            return kind;
    }
    return std::nullopt;
}

Note::Note(const QUuid &id, const QString &text, const QDateTime &createdAt, bool pinned, Kind kind,
           std::optional<QString> detail, std::optional<QString> eventID, std::optional<Cards::CardPayload> card)
    : text(text)
    , pinned(pinned)
    , kind(kind)
    , detail(std::move(detail))
    , eventID(std::move(eventID))
    , card(std::move(card))
    , m_id(id)
    , m_createdAt(createdAt)
{
}

Note Note::fromCard(const QUuid &cardID, const Cards::CardPayload &payload, const std::optional<QDateTime> &createdAt)
{
    const std::optional<Cards::Card> projected = payload.reduce(cardID);
    QDateTime created = createdAt ? *createdAt : projected ? projected->createdAt : QDateTime::currentDateTimeUtc();
    Note note(cardID, projected ? projected->promise : QString(), created, false, Kind::card);
    if (projected) {
        note.detail = projected->detailLine(Support::Calendar::current());
        note.eventID = projected->holdEventID;
    }
    note.card = payload;
    return note;
}

std::optional<Cards::Card> Note::projectedCard() const
{
    if (kind != Kind::card || !card)
        return std::nullopt;
    return card->reduce(m_id);
}

void Note::refreshDerivedFields(const Support::Calendar &calendar)
{
    const std::optional<Cards::Card> projected = projectedCard();
    if (!projected)
        return;
    text = projected->promise;
    detail = projected->detailLine(calendar);
    eventID = projected->holdEventID;
}

QJsonObject Note::toJson() const
{
    using namespace Support::Json;
    QJsonObject o;
    o.insert(kId, formatUUID(m_id));
    o.insert(kText, text);
    o.insert(kCreatedAt, formatDate(m_createdAt));
    o.insert(kPinned, pinned);
    o.insert(kKind, kindRawValue(kind));
    put(o, kDetail, detail);
    put(o, kEventID, eventID);
    if (card)
        o.insert(kCard, card->toJson());
    return o;
}

QByteArray Note::toCompactJson() const
{
    namespace Compact = Support::Json::Compact;
    QByteArray out;
    out.reserve(card ? 512 + 384 * card->events().size() : 256);
    out += '{';
    if (card) {
        out += "\"card\":";
        card->writeCompactJson(out);
        out += ',';
    }
    out += "\"createdAt\":";
    Compact::plain(out, Support::Json::formatDate(m_createdAt));
    if (detail) {
        out += ",\"detail\":";
        Compact::string(out, *detail);
    }
    if (eventID) {
        out += ",\"eventID\":";
        Compact::string(out, *eventID);
    }
    out += ",\"id\":";
    Compact::plain(out, Support::Json::formatUUID(m_id));
    out += ",\"kind\":";
    Compact::plain(out, kindRawValue(kind));
    out += pinned ? ",\"pinned\":true" : ",\"pinned\":false";
    out += ",\"text\":";
    Compact::string(out, text);
    out += '}';
    return out;
}

template <typename Value>
Note Note::read(const Value &value)
{
    using namespace Support::Json;
    const auto o = asObject(value);
    const QUuid id = requireUUID(o, kId);
    const QString text = requireString(o, kText);
    const QDateTime createdAt = requireDate(o, kCreatedAt);
    const bool pinned = optionalBool(o, kPinned).value_or(false);
    Kind kind = Kind::dictation;
    if (const std::optional<QString> raw = optionalString(o, kKind)) {
        const std::optional<Kind> known = kindFromRawValue(*raw);
        if (!known)
            throw DecodeError(QStringLiteral("\"kind\": unknown row kind \"%1\"").arg(*raw).toStdString());
        kind = *known;
    }
    Note note(id, text, createdAt, pinned, kind, optionalString(o, kDetail), optionalString(o, kEventID));
    if (const auto card = optionalObject(o, kCard))
        note.card = Cards::CardPayload::fromJson(*card);
    return note;
}

Note Note::fromJson(const QJsonValue &value)
{
    return read(value);
}

Note Note::fromJson(const Support::Json::TreeValue &value)
{
    return read(value);
}

bool operator==(const Note &a, const Note &b)
{
    using Support::Text::canonicallyEqual;
    return a.m_id == b.m_id && canonicallyEqual(a.text, b.text) && a.m_createdAt == b.m_createdAt
        && a.pinned == b.pinned && a.kind == b.kind && canonicallyEqual(a.detail, b.detail)
        && canonicallyEqual(a.eventID, b.eventID) && a.card == b.card;
}

} // namespace Board
