// The application model on the dictation road: from the release of the hold
// key (the flush of a scripted capture) to the inserter's call, with the
// clean-up answered at once by the loopback stub backend; and the memory an
// idle, started model holds.

#include "APPKit/Memory/MemoryFootprint.h"
#include "Tests/Support/AppModelFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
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
