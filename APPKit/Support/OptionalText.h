#pragma once
// Canonical-equivalence equality and hashing for optional texts, so value
// types with optional text fields compare and hash alike everywhere.

#include <QString>
#include <optional>

namespace Support::Text {

// Both absent, or both present and canonically equivalent.
bool canonicallyEqual(const std::optional<QString> &a, const std::optional<QString> &b);
// Agrees with the equality above; an absent text hashes apart from the empty one.
size_t canonicalHash(const std::optional<QString> &text, size_t seed = 0);

} // namespace Support::Text
