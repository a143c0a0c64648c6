#include "Sources/Messages/MessagesDatabase.h"

#include "APPKit/Support/Hashing.h"
#include "Sources/Messages/ImportedCard.h"
#include "Support/ChatDatabaseBuilder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>
#include <sqlite3.h>
#include <unistd.h>

namespace Messages {
void PrintTo(const MessagesDatabase::Failure &f, std::ostream *os)
{
    *os << int(f.kind) << " (" << f.detail.toStdString() << ")";
}
} // namespace Messages

using Messages::MessagesDatabase;
using TestSupport::ChatDatabaseBuilder;
using Kind = MessagesDatabase::Failure::Kind;

namespace {

const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

QDateTime daysAgo(double days)
{
    return now.addMSecs(qint64(-days * 86400000.0));
}

template <typename T>
T value(const MessagesDatabase::Result<T> &result)
{
    if (auto *f = std::get_if<MessagesDatabase::Failure>(&result))
        ADD_FAILURE() << "unexpected failure: " << f->errorDescription().toStdString();
    return std::get<T>(result);
}

template <typename T>
MessagesDatabase::Failure failureOf(const MessagesDatabase::Result<T> &result)
{
    EXPECT_TRUE(std::holds_alternative<MessagesDatabase::Failure>(result));
    return std::get<MessagesDatabase::Failure>(result);
}

class MessagesDatabaseTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString livePath = dir.filePath("live/chat.db");
    QString tempFolder = dir.filePath("tmp");

    void SetUp() override
    {
        QDir().mkpath(dir.filePath("live"));
        QDir().mkpath(tempFolder);
    }

    MessagesDatabase make(std::optional<QString> path = std::nullopt)
    {
        return MessagesDatabase(path ? *path : livePath, tempFolder, [] { return now; });
    }

    QStringList copies() const
    {
        return QDir(tempFolder).entryList({"crayoned-messages-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    }
};

TEST_F(MessagesDatabaseTest, ReadsOneRowPerSentMessageNewestFirst)
{
    ChatDatabaseBuilder db(livePath);
    const qint64 ann = db.addHandle("+15551234567");
    const qint64 bob = db.addHandle("bob@example.com");
    const qint64 carol = db.addHandle("+15559876543");
    const qint64 annChat = db.addChat({ann});
    const qint64 bobChat = db.addChat({bob}, QString(""));
    const qint64 team = db.addChat({ann, bob}, QString("Team"));
    const qint64 carolChat = db.addChat({carol}, QString("Carol"));

    db.addMessage({.text = "I'll send the deck by Friday, promise", .date = daysAgo(1), .chats = {annChat, team},
                   .handle = ann, .guid = "p:0/ABCDEF"});
    db.addMessage({.text = std::nullopt, .date = daysAgo(2), .chats = {annChat}, .handle = ann});
    db.addMessage({.text = "exactly nineteen ch", .date = daysAgo(2.5), .chats = {annChat}, .handle = ann});
    db.addMessage({.text = "twenty characters ok", .date = daysAgo(3), .chats = {bobChat}, .nullGuid = true});
    db.addMessage({.text = "Let me check with the team and get back", .date = daysAgo(4), .chats = {carolChat},
                   .handle = carol, .guid = "G-4"});
    db.addMessage({.text = "They sent this one to me, not from me", .date = daysAgo(1), .chats = {annChat},
                   .handle = ann, .fromMe = false});
    db.addMessage({.text = "A tapback on an earlier message here", .date = daysAgo(1), .chats = {annChat},
                   .handle = ann, .associatedMessageType = 2000});
    db.addMessage({.text = "A group rename or similar event item", .date = daysAgo(1), .chats = {team},
                   .itemType = 2});
    db.addMessage({.text = "Older than the window by a whole day", .date = daysAgo(61), .chats = {annChat},
                   .handle = ann});

    MessagesDatabase messages = make();
    const auto result = value(QCoro::waitFor(messages.recentOutgoing(60, 4000)));

    ASSERT_EQ(result.rows.size(), 3u);
    const MessagesDatabase::Row first{.text = "I'll send the deck by Friday, promise", .date = daysAgo(1),
                                      .handle = "+15551234567", .displayName = std::nullopt,
                                      .participantCount = 2, .chatID = annChat, .guid = "p:0/ABCDEF"};
    MessagesDatabase::Row read = result.rows[0];
    ASSERT_TRUE(read.exactSeconds);
    EXPECT_NEAR(*read.exactSeconds, daysAgo(1).toMSecsSinceEpoch() / 1000.0, 1e-3);
    read.exactSeconds.reset();
    EXPECT_EQ(read, first);
    EXPECT_EQ(result.rows[1].text, "twenty characters ok");
    EXPECT_EQ(result.rows[1].handle, "");
    EXPECT_EQ(result.rows[1].guid, "");
    EXPECT_EQ(result.rows[1].displayName, std::nullopt);
    EXPECT_EQ(result.rows[1].participantCount, 1);
    EXPECT_EQ(result.rows[1].chatID, bobChat);
    EXPECT_EQ(result.rows[2].displayName, QString("Carol"));
    EXPECT_EQ(result.rows[2].date, daysAgo(4));
    EXPECT_EQ(result.stats, (MessagesDatabase::Stats{.rowsRead = 4, .undecodable = 1}));

    const auto limited = value(QCoro::waitFor(messages.recentOutgoing(60, 2)));
    ASSERT_EQ(limited.rows.size(), 1u); // the second of the two is the NULL text
    EXPECT_EQ(limited.stats, (MessagesDatabase::Stats{.rowsRead = 2, .undecodable = 1}));
}

TEST_F(MessagesDatabaseTest, EmptyWindowGivesNoRowsAndZeroCounters)
{
    ChatDatabaseBuilder db(livePath);
    const qint64 chat = db.addChat({db.addHandle("+1555")});
    db.addMessage({.text = "Long ago I said I would call you back", .date = daysAgo(90), .chats = {chat}});

    MessagesDatabase messages = make();
    const auto result = value(QCoro::waitFor(messages.recentOutgoing(60, 4000)));
    EXPECT_TRUE(result.rows.empty());
    EXPECT_EQ(result.stats, MessagesDatabase::Stats{});
    QCoro::waitFor(messages.closeSnapshot());
}

TEST_F(MessagesDatabaseTest, ThreadContextIsTheNearestOwnTextsOldestFirst)
{
    ChatDatabaseBuilder db(livePath);
    const qint64 ann = db.addHandle("+1555");
    const qint64 chat = db.addChat({ann});
    const qint64 other = db.addChat({db.addHandle("+1666")});
    for (int hour : {1, 2, 3, 5, 8})
        db.addMessage({.text = QString("mine %1").arg(hour), .date = now.addSecs(-hour * 3600), .chats = {chat}});
    db.addMessage({.text = std::nullopt, .date = now.addSecs(-4 * 3600), .chats = {chat}});
    db.addMessage({.text = "theirs", .date = now.addSecs(-4 * 3600), .chats = {chat}, .fromMe = false});
    db.addMessage({.text = "elsewhere", .date = now.addSecs(-4 * 3600), .chats = {other}});

    MessagesDatabase messages = make();
    const QDateTime around = now.addSecs(-4 * 3600);
    EXPECT_EQ(value(QCoro::waitFor(messages.threadContext(chat, around, 3))),
              (QStringList{"mine 5", "mine 3", "mine 2"}));
    EXPECT_EQ(value(QCoro::waitFor(messages.threadContext(chat, around, 40))),
              (QStringList{"mine 8", "mine 5", "mine 3", "mine 2", "mine 1"}));
    EXPECT_EQ(value(QCoro::waitFor(messages.threadContext(9999, around, 40))), QStringList{});
}

TEST_F(MessagesDatabaseTest, QueriesShareOneCopyUntilItIsClosed)
{
    auto db = std::make_unique<ChatDatabaseBuilder>(livePath);
    const qint64 chat = db->addChat({db->addHandle("+1555")});
    db->addMessage({.text = "I will send the contract tomorrow", .date = daysAgo(1), .chats = {chat}});

    MessagesDatabase messages = make();
    EXPECT_EQ(messages.activeSnapshot(), std::nullopt);
    EXPECT_EQ(value(QCoro::waitFor(messages.recentOutgoing(60, 10))).rows.size(), 1u);
    const QStringList firstCopy = copies();
    ASSERT_EQ(firstCopy.size(), 1);
    EXPECT_EQ(QFile(QDir(tempFolder).filePath(firstCopy[0])).permissions() & 0x7777,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    EXPECT_EQ(messages.activeSnapshot(), QDir(tempFolder).filePath(firstCopy[0] + "/chat.db"));

    // A change to the live file is not seen while the copy lives.
    db->addMessage({.text = "And I will review the budget by Monday", .date = daysAgo(0.5), .chats = {chat}});
    EXPECT_EQ(value(QCoro::waitFor(messages.recentOutgoing(60, 10))).rows.size(), 1u);
    EXPECT_EQ(value(QCoro::waitFor(messages.threadContext(chat, now, 40))).size(), 1);
    EXPECT_EQ(copies(), firstCopy);

    QCoro::waitFor(messages.closeSnapshot());
    EXPECT_TRUE(copies().isEmpty());
    EXPECT_EQ(messages.activeSnapshot(), std::nullopt);

    EXPECT_EQ(value(QCoro::waitFor(messages.recentOutgoing(60, 10))).rows.size(), 2u);
    ASSERT_EQ(copies().size(), 1);
    EXPECT_NE(copies(), firstCopy);

    // A copy that vanished underneath, and a second close, are no failure.
    QDir(QDir(tempFolder).filePath(copies()[0])).removeRecursively();
    QCoro::waitFor(messages.closeSnapshot());
    QCoro::waitFor(messages.closeSnapshot());
    EXPECT_EQ(messages.activeSnapshot(), std::nullopt);
}

TEST_F(MessagesDatabaseTest, CopyFailuresLeaveNoFolder)
{
    QFile garbage(dir.filePath("live/garbage.db"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();

    struct Case {
        const char *name;
        QString path;
        Kind kind;
        QString detail;
    };
    const Case cases[] = {
        {"no file", dir.filePath("live/absent.db"), Kind::missing, {}},
        {"no path configured", QString(), Kind::missing, {}},
        {"not a database", garbage.fileName(), Kind::snapshotFailed, "database is busy; try again"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MessagesDatabase messages = make(c.path);
        const auto failure = failureOf(QCoro::waitFor(messages.recentOutgoing(60, 4000)));
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(failure.detail, c.detail);
        EXPECT_EQ(messages.activeSnapshot(), std::nullopt);
        EXPECT_TRUE(copies().isEmpty());
        EXPECT_EQ(failureOf(QCoro::waitFor(messages.threadContext(1, now, 40))).kind, c.kind);
        EXPECT_TRUE(copies().isEmpty());
    }
}

TEST_F(MessagesDatabaseTest, LockedLiveDatabaseIsBusy)
{
    ChatDatabaseBuilder db(livePath);
    db.exec("BEGIN EXCLUSIVE; INSERT INTO handle (id) VALUES ('x');");

    MessagesDatabase messages = make();
    const auto failure = failureOf(QCoro::waitFor(messages.recentOutgoing(60, 4000)));
    EXPECT_EQ(failure, (MessagesDatabase::Failure{Kind::snapshotFailed, "database is busy; try again"}));
    EXPECT_TRUE(copies().isEmpty());
    db.exec("COMMIT");
}

TEST_F(MessagesDatabaseTest, UnreadableLiveDatabaseIsNoAccess)
{
    // A folder where the database should be can't be opened even by the
    // superuser, who is how CI runs; a file without read permission only
    // binds other users.
    {
        SCOPED_TRACE("a folder at the database path");
        ASSERT_TRUE(QDir().mkpath(livePath));
        MessagesDatabase messages = make();
        const auto failure = failureOf(QCoro::waitFor(messages.recentOutgoing(60, 4000)));
        EXPECT_EQ(failure.kind, Kind::noAccess);
        EXPECT_TRUE(copies().isEmpty());
        ASSERT_TRUE(QDir(livePath).removeRecursively());
    }
    if (::geteuid() == 0)
        return;
    SCOPED_TRACE("a file without read permission");
    ChatDatabaseBuilder db(livePath);
    QFile::setPermissions(livePath, QFile::WriteOwner);

    MessagesDatabase messages = make();
    const auto failure = failureOf(QCoro::waitFor(messages.recentOutgoing(60, 4000)));
    EXPECT_EQ(failure.kind, Kind::noAccess);
    EXPECT_TRUE(copies().isEmpty());
    QFile::setPermissions(livePath, QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(MessagesDatabaseTest, DatesKeepTheirPrecisionAndOutOfRangeOnesAreSkipped)
{
    ChatDatabaseBuilder db(livePath);
    const qint64 handle = db.addHandle("+1555");
    const qint64 chat = db.addChat({handle});
    const QDateTime sent = QDateTime::fromSecsSinceEpoch(1718300000, Qt::UTC);
    const qint64 precise = db.addMessage(
        {.text = "I'll send the deck by Friday, promise", .date = sent, .chats = {chat}, .handle = handle});
    const qint64 huge = db.addMessage({.text = "A date no calendar can hold", .date = sent, .chats = {chat}});
    db.exec(QString("UPDATE message SET date = 740000000123456789 WHERE ROWID = %1").arg(precise));
    db.exec(QString("UPDATE message SET date = 9.22e24 WHERE ROWID = %1").arg(huge));

    MessagesDatabase messages(livePath, tempFolder, [] { return QDateTime(QDate(2024, 6, 14), QTime(0, 0), Qt::UTC); });
    const auto result = value(QCoro::waitFor(messages.recentOutgoing(60, 4000)));
    ASSERT_EQ(result.rows.size(), 1u);
    EXPECT_EQ(result.rows[0].date, QDateTime::fromMSecsSinceEpoch(1718307200123, Qt::UTC));
    ASSERT_TRUE(result.rows[0].exactSeconds);
    EXPECT_EQ(Messages::secondsText(*result.rows[0].exactSeconds), "1718307200.1234567");
    EXPECT_EQ(result.stats, (MessagesDatabase::Stats{.rowsRead = 2, .undecodable = 1}));

    // Without a guid, the card id is derived from the unrounded time.
    MessagesDatabase::Row row = result.rows[0];
    row.guid.clear();
    const QUuid id = Messages::importedCardID(row);
    row.exactSeconds.reset();
    EXPECT_NE(Messages::importedCardID(row), id);
    EXPECT_EQ(id, Support::derivedUUID("crayoned.import.v1.",
                                       "+1555|1718307200.1234567|I'll send the deck by Friday, promise"));
}

TEST_F(MessagesDatabaseTest, TemporaryFolderThatCannotHoldACopy)
{
    ChatDatabaseBuilder db(livePath);
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    MessagesDatabase messages(livePath, blocker.fileName(), [] { return now; });
    const auto failure = failureOf(QCoro::waitFor(messages.recentOutgoing(60, 4000)));
    EXPECT_EQ(failure.kind, Kind::snapshotFailed);
    EXPECT_FALSE(failure.detail.isEmpty());
}

TEST_F(MessagesDatabaseTest, QueryFailuresKeepTheCopy)
{
    ChatDatabaseBuilder db(livePath);
    db.exec("DROP TABLE chat_handle_join; DROP TABLE chat_message_join;");

    MessagesDatabase messages = make();
    EXPECT_EQ(failureOf(QCoro::waitFor(messages.recentOutgoing(60, 4000))),
              (MessagesDatabase::Failure{Kind::queryFailed, "no such table: chat_message_join"}));
    const auto copy = messages.activeSnapshot();
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(failureOf(QCoro::waitFor(messages.threadContext(1, now, 40))),
              (MessagesDatabase::Failure{Kind::queryFailed, "context unavailable"}));
    EXPECT_EQ(messages.activeSnapshot(), copy);
    EXPECT_EQ(copies().size(), 1);
    QCoro::waitFor(messages.closeSnapshot());
}

TEST(MessagesDatabaseFailure, Descriptions)
{
    const std::pair<MessagesDatabase::Failure, QString> cases[] = {
        {{Kind::snapshotFailed, "backup unavailable"}, "the database couldn't be copied (backup unavailable)"},
        {{Kind::openFailed, "unknown"}, "the database couldn't be opened (unknown)"},
        {{Kind::queryFailed, "query interrupted"}, "the database couldn't be read (query interrupted)"},
        {{Kind::noAccess, {}}, "Crayoned doesn't have read access to the Messages database yet."},
        {{Kind::missing, {}}, "There's no Messages history on this computer."},
    };
    for (const auto &[failure, text] : cases)
        EXPECT_EQ(failure.errorDescription(), text);
}

TEST(MessagesDatabaseStatements, TextsAreWhole)
{
    EXPECT_EQ(strlen(MessagesDatabase::recentOutgoingSQL()), 931u);
    EXPECT_EQ(strlen(MessagesDatabase::threadContextSQL()), 351u);
}

TEST_F(MessagesDatabaseTest, StaleCopiesAreRemovedButNotOnesInUse)
{
    ChatDatabaseBuilder db(livePath);
    db.addChat({db.addHandle("+1555")});
    MessagesDatabase messages = make();
    value(QCoro::waitFor(messages.recentOutgoing(60, 10)));
    const QStringList inUse = copies();

    QDir(tempFolder).mkpath("crayoned-messages-0A3C7F1E-0000-4000-8000-000000000000/inner");
    QDir(tempFolder).mkpath("someone-else");

    MessagesDatabase::removeStaleCopies(tempFolder);
    EXPECT_EQ(copies(), inUse);
    EXPECT_TRUE(QDir(tempFolder).exists("someone-else"));

    MessagesDatabase::removeCopiesAtQuit(tempFolder);
    EXPECT_TRUE(copies().isEmpty());
    EXPECT_TRUE(QDir(tempFolder).exists("someone-else"));
    QCoro::waitFor(messages.closeSnapshot()); // its folder is gone already: no failure
}

} // namespace
