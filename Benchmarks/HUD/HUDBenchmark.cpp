// One painted frame of the heads-up display in the reply and the listening
// states, at scale 1.
#include "Sources/HUD/HUDLayout.h"
#include "Sources/HUD/HUDSource.h"
#include "Sources/HUD/HUDView.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

namespace {

void paintFrames(benchmark::State &state, const HUDState &hud)
{
    HUDSource source;
    HUDView view(&source, HUDLayout::fallbackNotch, false);
    view.setReduceMotion([] { return true; });
    source.setLevel(0.3);
    source.setBands(QList<float>(24, 0.5f));
    source.setState(hud);
    QImage image(HUDView::panelSize, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        view.paintFrame(painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

} // namespace

static void BM_ReplyFrame(benchmark::State &state)
{
    paintFrames(state, HUDState::reply("Messages", "com.apple.MobileSMS", "Works for me. See you at 6 by the station.",
                                       QString("REVISED"), {"Visible thread", "Calendar"}));
}
BENCHMARK(BM_ReplyFrame)->Unit(benchmark::kMicrosecond);

static void BM_ListeningFrame(benchmark::State &state) { paintFrames(state, HUDState::listening(true)); }
BENCHMARK(BM_ListeningFrame)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
