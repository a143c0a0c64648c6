#include "Sources/Reply/BrowserReplyRoute.h"
#include "Support/InfoOverride.h"
#include "Support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace Reply;
using Route = std::optional<BrowserReplyRoute::Value>;

namespace {

const QString chrome = QStringLiteral("com.google.Chrome");
const QString safari = QStringLiteral("com.apple.Safari");
const QString firefox = QStringLiteral("org.mozilla.firefox");

} // namespace

TEST(BrowserReplyRoute, RoutesPagesWithTheWebsiteHostSet)
{
    TestSupport::InfoOverride info(QJsonObject{{"APPWebsiteHost", "Crayoned.example"}});
    struct Case {
        const char *address;
        QString browser;
        Route expected;
    };
    const Case cases[] = {
        {"https://mail.google.com/mail/u/0/#inbox/FMfcgz", chrome, BrowserReplyRoute::gmail},
        {"https://mail.google.com/mail/u/0/#inbox/FMfcgz", safari, BrowserReplyRoute::gmail},
        {"https://mail.google.com/mail/u/0/#inbox/FMfcgz", firefox, std::nullopt},
        {"https://mail.google.com/mail", chrome, BrowserReplyRoute::gmail},
        {"https://mail.google.com/mailbox", chrome, std::nullopt},
        {"https://mail.google.com/", chrome, std::nullopt},
        {"https://mail.google.com/calendar", chrome, std::nullopt},
        {"https://MAIL.GOOGLE.COM/mail/u/0/", chrome, BrowserReplyRoute::gmail},
        {"http://mail.google.com/mail/u/0/", chrome, std::nullopt},
        {"http://127.0.0.1:8123/?crayoned-launch-demo=1&surface=linkedin", chrome, BrowserReplyRoute::linkedIn},
        {"http://localhost/gmail?crayoned-launch-demo=1", chrome, BrowserReplyRoute::gmail},
        {"http://localhost/gmail", chrome, std::nullopt},
        {"http://localhost/x?crayoned-launch-demo=0&crayoned-launch-demo=1&surface=gmail", chrome,
         BrowserReplyRoute::gmail},
        {"http://localhost/x?crayoned-launch-demo=1&surface=Gmail", chrome, std::nullopt},
        {"http://localhost/linkedin?crayoned-launch-demo=1", chrome, BrowserReplyRoute::linkedIn},
        {"https://crayoned.example/practice?crayoned-practice=1&surface=gmail", chrome, BrowserReplyRoute::gmail},
        {"https://www.crayoned.example/practice?crayoned-practice=1&surface=linkedin", safari,
         BrowserReplyRoute::gmail},
        {"http://crayoned.example/practice?crayoned-practice=1", chrome, std::nullopt},
        {"https://crayoned.example/practice?crayoned-practice=0", chrome, std::nullopt},
        {"https://crayoned.example/gmail?crayoned-practice=1", chrome, std::nullopt},
        {"https://www.linkedin.com/feed/", chrome, BrowserReplyRoute::linkedIn},
        {"https://linkedin.com/messaging/thread/2-abc/", safari, BrowserReplyRoute::linkedIn},
        {"https://example.com/mail/", chrome, std::nullopt},
        {"mail.google.com/mail/u/0/", chrome, std::nullopt},
        {"https://", chrome, std::nullopt},
        {"https://exa mple.com/", chrome, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BrowserReplyRoute::route(QString::fromUtf8(c.address), c.browser), c.expected) << c.address;
    EXPECT_EQ(BrowserReplyRoute::route(std::nullopt, chrome), std::nullopt);

    EXPECT_TRUE(BrowserReplyRoute::isProductionPractice(QUrl("https://crayoned.example/practice?crayoned-practice=1")));
    EXPECT_FALSE(BrowserReplyRoute::isProductionPractice(QUrl("http://localhost/?crayoned-launch-demo=1")));
    EXPECT_TRUE(BrowserReplyRoute::isExplicitFixture(QUrl("http://localhost/?crayoned-launch-demo=1")));
    EXPECT_FALSE(BrowserReplyRoute::isExplicitFixture(QUrl("//localhost/?crayoned-launch-demo=1")))
        << "no scheme, no fixture";
}

TEST(BrowserReplyRoute, NoPracticePageWithoutABareWebsiteHost)
{
    const char *practice[] = {"https:///practice?crayoned-practice=1",
                              "https://crayoned.example/practice?crayoned-practice=1",
                              "https://www./practice?crayoned-practice=1"};
    const QJsonObject settings[] = {{}, {{"APPWebsiteHost", ""}}, {{"APPWebsiteHost", 7}},
                                    {{"APPWebsiteHost", "https://crayoned.example/"}}};
    for (const QJsonObject &keys : settings) {
        TestSupport::InfoOverride info(keys);
        EXPECT_TRUE(BrowserReplyRoute::websiteHosts().isEmpty());
        for (const char *address : practice) {
            EXPECT_FALSE(BrowserReplyRoute::isExplicitFixture(QUrl(address))) << address;
            EXPECT_FALSE(BrowserReplyRoute::isProductionPractice(QUrl(address))) << address;
            EXPECT_EQ(BrowserReplyRoute::route(QString(address), chrome), std::nullopt) << address;
        }
    }
}
