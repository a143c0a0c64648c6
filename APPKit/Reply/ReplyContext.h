#pragma once
// Everything known about one conversation at capture time, and the one way a
// context is cut to its budget.

#include "APPKit/Reply/ReplyEvidence.h"
#include "APPKit/Reply/ReplyFact.h"
#include "APPKit/Reply/ReplyOwner.h"
#include "APPKit/Reply/ReplySource.h"
#include "APPKit/Reply/ReplyTurn.h"

#include <QDateTime>
#include <QList>
#include <optional>

namespace Reply {

struct ReplyContext {
    // The budget every adapter and generator cuts a context to.
    static constexpr int standardMaxCharacters = 6000;
    static constexpr int standardMaxTurns = 24;
    // The part of a draft that is kept, counted from its end.
    static constexpr int maxDraftCharacters = 1000;

    ReplyOwner owner;
    ReplySource source;
    QList<ReplyTurn> turns; // oldest first
    std::optional<QString> composerDraft; // absent when unknown
    QList<ReplyFact> facts;
    QList<ReplyEvidence> evidence;
    QDateTime capturedAt;

    ReplyContext() = default;
    // Keeps only the verified facts and the evidence eligible for `owner`, in
    // their order; everything else is stored as given. Assigning `facts` or
    // `evidence` later stores them unfiltered.
    ReplyContext(ReplyOwner owner, ReplySource source, QList<ReplyTurn> turns,
                 std::optional<QString> composerDraft, QList<ReplyFact> facts, QList<ReplyEvidence> evidence,
                 QDateTime capturedAt);

    // A copy holding the newest turns that fit: the window of the last
    // `maxTurns` turns is fixed first, then turns are trimmed and kept from
    // the newest back until `maxCharacters` grapheme clusters are used (the
    // oldest kept one cut from its front). A present draft keeps its last
    // 1000 characters and does not count. Negative limits act as 0.
    ReplyContext bounded(int maxCharacters, int maxTurns) const;
    ReplyContext bounded() const { return bounded(standardMaxCharacters, standardMaxTurns); }

    friend bool operator==(const ReplyContext &a, const ReplyContext &b);
};

} // namespace Reply
