#pragma once
// Turns a spoken brain dump into proposed calendar events, task titles and
// follow-up questions through the backend ("api/braindump"). The resolver
// keeps nothing but its client; every call stands alone.

#include "APPKit/Support/Calendar.h"
#include "APPKit/Support/Cancellation.h"
#include "Sources/Services/APIClient.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QCoroTask>

#include <optional>
#include <utility>
#include <vector>

// One event proposed by a brain dump.
struct ParsedItem {
    QUuid id = QUuid::createUuid(); // new for every item made
    QString title;                  // exactly as the backend sent it
    QDateTime start;                // UTC
    double duration = 0;            // seconds
    bool included = true;
    bool operator==(const ParsedItem &) const = default;
};

class BrainDumpResolver {
public:
    struct Extraction {
        std::vector<ParsedItem> events; // in the answer's order, unusable events left out
        QStringList tasks;
        QStringList questions;          // empty when the answer has none
        int eventsLeftOut = 0;          // events of the answer that had no usable day, time or length

        // True when the answer sent events but none could be used and it
        // holds no task or question either: nothing would come of the
        // user's words, so the caller keeps them as a note instead.
        bool keepsNothing() const
        {
            return events.empty() && tasks.isEmpty() && questions.isEmpty() && eventsLeftOut > 0;
        }
    };

    explicit BrainDumpResolver(APIClient api) : api(std::move(api)) {}

    APIClient api;

    // `now` travels as local time in the calendar's zone without a zone
    // designator, the zone's name beside it; `context` only when given. Every
    // failure is the backend call's own.
    QCoro::Task<APIResult<Extraction>> extractViaServer(QString transcript, QDateTime now, Support::Calendar calendar,
                                                        std::optional<QString> context = std::nullopt,
                                                        Support::CancelToken cancel = {}) const;

    // The request body of one call.
    static QJsonObject requestBody(const QString &transcript, const QDateTime &now, const Support::Calendar &calendar,
                                   const std::optional<QString> &context);
    // The start of the day of "year-month-day" in the calendar's zone.
    static std::optional<QDateTime> date(const QString &iso, const Support::Calendar &calendar);
    // "hours:minutes" of a 24-hour clock.
    static std::optional<std::pair<int, int>> time(const std::optional<QString> &text);
};
