#pragma once
// The state of the one reply session: which composer is served and whether
// a reply is being prepared, is ready, is being revised or inserted, was
// inserted, was declined or failed. Every request gets a fresh identifier and
// every result names its request and composer, so a late result is refused.

#include "APPKit/Reply/ReplyGenerationOutcome.h"
#include "APPKit/Reply/ReplyOwner.h"
#include "APPKit/Reply/ReplySuggestion.h"
#include "APPKit/Support/Clock.h"

#include <QUuid>
#include <functional>
#include <optional>
#include <utility>
#include <variant>

namespace Reply {

class ReplySessionMachine {
public:
    struct Observing {
        ReplyOwner owner;
        bool operator==(const Observing &) const = default;
    };
    struct Preparing {
        QUuid requestID;
        ReplyOwner owner;
        bool operator==(const Preparing &) const = default;
    };
    struct Ready {
        ReplySuggestion suggestion;
        bool operator==(const Ready &) const = default;
    };
    struct Revising {
        QUuid requestID;
        ReplySuggestion prior;
        bool operator==(const Revising &) const = default;
    };
    struct Inserting {
        ReplySuggestion suggestion;
        bool operator==(const Inserting &) const = default;
    };
    struct InsertionUnverified {
        ReplySuggestion suggestion;
        bool operator==(const InsertionUnverified &) const = default;
    };
    struct Inserted {
        ReplySuggestion suggestion;
        bool operator==(const Inserted &) const = default;
    };
    struct Abstained {
        ReplyOwner owner;
        ReplyAbstention reason = ReplyAbstention::incompleteContext;
        bool operator==(const Abstained &) const = default;
    };
    struct Failed {
        ReplyOwner owner;
        bool operator==(const Failed &) const = default;
    };
    struct Idle {
        bool operator==(const Idle &) const = default;
    };
    using Phase = std::variant<Observing, Preparing, Ready, Revising, Inserting, InsertionUnverified, Inserted,
                               Abstained, Failed, Idle>;

    using MakeID = std::function<QUuid()>;

    // Starts `idle`. New request and suggestion ids come from `makeID` (random
    // version 4 UUIDs by default), suggestion times from `now`.
    explicit ReplySessionMachine(MakeID makeID = {}, Support::Now now = {});

    const Phase &phase() const { return m_phase; }
    std::optional<ReplyOwner> owner() const;
    std::optional<ReplySuggestion> suggestion() const;
    // `revision` while ready for `owner`; `intent` while it abstained for
    // `owner` because only the user can say what the reply should achieve.
    std::optional<ReplySuggestionKind> steeringKind(const ReplyOwner &owner) const;

    void observe(const ReplyOwner &owner);
    QUuid beginPreparation(const ReplyOwner &owner);
    // True when the result was taken and a suggestion or an abstention now
    // stands; false when it was refused, or when its text was blank (the
    // session then fails for that owner).
    bool receive(const ReplyGenerationOutcome &outcome, const QUuid &requestID, const ReplyOwner &owner,
                 ReplySuggestionKind kind);
    std::optional<std::pair<QUuid, ReplySuggestion>> beginRevision(const ReplyOwner &owner);
    std::optional<QUuid> beginIntent(const ReplyOwner &owner);
    std::optional<ReplySuggestion> beginInsertion(const ReplyOwner &owner);
    // Each takes the suggestion's `id` (not its request id).
    bool markInserted(const QUuid &suggestionID);
    bool markInsertionFailed(const QUuid &suggestionID);
    bool markInsertionUnverified(const QUuid &suggestionID);
    void fail(const ReplyOwner &owner);
    void invalidate(const std::optional<ReplyOwner> &unless);
    void reset();

    friend bool operator==(const ReplySessionMachine &a, const ReplySessionMachine &b)
    {
        return a.m_phase == b.m_phase;
    }

private:
    const ReplySuggestion *insertingWithID(const QUuid &suggestionID) const;

    Phase m_phase = Idle{};
    MakeID m_makeID;
    Support::Now m_now;
};

} // namespace Reply
