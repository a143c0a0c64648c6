#pragma once
// Dictation on behalf of another program, through two files in a folder both
// programs share: the requester writes "request.json" (the text around the
// place the dictation is for) and opens the dictate address; the dictating
// side reads it and writes "result.json"; the requester takes the result out,
// accepting it only for its own request and only while it is fresh.
//
// Files are compact JSON; dates are seconds since 2001-01-01 00:00:00 UTC;
// ids are upper-case canonical UUIDs (either case is read). Writes replace a
// file atomically; readers never fail, they find nothing.

#include <QDateTime>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>

namespace Handoff {

inline const QString appGroupID = QStringLiteral("group.com.larkspur.vellum");
inline const QString dictateURLScheme = QStringLiteral("vellum");
inline constexpr double resultTTL = 600; // seconds

struct Request {
    QUuid id;
    QString contextBefore;
    QString contextAfter;
    QDateTime createdAt;
    bool operator==(const Request &) const = default;
};

struct Result {
    QUuid requestID;
    QString text;
    QDateTime createdAt;
    bool operator==(const Result &) const = default;
};

// "vellum://dictate?id=<UPPER-CASE UUID>".
QUrl dictateURL(const QUuid &requestID);

class Store {
public:
    // The store of an application group: "<groupID>/handoff" in the user's
    // data folder ($XDG_DATA_HOME). Nothing when the group id is not one safe
    // path component (empty, ".", "..", or holding "/" or a control character).
    static std::optional<Store> forGroup(const QString &groupID);
    // A store on any folder; creates it (a failure shows on the first write).
    explicit Store(const QString &directory);

    const QString &directory() const { return m_directory; }

    // Each returns the reason when the file could not be written; the old
    // file then stays as it was.
    // Makes `request` the current one and drops any waiting result.
    std::optional<QString> write(const Request &request) const;
    std::optional<QString> write(const Result &result) const;

    std::optional<Request> readRequest() const;
    // Takes a result that decodes out of the folder (whatever it answers) and
    // returns it when it answers `requestID` and is less than 600 s old at `now`.
    std::optional<Result> consumeResult(const QUuid &requestID, const QDateTime &now) const;
    void clear() const;

private:
    QString requestPath() const;
    QString resultPath() const;
    QString m_directory;
};

} // namespace Handoff
