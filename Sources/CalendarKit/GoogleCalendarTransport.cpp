#include "Sources/CalendarKit/GoogleCalendarTransport.h"

std::optional<GoogleCalendarFailure> GoogleCalendarError::failure() const
{
    if (const auto *failure = std::get_if<GoogleCalendarFailure>(&reason))
        return *failure;
    return std::nullopt;
}

GoogleCalendarError translateGoogleFailure(const APIFailure &failure)
{
    const auto *error = std::get_if<APIError>(&failure);
    if (!error)
        return {failure};
    if (error->status == 401)
        return {GoogleCalendarFailure::authenticationRequired};
    if (error->code == QStringLiteral("google_not_configured"))
        return {GoogleCalendarFailure::notConfigured};
    if (error->code == QStringLiteral("google_not_connected"))
        return {GoogleCalendarFailure::notConnected};
    if (error->code == QStringLiteral("google_token_revoked"))
        return {GoogleCalendarFailure::revoked};
    return {failure};
}
