#include "APPKit/Guards/CommitmentGate.h"

#include "APPKit/Guards/PhrasingGuard.h"
#include "APPKit/Guards/PlainSearch.h"

#include <algorithm>

namespace CommitmentGate {

const QSet<QString> &firstPerson()
{
    static const QSet<QString> words{
        QStringLiteral("i"),  QStringLiteral("ill"),  QStringLiteral("im"),
        QStringLiteral("ive"), QStringLiteral("id"),  QStringLiteral("me"),
        QStringLiteral("my"), QStringLiteral("well"), QStringLiteral("were"),
        QStringLiteral("lets"),
    };
    return words;
}

const QStringList &markers()
{
    static const QStringList entries{
        "ill ", "i will ", "im going to ", "im gonna ", "let me ", "will do", "i can ",
        "ive got to ", "i have to ", "i need to ", "i should ", "ill get ", "ill send ",
        "ill have ", "get back to you", "send you", "send it", "send that", "send the",
        "have it to you", "get it to you", "get that to you", "leave it with me", "on it",
        "ill do ", "ill call ", "ill ring ", "ill email ", "ill text ", "ill message ",
        "ill follow up", "ill chase ", "ill sort ", "ill check ", "ill look into", "ill book ",
        "ill pay ", "ill transfer ", "ill invoice ", "ill share ", "ill write ", "ill draft ",
        "ill review ", "ill fix ", "ill ship ", "ill deploy ", "ill push ", "ill update ",
        "ill confirm ", "ill let you know", "ill come back to you", "count me in",
        "consider it done", "youll have it", "ill make sure", "i promise", "ill organise",
        "ill organize", "ill arrange",
    };
    return entries;
}

namespace {

const Guards::BlankAnchoredPhrases &markerSearch()
{
    static const Guards::BlankAnchoredPhrases search(markers());
    return search;
}

} // namespace

bool shouldClassify(const QString &text, bool isCommand)
{
    if (isCommand)
        return false;
    const QStringList tokens = PhrasingGuard::tokenize(text);
    if (tokens.size() < minimumTokens)
        return false;
    const QSet<QString> &people = firstPerson();
    if (std::none_of(tokens.begin(), tokens.end(),
                     [&](const QString &token) { return people.contains(token); }))
        return false;
    const QString haystack = u' ' + tokens.join(u' ') + u' ';
    // A marker must start at a token start: a blank before it.
    return markerSearch().foundIn(haystack);
}

} // namespace CommitmentGate
