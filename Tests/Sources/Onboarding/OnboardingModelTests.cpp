#include "APPKit/Support/UserDefaults.h"
#include "Platform/Fake/RecordingAnalyticsClient.h"
#include "Sources/Onboarding/OnboardingModel.h"

#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Step = OnboardingModel::Step;
using Progress = OnboardingModel::ReplyProgress;
using Event = Platform::RecordingAnalyticsClient::Event;

namespace {

Event shown(int step, const char *entry)
{
    return {QStringLiteral("onboarding_step_shown"),
            {{QStringLiteral("step"), qint64(step)}, {QStringLiteral("entry"), QString::fromLatin1(entry)}}};
}
const Event finished{QStringLiteral("onboarding_finished"), {{QStringLiteral("cards_imported"), qint64(0)}}};

class OnboardingModelTest : public ::testing::Test {
protected:
    void SetUp() override { Support::UserDefaults::standard().reset(); }

    // A fresh model over the same stored defaults: a relaunch.
    std::unique_ptr<OnboardingModel> launch()
    {
        analytics = Platform::RecordingAnalyticsClient::install();
        auto model = std::make_unique<OnboardingModel>(*defaults);
        model->startIfNeeded();
        return model;
    }

    QTemporaryDir dir;
    std::unique_ptr<Support::UserDefaults> defaults =
        std::make_unique<Support::UserDefaults>(dir.filePath(QStringLiteral("defaults.json")));
    std::shared_ptr<Platform::RecordingAnalyticsClient> analytics;
};

TEST_F(OnboardingModelTest, FirstLaunchStartsAtIntroWithoutWritingAndResumesAfterNext)
{
    auto model = launch();
    EXPECT_EQ(model->step(), Step::intro);
    EXPECT_FALSE(defaults->hasStoredValue(OnboardingModel::stepKey));
    EXPECT_EQ(analytics->captured(), std::vector<Event>{shown(0, "start")});

    model = launch();
    EXPECT_EQ(model->step(), Step::intro);
    EXPECT_EQ(analytics->captured(), std::vector<Event>{shown(0, "start")});

    model->advance();
    EXPECT_EQ(defaults->object(OnboardingModel::stepKey), QVariant(1));
    model = launch();
    EXPECT_EQ(model->step(), Step::access);
    EXPECT_EQ(analytics->captured(), std::vector<Event>{shown(1, "resume")});
}

// Only a whole number is a stored step; anything else starts afresh, and
// out-of-range numbers resume at the first step. Nothing is written either way.
TEST_F(OnboardingModelTest, StoredStepValues)
{
    const struct {
        QVariant stored;
        Step step;
        const char *entry;
    } cases[] = {
        {QVariant(9), Step::intro, "resume"},
        {QVariant(-1), Step::intro, "resume"},
        {QVariant(4), Step::calendar, "resume"},
        {QVariant(4.0), Step::calendar, "resume"},
        {QVariant(2.5), Step::intro, "start"},
        {QVariant(QStringLiteral("1")), Step::intro, "start"},
        {QVariant(true), Step::intro, "start"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString() + " " + c.stored.typeName());
        defaults->setValue(OnboardingModel::stepKey, c.stored);
        auto model = launch();
        EXPECT_EQ(model->step(), c.step);
        EXPECT_EQ(analytics->captured(), std::vector<Event>{shown(int(c.step), c.entry)});
        EXPECT_EQ(defaults->object(OnboardingModel::stepKey), c.stored);
    }
}

TEST_F(OnboardingModelTest, CompletedTourNeverShows)
{
    defaults->setValue(OnboardingModel::completedKey, true);
    defaults->setValue(OnboardingModel::stepKey, 3);
    auto model = launch();
    EXPECT_EQ(model->step(), std::nullopt);
    EXPECT_TRUE(analytics->captured().empty());
}

TEST_F(OnboardingModelTest, PracticeStepWaitsForAnInsertedReply)
{
    defaults->setValue(OnboardingModel::stepKey, 2);
    auto model = launch();
    QSignalSpy progress(model.get(), &OnboardingModel::replyProgressChanged);
    EXPECT_FALSE(model->canAdvance());
    model->advance();
    model->replyPrepared();
    EXPECT_EQ(model->replyProgress(), Progress::prepared);
    model->advance();
    EXPECT_EQ(model->step(), Step::firstReply);

    model->replyInserted();
    model->replyPrepared(); // never moves back
    EXPECT_EQ(model->replyProgress(), Progress::inserted);
    model->setReplyProgress(Progress::confirmed);
    model->replyInserted();
    EXPECT_EQ(model->replyProgress(), Progress::confirmed);
    EXPECT_EQ(progress.count(), 3); // prepared, inserted, confirmed: once each

    model->advance();
    EXPECT_EQ(model->step(), Step::voice);
}

TEST_F(OnboardingModelTest, InsertionCanReachInsertedWithoutPreparedAndIsNotNeededWhereTabCantInsert)
{
    defaults->setValue(OnboardingModel::stepKey, 2);
    auto model = launch();
    model->setInsertionRequired(false);
    EXPECT_TRUE(model->canAdvance());
    model->setInsertionRequired(true);
    model->replyInserted();
    EXPECT_EQ(model->replyProgress(), Progress::inserted);
    EXPECT_TRUE(model->canAdvance());
}

TEST_F(OnboardingModelTest, DoneAndSkipEndTheTourForGood)
{
    defaults->setValue(OnboardingModel::stepKey, 6);
    auto model = launch();
    model->advance();
    EXPECT_EQ(model->step(), std::nullopt);
    EXPECT_EQ(analytics->captured(), (std::vector<Event>{shown(6, "resume"), finished}));
    EXPECT_TRUE(defaults->object(OnboardingModel::completedKey).toBool());
    EXPECT_FALSE(defaults->hasStoredValue(OnboardingModel::stepKey));

    defaults->remove(OnboardingModel::completedKey);
    defaults->setValue(OnboardingModel::stepKey, 3);
    model = launch();
    model->skip();
    EXPECT_EQ(analytics->captured(),
              (std::vector<Event>{shown(3, "resume"),
                                  {QStringLiteral("onboarding_skipped"), {{QStringLiteral("step"), qint64(3)}}},
                                  finished}));
    EXPECT_EQ(launch()->step(), std::nullopt);
}

TEST_F(OnboardingModelTest, BackAtIntroDoesNothingAndBackElsewhereStoresTheStep)
{
    auto model = launch();
    QSignalSpy steps(model.get(), &OnboardingModel::stepChanged);
    model->goBack();
    EXPECT_EQ(steps.count(), 0);
    EXPECT_EQ(analytics->captured().size(), 1u);

    model->advance();
    model->goBack();
    EXPECT_EQ(model->step(), Step::intro);
    EXPECT_EQ(defaults->object(OnboardingModel::stepKey), QVariant(0));
    EXPECT_EQ(analytics->captured().back(), shown(0, "navigation"));
}

TEST_F(OnboardingModelTest, ReplayAfterFinishingStartsOverWithoutWriting)
{
    auto model = launch();
    model->replyInserted();
    model->setImportState(OnboardingModel::ImportState::finished(4));
    model->setShowingDemo(true);
    model->skip();

    model->restart();
    EXPECT_EQ(model->step(), Step::intro);
    EXPECT_EQ(model->replyProgress(), Progress::waiting);
    EXPECT_FALSE(model->showingDemo());
    EXPECT_EQ(model->importState(), OnboardingModel::ImportState::finished(4));
    EXPECT_FALSE(defaults->hasStoredValue(OnboardingModel::completedKey));
    EXPECT_FALSE(defaults->hasStoredValue(OnboardingModel::stepKey));
    EXPECT_EQ(analytics->captured().back(), shown(0, "replay"));

    // Quit before moving on: the next launch starts, not resumes.
    EXPECT_EQ(launch()->step(), Step::intro);
    EXPECT_EQ(analytics->captured(), std::vector<Event>{shown(0, "start")});
}

TEST(OnboardingStepTexts, EveryStepHasTextsTitlesAreUniqueAndNoneNamesTheOtherDesktop)
{
    QSet<QString> titles;
    for (Step step : OnboardingModel::allSteps) {
        const QString body = OnboardingModel::body(step, QStringLiteral("Right Ctrl"));
        EXPECT_FALSE(body.isEmpty());
        EXPECT_FALSE(OnboardingModel::symbol(step).isEmpty());
        EXPECT_FALSE(OnboardingModel::title(step).isEmpty());
        titles.insert(OnboardingModel::title(step));
        for (const auto *word : {"macOS", "Mac", "Safari", "notch", "iMessage"})
            EXPECT_FALSE(body.contains(QLatin1String(word))) << word << " in " << body.toStdString();
        EXPECT_FALSE(body.contains(QRegularExpression(QStringLiteral("\\bfn\\b")))) << body.toStdString();
    }
    EXPECT_EQ(titles.size(), 7);
    EXPECT_TRUE(OnboardingModel::body(Step::voice, QStringLiteral("F13")).contains(QStringLiteral("hold F13 and say")));
    EXPECT_EQ(OnboardingModel::stepFromRaw(7), std::nullopt);
}

} // namespace
