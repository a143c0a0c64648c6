#include "APPKit/Cards/CardEvent.h"

#include "APPKit/Support/Json.h"
#include "APPKit/Support/OptionalText.h"
#include "APPKit/Support/Text.h"

#include <QLocale>
#include <cmath>

namespace Cards {

using Support::Text::canonicalHash;
using Support::Text::canonicallyEqual;

namespace {

namespace Tag {
const QString created = QStringLiteral("created");
const QString nextActionSet = QStringLiteral("next_action_set");
const QString dueSet = QStringLiteral("due_set");
const QString holdPlaced = QStringLiteral("hold_placed");
const QString holdRemoved = QStringLiteral("hold_removed");
const QString handedOff = QStringLiteral("handed_off");
const QString sourceVisited = QStringLiteral("source_visited");
const QString closed = QStringLiteral("closed");
const QString reopened = QStringLiteral("reopened");
} // namespace Tag

const QString kData = QStringLiteral("data");
const QString kValue = QStringLiteral("value");
const QString kEventID = QStringLiteral("eventID");
const QString kTarget = QStringLiteral("target");
const QString kVia = QStringLiteral("via");

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

QJsonObject single(const QString &key, const QString &value)
{
    QJsonObject o;
    o.insert(key, value);
    return o;
}

// The "data" object of an event whose data is optional: absent or null gives
// no object, any other kind but an object fails.
template <typename Object>
std::optional<Object> optionalData(const Object &event)
{
    return Support::Json::optionalObject(event, kData);
}

template <typename Object>
CardEvent::Payload readPayload(const QString &type, const Object &event)
{
    using namespace Support::Json;
    if (type == Tag::created) {
        const Object data = requireObject(event, kData);
        CardEvent::Created created;
        created.promise = requireString(data, QStringLiteral("promise"));
        created.dictation = optionalString(data, QStringLiteral("dictation"));
        created.noteID = optionalUUID(data, QStringLiteral("noteID"));
        if (const auto source = optionalObject(data, QStringLiteral("source")))
            created.source = CardSource::fromJson(*source);
        if (const auto detection = optionalObject(data, QStringLiteral("detection")))
            created.detection = CardEvent::Detection::fromJson(*detection);
        return created;
    }
    if (type == Tag::nextActionSet) {
        const auto data = optionalData(event);
        return CardEvent::NextActionSet{data ? optionalString(*data, kValue) : std::nullopt};
    }
    if (type == Tag::dueSet) {
        CardEvent::DueSet due;
        if (const auto data = optionalData(event)) {
            if (const auto value = optionalObject(*data, kValue))
                due.value = DueDate::fromJson(*value);
        }
        return due;
    }
    if (type == Tag::holdPlaced)
        return CardEvent::HoldPlaced{requireString(requireObject(event, kData), kEventID)};
    if (type == Tag::holdRemoved)
        return CardEvent::HoldRemoved{requireString(requireObject(event, kData), kEventID)};
    if (type == Tag::handedOff)
        return CardEvent::HandedOff{requireString(requireObject(event, kData), kTarget)};
    if (type == Tag::sourceVisited)
        return CardEvent::SourceVisited{requireString(requireObject(event, kData), kVia)};
    if (type == Tag::closed)
        return CardEvent::Closed{};
    if (type == Tag::reopened)
        return CardEvent::Reopened{};
    if constexpr (std::is_same_v<Object, QJsonObject>) {
        const QJsonValue data = event.value(kData);
        return CardEvent::Unknown{type, data.isUndefined() ? JSONValue() : JSONValue::fromJson(data)};
    } else {
        throw Support::Json::TreeNotHandled();
    }
}

template <typename Value>
CardEvent::Actor readActor(const Value &value)
{
    using namespace Support::Json;
    const auto o = asObject(value);
    return {requireString(o, QStringLiteral("kind")), optionalString(o, QStringLiteral("detail"))};
}

template <typename Value>
CardEvent::Detection readDetection(const Value &value)
{
    using namespace Support::Json;
    const auto o = asObject(value);
    return {requireNumber(o, QStringLiteral("confidence")), requireString(o, QStringLiteral("classifier")),
            optionalString(o, QStringLiteral("kind"))};
}

template <typename Value>
CardEvent readEvent(const Value &value)
{
    using namespace Support::Json;
    const auto o = asObject(value);
    const QUuid id = requireUUID(o, QStringLiteral("id"));
    const QDateTime at = requireDate(o, QStringLiteral("at"));
    const CardEvent::Actor actor = readActor(requireObject(o, QStringLiteral("actor")));
    const QString type = requireString(o, QStringLiteral("type"));
    return CardEvent{id, at, actor, readPayload(type, o)};
}

QJsonValue writeData(const CardEvent::Payload &payload)
{
    return std::visit(
        Overloaded{
            [](const CardEvent::Created &c) -> QJsonValue {
                QJsonObject o;
                o.insert(QStringLiteral("promise"), c.promise);
                Support::Json::put(o, QStringLiteral("dictation"), c.dictation);
                Support::Json::putUUID(o, QStringLiteral("noteID"), c.noteID);
                if (c.source)
                    o.insert(QStringLiteral("source"), c.source->toJson());
                if (c.detection)
                    o.insert(QStringLiteral("detection"), c.detection->toJson());
                return o;
            },
            [](const CardEvent::NextActionSet &n) -> QJsonValue {
                QJsonObject o;
                Support::Json::put(o, kValue, n.value);
                return o;
            },
            [](const CardEvent::DueSet &d) -> QJsonValue {
                QJsonObject o;
                if (d.value)
                    o.insert(kValue, d.value->toJson());
                return o;
            },
            [](const CardEvent::HoldPlaced &h) -> QJsonValue { return single(kEventID, h.eventID); },
            [](const CardEvent::HoldRemoved &h) -> QJsonValue { return single(kEventID, h.eventID); },
            [](const CardEvent::HandedOff &h) -> QJsonValue { return single(kTarget, h.target); },
            [](const CardEvent::SourceVisited &s) -> QJsonValue { return single(kVia, s.via); },
            [](const CardEvent::Closed &) -> QJsonValue { return QJsonObject(); },
            [](const CardEvent::Reopened &) -> QJsonValue { return QJsonObject(); },
            [](const CardEvent::Unknown &u) -> QJsonValue { return u.data.toJson(); },
        },
        payload.value());
}

// The compact text of writeData, keys in sorted order.
void writeCompactData(QByteArray &out, const CardEvent::Payload &payload)
{
    namespace Compact = Support::Json::Compact;
    const auto single = [&out](const char *key, const QString &value) {
        out += "{\"";
        out += key;
        out += "\":";
        Compact::string(out, value);
        out += '}';
    };
    std::visit(
        Overloaded{
            [&](const CardEvent::Created &c) {
                out += '{';
                if (c.detection) {
                    out += "\"detection\":";
                    const CardEvent::Detection &d = *c.detection;
                    if (std::isfinite(d.confidence)) {
                        out += "{\"classifier\":";
                        Compact::string(out, d.classifier);
                        out += ",\"confidence\":";
                        out += QByteArray::number(d.confidence, 'g', QLocale::FloatingPointShortest);
                        if (d.kind) {
                            out += ",\"kind\":";
                            Compact::string(out, *d.kind);
                        }
                        out += '}';
                    } else {
                        Compact::value(out, d.toJson());
                    }
                    out += ',';
                }
                if (c.dictation) {
                    out += "\"dictation\":";
                    Compact::string(out, *c.dictation);
                    out += ',';
                }
                if (c.noteID) {
                    out += "\"noteID\":";
                    Compact::plain(out, Support::Json::formatUUID(*c.noteID));
                    out += ',';
                }
                out += "\"promise\":";
                Compact::string(out, c.promise);
                if (c.source) {
                    out += ",\"source\":";
                    Compact::value(out, c.source->toJson());
                }
                out += '}';
            },
            [&](const CardEvent::NextActionSet &n) {
                if (n.value)
                    single("value", *n.value);
                else
                    out += "{}";
            },
            [&](const CardEvent::DueSet &d) {
                if (!d.value) {
                    out += "{}";
                    return;
                }
                out += "{\"value\":{\"date\":";
                Compact::string(out, d.value->date);
                if (d.value->time) {
                    out += ",\"time\":";
                    Compact::string(out, *d.value->time);
                }
                out += ",\"timeZone\":";
                Compact::string(out, d.value->timeZone);
                out += "}}";
            },
            [&](const CardEvent::HoldPlaced &h) { single("eventID", h.eventID); },
            [&](const CardEvent::HoldRemoved &h) { single("eventID", h.eventID); },
            [&](const CardEvent::HandedOff &h) { single("target", h.target); },
            [&](const CardEvent::SourceVisited &s) { single("via", s.via); },
            [&](const CardEvent::Closed &) { out += "{}"; },
            [&](const CardEvent::Reopened &) { out += "{}"; },
            [&](const CardEvent::Unknown &u) { Compact::value(out, u.data.toJson()); },
        },
        payload.value());
}

} // namespace

// Actor

QJsonObject CardEvent::Actor::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("kind"), kind);
    Support::Json::put(o, QStringLiteral("detail"), detail);
    return o;
}

CardEvent::Actor CardEvent::Actor::fromJson(const QJsonValue &value)
{
    return readActor(value);
}

CardEvent::Actor CardEvent::Actor::fromJson(const Support::Json::TreeValue &value)
{
    return readActor(value);
}

bool operator==(const CardEvent::Actor &a, const CardEvent::Actor &b)
{
    return canonicallyEqual(a.kind, b.kind) && canonicallyEqual(a.detail, b.detail);
}

size_t CardEvent::Actor::hash(size_t seed) const
{
    return qHashMulti(seed, canonicalHash(kind), canonicalHash(detail));
}

// Detection

QJsonObject CardEvent::Detection::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("confidence"), confidence);
    o.insert(QStringLiteral("classifier"), classifier);
    Support::Json::put(o, QStringLiteral("kind"), kind);
    return o;
}

CardEvent::Detection CardEvent::Detection::fromJson(const QJsonValue &value)
{
    return readDetection(value);
}

CardEvent::Detection CardEvent::Detection::fromJson(const Support::Json::TreeValue &value)
{
    return readDetection(value);
}

bool operator==(const CardEvent::Detection &a, const CardEvent::Detection &b)
{
    return a.confidence == b.confidence && canonicallyEqual(a.classifier, b.classifier)
        && canonicallyEqual(a.kind, b.kind);
}

size_t CardEvent::Detection::hash(size_t seed) const
{
    return qHashMulti(seed, confidence == 0.0 ? 0.0 : confidence, canonicalHash(classifier), canonicalHash(kind));
}

// Kinds

bool operator==(const CardEvent::Created &a, const CardEvent::Created &b)
{
    return canonicallyEqual(a.promise, b.promise) && canonicallyEqual(a.dictation, b.dictation)
        && a.noteID == b.noteID && a.source == b.source && a.detection == b.detection;
}

bool operator==(const CardEvent::NextActionSet &a, const CardEvent::NextActionSet &b)
{
    return canonicallyEqual(a.value, b.value);
}

bool operator==(const CardEvent::HoldPlaced &a, const CardEvent::HoldPlaced &b)
{
    return canonicallyEqual(a.eventID, b.eventID);
}

bool operator==(const CardEvent::HoldRemoved &a, const CardEvent::HoldRemoved &b)
{
    return canonicallyEqual(a.eventID, b.eventID);
}

bool operator==(const CardEvent::HandedOff &a, const CardEvent::HandedOff &b)
{
    return canonicallyEqual(a.target, b.target);
}

bool operator==(const CardEvent::SourceVisited &a, const CardEvent::SourceVisited &b)
{
    return canonicallyEqual(a.via, b.via);
}

bool operator==(const CardEvent::Unknown &a, const CardEvent::Unknown &b)
{
    return canonicallyEqual(a.type, b.type) && a.data == b.data;
}

QString CardEvent::Payload::type() const
{
    return std::visit(Overloaded{
                          [](const Created &) { return Tag::created; },
                          [](const NextActionSet &) { return Tag::nextActionSet; },
                          [](const DueSet &) { return Tag::dueSet; },
                          [](const HoldPlaced &) { return Tag::holdPlaced; },
                          [](const HoldRemoved &) { return Tag::holdRemoved; },
                          [](const HandedOff &) { return Tag::handedOff; },
                          [](const SourceVisited &) { return Tag::sourceVisited; },
                          [](const Closed &) { return Tag::closed; },
                          [](const Reopened &) { return Tag::reopened; },
                          [](const Unknown &u) { return u.type; },
                      },
                      m_value);
}

// Event

QJsonObject CardEvent::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), Support::Json::formatUUID(id));
    o.insert(QStringLiteral("at"), Support::Json::formatDate(at));
    o.insert(QStringLiteral("actor"), actor.toJson());
    o.insert(QStringLiteral("type"), payload.type());
    o.insert(kData, writeData(payload));
    return o;
}

void CardEvent::writeCompactJson(QByteArray &out) const
{
    namespace Compact = Support::Json::Compact;
    out += "{\"actor\":{";
    if (actor.detail) {
        out += "\"detail\":";
        Compact::string(out, *actor.detail);
        out += ',';
    }
    out += "\"kind\":";
    Compact::string(out, actor.kind);
    out += "},\"at\":";
    Compact::plain(out, Support::Json::formatDate(at));
    out += ",\"data\":";
    writeCompactData(out, payload);
    out += ",\"id\":";
    Compact::plain(out, Support::Json::formatUUID(id));
    out += ",\"type\":";
    Compact::string(out, payload.type());
    out += '}';
}

CardEvent CardEvent::fromJson(const QJsonValue &value)
{
    return readEvent(value);
}

CardEvent CardEvent::fromJson(const Support::Json::TreeValue &value)
{
    return readEvent(value);
}

} // namespace Cards
