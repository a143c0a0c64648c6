#include "APPKit/Claims/ClaimResolverRegistry.h"

namespace {

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Whether the answer keeps within what the resolver may change.
bool isPermitted(const ResolverOutput &output, const ClaimEnvelope &claim,
                 PhrasingGuard::Substitution permitted)
{
    using PhrasingGuard::validate;
    return std::visit(
        Overloaded{
            [](const ResolverConfirm &) { return true; },
            [](const ResolverAbstain &) { return true; },
            [&](const ResolverCorrection &correction) {
                const auto *completed = std::get_if<ResolverCorrection::Completed>(&correction.kind);
                return !completed || !validate(completed->text, claim.span, permitted);
            },
            [&](const ResolverOffer &offer) {
                // Joined without a separator: an offer glued onto the last
                // word changes that word and fails.
                return !validate(claim.span + offer.append, claim.span,
                                 PhrasingGuard::Substitution::appendOnly);
            },
        },
        output);
}

QCoro::Task<ResolverOutput> resolveGuarded(std::shared_ptr<ClaimResolver> resolver,
                                           ClaimEnvelope claim)
{
    if (!resolver)
        co_return ResolverAbstain{};
    ResolverOutput output = co_await resolver->resolve(claim);
    if (!isPermitted(output, claim, resolver->permittedSubstitution()))
        co_return ResolverAbstain{};
    co_return output;
}

} // namespace

std::shared_ptr<ClaimResolver> ClaimResolverRegistry::resolver(const QString &claimType) const
{
    return resolvers.value(claimType);
}

QCoro::Task<ResolverOutput> ClaimResolverRegistry::resolve(ClaimEnvelope claim) const
{
    // Looked up before the coroutine starts, so the task holds no reference
    // to this registry.
    return resolveGuarded(resolver(claim.claimType), std::move(claim));
}
