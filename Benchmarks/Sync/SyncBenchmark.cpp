// Board sync over a board of 10,000 cards with 5 events each: sealing and
// opening every row, a first sync that pushes the whole board to an empty
// mailbox, and a first sync of another device that pulls it back, both over
// HTTP against the stub backend. Beside sealing and opening run their floors
// on the same rows: the cipher alone, and the cipher with the JSON writer
// (or reader) encoding the rows' JSON objects.

#include "APPKit/Auth/BoardCrypto.h"
#include "APPKit/Auth/BoardSyncEngine.h"
#include "APPKit/Board/NotesStore.h"
#include "APPKit/Cards/CardPayload.h"
#include "Sources/Notes/APIClientBoardTransport.h"

#include "Tests/Support/Await.h"
#include "Tests/Support/BackendSession.h"
#include "Tests/Support/SyncMailbox.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using Board::Note;
using Board::NotesStore;
using Cards::CardEvent;

namespace {

constexpr int rowCount = 10000;
const Support::Calendar utcCalendar(QStringLiteral("UTC"));
const QDateTime start(QDate(2025, 6, 1), QTime(9, 0), Qt::UTC);

Note cardNote(int i)
{
    const QDateTime at = start.addSecs(i * 600);
    Cards::CardSource source;
    source.appName = QStringLiteral("Messages");
    source.bundleID = QStringLiteral("com.apple.MobileSMS");
    source.windowTitle = QStringLiteral("Zofia Vartan");
    source.capturedAt = at;
    source.hasText = true;
    const QString promise = QStringLiteral("I'll send through the updated deck by Wednesday, number %1").arg(i);
    auto event = [&](int second, CardEvent::Payload payload) {
        return CardEvent{QUuid::createUuid(), at.addSecs(second), CardEvent::Actor::system(), std::move(payload)};
    };
    QList<CardEvent> events{
        CardEvent{QUuid::createUuid(), at, CardEvent::Actor::mac(),
                  CardEvent::Created{promise, QStringLiteral("Morning, yep all good for Thursday. ") + promise, QUuid::createUuid(),
                                     source, CardEvent::Detection{0.93, QStringLiteral("commitment@1"), QStringLiteral("deliverable")}}},
        event(1, CardEvent::NextActionSet{QStringLiteral("Export the deck to PDF and send it")}),
        event(2, CardEvent::DueSet{Cards::DueDate{QStringLiteral("2025-06-20"), QStringLiteral("16:00"), QStringLiteral("Europe/Berlin")}}),
        event(3, CardEvent::HoldPlaced{QStringLiteral("hold-%1").arg(i)}),
        event(4, CardEvent::HandedOff{QStringLiteral("claude-web")}),
    };
    Note note = Note::fromCard(QUuid::createUuid(), Cards::CardPayload(events), at);
    note.refreshDerivedFields(utcCalendar);
    return note;
}

const QList<Note> &notes()
{
    static const QList<Note> all = [] {
        QList<Note> list;
        for (int i = 0; i < rowCount; ++i)
            list.append(cardNote(i));
        return list;
    }();
    return all;
}

const BoardKey key = *BoardKey::fromBytes(QByteArray(32, 'k'));

void BM_SealRows(benchmark::State &state)
{
    const QList<Note> &rows = notes();
    for (auto _ : state) {
        for (const Note &note : rows)
            benchmark::DoNotOptimize(BoardCrypto::seal(note, key, BoardCrypto::rowAssociatedData(note.id(), false, note.createdAt())));
    }
    state.counters["rows"] = rowCount;
}

// The cipher and the base64 alone, on the rows' JSON written beforehand.
void BM_SealAndOpenRowBytes(benchmark::State &state)
{
    QList<QByteArray> plaintexts;
    for (const Note &note : notes())
        plaintexts.append(BoardCrypto::encodeJSON(note.toJson()));
    for (auto _ : state) {
        for (const QByteArray &plaintext : plaintexts) {
            const auto opened = BoardCrypto::openBytes(*BoardCrypto::sealBytes(plaintext, key), key);
            if (!opened) {
                state.SkipWithError("a row did not open");
                return;
            }
        }
    }
    state.counters["rows"] = rowCount;
}

void BM_OpenRows(benchmark::State &state)
{
    QStringList sealed;
    QList<QByteArray> bound;
    for (const Note &note : notes()) {
        bound.append(BoardCrypto::rowAssociatedData(note.id(), false, note.createdAt()));
        sealed.append(*BoardCrypto::seal(note, key, bound.constLast()));
    }
    for (auto _ : state) {
        for (qsizetype i = 0; i < sealed.size(); ++i) {
            auto opened = BoardCrypto::open<Note>(sealed.at(i), key, bound.at(i));
            if (!opened) {
                state.SkipWithError("a row did not open");
                return;
            }
            benchmark::DoNotOptimize(opened);
        }
    }
    state.counters["rows"] = rowCount;
}

// Floors of sealing: the cipher and base64 on the rows' JSON text, then the
// same with the JSON writer encoding each row's object first.
void BM_SealFloorCipher(benchmark::State &state)
{
    QList<QByteArray> plaintexts, bound;
    for (const Note &note : notes()) {
        plaintexts.append(BoardCrypto::encodeJSON(note.toJson()));
        bound.append(BoardCrypto::rowAssociatedData(note.id(), false, note.createdAt()));
    }
    for (auto _ : state) {
        for (qsizetype i = 0; i < plaintexts.size(); ++i)
            benchmark::DoNotOptimize(BoardCrypto::sealBytes(plaintexts.at(i), key, bound.at(i)));
    }
    state.counters["rows"] = rowCount;
}

void BM_SealFloorCipherAndEncode(benchmark::State &state)
{
    QList<QJsonObject> objects;
    QList<QByteArray> bound;
    for (const Note &note : notes()) {
        objects.append(note.toJson());
        bound.append(BoardCrypto::rowAssociatedData(note.id(), false, note.createdAt()));
    }
    for (auto _ : state) {
        for (qsizetype i = 0; i < objects.size(); ++i) {
            const QByteArray text = QJsonDocument(objects.at(i)).toJson(QJsonDocument::Compact);
            benchmark::DoNotOptimize(BoardCrypto::sealBytes(text, key, bound.at(i)));
        }
    }
    state.counters["rows"] = rowCount;
}

// Floors of opening: the cipher alone, then with the JSON reader parsing the
// opened text.
void openFloor(benchmark::State &state, bool parse)
{
    QStringList sealed;
    QList<QByteArray> bound;
    for (const Note &note : notes()) {
        bound.append(BoardCrypto::rowAssociatedData(note.id(), false, note.createdAt()));
        sealed.append(*BoardCrypto::seal(note, key, bound.constLast()));
    }
    for (auto _ : state) {
        for (qsizetype i = 0; i < sealed.size(); ++i) {
            const auto opened = BoardCrypto::openBytes(sealed.at(i), key, bound.at(i));
            if (!opened) {
                state.SkipWithError("a row did not open");
                return;
            }
            if (parse)
                benchmark::DoNotOptimize(QJsonDocument::fromJson(*opened).object().size());
        }
    }
    state.counters["rows"] = rowCount;
}

void BM_OpenFloorCipher(benchmark::State &state)
{
    openFloor(state, false);
}

void BM_OpenFloorCipherAndParse(benchmark::State &state)
{
    openFloor(state, true);
}

// One device against the stub backend.
struct Device {
    explicit Device(const QString &name, const QString &cursorKey)
        : store(NotesStore::Directory{dir.filePath(name)}, utcCalendar), cursorKey(cursorKey)
    {
    }
    BoardSyncOutcome firstSync(const QString &group)
    {
        Support::UserDefaults::standard().remove(cursorKey);
        BoardSyncEngine engine(APIClientBoardTransport::make(APIClient::configured()), key, group, cursorKey);
        return TestSupport::await(engine.sync(&store));
    }
    QTemporaryDir dir;
    NotesStore store;
    QString cursorKey;
};

struct Backend {
    Backend() { mailbox.serve(session.backend); }
    TestSupport::BackendSession session;
    TestSupport::SyncMailbox mailbox{Support::systemNow()};
};

void BM_FirstSyncPushingTheBoard(benchmark::State &state)
{
    Backend backend;
    Device phone(QStringLiteral("phone"), QStringLiteral("bench.phone.lastPull"));
    QList<NotesStore::RemoteRow> rows;
    for (const Note &note : notes())
        rows.append({note, note.createdAt(), false});
    phone.store.applyRemote(rows);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        phone.store.markAllDirty();
        const QString group = QStringLiteral("push-%1").arg(++round);
        state.ResumeTiming();
        if (phone.firstSync(group) != BoardSyncOutcome::succeeded() || backend.mailbox.rows(group).size() != rowCount) {
            state.SkipWithError("the first sync did not push the board");
            break;
        }
    }
    state.counters["rows"] = rowCount;
}

// The most one exchange can pull from this mailbox: a first page of 500 and
// 19 follow-up pages that each start again at the previous page's last row,
// the last of them not full.
constexpr int pullCount = 500 + 19 * 499 - 1;

void BM_FirstSyncPullingTheBoard(benchmark::State &state)
{
    Backend backend;
    const QString group = QStringLiteral("pull");
    for (int i = 0; i < pullCount; ++i) {
        const Note &note = notes()[i];
        const QByteArray bound = BoardCrypto::rowAssociatedData(note.id(), false, note.createdAt());
        backend.mailbox.put(group, WireNote{Support::Json::formatUUIDLower(note.id()), *BoardCrypto::seal(note, key, bound),
                                            BoardCrypto::formatTimestamp(note.createdAt()), false}
                                       .toJson());
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto laptop = std::make_unique<Device>(QStringLiteral("laptop"), QStringLiteral("bench.laptop.lastPull"));
        state.ResumeTiming();
        if (laptop->firstSync(group) != BoardSyncOutcome::succeeded() || laptop->store.entries().size() != pullCount) {
            state.SkipWithError("the first sync did not pull the board");
            break;
        }
        state.PauseTiming();
        laptop.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = pullCount;
}

} // namespace

BENCHMARK(BM_SealRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SealFloorCipher)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SealFloorCipherAndEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFloorCipher)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFloorCipherAndParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SealAndOpenRowBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSyncPushingTheBoard)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstSyncPullingTheBoard)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
