// The Cards page's list rules over 10,000 cards and 2,000 plain notes (given
// the store's answers, so only the rules are timed), and the page opening on
// a board of 1,000 cards, rows included, rendered offscreen.

#include "Sources/Board/BoardView.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimeZone>
#include <benchmark/benchmark.h>

namespace {

const Support::Calendar berlin(QStringLiteral("Europe/Berlin"));
const QDateTime now(QDate(2026, 6, 18), QTime(12, 0), QTimeZone::utc());

struct Board {
    QList<Cards::Card> cards;
    QList<::Board::Note> answer;
};

Board makeBoard(int cardCount, int noteCount)
{
    Board b;
    const QDateTime start = now.addDays(-40);
    for (int i = 0; i < cardCount; ++i) {
        Cards::Card card;
        card.id = QUuid::createUuid();
        card.createdAt = start.addSecs(i * 60);
        card.lastEventAt = card.createdAt;
        card.promise = QStringLiteral("I'll send through the updated deck by Wednesday, number %1").arg(i);
        card.status = i % 4 == 0 ? Cards::Card::Status::closed : Cards::Card::Status::open;
        if (i % 5 != 0)
            card.due = Cards::DueDate{now.date().addDays((i % 30) - 10).toString(Qt::ISODate),
                                      i % 2 ? std::optional<QString>(QStringLiteral("16:00")) : std::nullopt,
                                      QStringLiteral("Europe/Berlin")};
        b.cards.append(card);
        b.answer.append(::Board::Note(card.id, card.promise, card.createdAt, false, ::Board::Note::Kind::card));
    }
    for (int i = 0; i < noteCount; ++i)
        b.answer.append(::Board::Note(QUuid::createUuid(), QStringLiteral("a plain dictation %1").arg(i),
                                      start.addSecs(i * 90), i % 50 == 0, ::Board::Note::Kind::dictation));
    std::stable_sort(b.answer.begin(), b.answer.end(),
                     [](const auto &x, const auto &y) { return x.createdAt() > y.createdAt(); });
    std::stable_sort(b.cards.begin(), b.cards.end(), [](const Cards::Card &x, const Cards::Card &y) {
        if (x.isOpen() != y.isOpen())
            return x.isOpen();
        return x.lastEventAt > y.lastEventAt;
    });
    return b;
}

void BM_ShownAndSections(benchmark::State &state)
{
    const Board b = makeBoard(10'000, 2'000);
    const QString query = state.range(0) ? QStringLiteral("deck") : QString();
    for (auto _ : state) {
        const auto sections =
            BoardList::sections(BoardList::shown(b.answer, b.cards, query, BoardList::Filter::all), now, berlin);
        benchmark::DoNotOptimize(sections);
    }
}
BENCHMARK(BM_ShownAndSections)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PageOpening(benchmark::State &state)
{
    QTemporaryDir dir;
    ::Board::NotesStore store(::Board::NotesStore::Directory{dir.path()}, berlin);
    for (int i = 0; i < 1000; ++i) {
        const Cards::CardEvent created{
            QUuid::createUuid(), now.addSecs(-3600 - i * 60), Cards::CardEvent::Actor::mac(),
            Cards::CardEvent::Created{QStringLiteral("I'll call back about the invoice %1").arg(i), std::nullopt,
                                      std::nullopt, std::nullopt, std::nullopt}};
        store.addCard(QUuid::createUuid(), created);
    }
    std::optional<QUuid> selected;
    for (auto _ : state) {
        BoardView::Environment env;
        env.board = [&store]() -> ::Board::NotesStore & { return store; };
        env.selectedCardID = [&selected] { return selected; };
        env.setSelectedCardID = [&selected](const std::optional<QUuid> &id) { selected = id; };
        env.newCardsBadge = [] { return 0; };
        env.now = [] { return now; };
        env.calendar = berlin;
        env.reduceMotion = true;
        BoardView view(std::move(env));
        view.resize(1180, 780);
        view.show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(view.sections());
        selected.reset();
    }
}
BENCHMARK(BM_PageOpening)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
