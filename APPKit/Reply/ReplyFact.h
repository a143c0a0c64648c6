#pragma once
// Grounded statements offered to a reply generator, and their kinds.

#include "APPKit/Reply/ReplyCoding.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace Reply {

// The kind of a fact or of a piece of evidence.
enum class ReplyFactKind { availability, commitment, decision, preference, project };

QString rawValue(ReplyFactKind kind);
template <>
std::optional<ReplyFactKind> fromRawValue<ReplyFactKind>(const QString &raw);

// One verified free span offered to the generator.
struct ReplyAvailabilityWindow {
    QDateTime start;
    QDateTime end;
    QString timeZoneIdentifier;

    QJsonObject toJson() const;
    static ReplyAvailabilityWindow fromJson(const QJsonValue &value); // throws DecodeError

    friend bool operator==(const ReplyAvailabilityWindow &a, const ReplyAvailabilityWindow &b);
};

struct ReplyFact {
    QString id; // the generator names the facts it used by this id
    ReplyFactKind kind = ReplyFactKind::availability;
    QString statement;
    QString sourceLabel;
    QDateTime observedAt;
    bool verified = false; // only verified facts survive the context initialiser
    std::optional<ReplyAvailabilityWindow> availabilityWindow;

    QJsonObject toJson() const;
    static ReplyFact fromJson(const QJsonValue &value); // throws DecodeError naming the key

    friend bool operator==(const ReplyFact &a, const ReplyFact &b);
};

} // namespace Reply
