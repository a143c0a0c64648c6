#include "APPKit/Cards/SourceLinker.h"

#include <gtest/gtest.h>

namespace Linker = Cards::SourceLinker;
using Linker::LinkQuality;

namespace {
const char *none = nullptr;

std::optional<QString> text(const char *utf8)
{
    return utf8 ? std::optional<QString>(QString::fromUtf8(utf8)) : std::nullopt;
}
} // namespace

TEST(SourceLinker, KnowsItsApplicationsByExactIdentity)
{
    EXPECT_EQ(Linker::app(QStringLiteral("com.apple.MobileSMS")), Linker::App::messages);
    EXPECT_EQ(Linker::app(QStringLiteral("com.apple.mobilesms")), std::nullopt);
    EXPECT_EQ(Linker::app(std::nullopt), std::nullopt);
    int browsers = 0;
    for (int i = 0; i <= int(Linker::App::telegram); ++i) {
        const auto app = Linker::App(i);
        EXPECT_EQ(Linker::app(Linker::bundleID(app)), app);
        browsers += Linker::isBrowser(app);
    }
    EXPECT_EQ(browsers, 6);
}

TEST(SourceLinker, ThreadHintsFollowEachApplicationFamily)
{
    struct Case {
        const char *bundleID;
        const char *title;
        const char *hint;
    };
    const Case cases[] = {
        // Messages
        {"com.apple.MobileSMS", "Messages", none},
        {"com.apple.MobileSMS", "  Zofia Vartan \n", "Zofia Vartan"},
        // Mail: one suffix of three dashes; folder names give no hint
        {"com.apple.mail", "Re: Contract \u2014 Inbox", "Re: Contract"},
        {"com.apple.mail", "Re: Contract \u2013 Inbox", "Re: Contract"},
        {"com.apple.mail", "Re: Contract - Inbox", "Re: Contract"},
        {"com.apple.mail", "Inbox \u2014 Inbox", none},
        {"com.apple.mail", "Sent Messages", none},
        {"com.apple.mail", "Drafts", none},
        {"com.apple.mail", "Sentiment survey \u2014 Inbox", none},
        {"com.apple.mail", "inbox zero tips", "inbox zero tips"},
        // browsers share one list
        {"com.apple.Safari", "Pricing - Google Chrome", "Pricing"},
        {"com.google.Chrome", "Pricing \u2014 Google Chrome", "Pricing"},
        {"com.brave.Browser", "Pricing - Brave", "Pricing"},
        {"company.thebrowser.Browser", "Pricing \u2014 Arc", "Pricing"},
        {"com.microsoft.edgemac", "Pricing - Microsoft Edge", "Pricing"},
        {"org.mozilla.firefox", "Pricing \u2014 Mozilla Firefox", "Pricing"},
        {"org.mozilla.firefox", "Pricing - Mozilla Firefox - Brave", "Pricing - Mozilla Firefox"},
        {"com.apple.Safari", "Pricing \u2014 Safari", "Pricing \u2014 Safari"},
        {"com.google.Chrome", "Google Chrome", "Google Chrome"},
        // Slack: "#" for a channel, names with a blank stay as they are
        {"com.tinyspeck.slackmacgap", "design (Channel) - Slack", "#design"},
        {"com.tinyspeck.slackmacgap", "Project Team (DM) \u2013 Slack", "Project Team"},
        {"com.tinyspeck.slackmacgap", "Slack", "#Slack"},
        {"com.tinyspeck.slackmacgap", " (Channel) \u2014 Slack", "#(Channel)"},
        // Notion and Linear share one list
        {"notion.id", "Q3 planning - Notion", "Q3 planning"},
        {"notion.id", "ENG-482 - Linear", "ENG-482"},
        {"com.linear", "ENG-482 \u00B7 Linear", "ENG-482"},
        {"com.linear", " - Linear", "- Linear"},
        // Discord
        {"com.hnc.Discord", "#general | Makers - Discord", "#general | Makers"},
        // whole titles
        {"net.whatsapp.WhatsApp", " Wren - Slack ", "Wren - Slack"},
        {"ru.keepcoder.Telegram", "Noor", "Noor"},
        {"org.example.Editor", "notes.txt - Notion", "notes.txt - Notion"},
        {none, "Zofia Vartan - Slack", "Zofia Vartan - Slack"},
        // nothing to go on
        {"com.apple.mail", " \n\t ", none},
        {"com.tinyspeck.slackmacgap", none, none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.bundleID ? c.bundleID : "(none)") + " / " + (c.title ? c.title : "(none)"));
        EXPECT_EQ(Linker::threadHint(text(c.bundleID), text(c.title)), text(c.hint));
    }
}

TEST(SourceLinker, DeepLinksAreGradedByTheirScheme)
{
    struct Case {
        const char *bundleID;
        const char *axURL;
        const char *url;
        LinkQuality quality;
    };
    const Case cases[] = {
        {"com.google.Chrome", "https://mail.google.com/mail/u/0/#inbox/123", "https://mail.google.com/mail/u/0/#inbox/123",
         LinkQuality::exact},
        {"com.apple.Safari", "HTTPS://Example.COM/Path", "HTTPS://Example.COM/Path", LinkQuality::exact},
        {"notion.id", "notion://www.notion.so/page", "notion://www.notion.so/page", LinkQuality::exact},
        {"com.apple.mail", "message:%3Cid@example.test%3E", "message:%3Cid@example.test%3E", LinkQuality::exact},
        {"com.tinyspeck.slackmacgap", "https://app.slack.com/client/T1/C2", "https://app.slack.com/client/T1/C2",
         LinkQuality::exact},
        {"com.tinyspeck.slackmacgap", none, "slack://open", LinkQuality::app},
        {"com.tinyspeck.slackmacgap", "file:///tmp/x", "slack://open", LinkQuality::app},
        {"com.apple.Safari", "file:///Users/x/report.pdf", none, LinkQuality::none},
        {"com.apple.Safari", "not a url", none, LinkQuality::none},
        {"com.apple.MobileSMS", none, none, LinkQuality::none},
        {none, "linear://issue/ENG-482", "linear://issue/ENG-482", LinkQuality::exact},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.axURL ? c.axURL : "(none)");
        const Linker::DeepLink link = Linker::deepLink(text(c.bundleID), QStringLiteral("any title"), text(c.axURL));
        EXPECT_EQ(link.quality, c.quality);
        EXPECT_EQ(link.url, c.url ? std::optional<QString>(QString::fromUtf8(c.url)) : std::nullopt);
    }
    EXPECT_EQ(Linker::linkQualityRawValue(LinkQuality::app), QStringLiteral("app"));
}
