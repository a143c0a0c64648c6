#pragma once
// How board sync reaches the backend: one request and one answer of the
// exchange per call. The application's transport posts through the backend
// client; tests hand in their own.

#include "APPKit/Auth/WireNote.h"

#include <QCoro/QCoroTask>

#include <QString>
#include <functional>
#include <optional>
#include <variant>

struct BoardSyncTransport {
    // Any failure: transport, status, an answer that does not decode.
    struct Failure {
        QString description;
    };
    using Reply = std::variant<BoardSyncAnswer, Failure>;

    std::function<QCoro::Task<Reply>(const BoardSyncRequest &request)> sync;
};
