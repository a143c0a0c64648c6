#include "APPKit/Handoff/Handoff.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QDateTime now(QDate(2026, 3, 7), QTime(9, 0), Qt::UTC);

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

TEST(HandoffStore, RequestAndResultExchange)
{
    QTemporaryDir dir;
    const Handoff::Store store(dir.filePath("a/b"));
    const QUuid id = QUuid::createUuid();
    const Handoff::Request request{id, "before ", " after", now.addMSecs(250)};
    EXPECT_FALSE(store.write(Handoff::Result{id, "stale", now}));
    ASSERT_FALSE(store.write(request)); // drops the waiting result
    EXPECT_FALSE(QFile::exists(dir.filePath("a/b/result.json")));
    EXPECT_EQ(store.readRequest(), request);
    EXPECT_EQ(store.readRequest(), request); // reading keeps it

    const QJsonObject file = QJsonDocument::fromJson(readAll(dir.filePath("a/b/request.json"))).object();
    EXPECT_EQ(file.value("id").toString(), id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_DOUBLE_EQ(file.value("createdAt").toDouble(), 794566800.25); // seconds since 2001
    EXPECT_EQ(Handoff::dictateURL(id).toString(), "vellum://dictate?id=" + file.value("id").toString());

    ASSERT_FALSE(store.write(Handoff::Result{id, "dictated", now.addSecs(-599)}));
    EXPECT_TRUE(store.readRequest()); // the request stays
    EXPECT_EQ(store.consumeResult(id, now), (Handoff::Result{id, "dictated", now.addSecs(-599)}));
    EXPECT_EQ(store.consumeResult(id, now), std::nullopt); // taken out

    store.clear();
    EXPECT_FALSE(store.readRequest());
    store.clear(); // nothing there: fine
}

TEST(HandoffStore, ResultsAreRemovedEvenWhenRefused)
{
    QTemporaryDir dir;
    const Handoff::Store store(dir.path());
    const QUuid mine = QUuid::createUuid();
    const QUuid other = QUuid::createUuid();
    struct Case { QUuid answers; QDateTime createdAt; bool accepted; };
    for (const Case &c : {Case{mine, now.addSecs(-600), false}, Case{other, now, false}, Case{mine, now.addSecs(30), true}}) {
        ASSERT_FALSE(store.write(Handoff::Result{c.answers, "t", c.createdAt}));
        EXPECT_EQ(store.consumeResult(mine, now).has_value(), c.accepted);
        EXPECT_FALSE(QFile::exists(dir.filePath("result.json")));
    }
    // A result that does not decode stays and yields nothing every time.
    for (const QByteArray &bad : {QByteArray("{"), QByteArray(R"({"requestID":"nope","text":"t","createdAt":1})"),
                                  QByteArray(R"({"requestID":")" + mine.toString(QUuid::WithoutBraces).toLatin1() + R"(","text":"t"})")}) {
        writeFile(dir.filePath("result.json"), bad);
        EXPECT_FALSE(store.consumeResult(mine, now));
        EXPECT_FALSE(store.consumeResult(mine, now));
        EXPECT_EQ(readAll(dir.filePath("result.json")), bad);
    }
}

TEST(HandoffStore, GroupFolderNeedsOneSafePathComponent)
{
    const auto store = Handoff::Store::forGroup(Handoff::appGroupID);
    ASSERT_TRUE(store);
    EXPECT_EQ(store->directory(), QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                                      + "/group.com.larkspur.vellum/handoff");
    for (const char *bad : {"", ".", "..", "a/b", "../x", "a\nb"})
        EXPECT_FALSE(Handoff::Store::forGroup(QString::fromUtf8(bad))) << bad;
}

} // namespace
