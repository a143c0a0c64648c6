#include "Sources/App/StatsStore.h"

#include "Tests/Support/ManualClock.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using TestSupport::ManualClock;

const Support::Calendar berlin(QStringLiteral("Europe/Berlin"));

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

QStringList asideCopies(const QTemporaryDir &dir)
{
    return QDir(dir.path()).entryList({QStringLiteral("stats.unreadable-*.json")}, QDir::Files);
}

TEST(StatsStore, CountsWordsDictationsAndDays)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nested/stats.json"));
    ManualClock clock(QDateTime(QDate(2026, 3, 7), QTime(22, 59), Qt::UTC)); // 23:59 in Berlin
    StatsStore store(path, berlin, clock.asNow());
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("nested"))).exists());

    store.record(QStringLiteral("  \n\t"));
    EXPECT_FALSE(QFile::exists(path)); // nothing recorded, nothing written
    store.record(QStringLiteral("a  b"));
    store.record(QStringLiteral("c\td\ne, f.\u2003g")); // punctuation stays with its word
    EXPECT_EQ(store.model().totalWords, 7);
    EXPECT_EQ(store.model().totalDictations, 2);
    EXPECT_EQ(store.model().days, (std::map<QString, qint64>{{"2026-03-07", 7}}));

    clock.advance(std::chrono::minutes(2)); // 00:01 the next day in Berlin
    store.record(QStringLiteral("late"));
    EXPECT_EQ(store.model().days.size(), 2u);
    EXPECT_EQ(store.model().days.at("2026-03-08"), 1);

    StatsStore reloaded(path, berlin, clock.asNow());
    EXPECT_EQ(reloaded.model(), store.model());
    const QJsonObject written = QJsonDocument::fromJson(readAll(path)).object();
    EXPECT_EQ(written.value("totalWords").toInteger(), 8);
    EXPECT_FALSE(readAll(path).contains('\n')); // compact
}

TEST(StatsStore, DamagedFileStartsFromZeroAndIsKeptAsideBeforeTheNextWrite)
{
    const QByteArray damaged[] = {
        R"({"totalWords":3,"totalDictations":1,"days":"x"})",
        R"({"totalWords":3,"totalDictations":1})",
        R"({"totalWords":"3","totalDictations":1,"days":{}})",
        R"({"totalWords":3.5,"totalDictations":1,"days":{}})",
        R"({"totalWords":99999999999999999999,"totalDictations":1,"days":{}})",
        R"({"totalWords":3,"totalDictations":1,"days":{"2026-03-07":1.5}})",
        "not json",
    };
    for (const QByteArray &bytes : damaged) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("stats.json"));
        writeFile(path, bytes);
        ManualClock clock;
        StatsStore store(path, berlin, clock.asNow());
        EXPECT_EQ(store.model(), StatsStore::Model{}) << bytes.constData();
        EXPECT_EQ(readAll(path), bytes); // loading touches nothing
        store.record(QStringLiteral("one two"));
        const QStringList copies = asideCopies(dir);
        ASSERT_EQ(copies.size(), 1) << bytes.constData();
        EXPECT_EQ(readAll(dir.filePath(copies.first())), bytes);
        EXPECT_EQ(StatsStore(path, berlin, clock.asNow()).model().totalWords, 2);
        store.record(QStringLiteral("three"));
        EXPECT_EQ(asideCopies(dir).size(), 1); // kept aside once
    }
}

TEST(StatsStore, UnreadableFileIsNeverWrittenOver)
{
    {
        // A socket at the path can't be opened or copied even by the
        // superuser, who is how CI runs, yet a blind save would replace it.
        SCOPED_TRACE("a socket at the stats path");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("stats.json"));
        const QByteArray native = QFile::encodeName(path);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(size_t(native.size()), sizeof address.sun_path);
        std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        const int bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        ::close(fd);
        ASSERT_EQ(bound, 0);

        StatsStore store(path, berlin);
        EXPECT_EQ(store.model(), StatsStore::Model{});
        store.record(QStringLiteral("words here"));
        EXPECT_EQ(store.model().totalWords, 2); // counted, just not saved
        struct stat info {};
        ASSERT_EQ(::lstat(native.constData(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        EXPECT_TRUE(asideCopies(dir).isEmpty());
    }
    if (::geteuid() == 0)
        return; // root reads files whatever their permissions
    SCOPED_TRACE("a file without read permission");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stats.json"));
    writeFile(path, R"({"totalWords":5,"totalDictations":1,"days":{"2026-01-05":5}})");
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    StatsStore store(path, berlin);
    store.record(QStringLiteral("words here"));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(QJsonDocument::fromJson(readAll(path)).object().value("totalWords").toInteger(), 5);
}

TEST(StatsStore, Streak)
{
    const QDateTime today(QDate(2026, 3, 10), QTime(8, 0), Qt::UTC);
    struct Case { std::set<QString> days; int streak; };
    const Case cases[] = {
        {{"2026-03-10", "2026-03-09", "2026-03-08"}, 3},
        {{"2026-03-09", "2026-03-08"}, 2},
        {{"2026-03-08"}, 0},
        {{}, 0},
        {{"2026-03-10", "2026-03-08"}, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StatsStore::streak(c.days, today, berlin), c.streak);
    EXPECT_EQ(StatsStore::dayKey(QDateTime(QDate(33, 1, 2), QTime(12, 0), Qt::UTC), berlin), "0033-01-02");
}

} // namespace
