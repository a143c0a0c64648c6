#pragma once
// Board sync through the backend client: "api/notes/sync" with the session
// bearer, 15 seconds, the answer decoded strictly.

#include "APPKit/Auth/BoardSyncTransport.h"
#include "Sources/Services/APIClient.h"

namespace APIClientBoardTransport {

inline const QString path = QStringLiteral("api/notes/sync");
inline constexpr double timeoutSeconds = 15;

BoardSyncTransport make(APIClient api);

} // namespace APIClientBoardTransport
