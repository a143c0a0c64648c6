#pragma once
// One detected commitment, as the backend answers a commitment request, and
// its verification against the words the user actually produced.

#include "APPKit/Cards/DueDate.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

class CommitmentResult {
public:
    // When the commitment is due, in wall-clock form; carried unchanged into a
    // card's due date.
    struct DueWire {
        QString date;                // "yyyy-MM-dd"
        std::optional<QString> time; // "HH:mm"

        DueWire(QString date, std::optional<QString> time = std::nullopt)
            : date(std::move(date)), time(std::move(time)) {}

        QJsonObject toJson() const;
        // Throws Support::Json::DecodeError without a "date" string.
        static DueWire fromJson(const QJsonValue &value);
        friend bool operator==(const DueWire &, const DueWire &) = default;
    };

    // The least confidence that verifiedPromise accepts.
    static constexpr double floor = 0.85;

    bool fire;
    double confidence;
    std::optional<QString> promise;
    std::optional<QString> nextAction;
    std::optional<DueWire> due;
    std::optional<QString> counterpart;
    std::optional<QString> kind;

    CommitmentResult(bool fire, double confidence, std::optional<QString> promise = std::nullopt,
                     std::optional<QString> nextAction = std::nullopt,
                     std::optional<DueWire> due = std::nullopt,
                     std::optional<QString> counterpart = std::nullopt,
                     std::optional<QString> kind = std::nullopt)
        : fire(fire), confidence(confidence), promise(std::move(promise)),
          nextAction(std::move(nextAction)), due(std::move(due)),
          counterpart(std::move(counterpart)), kind(std::move(kind)) {}

    // The promise in the user's own words: the span of `text` whose tokens are
    // exactly the promise's tokens, leftmost first. Absent unless the result
    // fires with at least `floor` confidence and the promise's tokens stand as
    // one unbroken run of the text's tokens.
    std::optional<QString> verifiedPromise(const QString &text) const;

    // The due date in the named zone, texts copied unchecked; absent without
    // `due`.
    std::optional<Cards::DueDate> dueDate(const QString &timeZone) const;

    // The backend's JSON object, keys as the field names. Missing or null
    // "fire"/"confidence", a wrong value type or a "due" without "date" throw
    // Support::Json::DecodeError for the whole result (read it through
    // Support::Json::tryDecode). Unknown keys are ignored.
    static CommitmentResult fromJson(const QJsonValue &value);
    // "fire" and "confidence" always; optional keys only when present.
    QJsonObject toJson() const;

    friend bool operator==(const CommitmentResult &, const CommitmentResult &) = default;

private:
    // The span of `text` that the tokens [lower, upper) came from.
    static std::optional<QString> substring(const QString &text, qsizetype lower,
                                            qsizetype upper);
};
