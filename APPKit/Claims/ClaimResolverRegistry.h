#pragma once
// Maps claim types to resolvers and guards their answers: a correction or an
// offer that rewords the claim beyond what its resolver may change becomes an
// abstention.

#include "APPKit/Claims/ClaimResolver.h"

#include <QHash>
#include <memory>

class ClaimResolverRegistry {
public:
    // Stores the resolver under its type's claim type, replacing any other.
    template <ClaimResolverType R>
    void registerResolver(std::shared_ptr<R> resolver)
    {
        resolvers.insert(QString(R::claimType()), std::move(resolver));
    }

    std::shared_ptr<ClaimResolver> resolver(const QString &claimType) const;

    // The resolver's answer for the claim, or ResolverAbstain when no
    // resolver serves its type or the answer rewords the span unduly. The
    // registry is not needed once this has returned the task.
    QCoro::Task<ResolverOutput> resolve(ClaimEnvelope claim) const;

private:
    QHash<QString, std::shared_ptr<ClaimResolver>> resolvers;
};
