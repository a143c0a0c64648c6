// The rule work of one Messages import: gate, import filter and classifier
// over 4,000 varied sent messages. Reports messages per second.
#include "APPKit/Guards/CommitmentClassifier.h"
#include "APPKit/Guards/CommitmentGate.h"
#include "APPKit/Guards/ImportFilter.h"

#include <QStringList>
#include <benchmark/benchmark.h>
#include <vector>

namespace {

std::vector<ImportFilter::Candidate> makeMessages(int count)
{
    const QStringList openers{
        "I'll", "I will", "I'm going to", "Can you", "Maybe I", "We should", "Let me",
        "ok so I", "haha mate I", "Don't forget to", "I already", "She'll", "I\u2019ll try to",
    };
    const QStringList verbs{"send", "call", "book", "pay", "fix", "draft", "check", "grab"};
    const QStringList objects{
        "you the invoice", "the quote", "mum", "the plumber about the leak", "a table for four",
        "it over", "the photos from the weekend", "that spreadsheet", "$40 back",
        "the keys to Sam",
    };
    const QStringList tails{
        "tomorrow", "tonight", "by Friday", "at 10:30am", "next week", "when I get a chance",
        "?", "lol", "if you still need it", "after the hospital visit", "\U0001F602", "",
    };
    const QStringList handles{"+61 400 123 456", "sam@example.com", "12345", "+1 (555) 010-9999"};
    std::vector<ImportFilter::Candidate> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString text = openers[i % openers.size()] + u' ' + verbs[(i / 3) % verbs.size()] + u' '
            + objects[(i / 7) % objects.size()] + u' ' + tails[(i / 11) % tails.size()];
        if (i % 17 == 0)
            text = "https://example.com/item/" + QString::number(i) + " see this";
        if (i % 23 == 0)
            text = "Your code is " + QString::number(100000 + i);
        if (i % 29 == 0)
            text = "ok thanks";
        out.push_back({text, i % 13 == 0 ? 3 : 1, handles[i % handles.size()],
                       {"see you soon", "sounds good to me"}});
    }
    return out;
}

void BM_ImportRules(benchmark::State &state)
{
    const auto messages = makeMessages(4000);
    for (auto _ : state) {
        int kept = 0;
        for (const auto &candidate : messages) {
            if (!CommitmentGate::shouldClassify(candidate.text, false))
                continue;
            if (ImportFilter::reject(candidate))
                continue;
            kept += CommitmentClassifier::score(candidate.text) >= CommitmentClassifier::threshold;
        }
        benchmark::DoNotOptimize(kept);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(messages.size()));
}
BENCHMARK(BM_ImportRules)->Unit(benchmark::kMillisecond);

// Every message through all three steps, as if none were stopped early.
void BM_AllRulesEveryMessage(benchmark::State &state)
{
    const auto messages = makeMessages(4000);
    for (auto _ : state) {
        double sum = 0;
        for (const auto &candidate : messages) {
            sum += CommitmentGate::shouldClassify(candidate.text, false);
            sum += ImportFilter::reject(candidate).has_value();
            sum += CommitmentClassifier::score(candidate.text);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(messages.size()));
}
BENCHMARK(BM_AllRulesEveryMessage)->Unit(benchmark::kMillisecond);

// One step alone over every message.
template <typename Step>
void runStep(benchmark::State &state, Step step)
{
    const auto messages = makeMessages(4000);
    for (auto _ : state)
        for (const auto &candidate : messages)
            benchmark::DoNotOptimize(step(candidate));
    state.SetItemsProcessed(state.iterations() * int64_t(messages.size()));
}

void BM_GateOnly(benchmark::State &state)
{
    runStep(state, [](const ImportFilter::Candidate &c) {
        return CommitmentGate::shouldClassify(c.text, false);
    });
}
BENCHMARK(BM_GateOnly)->Unit(benchmark::kMillisecond);

void BM_FilterOnly(benchmark::State &state)
{
    runStep(state, [](const ImportFilter::Candidate &c) { return ImportFilter::reject(c); });
}
BENCHMARK(BM_FilterOnly)->Unit(benchmark::kMillisecond);

void BM_ClassifierOnly(benchmark::State &state)
{
    runStep(state, [](const ImportFilter::Candidate &c) { return CommitmentClassifier::score(c.text); });
}
BENCHMARK(BM_ClassifierOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
