#pragma once
// The backend's side of board sync, as the stub backend serves it at
// "api/notes/sync": per sync group a mailbox of sealed rows, a server clock,
// pulls ordered by row time and paged at 500 rows.
//
// Rules of this mailbox (the real backend's are its own):
//  - a pushed row replaces the stored row of its id unless the stored one
//    has a later "updatedAt";
//  - a pull returns the rows whose "updatedAt" is at or after "since"
//    (all rows without "since"), oldest first, at most 500;
//  - "now" is the server clock after the pushed rows were stored.
// Tests may also file raw rows and script the "now" text.

#include "APPKit/Support/Clock.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <chrono>
#include <optional>

namespace TestSupport {

class StubBackend;

class SyncMailbox {
public:
    static constexpr int pageSize = 500;

    explicit SyncMailbox(Support::Now now);

    // One exchange: the request body in, the answer body out.
    QJsonObject handle(const QJsonObject &request);
    // Serves "api/notes/sync" on the stub backend. The rows are stored when
    // the request arrives; the answer leaves after `delay` (when set), so a
    // test can hold a push back while the device goes on.
    void serve(StubBackend &backend);
    void setAnswerDelay(std::chrono::milliseconds delay) { m_delay = delay; }

    // Files a row as it stands, without any check.
    void put(const QString &groupID, const QJsonObject &row);
    // The stored rows of a group in pull order.
    QList<QJsonObject> rows(const QString &groupID) const;
    // Every request body handled so far.
    const QList<QJsonObject> &requests() const { return m_requests; }
    // Replaces the "now" of the following answers; nothing restores the clock.
    void setNowText(const std::optional<QString> &text) { m_nowText = text; }

private:
    Support::Now m_now;
    struct Stored {
        QJsonObject row;
        std::optional<QDateTime> time; // "updatedAt", when it reads
    };
    // The group's rows in page order, sorted again only after they change.
    const QList<Stored> &sorted(const QString &groupID) const;

    QMap<QString, QMap<QString, Stored>> m_groups; // group -> id -> row
    mutable QMap<QString, QList<Stored>> m_sorted;  // group -> rows in page order
    QList<QJsonObject> m_requests;
    std::optional<QString> m_nowText;
    std::chrono::milliseconds m_delay{0};
};

} // namespace TestSupport
