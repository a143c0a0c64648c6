// Dictation capture on the audio thread and the evidence export: the level
// meter on one 1024-frame buffer and the conversion of one second of 48 kHz
// stereo to the speech format (each with the heap allocations it makes), and
// encoding an export of 10,000 cards with their captured text.

#include "APPKit/Capture/Resampler.h"
#include "APPKit/Capture/SpectrumAnalyzer.h"
#include "Sources/App/EvidenceExportDocument.h"

#include <QCoreApplication>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long long> allocations{0};
} // namespace

void *operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

namespace {

using Capture::PcmBuffer;

PcmBuffer voiceLikeBuffer(double rate, int channels)
{
    PcmBuffer buffer{rate, channels, std::vector<float>(size_t(1024) * channels)};
    for (int n = 0; n < 1024; ++n)
        for (int c = 0; c < channels; ++c)
            buffer.samples[size_t(n) * channels + c] =
                0.3f * float(std::sin(2 * M_PI * 220 * n / rate)) + 0.1f * float(std::sin(2 * M_PI * 1800 * n / rate));
    return buffer;
}

void BM_SpectrumProcess(benchmark::State &state)
{
    Capture::SpectrumAnalyzer analyzer(48000);
    const PcmBuffer buffer = voiceLikeBuffer(48000, int(state.range(0)));
    analyzer.process(buffer);
    const long long before = allocations.load();
    for (auto _ : state)
        benchmark::DoNotOptimize(analyzer.process(buffer));
    state.counters["allocs_per_buffer"] = double(allocations.load() - before) / double(state.iterations());
}

// One second of 48 kHz stereo in 1024-frame buffers, once the resampler runs.
void BM_ResampleOneSecond(benchmark::State &state)
{
    constexpr int buffers = 47; // 47 × 1024 frames ≈ 1.003 s
    const PcmBuffer buffer = voiceLikeBuffer(48000, 2);
    Capture::Resampler resampler(48000, 2);
    std::vector<std::int16_t> out;
    out.reserve(1024);
    resampler.convert(buffer, out);
    const long long before = allocations.load();
    for (auto _ : state) {
        for (int i = 0; i < buffers; ++i) {
            resampler.convert(buffer, out);
            benchmark::DoNotOptimize(out.data());
        }
    }
    state.counters["allocs_per_buffer"] = double(allocations.load() - before) / double(state.iterations() * buffers);
}

EvidenceExportDocument exportOf(int cardCount)
{
    const QDateTime start(QDate(2025, 6, 1), QTime(9, 0), Qt::UTC);
    EvidenceExportDocument document;
    document.exportedAt = start.addDays(200);
    for (int i = 0; i < cardCount; ++i) {
        const QDateTime at = start.addSecs(i * 600);
        const QString promise = QStringLiteral("I'll send through the updated deck by Wednesday, number %1").arg(i);
        Cards::CardSource source;
        source.appName = QStringLiteral("Messages");
        source.bundleID = QStringLiteral("com.apple.MobileSMS");
        source.threadHint = QStringLiteral("Zofia Vartan");
        source.deepLink = QUrl(QStringLiteral("https://example.com/thread/%1").arg(i));
        source.capturedAt = at;
        const QList<Cards::CardEvent> events{
            Cards::CardEvent{QUuid::createUuid(), at, Cards::CardEvent::Actor::mac(),
                             Cards::CardEvent::Created{promise, promise, QUuid::createUuid(), source, std::nullopt}},
            Cards::CardEvent{QUuid::createUuid(), at.addSecs(1), Cards::CardEvent::Actor::system(),
                             Cards::CardEvent::NextActionSet{QStringLiteral("Export the deck to PDF and send it")}},
        };
        const QUuid id = QUuid::createUuid();
        Board::Note note = Board::Note::fromCard(id, Cards::CardPayload(events), at);
        document.records.push_back({note, Cards::CardSourceText(id, promise, QString(20, QLatin1Char('x')).repeated(40), at)});
    }
    return document;
}

void BM_EvidenceExportEncode(benchmark::State &state)
{
    const EvidenceExportDocument document = exportOf(10000);
    qsizetype bytes = 0;
    for (auto _ : state) {
        const QByteArray data = document.encoded();
        bytes = data.size();
        benchmark::DoNotOptimize(data.data());
    }
    state.counters["file_MB"] = double(bytes) / 1e6;
}

} // namespace

BENCHMARK(BM_SpectrumProcess)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResampleOneSecond)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvidenceExportEncode)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
