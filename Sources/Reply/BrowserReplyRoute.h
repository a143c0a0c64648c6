#pragma once
// Which reply adapter a browser page belongs to, and the recognition of the
// built-in practice page on the maker's website and the launch demonstration
// page served from this machine. Addresses are parsed, never resolved
// against a base; whatever does not parse routes nowhere.

#include <QSet>
#include <QString>
#include <QUrl>
#include <optional>

namespace Reply {

class BrowserReplyRoute {
public:
    enum Value { gmail, linkedIn };

    static QString rawValue(Value route); // "gmail", "linkedIn"

    // The adapter of the page `documentURL` shown by `applicationID`; nothing
    // for an unsupported browser, an unparsable address or another site.
    static std::optional<Value> route(const std::optional<QString> &documentURL, const QString &applicationID);
    // The launch demonstration on a loopback host, or the practice page on the
    // maker's website (which needs a configured website host).
    static bool isExplicitFixture(const QUrl &components);
    static bool isProductionPractice(const QUrl &url);
    // The browsers whose pages can be routed.
    static const QSet<QString> &supportedBrowserIDs();

    // The hosts the rules name, in one place.
    static const QString gmailHost;
    // Gmail's mail domain ("gmail.com") and LinkedIn's bare web domain
    // ("linkedin.com"), which the page adapters look for in texts.
    static const QString gmailMailDomain;
    static const QString linkedInWebDomain;
    static const QSet<QString> &linkedInHosts();
    static const QSet<QString> &loopbackHosts();
    // The maker's website host and its www form, when "APPWebsiteHost" holds a
    // bare host name; empty otherwise.
    static QSet<QString> websiteHosts();
};

} // namespace Reply
