#include "APPKit/Holds/Holds.h"

#include "Support/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

using Holds::Record;
using Holds::State;
using Holds::Transition;
using Kind = Holds::Transition::Kind;

const QDateTime kMonday(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC);

QDateTime minutes(int m)
{
    return kMonday.addSecs(m * 60);
}

Record hold(const QString &id, int startMinute, State state = State::tentative)
{
    return Record(id, "Hold " + id, minutes(startMinute), minutes(startMinute + 30), state, kMonday);
}

QStringList ids(const std::vector<Record> &records)
{
    QStringList out;
    for (const Record &r : records)
        out << r.id;
    return out;
}

class HoldsStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    Holds::Store store{dir.filePath("nested/holds")};

    QByteArray fileBytes() const
    {
        QFile file(store.fileURL());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void writeFile(const QByteArray &bytes) const
    {
        QFile file(store.fileURL());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QStringList asideFiles() const
    {
        return QDir(dir.filePath("nested/holds")).entryList({"holds.unreadable-*"}, QDir::Files);
    }
};

TEST_F(HoldsStoreTest, RecordWithoutHistoryStartsWithCreated)
{
    const Record r = hold("a", 0);
    EXPECT_EQ(r.history, std::vector<Transition>{Transition(Kind::created, kMonday, std::nullopt, std::nullopt)});
}

TEST_F(HoldsStoreTest, FileFormatRoundTrips)
{
    Record r = hold("a", 1);
    r.history.emplace_back(Kind::moved, minutes(5), minutes(0), std::nullopt);
    ASSERT_FALSE(store.record(r));
    EXPECT_EQ(store.all(), std::vector<Record>{r});

    const QJsonArray array = QJsonDocument::fromJson(fileBytes()).array();
    ASSERT_EQ(array.size(), 1);
    const QJsonObject o = array.first().toObject();
    const double monday = QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC).secsTo(kMonday);
    EXPECT_EQ(o["start"].toDouble(), monday + 60);
    EXPECT_EQ(o["createdAt"].toDouble(), monday);
    EXPECT_EQ(o["state"].toString(), "tentative");
    const QJsonObject moved = o["history"].toArray()[1].toObject();
    EXPECT_EQ(moved["kind"].toString(), "moved");
    EXPECT_EQ(moved["from"].toDouble(), monday);
    EXPECT_FALSE(moved.contains("to"));
}

TEST_F(HoldsStoreTest, RecordReplacesTheSameIdAtTheEnd)
{
    ASSERT_FALSE(store.record(hold("a", 0)));
    ASSERT_FALSE(store.record(hold("b", 10)));
    const Record again = hold("a", 60);
    ASSERT_FALSE(store.record(again));
    EXPECT_EQ(ids(store.all()), (QStringList{"b", "a"}));
    EXPECT_EQ(store.all().back(), again);
}

TEST_F(HoldsStoreTest, PendingAndLapsed)
{
    for (const Record &r : {hold("late", 90), hold("done", 0, State::confirmed), hold("tie1", 30),
                            hold("gone", 10, State::released), hold("tie2", 30), hold("old", 20, State::expired)})
        ASSERT_FALSE(store.record(r));
    EXPECT_EQ(ids(store.pending()), (QStringList{"tie1", "tie2", "late"}));
    EXPECT_EQ(ids(store.lapsed(minutes(30))), QStringList{}); // strictly earlier only
    EXPECT_EQ(ids(store.lapsed(minutes(31))), (QStringList{"tie1", "tie2"}));
}

TEST_F(HoldsStoreTest, ApplySetsStateByKindAndRecordsHistory)
{
    const struct {
        Kind kind;
        State before;
        std::optional<int> newStart;
        std::optional<int> newEnd;
        State after;
        int start;
        int end;
    } cases[] = {
        {Kind::moved, State::tentative, 60, std::nullopt, State::tentative, 60, 30},
        {Kind::moved, State::confirmed, std::nullopt, std::nullopt, State::confirmed, 0, 30},
        {Kind::moved, State::tentative, 60, 120, State::tentative, 60, 120},
        {Kind::confirmed, State::released, std::nullopt, std::nullopt, State::confirmed, 0, 30},
        {Kind::released, State::confirmed, std::nullopt, std::nullopt, State::released, 0, 30},
        {Kind::expired, State::tentative, std::nullopt, std::nullopt, State::expired, 0, 30},
        {Kind::nudged, State::released, std::nullopt, std::nullopt, State::released, 0, 30},
        {Kind::created, State::tentative, std::nullopt, std::nullopt, State::tentative, 0, 30},
    };
    for (const auto &c : cases) {
        const QString name = Holds::toText(c.kind) + " from " + Holds::toText(c.before);
        ASSERT_FALSE(store.record(hold("h", 0, c.before)));
        const auto toInstant = [](std::optional<int> m) { return m ? std::optional(minutes(*m)) : std::nullopt; };
        const auto applied = store.apply(c.kind, "h", minutes(5), toInstant(c.newStart), toInstant(c.newEnd));
        ASSERT_TRUE(applied.record) << name.toStdString();
        EXPECT_FALSE(applied.error);
        const Record &r = *applied.record;
        EXPECT_EQ(r.state, c.after) << name.toStdString();
        EXPECT_EQ(r.start, minutes(c.start)) << name.toStdString();
        EXPECT_EQ(r.end, minutes(c.end)) << name.toStdString();
        const bool moved = c.kind == Kind::moved;
        EXPECT_EQ(r.history.back(), Transition(c.kind, minutes(5), moved ? std::optional(minutes(0)) : std::nullopt,
                                               moved ? toInstant(c.newStart) : std::nullopt))
            << name.toStdString();
        EXPECT_EQ(store.all(), std::vector<Record>{r}) << name.toStdString();
    }
}

TEST_F(HoldsStoreTest, UnknownIdsWriteNothing)
{
    const auto applied = store.apply(Kind::confirmed, "missing", kMonday);
    EXPECT_FALSE(applied.record);
    EXPECT_FALSE(applied.error);
    EXPECT_FALSE(store.rekey("missing", "other"));
    EXPECT_FALSE(QFile::exists(store.fileURL()));
}

TEST_F(HoldsStoreTest, RekeyRemoveAndClear)
{
    for (const Record &r : {hold("b", 10), hold("a", 20), hold("c", 30)})
        ASSERT_FALSE(store.record(r));
    ASSERT_FALSE(store.rekey("b", "c")); // two records may now share an id
    EXPECT_EQ(ids(store.all()), (QStringList{"c", "a", "c"}));
    ASSERT_FALSE(store.remove("c"));
    EXPECT_EQ(ids(store.all()), QStringList{"a"});
    store.clear();
    EXPECT_FALSE(QFile::exists(store.fileURL()));
    store.clear(); // a missing file is fine
}

TEST_F(HoldsStoreTest, AnUndecodableFileReadsEmptyAndIsKeptAsideBeforeAWrite)
{
    ASSERT_FALSE(store.record(hold("a", 0)));
    QJsonArray array = QJsonDocument::fromJson(fileBytes()).array();
    QJsonObject bad = array.first().toObject();
    bad["state"] = "cancelled";
    array.append(bad);
    const QByteArray damaged = QJsonDocument(array).toJson();
    writeFile(damaged);

    EXPECT_TRUE(store.all().empty()); // one bad record spoils the whole list
    EXPECT_TRUE(asideFiles().isEmpty());
    ASSERT_FALSE(store.record(hold("b", 0)));
    EXPECT_EQ(ids(store.all()), QStringList{"b"});
    const QStringList aside = asideFiles();
    ASSERT_EQ(aside.size(), 1);
    QFile kept(QDir(dir.filePath("nested/holds")).filePath(aside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);

    writeFile("not json");
    ASSERT_FALSE(store.remove("b"));
    EXPECT_EQ(asideFiles().size(), 2); // a second copy gets its own name
}

TEST_F(HoldsStoreTest, MissingKeysDoNotDecode)
{
    const char *files[] = {
        R"([{"id":"a","title":"t","start":0,"end":1,"state":"tentative","createdAt":0}])",
        R"([{"id":"a","title":"t","start":0,"end":1,"state":"tentative","createdAt":0,"history":[{"at":0}]}])",
        R"([{"id":"a","title":"t","start":0,"end":1,"state":"tentative","createdAt":0,"history":[{"kind":"paused","at":0}]}])",
        R"({"id":"a"})",
    };
    for (const char *text : files) {
        writeFile(text);
        EXPECT_TRUE(store.all().empty()) << text;
    }
    writeFile(R"([{"id":"a","title":"t","start":0,"end":1,"state":"tentative","createdAt":0,"history":[{"kind":"nudged","at":0}],"extra":1}])");
    EXPECT_EQ(ids(store.all()), QStringList{"a"});
}

TEST(HoldsStoreLocationTest, GroupStoreLivesInTheProductFolder)
{
    const auto store = Holds::Store::forGroup("group.vellum");
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->fileURL().endsWith("/Crayoned/holds/holds.json")) << store->fileURL().toStdString();
    EXPECT_FALSE(Holds::Store::forGroup(""));
}

TEST(HoldsMatchTest, Cases)
{
    const Support::Calendar berlin("Europe/Berlin");
    const std::vector<Record> holds = {
        hold("other-day", -24 * 60), hold("released", 0, State::released), hold("first", 0), hold("same", 0),
        hold("afternoon", 300),
    };
    const auto window = [](int from, int to) { return DateInterval(minutes(from), minutes(to)); };
    const struct {
        const char *name;
        DateInterval claim;
        std::optional<int> exactSeconds;
        Holds::Match::Kind kind;
        QString hold;
    } cases[] = {
        {"exact start 15 minutes off confirms", window(0, 60), 900, Holds::Match::Kind::confirms, "first"},
        {"exact start 15:01 off moves", window(0, 60), 901, Holds::Match::Kind::moves, "first"},
        {"the nearest hold counts", window(0, 60), 280 * 60, Holds::Match::Kind::moves, "afternoon"},
        {"window containing the start confirms", window(-30, 0), std::nullopt, Holds::Match::Kind::confirms, "first"},
        {"window on the day but apart moves", window(120, 180), std::nullopt, Holds::Match::Kind::moves, "first"},
        {"no tentative hold that day", window(2 * 24 * 60, 2 * 24 * 60 + 60), std::nullopt, Holds::Match::Kind::none, ""},
    };
    for (const auto &c : cases) {
        std::optional<QDateTime> exact;
        if (c.exactSeconds)
            exact = kMonday.addSecs(*c.exactSeconds);
        const Holds::Match m = Holds::match(c.claim, exact, holds, berlin);
        EXPECT_EQ(m.kind, c.kind) << c.name;
        EXPECT_EQ(m.hold ? m.hold->id : QString(), c.hold) << c.name;
    }
}

} // namespace
