#include "APPKit/Reply/ReplySessionMachine.h"
#include "Support/QtPrinters.h"

#include <gtest/gtest.h>

#include <array>

using namespace Reply;
using Machine = ReplySessionMachine;

namespace {

const ReplyOwner A{"com.apple.MobileSMS", "w", "c", "composer"};
const ReplyOwner B{"com.apple.MobileSMS", "w", "c", "composer 2"}; // differs only in its composer

const char *const phaseNames[] = {"observing", "preparing", "ready", "revising", "inserting",
                                  "insertionUnverified", "inserted", "abstained", "failed", "idle"};

std::string name(const Machine &m)
{
    return phaseNames[m.phase().index()];
}

Machine counting()
{
    auto counter = std::make_shared<int>(0);
    return Machine([counter] { return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(++*counter, 12, 10, QChar('0'))); },
                   [] { return QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC); });
}

QUuid pendingRequest(const Machine &m)
{
    if (const auto *p = std::get_if<Machine::Preparing>(&m.phase()))
        return p->requestID;
    if (const auto *p = std::get_if<Machine::Revising>(&m.phase()))
        return p->requestID;
    return QUuid::createUuid();
}

// A machine in each of the ten phases, all for owner A.
std::array<Machine, 10> everyPhase()
{
    std::array<Machine, 10> m{counting(), counting(), counting(), counting(), counting(),
                              counting(), counting(), counting(), counting(), counting()};
    auto ready = [](Machine &x) {
        const QUuid id = x.beginPreparation(A);
        x.receive(ReplyGenerationOutcome::suggestion("hello"), id, A, ReplySuggestionKind::initial);
    };
    m[0].observe(A);
    m[1].beginPreparation(A);
    ready(m[2]);
    ready(m[3]);
    m[3].beginRevision(A);
    for (int i : {4, 5, 6}) {
        ready(m[i]);
        m[i].beginInsertion(A);
    }
    m[5].markInsertionUnverified(m[5].suggestion()->id);
    m[6].markInserted(m[6].suggestion()->id);
    const QUuid id = m[7].beginPreparation(A);
    m[7].receive(ReplyGenerationOutcome::abstain(ReplyAbstention::userIntentRequired), id, A,
                 ReplySuggestionKind::initial);
    m[8].beginPreparation(A);
    m[8].fail(A);
    return m;
}

} // namespace

TEST(ReplySessionMachine, TransitionTableFromEveryPhase)
{
    const auto start = everyPhase();
    for (size_t i = 0; i < start.size(); ++i)
        ASSERT_EQ(name(start[i]), phaseNames[i]);

    using Op = std::function<char(Machine &)>;
    auto flag = [](bool b) { return b ? 'T' : 'F'; };
    auto sid = [](const Machine &m) { return m.suggestion() ? m.suggestion()->id : QUuid::createUuid(); };
    auto receive = [flag](ReplySuggestionKind kind) {
        return [flag, kind](Machine &m) {
            return flag(m.receive(ReplyGenerationOutcome::suggestion("hi"), pendingRequest(m), A, kind));
        };
    };
    struct Row {
        const char *operation;
        Op op;
        std::array<const char *, 10> after; // from observing … idle
        const char *results;                // T, F, or '-' for no result
    };
    const char *O = "observing", *P = "preparing", *R = "ready", *V = "revising", *I = "inserting",
               *U = "insertionUnverified", *D = "inserted", *X = "abstained", *F = "failed", *N = "idle";
    const Row rows[] = {
        {"observe(A)", [](Machine &m) { m.observe(A); return '-'; }, {O, P, R, V, I, U, D, X, F, O}, "----------"},
        {"observe(B)", [](Machine &m) { m.observe(B); return '-'; }, {O, O, O, O, O, O, O, O, O, O}, "----------"},
        {"beginPreparation(A)", [flag](Machine &m) { return flag(!m.beginPreparation(A).isNull()); },
         {P, P, P, P, P, P, P, P, P, P}, "TTTTTTTTTT"},
        {"receive initial", receive(ReplySuggestionKind::initial), {O, R, R, V, I, U, D, X, F, N}, "FTFFFFFFFF"},
        {"receive intent", receive(ReplySuggestionKind::intent), {O, R, R, V, I, U, D, X, F, N}, "FTFFFFFFFF"},
        {"receive revision", receive(ReplySuggestionKind::revision), {O, P, R, R, I, U, D, X, F, N}, "FFFTFFFFFF"},
        {"beginRevision(A)", [flag](Machine &m) { return flag(m.beginRevision(A).has_value()); },
         {O, P, V, V, I, U, D, X, F, N}, "FFTFFFFFFF"},
        {"beginRevision(B)", [flag](Machine &m) { return flag(m.beginRevision(B).has_value()); },
         {O, P, R, V, I, U, D, X, F, N}, "FFFFFFFFFF"},
        {"beginIntent(A)", [flag](Machine &m) { return flag(m.beginIntent(A).has_value()); },
         {O, P, R, V, I, U, D, P, F, N}, "FFFFFFFTFF"},
        {"beginIntent(B)", [flag](Machine &m) { return flag(m.beginIntent(B).has_value()); },
         {O, P, R, V, I, U, D, X, F, N}, "FFFFFFFFFF"},
        {"beginInsertion(A)", [flag](Machine &m) { return flag(m.beginInsertion(A).has_value()); },
         {O, P, I, V, I, U, D, X, F, N}, "FFTFFFFFFF"},
        {"markInserted", [=](Machine &m) { return flag(m.markInserted(sid(m))); }, {O, P, R, V, D, U, D, X, F, N},
         "FFFFTFFFFF"},
        {"markInsertionFailed", [=](Machine &m) { return flag(m.markInsertionFailed(sid(m))); },
         {O, P, R, V, R, U, D, X, F, N}, "FFFFTFFFFF"},
        {"markInsertionUnverified", [=](Machine &m) { return flag(m.markInsertionUnverified(sid(m))); },
         {O, P, R, V, U, U, D, X, F, N}, "FFFFTFFFFF"},
        {"markInserted(requestID)",
         [=](Machine &m) { return flag(m.markInserted(m.suggestion() ? m.suggestion()->requestID : QUuid())); },
         {O, P, R, V, I, U, D, X, F, N}, "FFFFFFFFFF"},
        {"fail(A)", [](Machine &m) { m.fail(A); return '-'; }, {F, F, F, F, F, F, F, F, F, N}, "----------"},
        {"fail(B)", [](Machine &m) { m.fail(B); return '-'; }, {O, P, R, V, I, U, D, X, F, N}, "----------"},
        {"invalidate(A)", [](Machine &m) { m.invalidate(A); return '-'; }, {O, P, R, V, I, U, D, X, F, O},
         "----------"},
        {"invalidate(B)", [](Machine &m) { m.invalidate(B); return '-'; }, {O, O, O, O, O, O, O, O, O, O},
         "----------"},
        {"invalidate(none)", [](Machine &m) { m.invalidate(std::nullopt); return '-'; },
         {N, N, N, N, N, N, N, N, N, N}, "----------"},
        {"reset", [](Machine &m) { m.reset(); return '-'; }, {N, N, N, N, N, N, N, N, N, N}, "----------"},
    };
    for (const Row &row : rows) {
        for (size_t i = 0; i < start.size(); ++i) {
            Machine m = start[i];
            const char result = row.op(m);
            EXPECT_EQ(name(m), row.after[i]) << row.operation << " from " << phaseNames[i];
            EXPECT_EQ(result, row.results[i]) << row.operation << " from " << phaseNames[i];
            if (result == 'F') {
                EXPECT_TRUE(m == start[i]) << row.operation << " from " << phaseNames[i] << " changed the phase";
            }
        }
    }
}

TEST(ReplySessionMachine, DerivedQueries)
{
    const auto m = everyPhase();
    const bool hasSuggestion[] = {false, false, true, true, true, true, true, false, false, false};
    for (size_t i = 0; i < m.size(); ++i) {
        EXPECT_EQ(m[i].suggestion().has_value(), hasSuggestion[i]) << phaseNames[i];
        EXPECT_EQ(m[i].owner(), i == 9 ? std::nullopt : std::optional(A)) << phaseNames[i];
        const auto steering = m[i].steeringKind(A);
        EXPECT_EQ(steering, i == 2   ? std::optional(ReplySuggestionKind::revision)
                            : i == 7 ? std::optional(ReplySuggestionKind::intent)
                                     : std::nullopt)
            << phaseNames[i];
        EXPECT_EQ(m[i].steeringKind(B), std::nullopt);
    }
    Machine other = counting();
    const QUuid id = other.beginPreparation(A);
    other.receive(ReplyGenerationOutcome::abstain(ReplyAbstention::noReplyNeeded), id, A, ReplySuggestionKind::initial);
    EXPECT_EQ(other.steeringKind(A), std::nullopt);
    EXPECT_FALSE(other.beginIntent(A));
}

TEST(ReplySessionMachine, RevisionCountsAndSuggestionFields)
{
    Machine m = counting();
    QUuid id = m.beginPreparation(A);
    ASSERT_TRUE(m.receive(ReplyGenerationOutcome::suggestion("  see you at 3 \n", {"e1"}, {"f1"}), id, A,
                          ReplySuggestionKind::initial));
    ReplySuggestion s = *m.suggestion();
    EXPECT_EQ(s.text, "see you at 3");
    EXPECT_EQ(s.requestID, id);
    EXPECT_NE(s.id, id);
    EXPECT_EQ(s.revisionCount, 0);
    EXPECT_EQ(s.evidenceIDs, QStringList{"e1"});
    EXPECT_EQ(s.factIDs, QStringList{"f1"});
    EXPECT_EQ(s.generatedAt, QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC));

    for (int expected : {1, 2}) {
        const auto revision = m.beginRevision(A);
        ASSERT_TRUE(revision);
        EXPECT_EQ(revision->second, *m.suggestion()) << "the prior stays the suggestion while revising";
        ASSERT_TRUE(m.receive(ReplyGenerationOutcome::suggestion("v"), revision->first, A, ReplySuggestionKind::revision));
        EXPECT_EQ(m.suggestion()->revisionCount, expected);
        EXPECT_EQ(m.suggestion()->kind, ReplySuggestionKind::revision);
    }

    // An intent-made suggestion counts 1 and its revision 2; an initial result
    // for an intent request is taken as initial.
    for (auto [kind, count] : {std::pair{ReplySuggestionKind::intent, 1}, std::pair{ReplySuggestionKind::initial, 0}}) {
        Machine x = counting();
        const QUuid first = x.beginPreparation(A);
        x.receive(ReplyGenerationOutcome::abstain(ReplyAbstention::userIntentRequired), first, A,
                  ReplySuggestionKind::initial);
        const auto intent = x.beginIntent(A);
        ASSERT_TRUE(intent);
        ASSERT_TRUE(x.receive(ReplyGenerationOutcome::suggestion("ok"), *intent, A, kind));
        EXPECT_EQ(x.suggestion()->revisionCount, count);
        EXPECT_EQ(x.suggestion()->kind, kind);
        if (kind == ReplySuggestionKind::intent) {
            const auto revision = x.beginRevision(A);
            x.receive(ReplyGenerationOutcome::suggestion("ok!"), revision->first, A, ReplySuggestionKind::revision);
            EXPECT_EQ(x.suggestion()->revisionCount, 2);
        }
    }
}

TEST(ReplySessionMachine, RefusesLateAndEmptyResults)
{
    Machine m = counting();
    const QUuid old = m.beginPreparation(A);
    const QUuid fresh = m.beginPreparation(A);
    EXPECT_FALSE(m.receive(ReplyGenerationOutcome::suggestion("late"), old, A, ReplySuggestionKind::initial));
    EXPECT_EQ(name(m), "preparing");
    EXPECT_FALSE(m.receive(ReplyGenerationOutcome::suggestion("other"), fresh, B, ReplySuggestionKind::initial));
    EXPECT_FALSE(m.receive(ReplyGenerationOutcome::suggestion(" \n\t "), fresh, A, ReplySuggestionKind::initial));
    EXPECT_EQ(m.phase(), Machine::Phase(Machine::Failed{A})) << "a blank text fails the session";
    EXPECT_FALSE(m.receive(ReplyGenerationOutcome::suggestion("again"), fresh, A, ReplySuggestionKind::initial));

    const QUuid next = m.beginPreparation(A);
    m.observe(B);
    EXPECT_FALSE(m.receive(ReplyGenerationOutcome::suggestion("gone"), next, A, ReplySuggestionKind::initial));

    // An abstention in answer to a revision replaces the prior suggestion.
    const QUuid id = m.beginPreparation(A);
    m.receive(ReplyGenerationOutcome::suggestion("hi"), id, A, ReplySuggestionKind::initial);
    const auto revision = m.beginRevision(A);
    EXPECT_TRUE(m.receive(ReplyGenerationOutcome::abstain(ReplyAbstention::unsafe), revision->first, A,
                          ReplySuggestionKind::revision));
    EXPECT_EQ(m.phase(), Machine::Phase(Machine::Abstained{A, ReplyAbstention::unsafe}));
    EXPECT_FALSE(m.suggestion());
    EXPECT_FALSE(m.beginInsertion(A));
}
