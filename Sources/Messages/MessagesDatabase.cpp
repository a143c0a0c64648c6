#include "Sources/Messages/MessagesDatabase.h"

#include "APPKit/Support/Json.h"
#include "APPKit/Support/UserDefaults.h"
#include "Sources/Messages/MessagesWording.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <sqlite3.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcMessagesDatabase, "com.larkspur.vellum.mac.messages")

namespace Messages {

namespace {

// Seconds from 1970-01-01 to 2001-01-01, the epoch of the database's dates.
constexpr double referenceDateOffset = 978307200.0;
const QString folderPrefix = QStringLiteral("crayoned-messages-");

const char *const recentSQL =
    "WITH participants AS (\n"
    "    SELECT chat_id, COUNT(DISTINCT handle_id) AS n\n"
    "    FROM chat_handle_join GROUP BY chat_id\n"
    ")\n"
    "SELECT m.text, m.date, h.id, c.display_name, MAX(participants.n), MIN(c.ROWID), m.guid\n"
    "FROM message m\n"
    "JOIN chat_message_join j ON j.message_id = m.ROWID\n"
    "JOIN chat c             ON c.ROWID = j.chat_id\n"
    "JOIN participants      ON participants.chat_id = c.ROWID\n"
    "LEFT JOIN handle h     ON h.ROWID = m.handle_id\n"
    "WHERE m.is_from_me = 1\n"
    "  AND m.associated_message_type = 0\n"
    "  AND m.item_type = 0\n"
    "  AND m.date / 1000000000.0 > ?\n"
    "  AND (m.text IS NULL OR LENGTH(m.text) >= 20)\n"
    "-- One row per message, not one per chat it was joined to. `chat_message_join` can attach\n"
    "-- the same message to more than one chat (a thread that was merged, or a handle that\n"
    "-- resolves to both a number and an Apple ID), which produced duplicate cards for the same\n"
    "-- sentence on the first real run.\n"
    "GROUP BY m.ROWID\n"
    "ORDER BY m.date DESC\n"
    "LIMIT ?";

const char *const contextSQL =
    "SELECT text FROM (\n"
    "    SELECT DISTINCT m.ROWID, m.text, m.date FROM message m\n"
    "    JOIN chat_message_join j ON j.message_id = m.ROWID\n"
    "    WHERE j.chat_id = ? AND m.text IS NOT NULL\n"
    "      AND m.is_from_me = 1 AND m.associated_message_type = 0 AND m.item_type = 0\n"
    "    ORDER BY ABS(m.date / 1000000000.0 - ?) ASC\n"
    "    LIMIT ?\n"
    ") ORDER BY date ASC, ROWID ASC";

// Folders of copies that a database of this process is using right now;
// removeStaleCopies() leaves them alone.
QMutex &foldersInUseMutex()
{
    static QMutex mutex;
    return mutex;
}
QSet<QString> &foldersInUse()
{
    static QSet<QString> folders;
    return folders;
}

QString resolvedTemporaryFolder(const QString &folder)
{
    return folder.isEmpty() ? QDir::tempPath() : folder;
}

// The one spelling of a folder in the in-use set.
QString folderKey(const QString &folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

double secondsSinceReference(const QDateTime &instant)
{
    return double(instant.toMSecsSinceEpoch()) / 1000.0 - referenceDateOffset;
}

// Message times beyond about 270,000 years either side of 1970 are not
// times: such a row is skipped rather than overflowing the conversion.
constexpr double latestMilliseconds = 8.64e15;

// The stored time in seconds since 1970, or nothing when it is out of range.
std::optional<double> secondsFromNanoseconds(double nanoseconds)
{
    const double ms = nanoseconds / 1e6 + referenceDateOffset * 1000.0;
    if (!std::isfinite(ms) || std::fabs(ms) > latestMilliseconds)
        return std::nullopt;
    return nanoseconds / 1e9 + referenceDateOffset;
}

QDateTime dateFromNanoseconds(double nanoseconds)
{
    const qint64 ms = qint64(std::llround(nanoseconds / 1e6)) + qint64(referenceDateOffset) * 1000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

QString columnText(sqlite3_stmt *stmt, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
    if (!text)
        return {};
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
}

bool columnIsNull(sqlite3_stmt *stmt, int column)
{
    return sqlite3_column_type(stmt, column) == SQLITE_NULL;
}

MessagesDatabase::Failure failure(MessagesDatabase::Failure::Kind kind, const QString &detail = {})
{
    return MessagesDatabase::Failure{kind, detail};
}

// Closes a connection when the scope ends.
struct Connection {
    sqlite3 *db = nullptr;
    ~Connection() { sqlite3_close(db); }
    QString errorMessage() const { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("unknown"); }
};

struct Statement {
    sqlite3_stmt *stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

// Opens a database file for reading only; false when that fails.
bool openReadOnly(const QString &path, Connection &connection)
{
    return sqlite3_open_v2(QFile::encodeName(path).constData(), &connection.db, SQLITE_OPEN_READONLY, nullptr)
               == SQLITE_OK
        && connection.db;
}

// Steps through every result row; false when stepping stops before the end.
template <typename OnRow>
bool forEachRow(sqlite3_stmt *stmt, OnRow onRow)
{
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            return true;
        if (rc != SQLITE_ROW)
            return false;
        onRow(stmt);
    }
}

} // namespace

QString MessagesDatabase::Failure::errorDescription() const
{
    switch (kind) {
    case Kind::snapshotFailed:
        return QStringLiteral("the database couldn't be copied (") + detail + QLatin1Char(')');
    case Kind::openFailed:
        return QStringLiteral("the database couldn't be opened (") + detail + QLatin1Char(')');
    case Kind::queryFailed:
        return QStringLiteral("the database couldn't be read (") + detail + QLatin1Char(')');
    case Kind::noAccess:
        return Wording::noAccess();
    case Kind::missing:
        return Wording::noHistory();
    }
    return {};
}

// The state of one database. Every member but `active` is fixed at
// construction; the worker thread is the only one that runs the operations.
struct MessagesDatabase::Core {
    QString sourcePath;
    QString temporaryFolder;
    std::function<QDateTime()> now;

    mutable QMutex activeMutex;
    std::optional<QString> active; // the copy's chat.db

    std::optional<QString> activeSnapshot() const
    {
        QMutexLocker lock(&activeMutex);
        return active;
    }

    void setActive(std::optional<QString> path)
    {
        QMutexLocker lock(&activeMutex);
        active = std::move(path);
    }

    Result<QString> snapshot();
    Result<RecentOutgoing> recentOutgoing(int days, int limit);
    Result<QStringList> threadContext(qint64 chatID, const QDateTime &around, int limit);
    void closeSnapshot();
};

auto MessagesDatabase::Core::snapshot() -> Result<QString>
{
    if (auto existing = activeSnapshot())
        return *existing;
    if (sourcePath.isEmpty() || !QFileInfo::exists(sourcePath))
        return failure(Failure::Kind::missing);

    const QString base = resolvedTemporaryFolder(temporaryFolder);
    QDir().mkpath(base);
    const QString folder = QDir(base).filePath(folderPrefix + Support::Json::formatUUID(QUuid::createUuid()));
    auto removeFolder = [&] { QDir(folder).removeRecursively(); };

    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0) {
        const int error = errno;
        removeFolder();
        if (error == EACCES || error == EPERM)
            return failure(Failure::Kind::noAccess);
        return failure(Failure::Kind::snapshotFailed, QString::fromLocal8Bit(std::strerror(error)));
    }
    // The umask may have taken bits away; the folder is the owner's alone.
    ::chmod(QFile::encodeName(folder).constData(), 0700);

    const QString copyPath = QDir(folder).filePath(QStringLiteral("chat.db"));
    std::optional<Failure> failed;
    {
        Connection live;
        if (!openReadOnly(sourcePath, live)) {
            failed = failure(Failure::Kind::noAccess);
        } else {
            sqlite3_busy_timeout(live.db, 1000);
            // Declared after `live`, so the copy closes first.
            Connection copy;
            if (sqlite3_open_v2(QFile::encodeName(copyPath).constData(), &copy.db,
                                SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK
                || !copy.db) {
                failed = failure(Failure::Kind::snapshotFailed, QStringLiteral("destination unavailable"));
            } else if (sqlite3_backup *backup = sqlite3_backup_init(copy.db, "main", live.db, "main"); !backup) {
                failed = failure(Failure::Kind::snapshotFailed, QStringLiteral("backup unavailable"));
            } else {
                const int step = sqlite3_backup_step(backup, -1);
                const int finish = sqlite3_backup_finish(backup);
                if (step != SQLITE_DONE || finish != SQLITE_OK)
                    failed = failure(Failure::Kind::snapshotFailed, QStringLiteral("database is busy; try again"));
                else if (sqlite3_exec(copy.db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
                    failed = failure(Failure::Kind::snapshotFailed, QStringLiteral("couldn't finalise snapshot"));
            }
        }
    }
    if (failed) {
        removeFolder();
        return *failed;
    }

    {
        QMutexLocker lock(&foldersInUseMutex());
        foldersInUse().insert(folderKey(folder));
    }
    setActive(copyPath);
    return copyPath;
}

auto MessagesDatabase::Core::recentOutgoing(int days, int limit) -> Result<RecentOutgoing>
{
    auto copy = snapshot();
    if (auto *f = std::get_if<Failure>(&copy))
        return *f;

    Connection connection;
    if (!openReadOnly(std::get<QString>(copy), connection))
        return failure(Failure::Kind::openFailed, connection.errorMessage());

    const double cutoff = secondsSinceReference(now()) - double(days) * 86400.0;

    Statement statement;
    if (sqlite3_prepare_v2(connection.db, recentSQL, -1, &statement.stmt, nullptr) != SQLITE_OK || !statement.stmt)
        return failure(Failure::Kind::queryFailed, connection.errorMessage());
    sqlite3_bind_double(statement.stmt, 1, cutoff);
    sqlite3_bind_int(statement.stmt, 2, limit);

    RecentOutgoing result;
    const bool complete = forEachRow(statement.stmt, [&result](sqlite3_stmt *s) {
        ++result.stats.rowsRead;
        const double nanoseconds = sqlite3_column_double(s, 1);
        const std::optional<double> seconds = secondsFromNanoseconds(nanoseconds);
        if (columnIsNull(s, 0) || !seconds) {
            ++result.stats.undecodable;
            return;
        }
        Row row;
        row.text = columnText(s, 0);
        row.date = dateFromNanoseconds(nanoseconds);
        row.exactSeconds = seconds;
        row.handle = columnText(s, 2);
        const QString displayName = columnText(s, 3);
        if (!displayName.isEmpty())
            row.displayName = displayName;
        row.participantCount = sqlite3_column_int(s, 4);
        row.chatID = sqlite3_column_int64(s, 5);
        row.guid = columnText(s, 6);
        result.rows.push_back(std::move(row));
    });
    if (!complete)
        return failure(Failure::Kind::queryFailed, QStringLiteral("query interrupted"));
    return result;
}

auto MessagesDatabase::Core::threadContext(qint64 chatID, const QDateTime &around, int limit) -> Result<QStringList>
{
    auto copy = snapshot();
    if (auto *f = std::get_if<Failure>(&copy))
        return *f;

    Connection connection;
    if (!openReadOnly(std::get<QString>(copy), connection))
        return failure(Failure::Kind::openFailed, QStringLiteral("snapshot unavailable"));

    Statement statement;
    if (sqlite3_prepare_v2(connection.db, contextSQL, -1, &statement.stmt, nullptr) != SQLITE_OK || !statement.stmt)
        return failure(Failure::Kind::queryFailed, QStringLiteral("context unavailable"));
    sqlite3_bind_int64(statement.stmt, 1, chatID);
    sqlite3_bind_double(statement.stmt, 2, secondsSinceReference(around));
    sqlite3_bind_int(statement.stmt, 3, limit);

    QStringList texts;
    const bool complete = forEachRow(statement.stmt, [&texts](sqlite3_stmt *s) {
        if (!columnIsNull(s, 0))
            texts.append(columnText(s, 0));
    });
    if (!complete)
        return failure(Failure::Kind::queryFailed, QStringLiteral("context query interrupted"));
    return texts;
}

void MessagesDatabase::Core::closeSnapshot()
{
    if (auto copy = activeSnapshot()) {
        const QString folder = QFileInfo(*copy).absolutePath();
        QDir(folder).removeRecursively();
        QMutexLocker lock(&foldersInUseMutex());
        foldersInUse().remove(folderKey(folder));
    }
    setActive(std::nullopt);
}

MessagesDatabase::MessagesDatabase(std::optional<QString> sourcePath, QString temporaryFolder,
                                   std::function<QDateTime()> now)
    : m_core(std::make_shared<Core>())
{
    m_core->sourcePath = sourcePath ? *sourcePath : defaultSourcePath();
    m_core->temporaryFolder = std::move(temporaryFolder);
    m_core->now = now ? std::move(now) : [] { return QDateTime::currentDateTimeUtc(); };
    // One thread, kept for the database's life: calls run one at a time.
    m_worker.setMaxThreadCount(1);
    m_worker.setExpiryTimeout(-1);
}

MessagesDatabase::~MessagesDatabase()
{
    m_worker.waitForDone();
    // A copy that was never closed is no longer in use; the next sweep of
    // stale copies may take it.
    if (auto copy = m_core->activeSnapshot()) {
        QMutexLocker lock(&foldersInUseMutex());
        foldersInUse().remove(folderKey(QFileInfo(*copy).absolutePath()));
    }
}

QString MessagesDatabase::sourcePath() const
{
    return m_core->sourcePath;
}

QString MessagesDatabase::temporaryFolder() const
{
    return m_core->temporaryFolder;
}

std::optional<QString> MessagesDatabase::activeSnapshot() const
{
    return m_core->activeSnapshot();
}

namespace {

// The worker's answer, awaited on the caller's thread. The work is handed to
// the worker outside any coroutine, so no lambda lives in a coroutine frame.
template <typename T>
QCoro::Task<T> resultOf(QFuture<T> future)
{
    co_return co_await future;
}

QCoro::Task<void> completionOf(QFuture<void> future)
{
    co_await future;
}

} // namespace

QCoro::Task<MessagesDatabase::Result<MessagesDatabase::RecentOutgoing>> MessagesDatabase::recentOutgoing(int days, int limit)
{
    auto core = m_core;
    return resultOf(QtConcurrent::run(&m_worker, [core, days, limit] { return core->recentOutgoing(days, limit); }));
}

QCoro::Task<MessagesDatabase::Result<QStringList>> MessagesDatabase::threadContext(qint64 chatID, QDateTime around, int limit)
{
    auto core = m_core;
    return resultOf(QtConcurrent::run(&m_worker, [core, chatID, around, limit] {
        return core->threadContext(chatID, around, limit);
    }));
}

QCoro::Task<void> MessagesDatabase::closeSnapshot()
{
    auto core = m_core;
    return completionOf(QtConcurrent::run(&m_worker, [core] { core->closeSnapshot(); }));
}

QString MessagesDatabase::databasePathKey()
{
    return QStringLiteral("messages.databasePath");
}

QString MessagesDatabase::defaultSourcePath()
{
    return Support::UserDefaults::standard().stringValue(databasePathKey()).value_or(QString());
}

namespace {

void removeCopies(const QString &temporaryFolder, bool keepInUse)
{
    const QDir base(resolvedTemporaryFolder(temporaryFolder));
    const auto entries = base.entryInfoList({folderPrefix + QLatin1Char('*')},
                                            QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    QMutexLocker lock(&foldersInUseMutex());
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || entry.ownerId() != ::getuid())
            continue;
        const QString key = folderKey(entry.absoluteFilePath());
        if (keepInUse && foldersInUse().contains(key))
            continue;
        if (!QDir(entry.absoluteFilePath()).removeRecursively())
            qCWarning(lcMessagesDatabase) << "couldn't remove a copy of the Messages database";
        foldersInUse().remove(key);
    }
}

} // namespace

void MessagesDatabase::removeStaleCopies(const QString &temporaryFolder)
{
    removeCopies(temporaryFolder, true);
}

void MessagesDatabase::removeCopiesAtQuit(const QString &temporaryFolder)
{
    removeCopies(temporaryFolder, false);
}

const char *MessagesDatabase::recentOutgoingSQL()
{
    return recentSQL;
}

const char *MessagesDatabase::threadContextSQL()
{
    return contextSQL;
}

} // namespace Messages
