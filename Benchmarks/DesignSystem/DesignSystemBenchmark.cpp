// One crayon outline frame on a card and one uncached banner ground.
#include "Sources/DesignSystem/Banner.h"
#include "Sources/DesignSystem/CrayonOutline.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

static void BM_CrayonOutlineFrame(benchmark::State &state)
{
    QImage image(392, 96, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        CrayonOutline::paint(painter, QSizeF(392, 96), "5D0C9A7E-0000-4000-8000-000000000001", QColor(143, 98, 16), 12,
                             1.8, 1);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_CrayonOutlineFrame)->Unit(benchmark::kMicrosecond);

static void BM_BannerGroundUncached(benchmark::State &state)
{
    for (auto _ : state) {
        auto image = GroundTreatment::renderUncached(QSize(1100, 118), true, T::Appearance::light);
        if (!image)
            state.SkipWithError("mineral-abstract missing");
        benchmark::DoNotOptimize(image);
    }
}
BENCHMARK(BM_BannerGroundUncached)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
