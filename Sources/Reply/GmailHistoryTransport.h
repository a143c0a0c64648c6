#pragma once
// The Gmail history connector's only way to the backend: one flag and three
// asynchronous operations. The backend holds the separate Gmail permission
// and reads the mail; this side never calls Google. The live value goes
// through the backend client; any other value of the record can stand in.
//
// A failure is the backend client's own (APIFailure): a backend answer other
// than 200 is an APIError carrying its HTTP status, which is how a thread
// that doesn't exist (404) is told apart.

#include "APPKit/Reply/ReplyTurn.h"
#include "Sources/Services/APIClient.h"
#include "Sources/Services/APIError.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace Reply {

struct GmailHistoryStatus {
    bool configured = false;      // the backend offers Gmail history
    bool connected = false;       // this account has granted it
    std::optional<QString> email; // the connected Google address

    bool operator==(const GmailHistoryStatus &) const = default;
};

// One Gmail thread, fetched for grounding.
struct GmailHistoryPacket {
    struct Message {
        QString id;
        ReplySpeaker speaker = ReplySpeaker::counterpart; // user or counterpart only
        QString text;
        QDateTime observedAt;

        bool operator==(const Message &) const = default;
    };

    QString threadID; // as the backend answered, not as asked
    QList<Message> messages; // in the backend's order

    bool operator==(const GmailHistoryPacket &) const = default;

    // The thread answer read into a packet: messages whose date isn't a
    // strict internet date-time are dropped; "user" (exactly) is the account
    // holder, every other speaker the other party.
    static GmailHistoryPacket from(const APIClient::GmailThreadContext &answer);
    // Full date, "T", hours, minutes and whole seconds, then "Z" or a signed
    // hh:mm offset. Fractions of a second are not accepted.
    static std::optional<QDateTime> parseObservedAt(const QString &text);
};

struct GmailHistoryTransport {
    bool isConfigured = false; // whether a backend is configured at all
    std::function<QCoro::Task<APIResult<GmailHistoryStatus>>()> status;
    std::function<QCoro::Task<APIResult<QUrl>>()> start; // the consent page
    std::function<QCoro::Task<APIResult<GmailHistoryPacket>>(QString threadID)> thread;

    // Through the backend client on the configured base URL (read now; each
    // operation keeps its own copy of the client).
    static GmailHistoryTransport live();
    // The start answer's address: a URL read strictly, its scheme left to the
    // caller; text that isn't a URL is a URLError.
    static APIResult<QUrl> startURL(const QString &text);
};

} // namespace Reply
