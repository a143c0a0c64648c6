// The board store over a board of 10,000 cards with 5 events each: opening
// the file, the first save, one change (which rewrites the whole file), a save
// on its own, and the card list the views rebuild after every change. The
// floors beside the load and the first save do only the unavoidable part on
// the same bytes: read and parse the file; encode the parsed rows and write
// them atomically.

#include "APPKit/Board/NotesStore.h"
#include "APPKit/Cards/CardPayload.h"
#include "APPKit/Support/Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using Board::Note;
using Board::NotesStore;
using Cards::CardEvent;

namespace {

constexpr int cardCount = 10000;

const Support::Calendar utcCalendar(QStringLiteral("UTC"));

CardEvent makeEvent(const QDateTime &at, CardEvent::Payload payload)
{
    return CardEvent{QUuid::createUuid(), at, CardEvent::Actor::system(), std::move(payload)};
}

QByteArray boardFile()
{
    const QDateTime start(QDate(2025, 6, 1), QTime(9, 0), Qt::UTC);
    QJsonArray rows;
    for (int i = 0; i < cardCount; ++i) {
        const QDateTime at = start.addSecs(i * 600);
        Cards::CardSource source;
        source.appName = QStringLiteral("Messages");
        source.bundleID = QStringLiteral("com.apple.MobileSMS");
        source.windowTitle = QStringLiteral("Zofia Vartan");
        source.threadHint = QStringLiteral("Zofia Vartan");
        source.deepLink = QUrl(QStringLiteral("imessage://"));
        source.capturedAt = at;
        source.hasText = true;
        const QString promise = QStringLiteral("I'll send through the updated deck by Wednesday, number %1").arg(i);
        QList<CardEvent> events{
            CardEvent{QUuid::createUuid(), at, CardEvent::Actor::mac(),
                      CardEvent::Created{promise, QStringLiteral("Morning, yep all good for Thursday. ") + promise,
                                         QUuid::createUuid(), source,
                                         CardEvent::Detection{0.93, QStringLiteral("commitment@1"), QStringLiteral("deliverable")}}},
            makeEvent(at.addSecs(1), CardEvent::NextActionSet{QStringLiteral("Export the deck to PDF and send it")}),
            makeEvent(at.addSecs(2), CardEvent::DueSet{Cards::DueDate{QStringLiteral("2025-06-20"), QStringLiteral("16:00"),
                                                                      QStringLiteral("Europe/Berlin")}}),
            makeEvent(at.addSecs(3), CardEvent::HoldPlaced{QStringLiteral("hold-%1").arg(i)}),
            makeEvent(at.addSecs(4), CardEvent::HandedOff{QStringLiteral("claude-web")}),
        };
        Note note = Note::fromCard(QUuid::createUuid(), Cards::CardPayload(events), at);
        note.refreshDerivedFields(utcCalendar);
        rows.append(NotesStore::Entry{note, at.addSecs(4), false, false}.toJson());
    }
    return QJsonDocument(rows).toJson(QJsonDocument::Compact);
}

// One board file for all benchmarks, written once.
struct Board10k {
    Board10k()
    {
        bytes = boardFile();
        path = dir.filePath(QStringLiteral("notes.json"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }
    QTemporaryDir dir;
    QString path;
    QByteArray bytes;
};

Board10k &board()
{
    static Board10k instance;
    return instance;
}

void BM_Load(benchmark::State &state)
{
    const QString path = board().path;
    for (auto _ : state) {
        NotesStore store(path, utcCalendar);
        benchmark::DoNotOptimize(store.entries().size());
        if (store.entries().size() != cardCount || store.loadFault())
            state.SkipWithError("the board did not load whole");
    }
    state.counters["file_MB"] = double(board().bytes.size()) / 1e6;
}

void BM_LoadFloor(benchmark::State &state)
{
    const QString path = board().path;
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        benchmark::DoNotOptimize(document.array().size());
    }
}

// The first save after opening encodes every row.
void BM_FirstSave(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        NotesStore store(board().path, utcCalendar);
        state.ResumeTiming();
        store.clearDirty({}, store.dirtyGeneration());
    }
}

void BM_FirstSaveFloor(benchmark::State &state)
{
    const QJsonArray rows = QJsonDocument::fromJson(board().bytes).array();
    const QString path = board().dir.filePath(QStringLiteral("floor.json"));
    for (auto _ : state) {
        QString error;
        if (!Support::Files::writeAtomically(path, QJsonDocument(rows).toJson(QJsonDocument::Compact), &error))
            state.SkipWithError("the floor's write failed");
    }
}

// One event appended to one card: the change and the rewrite of the whole
// file that every change makes (later saves encode only the changed row).
void BM_ChangeOneRowAndSave(benchmark::State &state)
{
    NotesStore store(board().path, utcCalendar);
    store.clearDirty({}, store.dirtyGeneration());
    const QUuid id = store.entries().at(cardCount / 2).note.id();
    QDateTime at(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    for (auto _ : state) {
        at = at.addSecs(1);
        benchmark::DoNotOptimize(store.append(makeEvent(at, CardEvent::SourceVisited{QStringLiteral("deeplink")}), id));
    }
}

// A save with no row changed (a clear of no rows only saves).
void BM_Save(benchmark::State &state)
{
    NotesStore store(board().path, utcCalendar);
    store.clearDirty({}, store.dirtyGeneration());
    for (auto _ : state)
        store.clearDirty({}, store.dirtyGeneration());
}

// The sorted card list that views rebuild after each change.
void BM_CardsQuery(benchmark::State &state)
{
    NotesStore store(board().path, utcCalendar);
    for (auto _ : state)
        benchmark::DoNotOptimize(store.cards());
}

} // namespace

BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSaveFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChangeOneRowAndSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardsQuery)->Unit(benchmark::kMillisecond);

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
