#pragma once
// The board rows and the one exchange of board sync on the wire.
//
//   request  {"groupID": text, "upserts": [row], "since": timestamp (left out for a full pull)}
//   answer   {"notes": [row], "now": timestamp}
//   row      {"id": lower-case uuid, "ciphertext": sealed text, "updatedAt": timestamp, "deleted": bool}
//
// Timestamps are in the form of BoardCrypto::formatTimestamp.

#include "APPKit/Support/JsonTree.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

struct WireNote {
    QString id;
    QString ciphertext;
    QString updatedAt;
    bool deleted = false;

    QJsonObject toJson() const;
    // All four members are required with their JSON types; throws
    // Support::Json::DecodeError otherwise.
    static WireNote fromJson(const QJsonValue &value);
    static WireNote fromJson(const Support::Json::TreeValue &value);

    friend bool operator==(const WireNote &, const WireNote &) = default;
};

struct BoardSyncRequest {
    QString groupID;
    QList<WireNote> upserts;
    std::optional<QString> since;

    QJsonObject toJson() const;
    static BoardSyncRequest fromJson(const QJsonValue &value); // throws DecodeError
};

struct BoardSyncAnswer {
    QList<WireNote> notes;
    QString now;

    QJsonObject toJson() const;
    // Both members required, every row whole; throws DecodeError.
    static BoardSyncAnswer fromJson(const QJsonValue &value);
    static BoardSyncAnswer fromJson(const Support::Json::TreeValue &value);
};
