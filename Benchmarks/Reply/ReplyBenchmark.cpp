// The per-reply rule work: the quality guard on a context at its full budget
// (24 turns, 6,000 characters) with a 600-character reply, and cutting 24
// turns of 1,000 characters to that budget.
#include "APPKit/Reply/ReplyContext.h"
#include "APPKit/Reply/ReplyQualityGuard.h"

#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

using namespace Reply;

QString prose(int characters, int seed)
{
    const QStringList words{"dinner", "tomorrow", "works", "for", "me", "we", "could", "meet", "at", "the",
                            "caf\u00e9", "after", "work", "don't", "forget", "tickets", "\U0001F602", "maybe",
                            "seven", "or", "eight", "thanks", "so", "much"};
    QString text;
    unsigned i = unsigned(seed);
    while (text.size() < characters) {
        text += words[qsizetype(i % unsigned(words.size()))];
        text += (i % 11 == 0) ? QStringLiteral(". ") : QStringLiteral(" ");
        i = i * 7 + 3;
    }
    return text.left(characters);
}

ReplyContext conversation(int turns, int characters)
{
    ReplyContext context;
    for (int i = 0; i < turns; ++i)
        context.turns.append({QUuid::createUuid(), i % 2 ? ReplySpeaker::user : ReplySpeaker::counterpart,
                              prose(characters, i + 1)});
    context.turns.last().speaker = ReplySpeaker::counterpart;
    context.composerDraft = prose(1200, 99);
    return context;
}

void accepts(benchmark::State &state)
{
    const ReplyContext context = conversation(24, 250).bounded(6000, 24);
    const QString reply = prose(600, 42);
    for (auto _ : state)
        benchmark::DoNotOptimize(ReplyQualityGuard::accepts(reply, context));
}
BENCHMARK(accepts)->Unit(benchmark::kMicrosecond);

void bounded(benchmark::State &state)
{
    const ReplyContext context = conversation(24, 1000);
    for (auto _ : state)
        benchmark::DoNotOptimize(context.bounded(6000, 24));
}
BENCHMARK(bounded)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
