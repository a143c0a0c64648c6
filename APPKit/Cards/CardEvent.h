#pragma once
// One dated, immutable event of a card's log: who caused it and what
// happened. The JSON form is shared with other installations through the
// board file and board sync, so an event of a kind this version does not know
// is kept verbatim and written back unchanged.

#include "APPKit/Cards/CardSource.h"
#include "APPKit/Cards/DueDate.h"
#include "APPKit/Cards/JSONValue.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <functional>
#include <optional>
#include <type_traits>
#include <variant>

namespace Cards {

struct CardEvent {
    // Who caused an event: a class of actor and which one of that class.
    struct Actor {
        QString kind;
        std::optional<QString> detail;

        static Actor mac() { return {QStringLiteral("user"), QStringLiteral("mac")}; }
        static Actor iphone() { return {QStringLiteral("user"), QStringLiteral("iphone")}; }
        static Actor system() { return {QStringLiteral("system"), std::nullopt}; }
        // A card taken from a channel: "messages", or a reply adapter's id.
        static Actor channel(const QString &detail) { return {QStringLiteral("channel"), detail}; }

        QJsonObject toJson() const;
        static Actor fromJson(const QJsonValue &value); // throws DecodeError
        static Actor fromJson(const Support::Json::TreeValue &value);
        friend bool operator==(const Actor &a, const Actor &b);
        size_t hash(size_t seed = 0) const;
    };

    // How a card's commitment was recognised; `classifier` is name@version.
    struct Detection {
        double confidence = 0;
        QString classifier;
        std::optional<QString> kind;

        static QString dictationClassifier() { return QStringLiteral("commitment@1"); }
        static QString messagesImportClassifier() { return QStringLiteral("messages-import@1"); }
        static QString confirmedReplyClassifier() { return QStringLiteral("confirmed-reply@1"); }

        QJsonObject toJson() const;
        static Detection fromJson(const QJsonValue &value); // throws DecodeError
        static Detection fromJson(const Support::Json::TreeValue &value);
        friend bool operator==(const Detection &a, const Detection &b);
        size_t hash(size_t seed = 0) const;
    };

    // The kinds of event.
    struct Created {
        QString promise;
        std::optional<QString> dictation;
        std::optional<QUuid> noteID; // the board note holding the transcript
        std::optional<CardSource> source;
        std::optional<Detection> detection;
        friend bool operator==(const Created &a, const Created &b);
    };
    struct NextActionSet {
        std::optional<QString> value; // absent clears the next action
        friend bool operator==(const NextActionSet &a, const NextActionSet &b);
    };
    struct DueSet {
        std::optional<DueDate> value; // absent clears the due date
        friend bool operator==(const DueSet &, const DueSet &) = default;
    };
    struct HoldPlaced {
        QString eventID; // the calendar event that holds the time
        friend bool operator==(const HoldPlaced &a, const HoldPlaced &b);
    };
    struct HoldRemoved {
        QString eventID;
        friend bool operator==(const HoldRemoved &a, const HoldRemoved &b);
    };
    struct HandedOff {
        QString target; // the hand-off target's identifier
        friend bool operator==(const HandedOff &a, const HandedOff &b);
    };
    struct SourceVisited {
        QString via; // "deeplink" or "app_switch_heuristic"
        friend bool operator==(const SourceVisited &a, const SourceVisited &b);
    };
    struct Closed {
        friend bool operator==(const Closed &, const Closed &) = default;
    };
    struct Reopened {
        friend bool operator==(const Reopened &, const Reopened &) = default;
    };
    // An event of a kind this version does not know, held as read.
    struct Unknown {
        QString type;
        JSONValue data;
        friend bool operator==(const Unknown &a, const Unknown &b);
    };

    class Payload {
    public:
        using Value = std::variant<Created, NextActionSet, DueSet, HoldPlaced, HoldRemoved, HandedOff,
                                   SourceVisited, Closed, Reopened, Unknown>;

        template <typename Case>
            requires std::is_constructible_v<Value, Case &&>
                  && (!std::is_same_v<std::remove_cvref_t<Case>, Payload>)
        Payload(Case &&value) : m_value(std::forward<Case>(value)) {}

        // The type tag ("created", "next_action_set", ...); the stored tag of
        // an unknown event.
        QString type() const;
        const Value &value() const { return m_value; }
        template <typename Case>
        const Case *as() const { return std::get_if<Case>(&m_value); }

        friend bool operator==(const Payload &, const Payload &) = default;

    private:
        Value m_value;
    };

    QUuid id;
    QDateTime at;
    Actor actor;
    Payload payload;

    // Writes "id", "at", "actor", "type" and "data"; dates in whole seconds.
    QJsonObject toJson() const;
    // Appends the compact JSON text of toJson() to `out`, written directly.
    void writeCompactJson(QByteArray &out) const;
    // Throws Support::Json::DecodeError when a required member is missing,
    // null or of the wrong kind, or when an id, date or unknown data does not
    // read. Unknown tags (compared case-sensitively) become `Unknown`.
    static CardEvent fromJson(const QJsonValue &value);
    // The same over a parsed tree; throws Support::Json::TreeNotHandled for
    // an unknown tag, whose data only a QJsonValue carries.
    static CardEvent fromJson(const Support::Json::TreeValue &value);

    friend bool operator==(const CardEvent &, const CardEvent &) = default;
};

inline size_t qHash(const CardEvent::Actor &actor, size_t seed = 0) { return actor.hash(seed); }
inline size_t qHash(const CardEvent::Detection &detection, size_t seed = 0) { return detection.hash(seed); }

} // namespace Cards

template <>
struct std::hash<Cards::CardEvent::Actor> {
    size_t operator()(const Cards::CardEvent::Actor &actor) const { return actor.hash(); }
};
template <>
struct std::hash<Cards::CardEvent::Detection> {
    size_t operator()(const Cards::CardEvent::Detection &detection) const { return detection.hash(); }
};
