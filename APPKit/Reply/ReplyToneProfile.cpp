#include "APPKit/Reply/ReplyToneProfile.h"

#include "APPKit/Reply/ReplyQualityGuard.h"
#include "APPKit/Support/Text.h"

namespace Reply::ReplyToneProfile {

std::optional<QString> describe(const QList<ReplyTurn> &turns)
{
    using namespace Support::Text;
    QStringList samples;
    for (const ReplyTurn &turn : turns) {
        if (turn.speaker != ReplySpeaker::user)
            continue;
        const QString sample = trimmedWhitespaceAndNewlines(turn.text);
        if (!sample.isEmpty())
            samples.append(sample);
    }
    if (samples.isEmpty())
        return std::nullopt;

    qsizetype wordCount = 0, apostrophes = 0, exclamations = 0, questions = 0, lowerStarts = 0;
    for (const QString &sample : samples) {
        wordCount += ReplyQualityGuard::words(sample).size();
        apostrophes += sample.count(QChar(0x27)) + sample.count(QChar(0x2019));
        exclamations += sample.count(QLatin1Char('!'));
        questions += sample.count(QLatin1Char('?'));
        for (const QString &cluster : graphemes(sample)) {
            const char32_t first = QStringView(cluster).toUcs4().value(0);
            if (isAlphabetic(first)) {
                lowerStarts += isLowercase(first) ? 1 : 0;
                break;
            }
        }
    }
    const double average = double(wordCount) / double(samples.size());
    const qsizetype half = samples.size() / 2;

    QStringList phrases;
    phrases.append(average <= 8    ? QStringLiteral("very concise")
                   : average <= 18 ? QStringLiteral("concise")
                                   : QStringLiteral("moderately detailed"));
    phrases.append(QStringLiteral("plain conversational language"));
    phrases.append(QStringLiteral("no automatic sign-off"));
    if (apostrophes > 0)
        phrases.append(QStringLiteral("contractions are natural"));
    if (exclamations == 0)
        phrases.append(QStringLiteral("avoid unnecessary exclamation marks"));
    if (questions > half)
        phrases.append(QStringLiteral("comfortable asking a short follow-up"));
    if (lowerStarts > half)
        phrases.append(QStringLiteral("often begins informally"));
    return phrases.join(QStringLiteral("; "));
}

} // namespace Reply::ReplyToneProfile
