#pragma once
// The record boundary of the JSON readers: turns the DecodeError of a type's
// throwing `fromJson` into an empty result and an error text.

#include "APPKit/Support/Json.h"

#include <QJsonValue>
#include <QString>
#include <optional>

namespace Support::Json {

// T provides `static T fromJson(const QJsonValue &)` that throws DecodeError.
template <typename T>
std::optional<T> tryDecode(const QJsonValue &value, QString *error = nullptr)
{
    try {
        return T::fromJson(value);
    } catch (const DecodeError &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

} // namespace Support::Json
