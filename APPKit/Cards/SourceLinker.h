#pragma once
// The two linking fields of a card's source, derived from what can be seen of
// the focused application: a short name of the conversation or document, cut
// out of the window title by rules for each family of known applications,
// and a link back graded by how exactly it reopens the source. Pure; any
// thread.

#include <QString>
#include <QUrl>
#include <optional>

namespace Cards::SourceLinker {

enum class App { messages, mail, safari, chrome, arc, brave, edge, firefox, slack, notion, linear, discord, whatsapp, telegram };

// The application identity the app is known by, e.g. "com.apple.MobileSMS".
QString bundleID(App app);
bool isBrowser(App app);
// Exact, case-sensitive identity match.
std::optional<App> app(const std::optional<QString> &bundleID);

enum class LinkQuality {
    exact, // opens the very page or conversation
    app,   // only opens the application
    none,  // no link
};
QString linkQualityRawValue(LinkQuality quality);

struct DeepLink {
    // The address exactly as it was read (scheme and host keep their case).
    std::optional<QString> url;
    LinkQuality quality = LinkQuality::none;
    friend bool operator==(const DeepLink &, const DeepLink &) = default;
};

// The conversation, channel or document named by the window title.
std::optional<QString> threadHint(const std::optional<QString> &bundleID, const std::optional<QString> &title);
// The address the window reports when its scheme is one that reopens the
// source; otherwise an app link for the one app that has one. The title
// plays no part.
DeepLink deepLink(const std::optional<QString> &bundleID, const std::optional<QString> &title,
                  const std::optional<QString> &axURL);

} // namespace Cards::SourceLinker
