#include "Sources/App/AppModelHelpers.h"

#include "APPKit/Support/Text.h"
#include "Sources/App/AppSettings.h"
#include "Sources/Onboarding/OnboardingModel.h"
#include "Sources/Services/Analytics.h"

#include <QSet>

namespace AppModelHelpers {

QStringList replyGroundingLabels(const Reply::ReplySuggestion &suggestion, const Reply::ReplyContext &context)
{
    QStringList labels{QStringLiteral("Visible thread")};
    const QSet<QString> factIDs(suggestion.factIDs.begin(), suggestion.factIDs.end());
    for (const Reply::ReplyFact &fact : context.facts)
        if (factIDs.contains(fact.id))
            labels.append(fact.sourceLabel);
    const QSet<QString> evidenceIDs(suggestion.evidenceIDs.begin(), suggestion.evidenceIDs.end());
    for (const Reply::ReplyEvidence &item : context.evidence)
        if (evidenceIDs.contains(item.id))
            labels.append(item.sourceLabel);

    QStringList kept;
    for (const QString &label : labels) {
        const bool seen = std::any_of(kept.begin(), kept.end(),
                                      [&](const QString &k) { return Support::Text::canonicallyEqual(k, label); });
        if (!seen)
            kept.append(label);
    }
    return kept;
}

QString holdDetail(const QDateTime &start, const QDateTime &end, const Support::Calendar &calendar,
                   const QString &localeName)
{
    // "J" is the locale's hour without its day period.
    const QString time = QStringLiteral("Jmm");
    return calendar.format(start, QStringLiteral("EEE"), localeName) + QLatin1Char(' ')
        + calendar.format(start, time, localeName) + QChar(0x2013) + calendar.format(end, time, localeName);
}

Board::NotesStore &board(const AppSettings &settings, const OnboardingModel &onboarding, Board::NotesStore &notes,
                         Board::NotesStore &demoNotes)
{
    if (settings.demoMode())
        return demoNotes;
    return onboarding.showingDemo() ? demoNotes : notes;
}

Board::NotesStore::FailureHandler storeFailureHandler()
{
    return [](const QString &kind, const std::optional<QString> &detail) { Analytics::failure(kind, detail); };
}

} // namespace AppModelHelpers
