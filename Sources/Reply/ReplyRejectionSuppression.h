#pragma once
// After a suggestion is inserted into a composer, no new suggestion is
// offered there until the other party writes again: the record keeps, per
// composer, a fingerprint of the conversation as it stood at the insertion.

#include "APPKit/Reply/ReplyOwner.h"
#include "APPKit/Reply/ReplyTurn.h"

#include <QHash>
#include <QList>
#include <QString>
#include <optional>

namespace Reply {

struct ReplyRejectionSuppression {
    QHash<ReplyOwner, QString> fingerprintByOwner;

    // The opaque id of the conversation id and the turns up to and including
    // the other party's last one ("speaker:text", joined by U+001E); absent
    // when the other party has no turn.
    static std::optional<QString> triggerFingerprint(const ReplyOwner &owner, const QList<ReplyTurn> &turns);

    // True while the owner's recorded fingerprint still matches; a different
    // fingerprint forgets the entry and answers false.
    bool shouldSuppress(const ReplyOwner &owner, const QString &fingerprint);
};

} // namespace Reply
