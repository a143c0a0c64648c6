#pragma once
// Any JSON value exactly as it was read, so that data this version cannot
// interpret survives a read and a later write (unknown card events, board
// rows that do not decode).
//
// Immutable; copies share their nested arrays and objects. Every number is a
// double. Equality is structural: objects ignore member order, 0 equals -0 and
// strings compare as canonically equivalent text; hashing agrees with it.

#include <QByteArray>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace Cards {

class JSONValue {
public:
    enum class Kind { null, boolean, number, string, array, object };
    using Array = std::vector<JSONValue>;
    using Object = QMap<QString, JSONValue>;

    JSONValue() = default; // null
    static JSONValue null() { return {}; }
    static JSONValue boolean(bool value);
    static JSONValue number(double value);
    static JSONValue string(const QString &value);
    static JSONValue array(Array elements);
    static JSONValue object(Object members);

    Kind kind() const { return Kind(m_value.index()); }
    bool isNull() const { return kind() == Kind::null; }

    std::optional<bool> boolValue() const;
    std::optional<double> numberValue() const;
    // The text of a string value; absent for every other kind (no conversion).
    std::optional<QString> stringValue() const;
    // Empty for a value of another kind.
    const Array &arrayValue() const;
    const Object &objectValue() const;
    // The member under `key` when this is an object that has it.
    std::optional<JSONValue> operator[](const QString &key) const;

    // Decoding tries null, bool, number, string, array, object in this order.
    // A value that fits none (an undefined value, a number that is not a
    // finite double) throws Support::Json::DecodeError("Unrepresentable JSON
    // value"); a failing element fails the whole array or object.
    static JSONValue fromJson(const QJsonValue &value);
    // Parses one JSON document (an array or object) from text; a number too
    // large for a double gives the same "Unrepresentable JSON value" error.
    static JSONValue parse(const QByteArray &text);
    QJsonValue toJson() const;

    friend bool operator==(const JSONValue &a, const JSONValue &b);
    size_t hash(size_t seed = 0) const;

private:
    using Value = std::variant<std::monostate, bool, double, QString,
                               std::shared_ptr<const Array>, std::shared_ptr<const Object>>;
    Value m_value;
};

inline size_t qHash(const JSONValue &value, size_t seed = 0) { return value.hash(seed); }

} // namespace Cards

template <>
struct std::hash<Cards::JSONValue> {
    size_t operator()(const Cards::JSONValue &value) const { return value.hash(); }
};
