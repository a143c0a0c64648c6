// The evidence overview's lists over a board of 10,000 cards shaped like the
// board benchmark's (sourced, due, with a next action), with a mix of open
// and closed cards, source-less cards, five services and due dates spread
// over every urgency group. Measures only the lists, given the cards.

#include "Sources/Vedizuvizor/VedizuvizorLists.h"

#include <QCoreApplication>
#include <QTimeZone>
#include <benchmark/benchmark.h>

namespace {

const Support::Calendar utc(QStringLiteral("UTC"));
const QDateTime now(QDate(2025, 6, 18), QTime(12, 0), QTimeZone::utc());

QList<Cards::Card> makeCards(int count)
{
    const QStringList apps{QStringLiteral("Messages"), QStringLiteral("Slack"), QStringLiteral("Gmail"),
                           QStringLiteral("LinkedIn"), QStringLiteral("Linear"), QStringLiteral("Notes")};
    QList<Cards::Card> cards;
    cards.reserve(count);
    const QDateTime start(QDate(2025, 6, 1), QTime(9, 0), QTimeZone::utc());
    for (int i = 0; i < count; ++i) {
        Cards::Card card;
        card.id = QUuid::createUuid();
        card.createdAt = start.addSecs(i * 60);
        card.lastEventAt = card.createdAt.addSecs(4);
        card.promise = QStringLiteral("I'll send through the updated deck by Wednesday, number %1").arg(i);
        card.nextAction = QStringLiteral("Export the deck to PDF and send it");
        card.status = i % 4 == 0 ? Cards::Card::Status::closed : Cards::Card::Status::open;
        if (i % 7 != 0) {
            Cards::CardSource source;
            source.appName = apps[i % apps.size()];
            source.threadHint = QStringLiteral("Zofia Vartan");
            source.capturedAt = card.createdAt;
            card.source = source;
        }
        if (i % 5 != 0)
            card.due = Cards::DueDate{now.date().addDays((i % 30) - 10).toString(Qt::ISODate),
                                      i % 2 ? std::optional<QString>(QStringLiteral("16:00")) : std::nullopt,
                                      QStringLiteral("Europe/Berlin")};
        cards.append(card);
    }
    // Board order: open first, newest last event first.
    std::stable_sort(cards.begin(), cards.end(), [](const Cards::Card &a, const Cards::Card &b) {
        if (a.isOpen() != b.isOpen())
            return a.isOpen();
        return a.lastEventAt > b.lastEventAt;
    });
    return cards;
}

void BM_EvidenceLists(benchmark::State &state)
{
    const QList<Cards::Card> cards = makeCards(int(state.range(0)));
    for (auto _ : state) {
        auto lists = Vedizuvizor::evaluate(cards, now, utc);
        benchmark::DoNotOptimize(lists);
    }
}

void BM_SourcedOpenSort(benchmark::State &state)
{
    const QList<Cards::Card> cards = makeCards(int(state.range(0)));
    for (auto _ : state) {
        auto sorted = Vedizuvizor::sourcedOpen(cards, now, utc);
        benchmark::DoNotOptimize(sorted);
    }
}

} // namespace

BENCHMARK(BM_EvidenceLists)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SourcedOpenSort)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
