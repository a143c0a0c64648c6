#pragma once
// Running figures of the user's dictation: words, dictations and words per
// calendar day, kept in "stats.json" in the product folder. Days are counted
// in the calendar (and time zone) given at construction.
//
// Main thread only. Reading and writing failures are silent; a file that
// exists but can't be read or decoded is copied aside before the first write
// replaces it, and is left alone when that copy fails.

#include "APPKit/Support/Calendar.h"
#include "APPKit/Support/Clock.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <map>
#include <optional>
#include <set>

class StatsStore : public QObject {
    Q_OBJECT
public:
    struct Model {
        qint64 totalWords = 0;
        qint64 totalDictations = 0;
        std::map<QString, qint64> days; // day key → words; only days with words
        bool operator==(const Model &) const = default;
    };

    // Without a path: "stats.json" in the product folder. Creates the folder
    // and loads the figures.
    StatsStore(const std::optional<QString> &filePath, const Support::Calendar &calendar,
               Support::Now now = Support::systemNow(), QObject *parent = nullptr);

    const Model &model() const { return m_model; }
    const QString &filePath() const { return m_filePath; }
    const Support::Calendar &calendar() const { return m_calendar; }

    // Records one dictation of `text`: its words (runs of characters that are
    // not white space) on today's key. A text without words changes nothing.
    void record(const QString &text);

    // "yyyy-MM-dd" of the instant's day in `calendar`.
    static QString dayKey(const QDateTime &date, const Support::Calendar &calendar);
    // Consecutive days with dictation ending today, or yesterday when today
    // has none yet.
    static int streak(const std::set<QString> &days, const QDateTime &today, const Support::Calendar &calendar);
    static qint64 wordCount(const QString &text);

signals:
    void modelChanged();

private:
    void load();
    void persist();

    Model m_model;
    QString m_filePath;
    Support::Calendar m_calendar;
    Support::Now m_now;
    bool m_damaged = false; // the file on disk is not ours to overwrite yet
};
