// The per-reply rule work: the quality guard on a context at its full budget
// (24 turns, 6,000 characters) with a 600-character reply, and cutting 24
// turns of 1,000 characters to that budget. And the per-capture work of the
// conversation identity store: resolving a 24-turn capture against 512
// records of 128 turn hashes, all under the capture's surface key (the
// search that runs when a capture is not yet known in this run).
#include "APPKit/Reply/ReplyContext.h"
#include "APPKit/Reply/ReplyQualityGuard.h"
#include "APPKit/Support/Hashing.h"
#include "APPKit/Support/Json.h"
#include "Sources/Reply/ReplyConversationIdentityStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>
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

void resolve(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("identities.json"));
    const QString salt = QStringLiteral("5d0c2c7e-3f57-4d8e-9d7a-0b7f4b0b6a11");
    auto turnHash = [&salt](ReplySpeaker speaker, const QString &text) {
        return QString::fromLatin1(
            Support::sha256(QStringList{salt, rawValue(speaker), text}.join(QChar(0x1F)).toUtf8()).toHex());
    };
    auto speakerOf = [](int i) { return i % 2 ? ReplySpeaker::user : ReplySpeaker::counterpart; };
    QJsonArray records;
    for (int r = 0; r < 512; ++r) {
        QJsonArray hashes;
        for (int t = 0; t < 128; ++t)
            hashes.append(turnHash(speakerOf(t), QStringLiteral("conversation %1 message %2").arg(r).arg(t)));
        records.append(QJsonObject{{"id", QStringLiteral("id-%1").arg(r)},
                                   {"surfaceKey", "thread"},
                                   {"turnHashes", hashes},
                                   {"updatedAt", 800000000.0 + r}});
    }
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(Support::Json::compact(QJsonObject{{"salt", salt}, {"records", records}}));
    file.close();

    // The middle of conversation 300, already contained in its record: found,
    // nothing written.
    ReplyContext capture;
    capture.owner = {"com.apple.MobileSMS", "window", "thread", "composer"};
    for (int t = 60; t < 84; ++t)
        capture.turns.append({QUuid::createUuid(), speakerOf(t), QStringLiteral("conversation 300 message %1").arg(t)});

    // Each iteration starts from a freshly loaded store (nothing cached in
    // this run); loading and freeing it are not timed.
    std::optional<ReplyConversationIdentityStore> store;
    for (auto _ : state) {
        state.PauseTiming();
        store.reset();
        store.emplace(path);
        state.ResumeTiming();
        benchmark::DoNotOptimize(store->resolve(capture));
    }
}
BENCHMARK(resolve)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
