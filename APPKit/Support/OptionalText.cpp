#include "APPKit/Support/OptionalText.h"

#include "APPKit/Support/Text.h"

#include <QHashFunctions>

namespace Support::Text {

bool canonicallyEqual(const std::optional<QString> &a, const std::optional<QString> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || canonicallyEqual(*a, *b);
}

size_t canonicalHash(const std::optional<QString> &text, size_t seed)
{
    if (!text)
        return qHashMulti(seed, 0x9e3779b9u);
    return qHashMulti(seed, 1, canonicalHash(*text));
}

} // namespace Support::Text
