#pragma once
// Claims (a span of text that says something checkable) and the resolvers
// that confirm, correct, extend or abstain on them.

#include "APPKit/Guards/PhrasingGuard.h"

#include <QByteArray>
#include <QString>
#include <QCoroTask>
#include <any>
#include <concepts>
#include <variant>

// A payload travels with an answer untouched; empty when there is none. Only
// values that may be handed between threads belong in it.
using ResolverPayload = std::any;

struct ClaimEnvelope {
    const QString claimType;     // selects the resolver
    const QString span;          // the claim's text
    const QByteArray structure;  // opaque description of the claim
    const double confidence;     // opaque to the registry
};

struct ResolverCorrection {
    struct Completed {
        QString text; // the corrected wording of the span
    };
    struct NeedsUserChoice {};
    using Kind = std::variant<Completed, NeedsUserChoice>;

    Kind kind;
    ResolverPayload payload;
};

struct ResolverOffer {
    QString append; // text to add after the span
    ResolverPayload payload;
};

struct ResolverConfirm {
    ResolverPayload payload;
};

struct ResolverAbstain {};

using ResolverOutput = std::variant<ResolverConfirm, ResolverCorrection, ResolverOffer,
                                    ResolverAbstain>;

// A resolver for one claim type. Its type names the claim type it serves
// through a static `claimType()`; see ClaimResolverType.
class ClaimResolver {
public:
    virtual ~ClaimResolver() = default;
    // What a completed correction may change in the span.
    virtual PhrasingGuard::Substitution permittedSubstitution() const = 0;
    virtual QCoro::Task<ResolverOutput> resolve(ClaimEnvelope claim) = 0;
};

template <typename R>
concept ClaimResolverType = std::derived_from<R, ClaimResolver> && requires {
    { R::claimType() } -> std::convertible_to<QString>;
};
