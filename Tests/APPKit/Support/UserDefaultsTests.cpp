#include "APPKit/Support/AnalyticsCollectionPreference.h"
#include "APPKit/Support/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

TEST(UserDefaults, ValueTypesSurviveARestart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("vellum.json");
    {
        Support::UserDefaults store(path);
        store.setValue("flag", false);
        store.setValue("count", 3);
        store.setValue("seconds", 1767600000.25);
        store.setValue("text", QStringLiteral("3"));
    }
    Support::UserDefaults reopened(path);
    EXPECT_EQ(reopened.object("flag").typeId(), QMetaType::Bool);
    EXPECT_FALSE(reopened.boolValue("flag"));
    EXPECT_EQ(reopened.object("count").toLongLong(), 3);
    EXPECT_NE(reopened.object("count").typeId(), QMetaType::QString);
    EXPECT_EQ(reopened.doubleValue("seconds"), 1767600000.25);
    EXPECT_EQ(reopened.stringValue("text"), QStringLiteral("3"));
    EXPECT_FALSE(reopened.doubleValue("text").has_value());
    EXPECT_FALSE(reopened.stringValue("count").has_value());
}

TEST(UserDefaults, RegisteredDefaultsAnswerButAreNeverWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("vellum.json");
    Support::UserDefaults store(path);
    store.registerDefaults({{"on", true}});
    EXPECT_TRUE(store.boolValue("on"));
    EXPECT_FALSE(store.hasStoredValue("on"));
    store.setValue("on", false);
    EXPECT_FALSE(store.boolValue("on"));
    store.remove("on");
    EXPECT_TRUE(store.boolValue("on"));
    store.setValue("other", 1);
    Support::UserDefaults reopened(path);
    EXPECT_FALSE(reopened.object("on").isValid());
}

TEST(UserDefaults, UnreadableFileIsCopiedAsideBeforeAnyWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("vellum.json");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{ not json");
    }
    {
        Support::UserDefaults store(path);
        EXPECT_FALSE(store.object("a").isValid());
        store.setValue("a", true);
    }
    const QStringList aside = QDir(dir.path()).entryList({"vellum.json.unreadable-*"});
    ASSERT_EQ(aside.size(), 1);
    QFile copy(dir.filePath(aside.first()));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("{ not json"));
}

TEST(UserDefaults, AnEqualValueWritesNothingButAnotherTypeDoes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("vellum.json");
    Support::UserDefaults store(path);
    const auto inode = [&] {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    store.setValue("stage", QStringLiteral("ready"));
    const ino_t first = inode();
    ASSERT_NE(first, ino_t(0));
    store.setValue("stage", QStringLiteral("ready"));
    EXPECT_EQ(inode(), first); // each save replaces the file, so no save happened

    store.setValue("stage", QStringLiteral("preparing"));
    EXPECT_NE(inode(), first);
    store.setValue("count", 1);
    const ino_t second = inode();
    store.setValue("count", 1.0);
    EXPECT_NE(inode(), second);
    EXPECT_EQ(Support::UserDefaults(path).object("stage").toString(), QStringLiteral("preparing"));
}

TEST(AnalyticsCollectionPreference, AbsentMeansOn)
{
    QTemporaryDir dir;
    Support::UserDefaults store(dir.filePath("vellum.json"));
    EXPECT_TRUE(Support::AnalyticsCollectionPreference::isEnabled(store));
    Support::AnalyticsCollectionPreference::setEnabled(false, store);
    EXPECT_FALSE(Support::AnalyticsCollectionPreference::isEnabled(store));
    Support::AnalyticsCollectionPreference::setEnabled(true, store);
    EXPECT_TRUE(Support::AnalyticsCollectionPreference::isEnabled(store));
    store.remove(Support::AnalyticsCollectionPreference::key);
    EXPECT_TRUE(Support::AnalyticsCollectionPreference::isEnabled(store));
}

} // namespace
