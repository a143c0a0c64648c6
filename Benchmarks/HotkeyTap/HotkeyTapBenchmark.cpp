// The key watcher's hot path: every key press and click of the session goes
// through the tap on the main thread, so each must cost only a few
// comparisons. Measured over the scripted backend: a plain key press aimed at
// the reply's process, a click, a hold-key press and release, and a taken
// Tab with its release.

#include "Platform/Fake/ScriptedKeyEvents.h"
#include "Sources/Capture/HotkeyTap.h"
#include "Tests/Support/ManualClock.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <benchmark/benchmark.h>

namespace {

struct Rig {
    TestSupport::ManualClock clock;
    TestSupport::FakeScheduler timers{clock};
    Platform::ScriptedKeyEvents *keys = nullptr;
    std::unique_ptr<Capture::HotkeyTap> tap;
    long long counted = 0;

    Rig()
    {
        auto scripted = std::make_unique<Platform::ScriptedKeyEvents>();
        keys = scripted.get();
        Capture::HotkeyTap::Environment env;
        env.monotonicSeconds = [this] { return clock.now().toMSecsSinceEpoch() / 1000.0; };
        env.isApplicationActive = [] { return true; };
        env.accessibilityTrusted = [](bool) { return true; };
        env.scheduler = &timers;
        tap = std::make_unique<Capture::HotkeyTap>(std::move(scripted), env);
        tap->onAction = [this](Capture::HotKeyProcessor::Action) { ++counted; };
        tap->onTab = [] { return true; };
        tap->onSurfaceInteraction = [this] { ++counted; };
        tap->onTargetTyping = [this] { ++counted; };
        tap->install(false);
        tap->installForegroundTabTap(42);
    }
};

void BM_PlainKeyPress(benchmark::State &state)
{
    Rig rig;
    const Platform::KeyPress press{false, Qt::ShiftModifier, false, 42};
    for (auto _ : state)
        rig.keys->keyDown(press);
    benchmark::DoNotOptimize(rig.counted);
}
BENCHMARK(BM_PlainKeyPress);

void BM_Click(benchmark::State &state)
{
    Rig rig;
    for (auto _ : state)
        rig.keys->leftMouseDown();
    benchmark::DoNotOptimize(rig.counted);
}
BENCHMARK(BM_Click);

void BM_HoldKeyPressAndRelease(benchmark::State &state)
{
    Rig rig;
    for (auto _ : state) {
        rig.keys->holdKey(true);
        rig.clock.advance(std::chrono::milliseconds(500));
        rig.keys->holdKey(false);
    }
    benchmark::DoNotOptimize(rig.counted);
}
BENCHMARK(BM_HoldKeyPressAndRelease);

void BM_TakenTab(benchmark::State &state)
{
    Rig rig;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rig.keys->tab(true));
        benchmark::DoNotOptimize(rig.keys->tab(false));
    }
}
BENCHMARK(BM_TakenTab);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.larkspur.vellum.mac.hotkey-tap.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
