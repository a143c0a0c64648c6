#include "APPKit/Cards/SourceLinker.h"

#include "APPKit/Support/Text.h"

#include <QStringList>
#include <array>

namespace Cards::SourceLinker {

namespace {

constexpr std::array allApps{App::messages, App::mail,  App::safari, App::chrome, App::arc,
                             App::brave,    App::edge,  App::firefox, App::slack, App::notion,
                             App::linear,   App::discord, App::whatsapp, App::telegram};

// Title suffixes, each beginning with a blank, tried in order.
const QStringList &mailSuffixes()
{
    static const QStringList list{QStringLiteral(" \u2014 Inbox"), QStringLiteral(" \u2013 Inbox"), QStringLiteral(" - Inbox")};
    return list;
}

const QStringList &browserSuffixes()
{
    static const QStringList list{QStringLiteral(" - Google Chrome"), QStringLiteral(" \u2014 Google Chrome"),
                                  QStringLiteral(" - Brave"),         QStringLiteral(" \u2014 Arc"),
                                  QStringLiteral(" - Arc"),           QStringLiteral(" - Microsoft Edge"),
                                  QStringLiteral(" \u2014 Mozilla Firefox"), QStringLiteral(" - Mozilla Firefox")};
    return list;
}

const QStringList &slackSuffixes()
{
    static const QStringList list{QStringLiteral(" - Slack"), QStringLiteral(" \u2013 Slack"), QStringLiteral(" \u2014 Slack")};
    return list;
}

const QStringList &notionAndLinearSuffixes()
{
    static const QStringList list{QStringLiteral(" - Notion"), QStringLiteral(" \u00B7 Linear"), QStringLiteral(" - Linear")};
    return list;
}

const QStringList &discordSuffixes()
{
    static const QStringList list{QStringLiteral(" - Discord")};
    return list;
}

const QStringList &exactSchemes()
{
    static const QStringList list{QStringLiteral("http"),  QStringLiteral("https"), QStringLiteral("notion"),
                                  QStringLiteral("linear"), QStringLiteral("slack"), QStringLiteral("message"),
                                  QStringLiteral("imessage")};
    return list;
}

// Removes the first suffix of the list that the text ends with (at most
// one), then trims blanks and tabs.
QString stripSuffix(const QString &text, const QStringList &suffixes)
{
    for (const QString &suffix : suffixes) {
        if (Support::Text::hasSuffix(text, suffix))
            return Support::Text::trimmedBlanksAndTabs(
                Support::Text::graphemeDropLast(text, Support::Text::graphemeCount(suffix)));
    }
    return Support::Text::trimmedBlanksAndTabs(text);
}

std::optional<QString> unlessEmpty(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<QString> mailHint(const QString &title)
{
    const QString subject = stripSuffix(title, mailSuffixes());
    for (const QString &folder : {QStringLiteral("Inbox"), QStringLiteral("Sent"), QStringLiteral("Drafts")}) {
        if (Support::Text::hasPrefix(subject, folder))
            return std::nullopt;
    }
    return subject;
}

std::optional<QString> slackHint(const QString &title)
{
    QString name = stripSuffix(title, slackSuffixes());
    if (const qsizetype at = name.indexOf(QStringLiteral(" (")); at >= 0)
        name.truncate(at);
    if (name.isEmpty())
        return std::nullopt;
    // A person or a group has a blank in its name; a channel has none.
    if (name.contains(u' '))
        return name;
    return u'#' + name;
}

} // namespace

QString bundleID(App app)
{
    switch (app) {
    case App::messages: return QStringLiteral("com.apple.MobileSMS");
    case App::mail: return QStringLiteral("com.apple.mail");
    case App::safari: return QStringLiteral("com.apple.Safari");
    case App::chrome: return QStringLiteral("com.google.Chrome");
    case App::arc: return QStringLiteral("company.thebrowser.Browser");
    case App::brave: return QStringLiteral("com.brave.Browser");
    case App::edge: return QStringLiteral("com.microsoft.edgemac");
    case App::firefox: return QStringLiteral("org.mozilla.firefox");
    case App::slack: return QStringLiteral("com.tinyspeck.slackmacgap");
    case App::notion: return QStringLiteral("notion.id");
    case App::linear: return QStringLiteral("com.linear");
    case App::discord: return QStringLiteral("com.hnc.Discord");
    case App::whatsapp: return QStringLiteral("net.whatsapp.WhatsApp");
    case App::telegram: return QStringLiteral("ru.keepcoder.Telegram");
    }
    return {};
}

bool isBrowser(App app)
{
    switch (app) {
    case App::safari: case App::chrome: case App::arc: case App::brave: case App::edge: case App::firefox:
        return true;
    default:
        return false;
    }
}

std::optional<App> app(const std::optional<QString> &identity)
{
    if (!identity)
        return std::nullopt;
    for (App candidate : allApps) {
        if (bundleID(candidate) == *identity)
            return candidate;
    }
    return std::nullopt;
}

QString linkQualityRawValue(LinkQuality quality)
{
    switch (quality) {
    case LinkQuality::exact: return QStringLiteral("exact");
    case LinkQuality::app: return QStringLiteral("app");
    case LinkQuality::none: return QStringLiteral("none");
    }
    return {};
}

std::optional<QString> threadHint(const std::optional<QString> &identity, const std::optional<QString> &title)
{
    if (!title)
        return std::nullopt;
    const QString trimmed = Support::Text::trimmedWhitespaceAndNewlines(*title);
    if (trimmed.isEmpty())
        return std::nullopt;
    const std::optional<App> known = app(identity);
    if (!known)
        return trimmed;
    if (isBrowser(*known))
        return unlessEmpty(stripSuffix(trimmed, browserSuffixes()));
    switch (*known) {
    case App::messages:
        if (trimmed == QLatin1String("Messages"))
            return std::nullopt;
        return trimmed;
    case App::mail:
        return mailHint(trimmed);
    case App::slack:
        return slackHint(trimmed);
    case App::notion:
    case App::linear:
        return unlessEmpty(stripSuffix(trimmed, notionAndLinearSuffixes()));
    case App::discord:
        return unlessEmpty(stripSuffix(trimmed, discordSuffixes()));
    default:
        return trimmed;
    }
}

DeepLink deepLink(const std::optional<QString> &identity, const std::optional<QString> &, const std::optional<QString> &axURL)
{
    if (axURL) {
        const QUrl url(*axURL, QUrl::StrictMode);
        if (url.isValid() && exactSchemes().contains(url.scheme().toLower()))
            return {*axURL, LinkQuality::exact};
    }
    if (app(identity) == App::slack)
        return {QStringLiteral("slack://open"), LinkQuality::app};
    return {std::nullopt, LinkQuality::none};
}

} // namespace Cards::SourceLinker
