#pragma once
// Where a card was captured: the application, its window and conversation,
// a link back, and whether the surrounding text was kept (in its own file).

#include "APPKit/Support/JsonTree.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace Cards {

struct CardSource {
    QString appName;
    std::optional<QString> bundleID;
    std::optional<QString> providerIconName;
    std::optional<QString> windowTitle;
    std::optional<QString> threadHint;
    std::optional<QString> conversationID;
    std::optional<QUrl> deepLink;
    QDateTime capturedAt;
    bool hasText = false;

    // "App — thread hint", else "App — window title" (when it differs from
    // the app name), else the app name alone.
    QString displayLine() const;

    QJsonObject toJson() const;
    // Throws Support::Json::DecodeError; `appName`, `capturedAt` and
    // `hasText` are required; a `deepLink` must read as a URL.
    static CardSource fromJson(const QJsonValue &value);
    static CardSource fromJson(const Support::Json::TreeValue &value);

    friend bool operator==(const CardSource &a, const CardSource &b);
    size_t hash(size_t seed = 0) const;
};

inline size_t qHash(const CardSource &source, size_t seed = 0) { return source.hash(seed); }

} // namespace Cards

template <>
struct std::hash<Cards::CardSource> {
    size_t operator()(const Cards::CardSource &source) const { return source.hash(); }
};
