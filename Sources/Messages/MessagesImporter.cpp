#include "Sources/Messages/MessagesImporter.h"

#include "APPKit/Guards/CommitmentClassifier.h"
#include "APPKit/Guards/CommitmentGate.h"
#include "APPKit/Guards/CommitmentResult.h"
#include "APPKit/Guards/ImportFilter.h"
#include "APPKit/Guards/NextActionQuality.h"
#include "Sources/Messages/ImportedCard.h"
#include "Sources/Services/Analytics.h"

#include <QDir>

namespace Messages {

MessagesImporter::MessagesImporter(Model model, std::unique_ptr<MessagesDatabase> database, Support::Now now,
                                   QObject *parent)
    : QObject(parent)
    , m_model(std::move(model))
    , m_database(database ? std::move(database) : std::make_unique<MessagesDatabase>())
    , m_now(std::move(now))
{
}

MessagesImporter::~MessagesImporter() = default;

QString MessagesImporter::sentContext(const QStringList &texts)
{
    QStringList lines;
    lines.reserve(texts.size());
    for (const QString &text : texts)
        lines.append(QStringLiteral("You: ") + text);
    return QStringLiteral("Nearby messages you sent in this conversation (chronological; received messages are "
                          "not included):\n\n")
        + lines.join(QStringLiteral("\n\n"));
}

QString MessagesImporter::unreadableDescription()
{
    return QStringLiteral("Your sent messages couldn't be read, so nothing was imported.");
}

QCoro::Task<void> MessagesImporter::run(std::shared_ptr<CommitmentExtracting> extractor, Support::CancelToken cancel)
{
    const QPointer<MessagesImporter> self(this);
    const Model model = m_model;
    if (!model.owner)
        co_return;

    const ExtractorReadiness readiness = co_await extractor->probe();
    if (!self || !model.owner)
        co_return;
    if (!readiness.isReady()) {
        model.setImportState(OnboardingModel::ImportState::unavailable(*readiness.unavailableReason));
        Analytics::capture(QStringLiteral("messages_import_unavailable"));
        co_return;
    }

    // Copies left by runs that never finished go first. From here on every
    // way out deletes this run's copy, without waiting for it.
    MessagesDatabase::removeStaleCopies(m_database->temporaryFolder());
    struct CloseOnExit {
        QPointer<MessagesImporter> importer;
        ~CloseOnExit()
        {
            if (importer)
                (void)importer->m_database->closeSnapshot();
        }
    } closeOnExit{self};

    model.setImportState(OnboardingModel::ImportState::running(0, 0));
    Analytics::capture(QStringLiteral("messages_import_started"), {{QStringLiteral("window_days"), qint64(windowDays)}});
    const QDateTime started = m_now();

    const auto recent = co_await m_database->recentOutgoing(windowDays, rowLimit);
    if (!self || !model.owner)
        co_return;
    if (const auto *failure = std::get_if<MessagesDatabase::Failure>(&recent)) {
        model.setImportState(OnboardingModel::ImportState::failed(failure->errorDescription()));
        Analytics::capture(QStringLiteral("messages_import_failed"), {{QStringLiteral("reason"), QStringLiteral("Failure")}});
        co_return;
    }
    const auto &outgoing = std::get<MessagesDatabase::RecentOutgoing>(recent);
    const std::vector<MessagesDatabase::Row> &rows = outgoing.rows;

    int cards = 0;
    int visited = 0;
    // Reads tried and failed: a run whose every try failed has read nothing.
    int contextTries = 0, contextFailures = 0, extractionTries = 0, extractionFailures = 0;
    // Switching the import off ends the run in the state that says so; a
    // cancelled run leaves the state to the run that replaces it.
    const auto stopped = [&] {
        if (cancel.isCancelled())
            return true;
        if (model.importMessages())
            return false;
        model.setImportState(OnboardingModel::ImportState::declined());
        return true;
    };
    for (MessagesDatabase::Row row : rows) {
        if (cards >= cardLimit)
            break;
        if (stopped())
            co_return;
        ++visited;
        if (visited % progressEvery == 0)
            model.setImportState(OnboardingModel::ImportState::running(visited, cards));

        if (!CommitmentGate::shouldClassify(row.text, false))
            continue;
        if (model.hasEntry(importedCardID(row)))
            continue;
        if (row.participantCount != 1)
            continue;

        const auto context = co_await m_database->threadContext(row.chatID, row.date, contextLimit);
        if (!self || !model.owner)
            co_return;
        ++contextTries;
        const auto *contextTexts = std::get_if<QStringList>(&context);
        if (!contextTexts) {
            ++contextFailures;
            continue;
        }

        if (ImportFilter::reject(ImportFilter::Candidate{row.text, 1, row.handle, *contextTexts}))
            continue;
        const double score = CommitmentClassifier::score(row.text);
        if (score < lowestScore)
            continue;

        const auto extraction = co_await extractor->extract(row.text, row.date);
        if (!self || !model.owner)
            co_return;
        ++extractionTries;
        const auto *found = std::get_if<std::optional<ImportedCommitment>>(&extraction);
        if (!found)
            ++extractionFailures;
        if (!found || !found->has_value())
            continue;
        const ImportedCommitment &commitment = **found;

        const auto promise = CommitmentResult(true, 1.0, commitment.promise).verifiedPromise(row.text);
        if (!promise) {
            Analytics::failure(QStringLiteral("import_promise_not_verbatim"));
            continue;
        }
        std::optional<QString> nextAction = commitment.nextAction;
        if (nextAction && !NextActionQuality::isUseful(*nextAction, *promise))
            nextAction.reset();

        row.sentContext = sentContext(*contextTexts);
        if (stopped())
            co_return;
        model.makeImportedCard(*promise, nextAction, score, row);
        ++cards;
    }

    const bool contextUnreadable = contextTries > 0 && contextFailures == contextTries;
    const bool extractionFailing = extractionTries > 0 && extractionFailures == extractionTries;
    if (cards == 0 && (contextUnreadable || extractionFailing)) {
        model.setImportState(OnboardingModel::ImportState::failed(unreadableDescription()));
        Analytics::failure(QStringLiteral("messages_import_unreadable"),
                           QStringLiteral("context %1 of %2 failed, extraction %3 of %4 failed")
                               .arg(contextFailures).arg(contextTries).arg(extractionFailures).arg(extractionTries));
        Analytics::capture(QStringLiteral("messages_import_failed"),
                           {{QStringLiteral("reason"), contextUnreadable ? QStringLiteral("ContextUnreadable")
                                                                        : QStringLiteral("ExtractionFailed")}});
        co_return;
    }

    model.setImportState(OnboardingModel::ImportState::finished(cards));
    Analytics::capture(QStringLiteral("messages_import_finished"),
                       {{QStringLiteral("rows"), qint64(rows.size())},
                        {QStringLiteral("candidates"), qint64(visited)},
                        {QStringLiteral("cards"), qint64(cards)},
                        {QStringLiteral("undecodable"), qint64(outgoing.stats.undecodable)},
                        {QStringLiteral("ms"), qint64(started.msecsTo(m_now()))}});
}

} // namespace Messages
