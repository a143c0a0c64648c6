#include "Sources/App/AppConfig.h"

#include "Tests/Support/InfoOverride.h"

#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

TEST(AppConfig, CompiledInListIsReadWithoutOverride)
{
    ASSERT_FALSE(qEnvironmentVariableIsSet("CRAYONED_INFO"));
    EXPECT_EQ(AppConfig::applicationVersion(), QStringLiteral("0.1.0"));
    EXPECT_FALSE(AppConfig::apiBaseURL().has_value());
    EXPECT_TRUE(AppConfig::replyLayerDefaultEnabled()); // no flag host ships, so the feature starts on
}

TEST(AppConfig, BaseURL)
{
    struct Case {
        QJsonValue value;
        const char *expected; // nullptr: absent
    };
    const Case cases[] = {
        {QJsonValue(QJsonValue::Undefined), nullptr},
        {QJsonValue(42), nullptr},
        {QJsonValue(""), nullptr},
        {QJsonValue("not a url"), nullptr},
        {QJsonValue("ftp://api.example.com"), nullptr},
        {QJsonValue("http://api.example.com"), nullptr}, // plain http only on loopback
        {QJsonValue("https://api.example.com/v2?x=1"), nullptr},
        {QJsonValue("https://user:pw@api.example.com"), nullptr},
        {QJsonValue("https://api.example.com"), "https://api.example.com"},
        {QJsonValue("https://api.example.com/prefix"), "https://api.example.com/prefix"},
        {QJsonValue("http://127.0.0.1:8080"), "http://127.0.0.1:8080"},
        {QJsonValue("http://localhost/base/"), "http://localhost/base/"},
        {QJsonValue("http://[::1]:9000"), "http://[::1]:9000"},
    };
    for (const Case &c : cases) {
        QJsonObject info;
        if (!c.value.isUndefined())
            info.insert("APPAPIBaseURL", c.value);
        TestSupport::InfoOverride override(info);
        const auto url = AppConfig::apiBaseURL();
        if (c.expected) {
            ASSERT_TRUE(url.has_value()) << c.expected;
            EXPECT_EQ(url->toString(), QString::fromUtf8(c.expected));
        } else {
            EXPECT_FALSE(url.has_value()) << c.value.toVariant().toString().toStdString();
        }
        EXPECT_EQ(AppConfig::apiBaseURL(), url); // reading twice gives the same
    }
}

TEST(AppConfig, ReplyLayerDefaultIsTrueOnlyForTheBoolTrue)
{
    const std::pair<QJsonValue, bool> cases[] = {
        {QJsonValue(QJsonValue::Undefined), false}, {QJsonValue("true"), false}, {QJsonValue("yes"), false},
        {QJsonValue(1), false}, {QJsonValue(false), false}, {QJsonValue(true), true},
    };
    for (const auto &[value, expected] : cases) {
        QJsonObject info;
        if (!value.isUndefined())
            info.insert("APPReplyLayerDefaultEnabled", value);
        TestSupport::InfoOverride override(info);
        EXPECT_EQ(AppConfig::replyLayerDefaultEnabled(), expected) << value.toVariant().toString().toStdString();
    }
}

TEST(AppConfig, OverrideThatIsNotJsonGivesAnEmptyList)
{
    TestSupport::InfoOverride override(QByteArray("APPAPIBaseURL=https://api.example.com"));
    EXPECT_TRUE(AppConfig::information().isEmpty());
    EXPECT_FALSE(AppConfig::apiBaseURL().has_value());
}

TEST(AppConfig, TextKeysAreAbsentWhenEmpty)
{
    TestSupport::InfoOverride override(QJsonObject{{"APPGoogleClientID", "client-1"}, {"APPAppleServicesID", ""}});
    EXPECT_EQ(AppConfig::googleClientID(), QStringLiteral("client-1"));
    EXPECT_FALSE(AppConfig::appleServicesID().has_value());
    EXPECT_FALSE(AppConfig::websiteHost().has_value());
}

} // namespace
