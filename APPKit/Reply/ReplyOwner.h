#pragma once
// The identity of one composer: it keys the reply session, the rejection
// suppression and insertion leases.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <functional>

namespace Reply {

struct ReplyOwner {
    QString applicationID;  // the application's bundle identifier
    QString windowID;       // opaque identifier of the window
    QString conversationID; // opaque identifier of the conversation
    QString composerID;     // opaque identifier of the composer field

    QJsonObject toJson() const;
    // Throws Support::Json::DecodeError naming the key at fault.
    static ReplyOwner fromJson(const QJsonValue &value);

    // All four texts, compared as canonically equivalent text.
    friend bool operator==(const ReplyOwner &a, const ReplyOwner &b);
    // Agrees with the equality: canonically equal owners hash alike.
    size_t hash(size_t seed = 0) const;
};

inline size_t qHash(const ReplyOwner &owner, size_t seed = 0) { return owner.hash(seed); }

} // namespace Reply

template <>
struct std::hash<Reply::ReplyOwner> {
    size_t operator()(const Reply::ReplyOwner &owner) const { return owner.hash(); }
};
