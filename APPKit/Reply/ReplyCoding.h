#pragma once
// Shared pieces of the reply model's values: text raw values of the
// enumerations (`rawValue(e)`, `fromRawValue<E>(text)`), the decoder of a
// raw-valued key, and canonical equality of text lists.

#include "APPKit/Support/Json.h"
#include "APPKit/Support/Text.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

namespace Reply {

// The case named by `raw`, or nothing when it names none. Specialised by each
// raw-valued enumeration next to its declaration.
template <typename E>
std::optional<E> fromRawValue(const QString &raw);

// The case stored under `key`; throws DecodeError naming the key when it is
// missing, not a text, or names no case.
template <typename E>
E requireRawValue(const QJsonObject &o, const QString &key)
{
    const QString text = Support::Json::requireString(o, key);
    if (const auto value = fromRawValue<E>(text))
        return *value;
    throw Support::Json::DecodeError(QStringLiteral("\"%1\": unknown value").arg(key).toStdString());
}

// Same length and canonically equal element by element, in order.
inline bool canonicallyEqual(const QStringList &a, const QStringList &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!Support::Text::canonicallyEqual(a[i], b[i]))
            return false;
    return true;
}

} // namespace Reply
