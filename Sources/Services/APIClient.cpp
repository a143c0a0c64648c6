#include "Sources/Services/APIClient.h"

#include "APPKit/Support/Calendar.h"
#include "APPKit/Support/Json.h"
#include "APPKit/Support/Text.h"
#include "Sources/App/AppConfig.h"
#include "Sources/Services/AuthService.h"
#include "Sources/Services/BackendHTTP.h"

#include <QJsonArray>

using namespace Qt::Literals::StringLiterals;

using namespace Support::Json;

namespace {

BackendHTTP::Request backendRequest(const QUrl &base, const QString &path, const QJsonObject &body,
                                    const QString &token, double timeoutSeconds)
{
    BackendHTTP::Request request;
    request.url = BackendHTTP::endpointURL(base, path);
    request.method = "POST";
    request.addHeader("Content-Type", "application/json");
    request.addHeader("Authorization", "Bearer " + token.toUtf8());
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.timeoutSeconds = timeoutSeconds;
    return request;
}

APIResult<QByteArray> judged(const BackendHTTP::Outcome &outcome)
{
    if (const auto *error = std::get_if<URLError>(&outcome))
        return *error;
    const auto &answer = std::get<BackendHTTP::Answer>(outcome);
    if (answer.status == 200)
        return answer.body;
    return APIError{answer.status, BackendHTTP::errorCode(answer.body)};
}

const BackendHTTP::Answer *unauthorized(const BackendHTTP::Outcome &outcome)
{
    const auto *answer = std::get_if<BackendHTTP::Answer>(&outcome);
    return answer && answer->status == 401 ? answer : nullptr;
}

// "text" of the clean-up answer.
struct CleanupAnswer {
    QString text;
    static CleanupAnswer fromJson(const QJsonValue &value) { return {requireString(asObject(value), u"text"_s)}; }
};

// "busy" of the free/busy answer, read as texts.
struct FreeBusyAnswer {
    std::vector<std::pair<QString, QString>> busy;
    static FreeBusyAnswer fromJson(const QJsonValue &value)
    {
        FreeBusyAnswer answer;
        for (const QJsonValue &entry : requireArray(asObject(value), u"busy"_s)) {
            const QJsonObject span = asObject(entry);
            answer.busy.emplace_back(requireString(span, u"start"_s), requireString(span, u"end"_s));
        }
        return answer;
    }
};

} // namespace

APIClient APIClient::configured()
{
    return APIClient(AppConfig::apiBaseURL());
}

QCoro::Task<APIResult<QByteArray>> APIClient::postData(QString path, QJsonObject body, double timeoutSeconds,
                                                       Support::CancelToken cancel) const
{
    if (!baseURL)
        co_return URLError::authenticationRequired();
    const QUrl base = *baseURL;
    const auto token = co_await AuthService::shared().bearer();
    if (!token)
        co_return URLError::authenticationRequired();

    const auto first = co_await BackendHTTP::send(backendRequest(base, path, body, *token, timeoutSeconds), cancel);
    const auto *rejected = unauthorized(first);
    if (!rejected)
        co_return judged(first);

    // One renewal and one retry; a 401 on the retry is final.
    const auto renewed = co_await AuthService::shared().refreshSession();
    if (!renewed)
        co_return APIError{401, BackendHTTP::errorCode(rejected->body)};
    const auto second = co_await BackendHTTP::send(backendRequest(base, path, body, *renewed, timeoutSeconds), cancel);
    co_return judged(second);
}

// STTToken ---------------------------------------------------------------

APIClient::STTToken APIClient::STTToken::fromJson(const QJsonValue &value)
{
    const QJsonObject o = asObject(value);
    return {optionalString(o, u"token"_s), optionalInteger(o, u"expiresInSeconds"_s),
            optionalString(o, u"speechModel"_s), optionalBool(o, u"gated"_s)};
}

APIClient::GoogleStart APIClient::GoogleStart::fromJson(const QJsonValue &value)
{
    return {requireString(asObject(value), u"url"_s)};
}

APIClient::GoogleStatus APIClient::GoogleStatus::fromJson(const QJsonValue &value)
{
    const QJsonObject o = asObject(value);
    return {requireBool(o, u"configured"_s), requireBool(o, u"connected"_s),
            optionalString(o, u"email"_s)};
}

APIClient::GmailThreadContext::Message APIClient::GmailThreadContext::Message::fromJson(const QJsonValue &value)
{
    const QJsonObject o = asObject(value);
    return {requireString(o, u"id"_s), requireString(o, u"speaker"_s),
            requireString(o, u"text"_s), requireString(o, u"observedAt"_s)};
}

APIClient::GmailThreadContext APIClient::GmailThreadContext::fromJson(const QJsonValue &value)
{
    const QJsonObject o = asObject(value);
    GmailThreadContext context;
    context.threadID = requireString(o, u"threadID"_s);
    const QString source = requireString(o, u"sourceURL"_s);
    context.sourceURL = QUrl(source, QUrl::StrictMode);
    if (source.isEmpty() || !context.sourceURL.isValid())
        throw DecodeError("\"sourceURL\": not a URL");
    for (const QJsonValue &message : requireArray(o, u"messages"_s))
        context.messages.push_back(Message::fromJson(message));
    context.truncated = requireBool(o, u"truncated"_s);
    return context;
}

// Endpoints ----------------------------------------------------------------

QCoro::Task<APIResult<APIClient::STTToken>> APIClient::sttToken(Support::CancelToken cancel) const
{
    co_return co_await post<STTToken>(u"api/stt-token"_s, {}, 8, cancel);
}

QCoro::Task<APIResult<QString>> APIClient::cleanup(QString transcript, Support::CancelToken cancel) const
{
    const auto answer = co_await post<CleanupAnswer>(u"api/cleanup"_s,
                                                     BackendHTTP::fields(u"transcript"_s, transcript), 6, cancel);
    if (!answer)
        co_return answer.forward<QString>();
    if (Support::Text::trimmedWhitespaceAndNewlines(answer->text).isEmpty())
        co_return APIError{502, u"cleanup_empty"_s};
    co_return answer->text;
}

QCoro::Task<APIResult<CommitmentResult>> APIClient::commitment(QString transcript, QString timeZoneID, QDateTime now,
                                                               std::optional<QString> context,
                                                               Support::CancelToken cancel) const
{
    QJsonObject body = BackendHTTP::fields(u"transcript"_s, transcript, u"timeZone"_s, timeZoneID, u"now"_s,
                                           Support::Calendar(timeZoneID).isoLocalWithOffset(now));
    put(body, u"context"_s, context);
    co_return co_await post<CommitmentResult>(u"api/commitment"_s, body, 20, cancel);
}

QCoro::Task<APIResult<APIClient::GoogleStart>> APIClient::googleStart(Support::CancelToken cancel) const
{
    co_return co_await post<GoogleStart>(u"api/google/start"_s, {}, 10, cancel);
}

QCoro::Task<APIResult<APIClient::GoogleStatus>> APIClient::googleStatus(Support::CancelToken cancel) const
{
    co_return co_await post<GoogleStatus>(u"api/google/status"_s, {}, 8, cancel);
}

QCoro::Task<APIResult<std::vector<DateInterval>>> APIClient::googleFreeBusy(QDateTime from, QDateTime to,
                                                                            Support::CancelToken cancel) const
{
    const auto answer = co_await post<FreeBusyAnswer>(
        u"api/google/freebusy"_s,
        BackendHTTP::fields(u"windowStart"_s, utcText(from), u"windowEnd"_s, utcText(to)), 12, cancel);
    if (!answer)
        co_return answer.forward<std::vector<DateInterval>>();
    std::vector<DateInterval> busy;
    for (const auto &[startText, endText] : answer->busy) {
        const auto start = parseInternetDateTime(startText);
        const auto end = start ? parseInternetDateTime(endText) : std::nullopt;
        if (start && end && *end > *start)
            busy.emplace_back(*start, *end);
    }
    co_return busy;
}

QCoro::Task<APIStatus> APIClient::googleDisconnect(Support::CancelToken cancel) const
{
    if (!baseURL)
        co_return URLError::authenticationRequired();
    const QUrl base = *baseURL;
    const auto token = co_await AuthService::shared().bearer();
    if (!token)
        co_return URLError::authenticationRequired();
    BackendHTTP::Request request;
    request.url = BackendHTTP::endpointURL(base, u"api/google/status"_s);
    request.method = "DELETE";
    request.addHeader("Authorization", "Bearer " + token->toUtf8());
    request.timeoutSeconds = 10;
    const auto outcome = co_await BackendHTTP::send(request, cancel);
    if (const auto *error = std::get_if<URLError>(&outcome))
        co_return *error;
    const auto &answer = std::get<BackendHTTP::Answer>(outcome);
    if (answer.status != 200)
        co_return APIError{answer.status, std::nullopt};
    co_return APIStatus(APIDone{});
}

QCoro::Task<APIResult<APIClient::GoogleStart>> APIClient::gmailStart(Support::CancelToken cancel) const
{
    co_return co_await post<GoogleStart>(u"api/gmail/start"_s, {}, 10, cancel);
}

QCoro::Task<APIResult<APIClient::GmailStatus>> APIClient::gmailStatus(Support::CancelToken cancel) const
{
    co_return co_await post<GmailStatus>(u"api/gmail/status"_s, {}, 8, cancel);
}

QCoro::Task<APIResult<APIClient::GmailThreadContext>> APIClient::gmailThread(QString threadID,
                                                                             Support::CancelToken cancel) const
{
    co_return co_await post<GmailThreadContext>(u"api/gmail/thread"_s,
                                                BackendHTTP::fields(u"threadID"_s, threadID), 8, cancel);
}

// Time forms -----------------------------------------------------------------

QString APIClient::utcText(const QDateTime &instant)
{
    return formatDate(instant);
}

std::optional<QDateTime> APIClient::parseInternetDateTime(const QString &text)
{
    // Full date, "T", full time with optional fraction, then "Z" or an offset.
    static const Support::Text::Regex form(
        u"[0-9]{4}-[0-9]{2}-[0-9]{2}[Tt][0-9]{2}:[0-9]{2}:[0-9]{2}(\\.[0-9]+)?([Zz]|[+-][0-9]{2}:?[0-9]{2})"_s);
    if (!form.matchesEntirely(text))
        return std::nullopt;
    return parseDate(text.toUpper());
}
