#include "Sources/Services/APIError.h"

QString describe(const APIFailure &failure)
{
    if (const auto *e = std::get_if<APIError>(&failure))
        return QStringLiteral("backend status %1%2").arg(e->status).arg(e->code ? QStringLiteral(" (") + *e->code + QLatin1Char(')') : QString());
    if (const auto *e = std::get_if<URLError>(&failure)) {
        if (e->code == URLError::Code::UserAuthenticationRequired)
            return QStringLiteral("no backend session");
        return QStringLiteral("network: ") + e->description;
    }
    return QStringLiteral("unexpected answer: ") + std::get<DecodingError>(failure).description;
}
