#pragma once
// Where a reply context was captured: the application and the adapter that
// built it.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <optional>

namespace Reply {

struct ReplySource {
    QString appName;   // display name
    QString bundleID;  // the application's bundle identifier
    QString adapterID; // the surface adapter that built the context
    std::optional<QString> iconName;
    std::optional<QUrl> deepLink; // back to the conversation

    QJsonObject toJson() const;
    // Throws Support::Json::DecodeError naming the key at fault; a present
    // "deepLink" must read as a URL.
    static ReplySource fromJson(const QJsonValue &value);

    friend bool operator==(const ReplySource &a, const ReplySource &b);
};

} // namespace Reply
