// The tree read straight from JSON text must give exactly what QJsonDocument
// gives for every text it takes, and refuse every text where the two could
// differ (its callers then read the text with QJsonDocument).
#include "APPKit/Support/JsonTree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using Support::Json::Tree;
using Support::Json::TreeArray;
using Support::Json::TreeValue;

namespace {

// The tree's value against Qt's, recursively, by the questions the decoders ask.
void expectSame(const TreeValue &tree, const QJsonValue &qt, const QByteArray &path)
{
    SCOPED_TRACE(path.constData());
    ASSERT_EQ(tree.isNull(), qt.isNull());
    ASSERT_EQ(tree.isBool(), qt.isBool());
    ASSERT_EQ(tree.isDouble(), qt.isDouble());
    ASSERT_EQ(tree.isString(), qt.isString());
    ASSERT_EQ(tree.isArray(), qt.isArray());
    ASSERT_EQ(tree.isObject(), qt.isObject());
    if (qt.isBool()) {
        EXPECT_EQ(tree.toBool(), qt.toBool());
    }
    if (qt.isDouble()) {
        const double a = tree.toDouble(), b = qt.toDouble();
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << a << " vs " << b;
        EXPECT_EQ(tree.toInteger(-7), qt.toInteger(-7));
    }
    if (qt.isString()) {
        EXPECT_EQ(tree.toString(), qt.toString());
    }
    if (qt.isArray()) {
        const TreeArray array = tree.toArray();
        const QJsonArray expected = qt.toArray();
        ASSERT_EQ(array.size(), expected.size());
        qsizetype i = 0;
        for (const TreeValue element : array) {
            expectSame(element, expected.at(i), path + '[' + QByteArray::number(i) + ']');
            ++i;
        }
        EXPECT_EQ(i, expected.size());
    }
    if (qt.isObject()) {
        const QJsonObject expected = qt.toObject();
        EXPECT_EQ(tree.toObject().size(), expected.size());
        for (auto it = expected.begin(); it != expected.end(); ++it)
            expectSame(tree.toObject().value(it.key()), it.value(), path + '.' + it.key().toUtf8());
        EXPECT_TRUE(tree.toObject().value(QStringLiteral("no such key")).isUndefined());
    }
}

} // namespace

TEST(JsonTree, TakesPlainJSONAndReadsItAsQtDoes)
{
    const QByteArray texts[] = {
        R"({"a":"plain","b":true,"c":false,"d":null,"e":[],"f":{},"g":[1,[2,[3]],{"h":"i"}]})",
        " \t\r\n[ 1 , -2 ,0, 123456789012345, -123456789012345 ] \n",
        R"([0.5,-0.25,1e3,1E-3,2.5e+10,0.1,1.7976931348623157e308,2.2250738585072014e-308,0.0,1.0,-1.5e2])",
        R"(["quote \" backslash \\ slash \/ \b\f\n\r\t","\u0041\u00e9\u6771\u2028\uFEFF","\u0001 control"])",
        "[\"Stra\xC3\x9F" "e caf\xC3\xA9 \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x99\x82\"]",
        "{\"caf\xC3\xA9\":1,\"cafe\":2,\"\":3}",
        R"("a lone string")",
        "17",
    };
    for (const QByteArray &text : texts) {
        SCOPED_TRACE(text.constData());
        const std::optional<Tree> tree = Tree::parse(text);
        ASSERT_TRUE(tree);
        // Qt reads only arrays and objects as documents: scalars as the one element of an array.
        const bool scalar = !text.trimmed().startsWith('[') && !text.trimmed().startsWith('{');
        const QJsonDocument document = QJsonDocument::fromJson(scalar ? '[' + text + ']' : text);
        ASSERT_FALSE(document.isNull());
        const QJsonValue qt = scalar ? document.array().first()
            : document.isArray() ? QJsonValue(document.array())
                                 : QJsonValue(document.object());
        expectSame(tree->root(), qt, "root");
    }
}

TEST(JsonTree, RefusesTextWhereItCouldDifferFromQt)
{
    const QByteArray refused[] = {
        // not JSON at all
        "", "[", "[1,]", "{\"a\":1,}", "[1 2]", "{\"a\" 1}", "[01]", "[1.]", "[.5]", "[+1]", "[-]", "[1e]", "[tru]",
        "[1] x", "[\"open]", "{1:2}",
        // JSON that Qt reads in ways of its own
        R"({"a":1,"a":2})",        // a duplicate key
        R"({"\u0061":1})",         // an escaped key
        "[\"raw \x01 control\"]",  // a raw control character
        R"(["\x"])",               // an escape Qt passes through
        R"(["\ud83d\ude42"])",     // surrogates by escape
        R"(["\u0000"])",           // U+0000
        R"(["\uFFFF"])",           // a noncharacter by escape
        "[\"\xC0\x80\"]",          // an overlong form
        "[\"\xED\xA0\x80\"]",      // an encoded surrogate
        "[\"\xF5\x80\x80\x80\"]",  // beyond U+10FFFF
        "[\"\xEF\xBF\xBF\"]",      // a noncharacter
        "[\"\xE6\x9D\"]",          // a cut sequence
        "[1234567890123456]",      // more than 15 digits
        "[-0]", "[-0.0]",          // negative zero
        "[1e400]", "[1e-320]",     // beyond a double's normal range
        "\xEF\xBB\xBF[1]",         // a byte order mark
    };
    for (const QByteArray &text : refused)
        EXPECT_FALSE(Tree::parse(text)) << text.toHex().constData();

    QByteArray deep = QByteArray(64, '[') + QByteArray(64, ']');
    EXPECT_TRUE(Tree::parse(deep));
    deep = '[' + deep + ']';
    EXPECT_FALSE(Tree::parse(deep)) << "nesting deeper than 64";
}
