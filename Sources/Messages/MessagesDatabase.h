#pragma once
// Reads the user's own sent messages from the Messages chat database without
// ever querying the live file: the first query copies the live database into a
// private 0700 folder "crayoned-messages-<UUID>" in the temporary folder with
// SQLite's online backup, every later query reads that copy through a fresh
// read-only connection, and closeSnapshot() deletes the copy.
//
// All work runs one call at a time on a worker thread owned by the database;
// the coroutines resume on the thread that awaited them (the main thread).

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace Messages {

class MessagesDatabase {
public:
    // One message the user sent.
    struct Row {
        QString text;
        QDateTime date;                     // UTC
        QString handle;                     // empty when the message has no handle
        std::optional<QString> displayName{}; // absent when NULL or empty
        int participantCount = 0;
        qint64 chatID = 0;
        QString guid;                       // empty when NULL
        std::optional<QString> sentContext{}; // always absent when read
        // The message time in seconds since 1970 exactly as stored, before
        // `date` rounds it to milliseconds; absent for rows not read from a
        // database, whose `date` then stands for it.
        std::optional<double> exactSeconds{};
        bool operator==(const Row &) const = default;
    };

    struct Stats {
        int rowsRead = 0;    // rows the statement produced, NULL texts included
        int undecodable = 0; // rows skipped because their text is NULL or their date is out of range
        bool operator==(const Stats &) const = default;
    };

    struct Failure {
        enum class Kind { snapshotFailed, openFailed, queryFailed, noAccess, missing };
        Kind kind;
        QString detail; // for the first three kinds

        // The sentence shown to the user.
        QString errorDescription() const;
        bool operator==(const Failure &) const = default;
    };

    template <typename T>
    using Result = std::variant<T, Failure>;

    struct RecentOutgoing {
        std::vector<Row> rows; // newest first
        Stats stats;
    };

    // `sourcePath`: the live database file; absent means the configured path
    // (defaultSourcePath()). `temporaryFolder`: where copies are made; empty
    // means the user's temporary folder.
    explicit MessagesDatabase(std::optional<QString> sourcePath = std::nullopt,
                              QString temporaryFolder = {},
                              std::function<QDateTime()> now = {});
    virtual ~MessagesDatabase(); // waits for the call in progress
    MessagesDatabase(const MessagesDatabase &) = delete;
    MessagesDatabase &operator=(const MessagesDatabase &) = delete;

    QString sourcePath() const;
    // Where copies are made (empty: the user's temporary folder).
    QString temporaryFolder() const;

    // The three reads are virtual so that an import run can be driven by a
    // source whose queries fail (tests).
    // Messages the user sent in the last `days` days, newest first.
    virtual QCoro::Task<Result<RecentOutgoing>> recentOutgoing(int days, int limit);
    // Texts of the user's own messages in one chat nearest in time to
    // `around`, oldest first.
    virtual QCoro::Task<Result<QStringList>> threadContext(qint64 chatID, QDateTime around, int limit);
    // Deletes the current copy, if any. Never fails.
    virtual QCoro::Task<void> closeSnapshot();

    // The copy's database file while one exists (for diagnostics and tests).
    std::optional<QString> activeSnapshot() const;

    // The settings key of the live database path, and the path it holds
    // (empty when none is configured: there is then no history to read).
    static QString databasePathKey();
    static QString defaultSourcePath();

    // Removes "crayoned-messages-*" folders of this user in the temporary
    // folder that no database of this process is using: copies left behind by
    // a run that never finished.
    static void removeStaleCopies(const QString &temporaryFolder = {});
    // When the application quits: every such folder of this user, the ones in
    // use included, since nothing will read them any more.
    static void removeCopiesAtQuit(const QString &temporaryFolder = {});

    // The two statements, exactly as they run.
    static const char *recentOutgoingSQL();
    static const char *threadContextSQL();

    struct Core;

private:
    std::shared_ptr<Core> m_core;
    QThreadPool m_worker;
};

} // namespace Messages
