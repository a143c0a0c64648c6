#pragma once
// Stable opaque identities of the conversations seen on reply surfaces. Per
// conversation only salted SHA-256 hashes of its visible turns are kept; a
// capture is recognised again by the longest run of turns it shares with one
// stored record of the same surface key. No message text is ever stored.
//
// The file (compact JSON, sorted keys): {"records": [{"id", "surfaceKey",
// "turnHashes", "updatedAt" (seconds since 2001-01-01 UTC)}], "salt"}.
// A file that can't be read or decoded is kept aside before the first write
// replaces it. Main thread only.

#include "APPKit/Reply/ReplyContext.h"
#include "APPKit/Support/Clock.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace Reply {

class ReplyConversationIdentityStore {
public:
    static constexpr int maxRecords = 512;
    static constexpr int maxTurnHashes = 128;

    // A fresh lower-case UUID text; injectable so tests get fixed identities.
    using MakeID = std::function<QString()>;

    // Loads the file; writes nothing.
    explicit ReplyConversationIdentityStore(QString filePath = defaultPath(), Support::Now now = {},
                                            MakeID makeID = {});

    // The product folder's "reply-conversation-identities.json".
    static QString defaultPath();

    // The context with its owner's conversation id replaced by the
    // conversation's identity and its composer id by the opaque id of the
    // identity and the captured composer id. A context without turns comes
    // back unchanged. May rewrite the file.
    ReplyContext resolve(const ReplyContext &context);
    // Forgets every identity: new salt, no records, no cached lookups; the
    // file is removed.
    void reset();

    QString filePath() const { return m_filePath; }

private:
    struct Record {
        QString id;
        QString surfaceKey;
        QStringList turnHashes;
        QDateTime updatedAt;
        // The first 64 bits of each turn hash, for the search.
        std::vector<quint64> keys;
        void rekey();
    };

    void load();
    QByteArray encode() const;
    void persist();
    bool update(const QString &identity, const QString &surfaceKey, const QStringList &hashes);
    bool prune();
    QString hash(const QStringList &parts) const;

    QString m_filePath;
    Support::Now m_now;
    MakeID m_makeID;
    QString m_salt;
    std::vector<Record> m_records;
    QHash<QString, QString> m_sessionCache;
    bool m_damaged = false; // the file on disk could not be read
};

} // namespace Reply
