#include "Sources/Reply/ReplyRejectionSuppression.h"

#include "Sources/Reply/ReplyOpaqueID.h"

#include <QStringList>

namespace Reply {

std::optional<QString> ReplyRejectionSuppression::triggerFingerprint(const ReplyOwner &owner,
                                                                     const QList<ReplyTurn> &turns)
{
    qsizetype last = -1;
    for (qsizetype i = turns.size() - 1; i >= 0; --i) {
        if (turns[i].speaker == ReplySpeaker::counterpart) {
            last = i;
            break;
        }
    }
    if (last < 0)
        return std::nullopt;
    QStringList written;
    written.reserve(last + 1);
    for (qsizetype i = 0; i <= last; ++i)
        written.append(rawValue(turns[i].speaker) + QLatin1Char(':') + turns[i].text);
    return ReplyOpaqueID::make(owner.conversationID, written.join(QChar(0x1E)));
}

bool ReplyRejectionSuppression::shouldSuppress(const ReplyOwner &owner, const QString &fingerprint)
{
    const auto entry = fingerprintByOwner.find(owner);
    if (entry == fingerprintByOwner.end())
        return false;
    if (*entry == fingerprint)
        return true;
    fingerprintByOwner.erase(entry);
    return false;
}

} // namespace Reply
