#include "APIClientBoardTransport.h"

namespace APIClientBoardTransport {

BoardSyncTransport make(APIClient api)
{
    return BoardSyncTransport{[api](const BoardSyncRequest &request) -> QCoro::Task<BoardSyncTransport::Reply> {
        // No base URL: the client answers "no backend session" without sending.
        const QJsonObject body = request.toJson();
        const auto result = co_await api.post<BoardSyncAnswer>(path, body, timeoutSeconds);
        if (!result)
            co_return BoardSyncTransport::Failure{describe(result.failure())};
        co_return result.value();
    }};
}

} // namespace APIClientBoardTransport
