#pragma once
// What the heads-up display shows: one of thirteen states, each with its own
// payload. Two states are equal when they are the same case and every payload
// field is equal; texts compare as Unicode text (case matters, canonically
// equivalent forms are equal), optional texts tell absent from empty, and
// lists compare label by label in order.

#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>
#include <variant>

struct HUDState {
    struct Listening { bool latched = false; };
    struct ReplyPreparing { QString appName; QString bundleID; };
    struct ReplyListening { QString appName; QString bundleID; bool latched = false; };
    struct Reply {
        QString appName;
        QString bundleID;
        QString text;
        std::optional<QString> guidanceLabel;
        QStringList grounding;
    };
    struct ReplyInserting { QString appName; };
    struct Question { QString text; };
    struct Toast { QString text; };
    struct CalendarEvent { QString id; QString title; QString detail; };
    struct Card { QUuid id; QString promise; std::optional<QString> held; };
    struct Trouble { QString text; };
    struct Hidden {};
    struct Inserting {};
    struct Crayoning {};

    // The cases in declaration order; `kind()` is the index of the payload.
    enum class Kind {
        listening, replyPreparing, replyListening, reply, replyInserting, question, toast,
        calendarEvent, card, trouble, hidden, inserting, crayoning
    };
    using Payload = std::variant<Listening, ReplyPreparing, ReplyListening, Reply, ReplyInserting, Question, Toast,
                                 CalendarEvent, Card, Trouble, Hidden, Inserting, Crayoning>;

    Payload payload = Hidden{};

    HUDState() = default;
    template <typename Case, typename = std::enable_if_t<std::is_constructible_v<Payload, Case>>>
    HUDState(Case value) : payload(std::move(value)) {}

    static HUDState listening(bool latched) { return Listening{latched}; }
    static HUDState replyPreparing(QString appName, QString bundleID) { return ReplyPreparing{std::move(appName), std::move(bundleID)}; }
    static HUDState replyListening(QString appName, QString bundleID, bool latched)
    {
        return ReplyListening{std::move(appName), std::move(bundleID), latched};
    }
    static HUDState reply(QString appName, QString bundleID, QString text, std::optional<QString> guidanceLabel,
                          QStringList grounding)
    {
        return Reply{std::move(appName), std::move(bundleID), std::move(text), std::move(guidanceLabel), std::move(grounding)};
    }
    static HUDState replyInserting(QString appName) { return ReplyInserting{std::move(appName)}; }
    static HUDState question(QString text) { return Question{std::move(text)}; }
    static HUDState toast(QString text) { return Toast{std::move(text)}; }
    static HUDState calendarEvent(QString id, QString title, QString detail)
    {
        return CalendarEvent{std::move(id), std::move(title), std::move(detail)};
    }
    static HUDState card(QUuid id, QString promise, std::optional<QString> held)
    {
        return Card{id, std::move(promise), std::move(held)};
    }
    static HUDState trouble(QString text) { return Trouble{std::move(text)}; }
    static HUDState hidden() { return Hidden{}; }
    static HUDState inserting() { return Inserting{}; }
    static HUDState crayoning() { return Crayoning{}; }

    Kind kind() const { return static_cast<Kind>(payload.index()); }
    template <typename Case> const Case *as() const { return std::get_if<Case>(&payload); }
    template <typename Case> bool is() const { return std::holds_alternative<Case>(payload); }

    bool operator==(const HUDState &other) const;
};

// The payloads' field-by-field equality, under the rules above.
bool operator==(const HUDState::Listening &, const HUDState::Listening &);
bool operator==(const HUDState::ReplyPreparing &, const HUDState::ReplyPreparing &);
bool operator==(const HUDState::ReplyListening &, const HUDState::ReplyListening &);
bool operator==(const HUDState::Reply &, const HUDState::Reply &);
bool operator==(const HUDState::ReplyInserting &, const HUDState::ReplyInserting &);
bool operator==(const HUDState::Question &, const HUDState::Question &);
bool operator==(const HUDState::Toast &, const HUDState::Toast &);
bool operator==(const HUDState::CalendarEvent &, const HUDState::CalendarEvent &);
bool operator==(const HUDState::Card &, const HUDState::Card &);
bool operator==(const HUDState::Trouble &, const HUDState::Trouble &);
inline bool operator==(const HUDState::Hidden &, const HUDState::Hidden &) { return true; }
inline bool operator==(const HUDState::Inserting &, const HUDState::Inserting &) { return true; }
inline bool operator==(const HUDState::Crayoning &, const HUDState::Crayoning &) { return true; }
