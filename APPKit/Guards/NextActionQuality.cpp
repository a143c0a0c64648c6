#include "APPKit/Guards/NextActionQuality.h"

#include "APPKit/Guards/PhrasingGuard.h"
#include "APPKit/Guards/PlainSearch.h"
#include "APPKit/Support/Text.h"

#include <QSet>

using namespace Support;

namespace NextActionQuality {

const QStringList &fillerOpeners()
{
    static const QStringList list{
        "consider", "ensure", "make sure", "double-check", "double check", "verify",
        "think about", "reflect", "be mindful", "keep in mind", "review whether",
        "if they need", "you can confirm", "clarify details", "plan to", "suggest ",
        "it may be", "you may want",
    };
    return list;
}

const QStringList &vagueTails()
{
    static const QStringList list{
        "to ensure clarity", "for clarity", "to avoid any misunderstandings",
        "to ensure accuracy", "and agreement", "aligns with", "professional boundaries",
        "ask for further clarification", "the implications of this commitment",
    };
    return list;
}

bool isUseful(const QString &action, const QString &promise)
{
    const QString a = Text::lowercased(Text::trimmedWhitespaceAndNewlines(action));
    if (a.isEmpty())
        return false;
    const QStringList actionTokens = PhrasingGuard::tokenize(a);
    if (actionTokens.size() < 3 || actionTokens.size() > 14)
        return false;
    for (const QString &opener : fillerOpeners())
        if (Text::hasPrefix(a, opener))
            return false;
    for (const QString &tail : vagueTails())
        if (Guards::containsPlain(a, tail))
            return false;

    // Sets of composed tokens, so canonically equivalent words count once.
    const auto tokenSet = [](const QStringList &tokens) {
        QSet<QString> set;
        for (const QString &token : tokens)
            set.insert(Text::nfc(token));
        return set;
    };
    const QSet<QString> promiseTokens = tokenSet(PhrasingGuard::tokenize(promise));
    if (promiseTokens.isEmpty())
        return true;
    const QSet<QString> distinct = tokenSet(actionTokens);
    qsizetype shared = 0;
    for (const QString &token : distinct)
        shared += promiseTokens.contains(token) ? 1 : 0;
    return double(shared) / double(distinct.size()) < 0.7;
}

} // namespace NextActionQuality
