#include "Sources/Services/BrainDumpResolver.h"

#include "APPKit/Support/Json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariant>

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;
using namespace Support::Json;

namespace {

// The answer of "api/braindump".
struct ExtractionDTO {
    struct Event {
        QString title;
        QString date;
        std::optional<QString> startTime;
        std::optional<qint64> durationMinutes;
        std::optional<QString> location; // read, not used
    };
    struct Task {
        QString title;
        std::optional<QString> due; // read, not used
    };

    std::vector<Event> events;
    std::vector<Task> tasks;
    std::optional<QStringList> questions;

    // A whole number that fits a signed 64-bit integer; no fraction, no text.
    static std::optional<qint64> optionalInt64(const QJsonObject &o, const QString &key)
    {
        const QJsonValue v = o.value(key);
        if (v.isUndefined() || v.isNull())
            return std::nullopt;
        if (!v.isDouble())
            throw DecodeError((key + u": expected an integer"_s).toStdString());
        const QVariant exact = v.toVariant();
        if (exact.typeId() == QMetaType::LongLong)
            return exact.toLongLong();
        const double d = v.toDouble();
        if (d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            throw DecodeError((key + u": expected an integer"_s).toStdString());
        return qint64(d);
    }

    static ExtractionDTO fromJson(const QJsonValue &value)
    {
        const QJsonObject root = asObject(value);
        ExtractionDTO dto;
        for (const QJsonValue &entry : requireArray(root, u"events"_s)) {
            const QJsonObject e = asObject(entry);
            dto.events.push_back({requireString(e, u"title"_s), requireString(e, u"date"_s),
                                  optionalString(e, u"startTime"_s), optionalInt64(e, u"durationMinutes"_s),
                                  optionalString(e, u"location"_s)});
        }
        for (const QJsonValue &entry : requireArray(root, u"tasks"_s)) {
            const QJsonObject t = asObject(entry);
            dto.tasks.push_back({requireString(t, u"title"_s), optionalString(t, u"due"_s)});
        }
        if (const auto questions = optionalArray(root, u"questions"_s)) {
            QStringList texts;
            for (const QJsonValue &q : *questions) {
                if (!q.isString())
                    throw DecodeError("questions: expected strings");
                texts.append(q.toString());
            }
            dto.questions = texts;
        }
        return dto;
    }
};

// ASCII digits with an optional leading sign, within the signed 64-bit range.
std::optional<qint64> decimalInteger(QStringView piece)
{
    qsizetype i = 0;
    bool negative = false;
    if (!piece.isEmpty() && (piece[0] == u'+' || piece[0] == u'-')) {
        negative = piece[0] == u'-';
        i = 1;
    }
    if (i == piece.size())
        return std::nullopt;
    // Accumulated as a negative number so that the minimum fits.
    qint64 value = 0;
    for (; i < piece.size(); ++i) {
        const char16_t c = piece[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        if (__builtin_mul_overflow(value, qint64(10), &value) || __builtin_sub_overflow(value, qint64(c - u'0'), &value))
            return std::nullopt;
    }
    if (negative)
        return value;
    if (value == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return -value;
}

// The integers among the non-empty pieces of `text` split at `separator`.
std::vector<qint64> integersBetween(const QString &text, QChar separator)
{
    std::vector<qint64> numbers;
    for (const QStringView piece : QStringView(text).split(separator, Qt::SkipEmptyParts)) {
        if (const auto n = decimalInteger(piece))
            numbers.push_back(*n);
    }
    return numbers;
}

} // namespace

QJsonObject BrainDumpResolver::requestBody(const QString &transcript, const QDateTime &now,
                                           const Support::Calendar &calendar, const std::optional<QString> &context)
{
    QJsonObject body{{u"transcript"_s, transcript},
                     {u"timeZone"_s, calendar.timeZoneId()},
                     {u"now"_s, calendar.isoLocalWithoutZone(now)}};
    put(body, u"context"_s, context);
    return body;
}

std::optional<QDateTime> BrainDumpResolver::date(const QString &iso, const Support::Calendar &calendar)
{
    const auto numbers = integersBetween(iso, u'-');
    if (numbers.size() != 3)
        return std::nullopt;
    // Out-of-range months and days carry over (30 February is in March).
    return calendar.date(numbers[0], numbers[1], numbers[2]);
}

std::optional<std::pair<int, int>> BrainDumpResolver::time(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const auto numbers = integersBetween(*text, u':');
    if (numbers.size() != 2)
        return std::nullopt;
    const qint64 hour = numbers[0];
    const qint64 minute = numbers[1];
    // A negative part is as bad a time as one past the day's end.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return std::nullopt;
    return std::pair{int(hour), int(minute)};
}

QCoro::Task<APIResult<BrainDumpResolver::Extraction>> BrainDumpResolver::extractViaServer(
    QString transcript, QDateTime now, Support::Calendar calendar, std::optional<QString> context,
    Support::CancelToken cancel) const
{
    const auto answer = co_await api.post<ExtractionDTO>(u"api/braindump"_s,
                                                         requestBody(transcript, now, calendar, context), 30, cancel);
    if (!answer)
        co_return answer.forward<Extraction>();

    Extraction extraction;
    for (const ExtractionDTO::Event &event : answer->events) {
        const auto day = date(event.date, calendar);
        if (!day) {
            ++extraction.eventsLeftOut;
            continue;
        }
        const auto [hour, minute] = time(event.startTime).value_or(std::pair{9, 0});
        const auto start = calendar.settingTime(*day, hour, minute, 0);
        if (!start) {
            ++extraction.eventsLeftOut;
            continue;
        }
        // A length whose seconds do not fit 64 bits is no length: the event is left out.
        qint64 seconds = 3600;
        if (event.durationMinutes && __builtin_mul_overflow(*event.durationMinutes, qint64(60), &seconds)) {
            ++extraction.eventsLeftOut;
            continue;
        }
        ParsedItem item;
        item.title = event.title;
        item.start = *start;
        item.duration = double(seconds);
        extraction.events.push_back(std::move(item));
    }
    for (const ExtractionDTO::Task &task : answer->tasks)
        extraction.tasks.append(task.title);
    extraction.questions = answer->questions.value_or(QStringList());
    co_return extraction;
}
