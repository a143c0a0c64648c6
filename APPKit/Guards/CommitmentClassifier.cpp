#include "APPKit/Guards/CommitmentClassifier.h"

#include "APPKit/Guards/PlainSearch.h"
#include "APPKit/Support/Text.h"

#include <algorithm>
#include <cmath>

using Support::Text::Regex;

namespace CommitmentClassifier {

const Features &weights()
{
    static constexpr Features table{
        3.865909,  0.0,       2.752585,  1.895609,  -0.55906,  1.328765,  1.347514,
        0.0,       0.0,       -1.660989, 3.76701,   3.623981,  0.714307,  0.881184,
        0.17766,   0.0,       1.550978,  0.533507,  -0.690125, -1.360377, -1.164245,
        0.0,       -0.254713, -1.495373, -1.038582, -1.589134, -0.39618,  -1.961466,
        -1.014626, -1.580925, -1.546159, -1.511574, -1.009939, -0.607366, -3.493619,
        -0.441895, 3.856816,  -0.690125, -2.497875, -1.277734, -1.430866, -1.878101,
        -2.873269, -3.999266, -2.586102, -2.199565, -4.447658, 1.961389,  0.942793,
        -0.356672, 3.907634,  1.024408,  -1.724802, -2.958751,
    };
    return table;
}

const QStringList &markers()
{
    static const QStringList list{
        "i'll", "i will", "i'm going to", "i'm gonna", "let me", "will do",
        "i can", "i've got to", "i have to", "i need to", "i should", "get back to you",
        "send you", "leave it with me", "on it", "i promise", "count me in", "consider it done",
    };
    return list;
}

const QStringList &negatives()
{
    static const QStringList list{
        "?", "can you", "could you", "would you", "should i", "let me know",
        "sometime", "maybe", "might", "if i get", "we should", "free",
        "works for me", "i'm around", "i sent", "i already", "will send", "'s going to",
    };
    return list;
}

const QStringList &deliverables()
{
    static const QStringList list{
        "invoice", "quote", "contract", "report", "deck", "paperwork", "certificate",
        "receipt", "estimate", "figures", "draft", "proposal", "photos", "details",
        "link", "address", "keys", "form", "spreadsheet",
    };
    return list;
}

namespace {

// An expression with the literals of which any match holds at least one, so
// the search is skipped on a text holding none of them. Compiled once on
// first use; matching makes its own matcher per call, so the expressions are
// shared freely between threads.
struct Pattern {
    Regex regex;
    QStringList anyOf; // empty: always searched

    Pattern(const char16_t *pattern, QStringList literals = {})
        : regex(QString::fromUtf16(pattern)), anyOf(std::move(literals)) {}

    bool matches(const QString &text) const
    {
        if (!anyOf.isEmpty()
            && std::none_of(anyOf.begin(), anyOf.end(), [&](const QString &literal) {
                   return Guards::containsPlain(text, literal);
               }))
            return false;
        return regex.contains(text);
    }
};

struct Patterns {
    Pattern thirdPerson{
        uR"(\b(he|she|they|dan|sara|tom)\s*('ll|'d| will | would | is going to |'s going to))",
        {"he", "dan", "sara", "tom"}};
    Pattern questionOpening{
        uR"(^\s*(can|could|would|should|shall|do|does|did|will|are|is|am|have|has|what|when|where|who|why|how)\b)"};
    Pattern alreadyDone{uR"(\b(i|we)\s+(sent|paid|rang|called|emailed|did|already)\b|\balready\b)",
                        {"sent", "paid", "rang", "called", "emailed", "did", "already"}};
    Pattern hedge{uR"(\b(might|maybe|probably|if i|if we|not sure|i'd bet|i'll bet)\b)",
                  {"might", "maybe", "probably", "if i", "if we", "not sure", "i'd bet", "i'll bet"}};
    Pattern hope{uR"(\b(hopefully|hope to|hoping|fingers crossed|all going well)\b)",
                 {"hop", "fingers crossed", "all going well"}};
    Pattern trying{uR"(\b(i'?ll try|i can try|gonna try|going to try|try to|try and)\b)", {"try"}};
    Pattern condition{uR"(^\s*if\b|\bif you (had|need|want|still)\b)", {"if"}};
    Pattern moreTime{
        uR"(\b(more time|better schedule|clears up|free time|less busy|dropping work)\b)",
        {"more time", "better schedule", "clears up", "free time", "less busy", "dropping work"}};
    Pattern illBe{uR"(i'?ll\s+(be|never|probably|bet|always|honestly)\b)", {"ll"}};
    Pattern illVerbObject{uR"(i'?ll\s+\w+\s+(you|it|them|him|her|the|that|those|a|an)\b)", {"ll"}};
    Pattern addressee{uR"(\b(you|your|ya)\b)", {"you", "ya"}};
    Pattern money{uR"(\$\s?\d)", {"$"}};
    Pattern time{
        uR"(\b(\d{1,2}(:\d{2})?\s?(am|pm)|tomorrow|tonight|monday|tuesday|wednesday|thursday|friday|saturday|sunday|arvo|morning|afternoon|next week|this week|by \w+day)\b)"};
    Pattern banter{uR"(\b(lol|haha|lmao|mate)\b)", {"lol", "haha", "lmao", "mate"}};
    Pattern goingToBed{uR"(i'?m (gonna|going to) (bed|try|have|regret|apply)\b)",
                       {"m gonna ", "m going to "}};
};

const Patterns &patterns()
{
    static const Patterns compiled;
    return compiled;
}

double flag(bool on)
{
    return on ? 1.0 : 0.0;
}

} // namespace

Features features(const QString &text)
{
    QString t = Support::Text::lowercased(text);
    t.replace(u'\u2019', u'\'');
    t = u' ' + t + u' ';

    const Patterns &p = patterns();
    Features f{};
    int i = 0;
    for (const QString &phrase : markers())
        f[i++] = flag(Guards::containsPlain(t, phrase));
    for (const QString &phrase : negatives())
        f[i++] = flag(Guards::containsPlain(t, phrase));

    qsizetype words = 0;
    for (const QStringView piece : QStringView(t).split(u' ', Qt::SkipEmptyParts)) {
        Q_UNUSED(piece);
        ++words;
    }
    f[36] = double(words) / 20.0;

    const bool question = t.contains(u'?');
    f[37] = flag(question);
    f[38] = flag(p.thirdPerson.matches(t));
    f[39] = flag(p.questionOpening.matches(Support::Text::trimmedBlanksAndTabs(t)) || question);
    f[40] = flag(p.alreadyDone.matches(t));
    f[41] = flag(p.hedge.matches(t));
    f[42] = flag(p.hope.matches(t));
    f[43] = flag(p.trying.matches(t));
    f[44] = flag(p.condition.matches(t));
    f[45] = flag(p.moreTime.matches(t));
    f[46] = flag(p.illBe.matches(t));
    f[47] = flag(p.illVerbObject.matches(t));
    f[48] = flag(p.addressee.matches(t));
    bool deliverable = false;
    for (const QString &noun : deliverables())
        if ((deliverable = Guards::containsPlain(t, noun)))
            break;
    f[49] = flag(deliverable);
    f[50] = flag(p.money.matches(t));
    f[51] = flag(p.time.matches(t));
    f[52] = flag(p.banter.matches(t) || Guards::containsPlain(t, u"\U0001F602")
                 || Guards::containsPlain(t, u"\U0001F639"));
    f[53] = flag(p.goingToBed.matches(t));
    return f;
}

double score(const QString &text)
{
    const Features f = features(text);
    const Features &w = weights();
    double z = bias;
    for (int i = 0; i < featureCount; ++i)
        z += w[i] * f[i];
    return 1.0 / (1.0 + std::exp(-z));
}

bool isCommitment(const QString &text)
{
    return score(text) >= threshold;
}

} // namespace CommitmentClassifier
