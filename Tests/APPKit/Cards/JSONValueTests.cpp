#include "APPKit/Cards/JSONValue.h"
#include "APPKit/Support/Json.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>

using Cards::JSONValue;

namespace {

JSONValue parsed(const char *json)
{
    return JSONValue::parse(QByteArray(json));
}

std::string decodeError(const QJsonValue &value)
{
    try {
        JSONValue::fromJson(value);
    } catch (const Support::Json::DecodeError &e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(JSONValue, DecodesEachKindAndOnlyEqualNumbersMatch)
{
    const JSONValue::Array values = parsed(R"([true, 1, "true", 1.0, {}])").arrayValue();
    ASSERT_EQ(values.size(), 5u);
    const JSONValue::Kind kinds[] = {JSONValue::Kind::boolean, JSONValue::Kind::number, JSONValue::Kind::string,
                                     JSONValue::Kind::number, JSONValue::Kind::object};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(values[i].kind(), kinds[i]) << i;

    for (size_t i = 0; i < 5; ++i) {
        for (size_t j = 0; j < 5; ++j) {
            const bool expected = i == j || (i == 1 && j == 3) || (i == 3 && j == 1);
            EXPECT_EQ(values[i] == values[j], expected) << i << " vs " << j;
        }
    }
    EXPECT_EQ(values[1].hash(), values[3].hash());
}

TEST(JSONValue, AccessorsAnswerOnlyForTheirOwnKind)
{
    const JSONValue object = parsed(R"({"name": "x", "n": 2})");
    EXPECT_EQ(object[QStringLiteral("name")], JSONValue::string(QStringLiteral("x")));
    EXPECT_FALSE(object[QStringLiteral("missing")].has_value());
    EXPECT_FALSE(parsed("{}")[QStringLiteral("anything")].has_value());
    EXPECT_FALSE(parsed(R"(["name"])")[QStringLiteral("name")].has_value());

    const JSONValue notStrings[] = {JSONValue::number(1), JSONValue::boolean(true), parsed("[]"), object,
                                    JSONValue::null()};
    for (const JSONValue &value : notStrings)
        EXPECT_FALSE(value.stringValue().has_value()) << int(value.kind());
    EXPECT_EQ(JSONValue::string(QStringLiteral("true")).stringValue(), QStringLiteral("true"));
}

TEST(JSONValue, StructuralEqualityAndHashing)
{
    struct Case {
        const char *left;
        const char *right;
        bool equal;
    };
    const Case cases[] = {
        {R"([0])", R"([-0.0])", true},
        {R"({"a": 1, "b": [true, null]})", R"({"b": [true, null], "a": 1})", true},
        {"[\"caf\\u00e9\"]", "[\"cafe\\u0301\"]", true},
        {"{\"caf\\u00e9\": 1}", "{\"cafe\\u0301\": 1}", true},
        {R"([1, 2])", R"([2, 1])", false},
        {R"([1])", R"([1, 1])", false},
        {R"({"a": 1})", R"({"a": 1, "b": 2})", false},
        {R"({"a": 1})", R"({"a": 2})", false},
        {R"({"a": 1})", R"({"b": 1})", false},
        {R"([null])", R"([false])", false},
        {R"(["1"])", R"([1])", false},
        {R"([[]])", R"([{}])", false},
    };
    for (const Case &c : cases) {
        const JSONValue left = parsed(c.left);
        const JSONValue right = parsed(c.right);
        EXPECT_EQ(left == right, c.equal) << c.left << " vs " << c.right;
        if (c.equal) {
            EXPECT_EQ(left.hash(), right.hash()) << c.left << " vs " << c.right;
        }
    }
}

TEST(JSONValue, NestedValuesSurviveAWriteAndRead)
{
    const char *text = R"({"list": [1, 2.5, "three", null, false, {"deep": [[], {}]}], "n": -7e-3, "s": "é"})";
    const JSONValue value = parsed(text);
    const QJsonValue written = value.toJson();
    EXPECT_EQ(written, QJsonDocument::fromJson(text).object());
    EXPECT_EQ(JSONValue::fromJson(written), value);
    EXPECT_EQ(JSONValue::parse(QJsonDocument(written.toObject()).toJson()), value);
}

TEST(JSONValue, IntegersBeyondDoublePrecisionAreRounded)
{
    EXPECT_EQ(parsed("[9007199254740993]").arrayValue()[0].numberValue(), 9007199254740992.0);
    EXPECT_EQ(parsed("[-9007199254740991]").arrayValue()[0].numberValue(), -9007199254740991.0);
}

TEST(JSONValue, UnrepresentableValuesFailWhole)
{
    EXPECT_EQ(decodeError(QJsonValue(QJsonValue::Undefined)), "Unrepresentable JSON value");
    EXPECT_EQ(decodeError(QJsonValue(std::numeric_limits<double>::infinity())), "Unrepresentable JSON value");
    EXPECT_EQ(decodeError(QJsonArray{1, std::nan("")}), "Unrepresentable JSON value");
    EXPECT_EQ(decodeError(QJsonObject{{"ok", 1}, {"bad", qInf()}}), "Unrepresentable JSON value");

    try {
        JSONValue::parse("{\"n\": [1e400]}");
        FAIL() << "an out-of-range number decoded";
    } catch (const Support::Json::DecodeError &e) {
        EXPECT_STREQ(e.what(), "Unrepresentable JSON value");
    }
    EXPECT_THROW(JSONValue::parse("{\"n\": "), Support::Json::DecodeError);
}
