// The application model on the dictation road: from the release of the hold
// key (the flush of a scripted capture) to the inserter's call, with the
// clean-up answered at once by the loopback stub backend; and the memory an
// idle, started model holds.

#include "APPKit/Memory/MemoryFootprint.h"
#include "Sources/Services/CardSourceTextStore.h"
#include "Tests/Support/AppModelFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QCoroTask>
#include <benchmark/benchmark.h>

namespace {

using TestSupport::AppModelFixture;
using TestSupport::StubBackend;

// Release to paste; argument 1 also runs the commitment check beside it.
void BM_ReleaseToInsert(benchmark::State &state)
{
    AppModelFixture f;
    f.backend.backend.on("api/cleanup", [](const StubBackend::Request &) {
        return StubBackend::Answer::json(200, QJsonObject{{"text", "Send the deck to Dana by Friday."}});
    });
    f.backend.backend.on("api/commitment", [](const StubBackend::Request &) {
        return StubBackend::Answer::json(200, QJsonObject{{"fire", false}, {"confidence", 0.1}});
    });
    AppModel &model = f.make();
    model.settings.setDetectCommitments(state.range(0) != 0);
    f.engine->flushText = QStringLiteral("I'll send the deck to Dana by Friday");
    for (auto _ : state) {
        const qsizetype before = f.inserter.calls.size();
        f.press();
        AppModelFixture::waitFor([&] {
            return model.session.transcriber().state().kind == Capture::LiveTranscriber::State::Kind::listening;
        });
        QElapsedTimer timer;
        timer.start();
        f.release();
        while (f.inserter.calls.size() == before)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        f.advance(3); // the toast hides
        f.backend.backend.clearLog();
    }
}
BENCHMARK(BM_ReleaseToInsert)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

// The process's anonymous memory with a started model that waits for the key.
void BM_IdleStartedModelFootprint(benchmark::State &state)
{
    const auto before = MemoryFootprint::current();
    AppModelFixture f;
    f.make();
    QTest::qWait(200);
    const auto after = MemoryFootprint::current();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.model->hudState());
    if (after)
        state.counters["process_anon_MiB"] = double(*after) / (1024.0 * 1024.0);
    if (before && after)
        state.counters["model_MiB"] = (double(*after) - double(*before)) / (1024.0 * 1024.0);
}
BENCHMARK(BM_IdleStartedModelFootprint)->Iterations(1);

// A watcher that reports one Gmail composer and no lease.
class FixedObserver : public Reply::ReplySurfaceObserving {
public:
    std::optional<Reply::ReplyContext> context;
    std::optional<Reply::ReplyContext> currentContext() const override { return context; }
    std::optional<Reply::ReplyInsertionLease> insertionLease() const override { return std::nullopt; }
    void start() override {}
    void refreshAfterInteraction() override {}
    void userStartedTyping() override {}
    void trackInserted(const Reply::ReplySuggestion &, const Reply::ReplyContext &) override {}
};

// The Tab decision as the key callback makes it, with a prepared reply whose
// composer can't be reached and another application in front (the longest
// path that inserts nothing).
void BM_TabDecision(benchmark::State &state)
{
    AppModelFixture f;
    f.backend.info.set(QJsonObject{{"APPAPIBaseURL", f.backend.backend.baseURL().toString()},
                                   {"APPReplyLayerDefaultEnabled", true}});
    f.backend.backend.on("api/reply", [](const StubBackend::Request &) {
        return StubBackend::Answer::json(200, QJsonObject{{"shouldSuggest", true}, {"reply", "Thanks, that works for me."},
                                                          {"abstentionCode", ""}, {"usedEvidenceIDs", QJsonArray()},
                                                          {"usedFactIDs", QJsonArray()}});
    });
    FixedObserver *observer = nullptr;
    auto env = f.environment();
    env.makeReplySurfaces = [&](const ReplySurfaceServices &) -> std::unique_ptr<Reply::ReplySurfaceObserving> {
        auto made = std::make_unique<FixedObserver>();
        observer = made.get();
        return made;
    };
    env.frontmostApplicationID = [] { return QStringLiteral("org.example.Editor"); };
    f.model = std::make_unique<AppModel>(env);
    AppModel &model = *f.model;
    model.settings.setCloudRepliesEnabled(true);
    model.start();
    Reply::ReplyContext context;
    context.owner = {"com.google.Chrome", "window", "conversation", "composer"};
    context.source = {"Chrome", "com.google.Chrome", "gmail-chrome-v1", std::nullopt, std::nullopt};
    context.turns = {{QUuid::createUuid(), Reply::ReplySpeaker::counterpart, "Can you send the deck?"}};
    observer->context = context;
    AppModelFixture::waitFor([&] { return model.replies.readiness().isReady(); });
    model.replies.prepare(context);
    AppModelFixture::waitFor([&] { return model.replies.machine().suggestion().has_value(); });
    for (auto _ : state)
        benchmark::DoNotOptimize(model.acceptPreparedReply());
}
BENCHMARK(BM_TabDecision)->Unit(benchmark::kMicrosecond);

// 10,000 cards, all captured in the same thread.
void fillBoard(AppModel &model, bool withSourceTexts)
{
    Cards::CardSource thread{"Slack", QString("com.tinyspeck.slackmacgap")};
    thread.threadHint = QString("#launch");
    const QDateTime start(QDate(2025, 1, 1), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < 10000; ++i) {
        const QUuid id = QUuid::createUuid();
        Cards::CardEvent::Created created;
        created.promise = QStringLiteral("send the launch checklist, item %1").arg(i);
        created.source = thread;
        model.notes.addCard(id, Cards::CardEvent{QUuid::createUuid(), start.addSecs(i * 60), Cards::CardEvent::Actor::mac(), created});
        if (withSourceTexts)
            CardSourceTextStore::save(Cards::CardSourceText(id, QStringLiteral("I'll send the launch checklist by Friday, item %1").arg(i),
                                                            QStringLiteral("#launch thread text"), start.addSecs(i * 60)));
    }
}

void BM_MarkdownOnTenThousandCards(benchmark::State &state)
{
    AppModelFixture f;
    AppModel &model = f.make();
    fillBoard(model, false);
    const QUuid card = model.notes.cards().last().id;
    for (auto _ : state)
        benchmark::DoNotOptimize(model.markdown(card));
}
BENCHMARK(BM_MarkdownOnTenThousandCards)->Unit(benchmark::kMillisecond);

void BM_ExportTenThousandCardsWithSourceTexts(benchmark::State &state)
{
    AppModelFixture f;
    const QString path = f.dir.filePath("export.json");
    auto env = f.environment();
    env.chooseExportFile = [path](QWidget *, QString, QString) -> QCoro::Task<std::optional<QString>> { co_return path; };
    f.model = std::make_unique<AppModel>(env);
    fillBoard(*f.model, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(QCoro::waitFor(f.model->exportEvidence()));
}
BENCHMARK(BM_ExportTenThousandCardsWithSourceTexts)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // Private data and settings folders, so the run never touches the user's.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
