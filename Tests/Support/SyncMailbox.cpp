#include "SyncMailbox.h"

#include "APPKit/Support/Json.h"
#include "Tests/Support/StubBackend.h"

#include <QJsonArray>
#include <algorithm>

namespace TestSupport {

namespace {

std::optional<QDateTime> rowTime(const QJsonObject &row)
{
    return Support::Json::parseDate(row.value("updatedAt").toString());
}

QString timestamp(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

SyncMailbox::SyncMailbox(Support::Now now) : m_now(std::move(now)) {}

void SyncMailbox::serve(StubBackend &backend)
{
    backend.on(QByteArrayLiteral("POST"), QStringLiteral("api/notes/sync"), [this](const StubBackend::Request &request) {
        if (!request.bodyIsJsonObject)
            return StubBackend::Answer::error(400, QStringLiteral("bad_request"));
        return StubBackend::Answer::json(200, handle(request.json)).after(m_delay);
    });
}

void SyncMailbox::put(const QString &groupID, const QJsonObject &row)
{
    m_groups[groupID].insert(row.value("id").toString(), row);
}

QList<QJsonObject> SyncMailbox::rows(const QString &groupID) const
{
    QList<QJsonObject> rows = m_groups.value(groupID).values();
    std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject &a, const QJsonObject &b) {
        const auto ta = rowTime(a), tb = rowTime(b);
        if (ta.has_value() != tb.has_value())
            return !ta.has_value();
        if (ta && *ta != *tb)
            return *ta < *tb;
        return a.value("id").toString() < b.value("id").toString();
    });
    return rows;
}

QJsonObject SyncMailbox::handle(const QJsonObject &request)
{
    m_requests.append(request);
    const QString group = request.value("groupID").toString();
    auto &stored = m_groups[group];
    for (const QJsonValue &value : request.value("upserts").toArray()) {
        const QJsonObject row = value.toObject();
        const QString id = row.value("id").toString();
        const auto existing = stored.constFind(id);
        if (existing != stored.constEnd()) {
            const auto before = rowTime(*existing), after = rowTime(row);
            if (before && after && *before > *after)
                continue;
        }
        stored.insert(id, row);
    }

    std::optional<QDateTime> since;
    if (request.contains("since"))
        since = Support::Json::parseDate(request.value("since").toString());
    QJsonArray page;
    for (const QJsonObject &row : rows(group)) {
        if (page.size() == pageSize)
            break;
        if (request.contains("since")) {
            const auto t = rowTime(row);
            if (!t || !since || *t < *since)
                continue;
        }
        page.append(row);
    }
    return {{"notes", page}, {"now", m_nowText.value_or(timestamp(m_now()))}};
}

} // namespace TestSupport
