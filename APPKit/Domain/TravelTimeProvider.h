#pragma once
// How long a journey takes, for slot finding. An absent answer means the
// provider has no figure; it never stands for a journey of no length.

#include "APPKit/Domain/Location.h"

#include <QDateTime>
#include <optional>

class TravelTimeProvider {
public:
    virtual ~TravelTimeProvider() = default;
    // Seconds, or nullopt when the provider cannot tell.
    virtual std::optional<double> travelTime(const Location &from, const Location &to,
                                             const QDateTime &arrivingBy) const = 0;
};

// A provider with no travel figures at all.
class NoTravel final : public TravelTimeProvider {
public:
    std::optional<double> travelTime(const Location &, const Location &, const QDateTime &) const override
    {
        return std::nullopt;
    }
};

// The reply calendar grounding's provider: its searches name no meeting
// place, so it is never asked, and has no figures either.
class ReplyNoTravel final : public TravelTimeProvider {
public:
    std::optional<double> travelTime(const Location &, const Location &, const QDateTime &) const override
    {
        return std::nullopt;
    }
};
