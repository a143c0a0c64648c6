#include "APPKit/Cards/JSONValue.h"

#include "APPKit/Support/Json.h"
#include "APPKit/Support/Text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace Cards {

namespace {

const char *const unrepresentable = "Unrepresentable JSON value";

const JSONValue::Array &emptyArray()
{
    static const JSONValue::Array empty;
    return empty;
}

const JSONValue::Object &emptyObject()
{
    static const JSONValue::Object empty;
    return empty;
}

// The member of `object` whose key is canonically equal to `key`: the exact
// key first, then any spelling that normalises alike.
const JSONValue *findMember(const JSONValue::Object &object, const QString &key)
{
    const auto exact = object.constFind(key);
    if (exact != object.constEnd())
        return &exact.value();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (Support::Text::canonicallyEqual(it.key(), key))
            return &it.value();
    }
    return nullptr;
}

} // namespace

JSONValue JSONValue::boolean(bool value)
{
    JSONValue v;
    v.m_value = value;
    return v;
}

JSONValue JSONValue::number(double value)
{
    JSONValue v;
    v.m_value = value;
    return v;
}

JSONValue JSONValue::string(const QString &value)
{
    JSONValue v;
    v.m_value = value;
    return v;
}

JSONValue JSONValue::array(Array elements)
{
    JSONValue v;
    v.m_value = std::make_shared<const Array>(std::move(elements));
    return v;
}

JSONValue JSONValue::object(Object members)
{
    JSONValue v;
    v.m_value = std::make_shared<const Object>(std::move(members));
    return v;
}

std::optional<bool> JSONValue::boolValue() const
{
    if (const bool *b = std::get_if<bool>(&m_value))
        return *b;
    return std::nullopt;
}

std::optional<double> JSONValue::numberValue() const
{
    if (const double *d = std::get_if<double>(&m_value))
        return *d;
    return std::nullopt;
}

std::optional<QString> JSONValue::stringValue() const
{
    if (const QString *s = std::get_if<QString>(&m_value))
        return *s;
    return std::nullopt;
}

const JSONValue::Array &JSONValue::arrayValue() const
{
    if (const auto *a = std::get_if<std::shared_ptr<const Array>>(&m_value))
        return **a;
    return emptyArray();
}

const JSONValue::Object &JSONValue::objectValue() const
{
    if (const auto *o = std::get_if<std::shared_ptr<const Object>>(&m_value))
        return **o;
    return emptyObject();
}

std::optional<JSONValue> JSONValue::operator[](const QString &key) const
{
    if (kind() != Kind::object)
        return std::nullopt;
    if (const JSONValue *member = findMember(objectValue(), key))
        return *member;
    return std::nullopt;
}

JSONValue JSONValue::fromJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return null();
    case QJsonValue::Bool:
        return boolean(value.toBool());
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            break;
        return number(d);
    }
    case QJsonValue::String:
        return string(value.toString());
    case QJsonValue::Array: {
        const QJsonArray source = value.toArray();
        Array elements;
        elements.reserve(size_t(source.size()));
        for (const QJsonValue &element : source)
            elements.push_back(fromJson(element));
        return array(std::move(elements));
    }
    case QJsonValue::Object: {
        const QJsonObject source = value.toObject();
        Object members;
        for (auto it = source.constBegin(); it != source.constEnd(); ++it)
            members.insert(it.key(), fromJson(it.value()));
        return object(std::move(members));
    }
    case QJsonValue::Undefined:
        break;
    }
    throw Support::Json::DecodeError(unrepresentable);
}

JSONValue JSONValue::parse(const QByteArray &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error == QJsonParseError::IllegalNumber)
        throw Support::Json::DecodeError(unrepresentable);
    if (error.error != QJsonParseError::NoError)
        throw Support::Json::DecodeError(error.errorString().toStdString());
    if (document.isArray())
        return fromJson(document.array());
    return fromJson(document.object());
}

QJsonValue JSONValue::toJson() const
{
    switch (kind()) {
    case Kind::null:
        return QJsonValue(QJsonValue::Null);
    case Kind::boolean:
        return *boolValue();
    case Kind::number:
        return *numberValue();
    case Kind::string:
        return *stringValue();
    case Kind::array: {
        QJsonArray out;
        for (const JSONValue &element : arrayValue())
            out.append(element.toJson());
        return out;
    }
    case Kind::object: {
        QJsonObject out;
        const Object &members = objectValue();
        for (auto it = members.constBegin(); it != members.constEnd(); ++it)
            out.insert(it.key(), it.value().toJson());
        return out;
    }
    }
    return QJsonValue(QJsonValue::Null);
}

bool operator==(const JSONValue &a, const JSONValue &b)
{
    if (a.kind() != b.kind())
        return false;
    switch (a.kind()) {
    case JSONValue::Kind::null:
        return true;
    case JSONValue::Kind::boolean:
        return a.boolValue() == b.boolValue();
    case JSONValue::Kind::number:
        return *a.numberValue() == *b.numberValue();
    case JSONValue::Kind::string:
        return Support::Text::canonicallyEqual(*a.stringValue(), *b.stringValue());
    case JSONValue::Kind::array:
        return a.arrayValue() == b.arrayValue();
    case JSONValue::Kind::object: {
        const JSONValue::Object &left = a.objectValue();
        const JSONValue::Object &right = b.objectValue();
        if (left.size() != right.size())
            return false;
        for (auto it = left.constBegin(); it != left.constEnd(); ++it) {
            const JSONValue *other = findMember(right, it.key());
            if (!other || !(*other == it.value()))
                return false;
        }
        return true;
    }
    }
    return false;
}

size_t JSONValue::hash(size_t seed) const
{
    const size_t tag = size_t(kind());
    switch (kind()) {
    case Kind::null:
        return qHashMulti(seed, tag);
    case Kind::boolean:
        return qHashMulti(seed, tag, *boolValue());
    case Kind::number: {
        const double d = *numberValue();
        return qHashMulti(seed, tag, d == 0.0 ? 0.0 : d); // -0 hashes as 0
    }
    case Kind::string:
        return qHashMulti(seed, tag, Support::Text::canonicalHash(*stringValue()));
    case Kind::array: {
        size_t h = qHashMulti(seed, tag);
        for (const JSONValue &element : arrayValue())
            h = qHashMulti(h, element.hash());
        return h;
    }
    case Kind::object: {
        // A sum of per-member hashes does not depend on member order.
        size_t sum = 0;
        const Object &members = objectValue();
        for (auto it = members.constBegin(); it != members.constEnd(); ++it)
            sum += qHashMulti(0, Support::Text::canonicalHash(it.key()), it.value().hash());
        return qHashMulti(seed, tag, sum);
    }
    }
    return seed;
}

} // namespace Cards
