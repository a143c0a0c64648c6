#include "Sources/Reply/ReplyConversationIdentityStore.h"
#include "Sources/Reply/ReplyOpaqueID.h"
#include "Support/ManualClock.h"
#include "Support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace Reply;

namespace {

class IdentityStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TestSupport::ManualClock clock{QDateTime(QDate(2026, 12, 12), QTime(9, 30), Qt::UTC)};
    int nextID = 0;

    QString path() const { return dir.filePath("reply-conversation-identities.json"); }

    ReplyConversationIdentityStore store()
    {
        return ReplyConversationIdentityStore(path(), clock.asNow(), [this] {
            return QStringLiteral("00000000-0000-4000-8000-%1").arg(++nextID, 12, 10, QChar('0'));
        });
    }

    static ReplyContext capture(const QString &surfaceKey, const QStringList &texts,
                                const QString &composer = QStringLiteral("composer"))
    {
        ReplyContext context;
        context.owner = {"com.apple.MobileSMS", "window", surfaceKey, composer};
        for (qsizetype i = 0; i < texts.size(); ++i)
            context.turns.append({QUuid::createUuid(), i % 2 ? ReplySpeaker::user : ReplySpeaker::counterpart,
                                  texts[i]});
        return context;
    }

    static QStringList numbered(int from, int to)
    {
        QStringList out;
        for (int i = from; i <= to; ++i)
            out.append(QStringLiteral("message %1").arg(i));
        return out;
    }

    QJsonObject file() const
    {
        QFile f(path());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object();
    }

    QJsonArray records() const { return file().value("records").toArray(); }
};

} // namespace

TEST_F(IdentityStoreTest, RecognisesConversationsAcrossCapturesAndLaunches)
{
    auto s = store();
    const ReplyContext empty = capture("thread", {});
    EXPECT_EQ(s.resolve(empty), empty);
    EXPECT_FALSE(QFile::exists(path())) << "a capture without turns stores nothing";

    const ReplyContext first = capture("thread", numbered(1, 4));
    const ReplyContext resolved = s.resolve(first);
    const QString identity = resolved.owner.conversationID;
    EXPECT_EQ(identity.size(), 36);
    EXPECT_EQ(resolved.owner.composerID, ReplyOpaqueID::make(identity, "composer"));
    EXPECT_EQ(resolved.owner.applicationID, first.owner.applicationID);
    EXPECT_EQ(resolved.owner.windowID, first.owner.windowID);
    EXPECT_EQ(resolved.turns, first.turns);
    ASSERT_TRUE(QFile::exists(path()));
    EXPECT_FALSE(QFile(path()).readAll().contains("message")) << "no message text on disk";

    // The same capture again is answered from the session cache and writes nothing.
    QFile::remove(path());
    EXPECT_EQ(s.resolve(first).owner.conversationID, identity);
    EXPECT_FALSE(QFile::exists(path()));

    // A continuation extends the record by the new turns only.
    clock.advance(std::chrono::minutes(5));
    EXPECT_EQ(s.resolve(capture("thread", numbered(3, 6))).owner.conversationID, identity);
    ASSERT_EQ(records().size(), 1);
    EXPECT_EQ(records()[0].toObject().value("turnHashes").toArray().size(), 6);

    // A later launch finds it again from two shared turns; one shared turn is not enough.
    auto later = store();
    EXPECT_EQ(later.resolve(capture("thread", numbered(5, 8))).owner.conversationID, identity);
    EXPECT_NE(later.resolve(capture("thread", {"message 8", "something else"})).owner.conversationID, identity);
    // Records only match on an equal surface key.
    EXPECT_NE(later.resolve(capture("other thread", numbered(1, 6))).owner.conversationID, identity);
}

TEST_F(IdentityStoreTest, TiesMakeANewIdentity)
{
    auto s = store();
    // Even positions are the other party's turns, odd ones the user's.
    const QString a = s.resolve(capture("thread", {"a1", "a2", "k1", "k2"})).owner.conversationID;
    const QString b = s.resolve(capture("thread", {"b1", "b2", "m1", "m2"})).owner.conversationID;
    ASSERT_NE(a, b);
    // Runs of two with both records: a tie, so a third identity.
    const QString c = s.resolve(capture("thread", {"k1", "k2", "m1", "m2"}, "c2")).owner.conversationID;
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    // A longer run decides.
    EXPECT_EQ(s.resolve(capture("thread", {"a1", "a2", "k1", "k2", "z"})).owner.conversationID, a);
}

TEST_F(IdentityStoreTest, LimitsRecordsAndHashes)
{
    auto s = store();
    const QString identity = s.resolve(capture("long", numbered(1, 24))).owner.conversationID;
    for (int start = 23; start < 140; start += 22) {
        clock.advance(std::chrono::seconds(1));
        ASSERT_EQ(s.resolve(capture("long", numbered(start, start + 23))).owner.conversationID, identity);
    }
    const QJsonArray hashes = records()[0].toObject().value("turnHashes").toArray();
    EXPECT_EQ(hashes.size(), 128);

    // The newest 128 are kept: the last capture's turns are still recognised.
    auto again = store();
    EXPECT_EQ(again.resolve(capture("long", numbered(155, 156))).owner.conversationID, identity);
}

TEST_F(IdentityStoreTest, PrunesToTheNewest512Records)
{
    // 512 stored records, the oldest in the middle of the list.
    QJsonArray stored;
    for (int i = 0; i < 512; ++i) {
        const double updatedAt = i == 200 ? 1000.0 : 2000.0 + i;
        stored.append(QJsonObject{{"id", QStringLiteral("record-%1").arg(i)},
                                  {"surfaceKey", QStringLiteral("surface %1").arg(i)},
                                  {"turnHashes", QJsonArray{}},
                                  {"updatedAt", updatedAt}});
    }
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(QJsonObject{{"salt", "salt"}, {"records", stored}}).toJson());
    f.close();

    auto s = store();
    const QString identity = s.resolve(capture("new", {"a", "b"})).owner.conversationID;
    const QJsonArray kept = records();
    ASSERT_EQ(kept.size(), 512);
    EXPECT_EQ(kept[0].toObject().value("id").toString(), identity) << "newest first after a prune";
    EXPECT_EQ(kept[1].toObject().value("id").toString(), "record-511");
    for (const QJsonValue &record : kept)
        EXPECT_NE(record.toObject().value("id").toString(), "record-200");
}

TEST_F(IdentityStoreTest, ResetForgetsEveryIdentity)
{
    auto s = store();
    const ReplyContext context = capture("thread", numbered(1, 3));
    const QString before = s.resolve(context).owner.conversationID;
    s.reset();
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_NE(s.resolve(context).owner.conversationID, before);
}

TEST_F(IdentityStoreTest, DamagedFileIsKeptAside)
{
    for (const QByteArray &damaged : {QByteArray("{not json"), QByteArray(R"({"salt":"s","records":[{"id":"x"}]})")}) {
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(name));
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(damaged);
        f.close();

        auto s = store();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "loading writes nothing";
        s.resolve(capture("thread", numbered(1, 2)));
        const QStringList files = QDir(dir.path()).entryList(QDir::Files);
        ASSERT_EQ(files.size(), 2) << files.join(", ").toStdString();
        const QString aside = files.filter("unreadable").value(0);
        QFile kept(dir.filePath(aside));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), damaged);
        EXPECT_EQ(records().size(), 1);
    }
}

TEST_F(IdentityStoreTest, FileMatchesGolden)
{
    auto s = store();
    s.resolve(capture("thread", {"Dinner at 7?", "sure"}));
    clock.advance(std::chrono::milliseconds(1500));
    s.resolve(capture("thread", {"Dinner at 7?", "sure", "great"}));
    QFile written(path());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    QFile golden(QStringLiteral(CRAYONED_TEST_DATA "/Fixtures/reply-conversation-identities.json"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()), QString::fromUtf8(golden.readAll()).trimmed());
}
