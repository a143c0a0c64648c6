#pragma once
// The backend client: JSON over HTTPS with the session bearer. A plain value
// holding only the base URL; every call asks AuthService for the bearer,
// succeeds only on status 200, and after a 401 on its first try renews the
// session once and retries once. Answers are decoded strictly: a missing
// required member or a member of the wrong type fails the call, a null
// optional member counts as absent, unknown members are ignored.
//
// Every operation is a coroutine answering an APIResult; main thread only.

#include "APPKit/Domain/DateInterval.h"
#include "APPKit/Guards/CommitmentResult.h"
#include "APPKit/Support/Cancellation.h"
#include "APPKit/Support/JsonDecode.h"
#include "Sources/Services/APIError.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QCoroTask>
#include <optional>
#include <vector>

class APIClient {
public:
    // "api/stt-token": every member may be missing.
    struct STTToken {
        std::optional<QString> token;
        std::optional<qint64> expiresInSeconds;
        std::optional<QString> speechModel;
        std::optional<bool> gated;
        static STTToken fromJson(const QJsonValue &value);
        bool operator==(const STTToken &) const = default;
    };

    // "api/google/start" and "api/gmail/start".
    struct GoogleStart {
        QString url;
        static GoogleStart fromJson(const QJsonValue &value);
        bool operator==(const GoogleStart &) const = default;
    };

    // "api/google/status" and "api/gmail/status".
    struct GoogleStatus {
        bool configured = false;
        bool connected = false;
        std::optional<QString> email;
        static GoogleStatus fromJson(const QJsonValue &value);
        bool operator==(const GoogleStatus &) const = default;
    };
    using GmailStatus = GoogleStatus;

    // "api/gmail/thread".
    struct GmailThreadContext {
        struct Message {
            QString id;
            QString speaker;
            QString text;
            QString observedAt; // ISO 8601, passed on as text
            static Message fromJson(const QJsonValue &value);
            bool operator==(const Message &) const = default;
        };
        QString threadID;
        QUrl sourceURL;
        std::vector<Message> messages;
        bool truncated = false;
        static GmailThreadContext fromJson(const QJsonValue &value);
        bool operator==(const GmailThreadContext &) const = default;
    };

    explicit APIClient(std::optional<QUrl> baseURL) : baseURL(std::move(baseURL)) {}
    // A client on the configured base URL (AppConfig::apiBaseURL).
    static APIClient configured();

    std::optional<QUrl> baseURL;

    // POSTs `body` to `path` (relative, e.g. "api/cleanup") and answers the
    // bytes of the status-200 answer.
    QCoro::Task<APIResult<QByteArray>> postData(QString path, QJsonObject body, double timeoutSeconds,
                                                Support::CancelToken cancel = {}) const;

    // POSTs and decodes the answer with `Answer::fromJson(const QJsonValue &)`,
    // which throws Support::Json::DecodeError on a mismatch.
    template <typename Answer>
    QCoro::Task<APIResult<Answer>> post(QString path, QJsonObject body, double timeoutSeconds,
                                        Support::CancelToken cancel = {}) const
    {
        auto data = co_await postData(std::move(path), std::move(body), timeoutSeconds, std::move(cancel));
        if (!data)
            co_return data.template forward<Answer>();
        co_return decode<Answer>(data.value());
    }

    template <typename Answer>
    static APIResult<Answer> decode(const QByteArray &data)
    {
        // Answers that can be read straight from plain JSON text are (large
        // sync pages); any other text, or a mismatch, is read the general way.
        if constexpr (requires(const Support::Json::TreeValue &v) { Answer::fromJson(v); }) {
            if (const std::optional<Support::Json::Tree> tree = Support::Json::Tree::parse(data)) {
                try {
                    return Answer::fromJson(tree->root());
                } catch (const Support::Json::DecodeError &) {
                } catch (const Support::Json::TreeNotHandled &) {
                }
            }
        }
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            return DecodingError{parseError.errorString()};
        const QJsonValue root = document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object());
        QString error;
        auto value = Support::Json::tryDecode<Answer>(root, &error);
        if (!value)
            return DecodingError{error};
        return std::move(*value);
    }

    // The endpoints.
    QCoro::Task<APIResult<STTToken>> sttToken(Support::CancelToken cancel = {}) const;
    // The cleaned text as sent; a blank one fails with APIError(502, "cleanup_empty").
    QCoro::Task<APIResult<QString>> cleanup(QString transcript, Support::CancelToken cancel = {}) const;
    // `now` travels as local time in `timeZoneID` with its offset.
    QCoro::Task<APIResult<CommitmentResult>> commitment(QString transcript, QString timeZoneID, QDateTime now,
                                                        std::optional<QString> context = std::nullopt,
                                                        Support::CancelToken cancel = {}) const;
    QCoro::Task<APIResult<GoogleStart>> googleStart(Support::CancelToken cancel = {}) const;
    QCoro::Task<APIResult<GoogleStatus>> googleStatus(Support::CancelToken cancel = {}) const;
    // Busy spans in the answer's order; entries that cannot be read, or do
    // not end after they start, are dropped.
    QCoro::Task<APIResult<std::vector<DateInterval>>> googleFreeBusy(QDateTime from, QDateTime to,
                                                                     Support::CancelToken cancel = {}) const;
    // DELETE "api/google/status": only status 200 succeeds; no refresh after a 401.
    QCoro::Task<APIStatus> googleDisconnect(Support::CancelToken cancel = {}) const;
    QCoro::Task<APIResult<GoogleStart>> gmailStart(Support::CancelToken cancel = {}) const;
    QCoro::Task<APIResult<GmailStatus>> gmailStatus(Support::CancelToken cancel = {}) const;
    QCoro::Task<APIResult<GmailThreadContext>> gmailThread(QString threadID, Support::CancelToken cancel = {}) const;

    // The free/busy time forms, for callers that build the same texts.
    static QString utcText(const QDateTime &instant);                   // 2026-03-05T13:07:09Z
    static std::optional<QDateTime> parseInternetDateTime(const QString &text);
};
