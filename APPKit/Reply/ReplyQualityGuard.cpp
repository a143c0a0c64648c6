#include "APPKit/Reply/ReplyQualityGuard.h"

#include "APPKit/Support/Text.h"

#include <QSet>
#include <algorithm>
#include <array>
#include <vector>

namespace Reply::ReplyQualityGuard {

namespace {

using Support::Text::Regex;

const QSet<QString> &acknowledgementWords()
{
    static const QSet<QString> set{"yes",  "yep",  "yeah", "sure", "okay", "ok", "sounds", "good",
                                   "great", "i",   "ill",  "ll",   "will", "can", "do",   "that",
                                   "it",   "this", "no",   "worries", "absolutely", "thing"};
    return set;
}

const QSet<QString> &questionWords()
{
    static const QSet<QString> set{"who", "what", "when", "where", "which", "how"};
    return set;
}

const QSet<QString> &prepositions()
{
    static const QSet<QString> set{"from", "at", "in", "to", "on", "for", "with", "about", "by"};
    return set;
}

const QSet<QString> &yesOrNoWords()
{
    static const QSet<QString> set{"yes", "yep", "yeah", "no", "nope", "nah"};
    return set;
}

const QSet<QString> &articles()
{
    static const QSet<QString> set{"the", "a", "an"};
    return set;
}

const std::array<const Regex *, 5> &invitationPatterns()
{
    static const Regex p1(QStringLiteral(R"(\bwhat\s+(?:are|r)\s+(?:you|u)\s+(?:doing|up\s+to)\b)"));
    static const Regex p2(QStringLiteral(R"(\b(?:do|would)\s+(?:you|u)\s+(?:want|wanna|feel\s+like|fancy)\b)"));
    static const Regex p3(QStringLiteral(R"(\bwould\s+(?:you|u)\s+like\s+to\b)"));
    static const Regex p4(QStringLiteral(R"(\b(?:are|r)\s+(?:you|u)\s+(?:keen|coming|up\s+for)\b)"));
    static const Regex p5(QStringLiteral(R"(\b(?:any|got\s+any)\s+plans\b)"));
    static const std::array<const Regex *, 5> all{&p1, &p2, &p3, &p4, &p5};
    return all;
}

QString joinedText(const QList<ReplyTurn> &turns)
{
    QStringList texts;
    texts.reserve(turns.size());
    for (const ReplyTurn &turn : turns)
        texts.append(turn.text);
    return texts.join(QLatin1Char(' '));
}

// Runs of grapheme clusters whose first code point is alphabetic or numeric.
QStringList split(const QString &text)
{
    using namespace Support::Text;
    QStringList out;
    const std::vector<qsizetype> b = graphemeBoundaries(text);
    qsizetype start = -1;
    for (size_t i = 0; i + 1 < b.size(); ++i) {
        const qsizetype at = b[i];
        char32_t first = text.at(at).unicode();
        if (QChar::isHighSurrogate(first) && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
            first = QChar::surrogateToUcs4(text.at(at), text.at(at + 1));
        if (isAlphabetic(first) || isNumber(first)) {
            if (start < 0)
                start = at;
        } else if (start >= 0) {
            out.append(text.mid(start, at - start));
            start = -1;
        }
    }
    if (start >= 0)
        out.append(text.mid(start));
    return out;
}

} // namespace

QStringList tokens(const QString &text)
{
    return split(Support::Text::lowercased(text));
}

QStringList words(const QString &text)
{
    return split(text);
}

int longestCommonRun(const QStringList &a, const QStringList &b)
{
    if (a.isEmpty() || b.isEmpty())
        return 0;
    std::vector<int> previous(size_t(b.size()) + 1, 0), row(size_t(b.size()) + 1, 0);
    int best = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        for (qsizetype j = 0; j < b.size(); ++j) {
            row[size_t(j) + 1] = a[i] == b[j] ? previous[size_t(j)] + 1 : 0;
            best = std::max(best, row[size_t(j) + 1]);
        }
        std::swap(previous, row);
    }
    return best;
}

namespace {

// Positions of the latest incoming block's turns in `turns`.
QList<qsizetype> latestIncomingIndices(const QList<ReplyTurn> &turns)
{
    if (turns.isEmpty() || turns.last().speaker != ReplySpeaker::counterpart)
        return {};
    qsizetype start = 0;
    for (qsizetype i = turns.size() - 1; i >= 0; --i) {
        if (turns[i].speaker == ReplySpeaker::user) {
            start = i + 1;
            break;
        }
    }
    QList<qsizetype> block;
    for (qsizetype i = start; i < turns.size(); ++i)
        if (turns[i].speaker == ReplySpeaker::counterpart)
            block.append(i);
    return block;
}

} // namespace

QList<ReplyTurn> latestIncomingBlock(const ReplyContext &context)
{
    QList<ReplyTurn> block;
    for (qsizetype i : latestIncomingIndices(context.turns))
        block.append(context.turns[i]);
    return block;
}

QList<ReplyTurn> priorConversation(const ReplyContext &context)
{
    for (qsizetype i = context.turns.size() - 1; i >= 0; --i)
        if (context.turns[i].speaker == ReplySpeaker::user)
            return context.turns.first(i + 1);
    return {};
}

bool requiresUserIntent(const ReplyContext &context)
{
    const QString text = Support::Text::lowercased(joinedText(latestIncomingBlock(context)));
    if (text.isEmpty())
        return false;
    for (const Regex *pattern : invitationPatterns())
        if (pattern->contains(text))
            return true;
    return false;
}

bool accepts(const QString &reply, const ReplyContext &context)
{
    const QStringList T = tokens(reply);
    if (T.isEmpty())
        return false;

    // Each turn is tokenised once.
    QList<QStringList> turnTokens;
    turnTokens.reserve(context.turns.size());
    QStringList F;
    for (const ReplyTurn &turn : context.turns) {
        turnTokens.append(tokens(turn.text));
        if (turn.speaker == ReplySpeaker::counterpart)
            F += turnTokens.last();
    }
    if (F.isEmpty())
        return true;

    QList<ReplyTurn> block;
    QStringList H;
    for (qsizetype i : latestIncomingIndices(context.turns)) {
        block.append(context.turns[i]);
        H += turnTokens[i];
    }
    const QSet<QString> replySet(T.begin(), T.end());

    // A bare acknowledgement does not answer a question.
    {
        const QStringList blockTokens = tokens(joinedText(block));
        const bool asks = std::any_of(blockTokens.begin(), blockTokens.end(),
                                      [](const QString &t) { return questionWords().contains(t); });
        const bool bare = std::all_of(T.begin(), T.end(),
                                      [](const QString &t) { return acknowledgementWords().contains(t); });
        if (asks && T.size() <= 8 && bare)
            return false;
    }

    // A short clarifying question ("At the office?") wants its subject or a
    // plain yes or no.
    {
        const ReplyTurn &last = context.turns.last();
        const QStringList D = tokens(last.text);
        if (last.text.contains(QLatin1Char('?')) && !D.isEmpty() && D.size() <= 6
            && prepositions().contains(D.first())) {
            bool shares = false;
            for (qsizetype i = 1; i < D.size() && !shares; ++i)
                shares = !articles().contains(D[i]) && replySet.contains(D[i]);
            if (T.size() <= 3) {
                if (!shares && !yesOrNoWords().contains(T.first()))
                    return false;
            } else if (!shares) {
                return false;
            }
        }
    }

    // Echo of the other party.
    if (T == H || T == F)
        return false;

    // Repeat of the user.
    for (qsizetype i = 0; i < context.turns.size(); ++i)
        if (context.turns[i].speaker == ReplySpeaker::user && turnTokens[i] == T)
            return false;

    if (T.size() < 6)
        return true;

    const QSet<QString> theirs(F.begin(), F.end());
    const auto borrowed = std::count_if(T.begin(), T.end(), [&](const QString &t) { return theirs.contains(t); });
    if (double(borrowed) / double(T.size()) >= 0.8)
        return false;

    return longestCommonRun(T, F) < T.size() - 2;
}

} // namespace Reply::ReplyQualityGuard
