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
    m_groups[groupID].insert(row.value("id").toString(), Stored{row, rowTime(row)});
    m_sorted.remove(groupID);
}

const QList<SyncMailbox::Stored> &SyncMailbox::sorted(const QString &groupID) const
{
    if (const auto known = m_sorted.constFind(groupID); known != m_sorted.constEnd())
        return *known;
    QList<Stored> &rows = m_sorted[groupID];
    rows = m_groups.value(groupID).values();
    std::stable_sort(rows.begin(), rows.end(), [](const Stored &a, const Stored &b) {
        if (a.time.has_value() != b.time.has_value())
            return !a.time.has_value();
        if (a.time && *a.time != *b.time)
            return *a.time < *b.time;
        return a.row.value("id").toString() < b.row.value("id").toString();
    });
    return rows;
}

QList<QJsonObject> SyncMailbox::rows(const QString &groupID) const
{
    QList<QJsonObject> rows;
    for (const Stored &stored : sorted(groupID))
        rows.append(stored.row);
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
        const auto time = rowTime(row);
        const auto existing = stored.constFind(id);
        if (existing != stored.constEnd() && existing->time && time && *existing->time > *time)
            continue;
        stored.insert(id, Stored{row, time});
        m_sorted.remove(group);
    }

    const bool hasSince = request.contains("since");
    const auto since = hasSince ? Support::Json::parseDate(request.value("since").toString()) : std::nullopt;
    QJsonArray page;
    for (const Stored &row : sorted(group)) {
        if (page.size() == pageSize)
            break;
        if (hasSince && (!row.time || !since || *row.time < *since))
            continue;
        page.append(row.row);
    }
    return {{"notes", page}, {"now", m_nowText.value_or(timestamp(m_now()))}};
}

} // namespace TestSupport
