#include "Sources/Reply/GmailHistoryTransport.h"

#include "APPKit/Support/Text.h"

namespace Reply {

std::optional<QDateTime> GmailHistoryPacket::parseObservedAt(const QString &text)
{
    static const Support::Text::Regex form(QStringLiteral(
        "([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(Z|([+-])([0-9]{2}):([0-9]{2}))"));
    const auto m = form.firstMatch(text);
    if (!m || m->start != 0 || m->length != text.size())
        return std::nullopt;
    const auto number = [&](int group) { return m->groups[group].toInt(); };
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6));
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    int offset = 0;
    if (m->groups[7] != QStringLiteral("Z")) {
        if (number(9) > 23 || number(10) > 59)
            return std::nullopt;
        offset = (number(9) * 3600 + number(10) * 60) * (m->groups[8] == QStringLiteral("-") ? -1 : 1);
    }
    return QDateTime(date, time, Qt::UTC).addSecs(-offset);
}

GmailHistoryPacket GmailHistoryPacket::from(const APIClient::GmailThreadContext &answer)
{
    GmailHistoryPacket packet;
    packet.threadID = answer.threadID;
    for (const auto &message : answer.messages) {
        const auto observedAt = parseObservedAt(message.observedAt);
        if (!observedAt)
            continue;
        const ReplySpeaker speaker =
            message.speaker == QStringLiteral("user") ? ReplySpeaker::user : ReplySpeaker::counterpart;
        packet.messages.append(Message{message.id, speaker, message.text, *observedAt});
    }
    return packet;
}

APIResult<QUrl> GmailHistoryTransport::startURL(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid() || url.isRelative())
        return URLError{URLError::Code::Other, QStringLiteral("bad URL")};
    return url;
}

namespace {

QCoro::Task<APIResult<GmailHistoryStatus>> liveStatus(APIClient client)
{
    const auto answer = co_await client.gmailStatus();
    if (!answer.ok())
        co_return answer.forward<GmailHistoryStatus>();
    co_return GmailHistoryStatus{answer->configured, answer->connected, answer->email};
}

QCoro::Task<APIResult<QUrl>> liveStart(APIClient client)
{
    const auto answer = co_await client.gmailStart();
    if (!answer.ok())
        co_return answer.forward<QUrl>();
    co_return GmailHistoryTransport::startURL(answer->url);
}

QCoro::Task<APIResult<GmailHistoryPacket>> liveThread(APIClient client, QString threadID)
{
    const auto answer = co_await client.gmailThread(std::move(threadID));
    if (!answer.ok())
        co_return answer.forward<GmailHistoryPacket>();
    co_return GmailHistoryPacket::from(answer.value());
}

} // namespace

GmailHistoryTransport GmailHistoryTransport::live()
{
    const APIClient client = APIClient::configured();
    GmailHistoryTransport transport;
    transport.isConfigured = client.baseURL.has_value();
    transport.status = [client] { return liveStatus(client); };
    transport.start = [client] { return liveStart(client); };
    transport.thread = [client](QString threadID) { return liveThread(client, std::move(threadID)); };
    return transport;
}

} // namespace Reply
