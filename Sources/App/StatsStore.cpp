#include "Sources/App/StatsStore.h"

#include "APPKit/Support/Files.h"
#include "APPKit/Support/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A JSON number that is a whole number within 64 bits.
std::optional<qint64> integer(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const qint64 a = value.toInteger(0);
    const qint64 b = value.toInteger(1);
    if (a != b)
        return std::nullopt;
    return a;
}

std::optional<StatsStore::Model> decode(const QByteArray &data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const auto words = integer(object.value(QStringLiteral("totalWords")));
    const auto dictations = integer(object.value(QStringLiteral("totalDictations")));
    const QJsonValue days = object.value(QStringLiteral("days"));
    if (!words || !dictations || !days.isObject())
        return std::nullopt;
    StatsStore::Model model{*words, *dictations, {}};
    const QJsonObject dayObject = days.toObject();
    for (auto it = dayObject.begin(); it != dayObject.end(); ++it) {
        const auto count = integer(it.value());
        if (!count)
            return std::nullopt;
        model.days[it.key()] = *count;
    }
    return model;
}

QByteArray encode(const StatsStore::Model &model)
{
    QJsonObject days;
    for (const auto &[key, count] : model.days)
        days.insert(key, count);
    QJsonObject object{{QStringLiteral("totalWords"), model.totalWords},
                       {QStringLiteral("totalDictations"), model.totalDictations},
                       {QStringLiteral("days"), days}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

StatsStore::StatsStore(const std::optional<QString> &filePath, const Support::Calendar &calendar, Support::Now now,
                       QObject *parent)
    : QObject(parent)
    , m_filePath(filePath.value_or(Support::Files::productFolder() + QStringLiteral("/stats.json")))
    , m_calendar(calendar)
    , m_now(std::move(now))
{
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    load();
}

void StatsStore::load()
{
    QFile file(m_filePath);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        m_damaged = true;
        return;
    }
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        m_damaged = true;
        return;
    }
    if (auto model = decode(data))
        m_model = std::move(*model);
    else
        m_damaged = true;
}

qint64 StatsStore::wordCount(const QString &text)
{
    qint64 words = 0;
    bool inWord = false;
    for (char32_t c : Support::Text::codePoints(text)) {
        const bool blank = Support::Text::isWhiteSpace(c);
        if (!blank && !inWord)
            ++words;
        inWord = !blank;
    }
    return words;
}

void StatsStore::record(const QString &text)
{
    const qint64 words = wordCount(text);
    if (words == 0)
        return;
    m_model.totalWords += words;
    m_model.totalDictations += 1;
    m_model.days[dayKey(m_now(), m_calendar)] += words;
    emit modelChanged();
    persist();
}

void StatsStore::persist()
{
    if (m_damaged) {
        if (QFileInfo::exists(m_filePath) && !Support::Files::keepAside(m_filePath))
            return; // the old figures stay on disk untouched
        m_damaged = false;
    }
    Support::Files::writeAtomically(m_filePath, encode(m_model));
}

QString StatsStore::dayKey(const QDateTime &date, const Support::Calendar &calendar)
{
    const Support::DateParts parts = calendar.parts(date);
    return QString::asprintf("%04d-%02d-%02d", parts.year, parts.month, parts.day);
}

int StatsStore::streak(const std::set<QString> &days, const QDateTime &today, const Support::Calendar &calendar)
{
    QDateTime cursor = today;
    if (!days.contains(dayKey(cursor, calendar))) {
        const auto yesterday = calendar.addingDays(cursor, -1);
        if (!yesterday || !days.contains(dayKey(*yesterday, calendar)))
            return 0;
        cursor = *yesterday;
    }
    int count = 0;
    while (days.contains(dayKey(cursor, calendar))) {
        ++count;
        const auto previous = calendar.addingDays(cursor, -1);
        if (!previous)
            break;
        cursor = *previous;
    }
    return count;
}
