#include "Sources/Reply/LinkedInReplyAdapter.h"

#include "APPKit/Support/Text.h"
#include "Sources/Reply/BrowserReplyAdapterSupport.h"
#include "Sources/Reply/BrowserReplyRoute.h"
#include "Sources/Reply/ReplyOpaqueID.h"

#include <QSet>
#include <QUrl>

namespace Reply::LinkedInReplyAdapter {

namespace {

namespace Support_ = BrowserReplyAdapterSupport;
using Support::Text::graphemeCount;
using Support::Text::lowercased;

const QString senderMarker = QStringLiteral(" sent the following message");
const QString profilePrefix = QStringLiteral("Open ");
const QString profileSuffix = QStringLiteral("’s profile");
constexpr int fewestThreadItems = 2;
constexpr qsizetype shortestLine = 2;

const Support::Text::Regex &datePrefix()
{
    static const Support::Text::Regex regex(QStringLiteral("^[A-Z]{3}\\s+\\d{1,2}\\s+"));
    return regex;
}

// A time stamp line: "• 1:00 PM", or "(1:00 PM)" with its closing parenthesis.
const Support::Text::Regex &timeStampLine()
{
    static const Support::Text::Regex regex(QStringLiteral("^[•(].*\\d{1,2}:\\d{2}\\s*[AP]M\\)?$"),
                                            Support::Text::Regex::CaseInsensitive);
    return regex;
}

bool isComposerRole(const QString &role)
{
    return role == QLatin1String("AXTextArea") || role == QLatin1String("AXTextField");
}

bool keptLine(const QString &line, const QString &label)
{
    return line != label && !line.contains(QLatin1String("View ")) && !line.contains(QLatin1String("profile"))
        && !line.contains(QLatin1String("://")) && !line.contains(BrowserReplyRoute::linkedInWebDomain + QLatin1Char('/'))
        && !timeStampLine().contains(line) && graphemeCount(line) >= shortestLine;
}

} // namespace

QString adapterID(const QString &applicationID)
{
    return applicationID == QLatin1String("com.apple.Safari") ? QStringLiteral("linkedin-safari-v1")
                                                              : QStringLiteral("linkedin-chrome-v1");
}

std::optional<Metadata> metadata(const ReplyAXNode &item)
{
    for (const ReplyAXNode *node : Support_::allNodes(item)) {
        if (node->role != QLatin1String("AXStaticText"))
            continue;
        const QString text = Support_::normalized(node->value ? node->value : node->title ? node->title : node->description);
        const qsizetype at = text.indexOf(senderMarker);
        if (at < 0)
            continue;
        QString sender = text.left(at);
        if (const auto match = datePrefix().firstMatch(sender); match && match->start == 0)
            sender.remove(0, match->length);
        if (!sender.isEmpty())
            return Metadata{sender, text};
    }
    return std::nullopt;
}

std::optional<ReplyContext> observe(const ReplySurfaceSnapshot &snapshot)
{
    if (BrowserReplyRoute::route(snapshot.documentURL, snapshot.applicationID) != BrowserReplyRoute::linkedIn)
        return std::nullopt;
    const QUrl page(*snapshot.documentURL, QUrl::StrictMode);
    if (!page.isValid())
        return std::nullopt;
    const auto nodes = Support_::allNodes(snapshot.root);

    const ReplyAXNode *composer = nullptr;
    for (const ReplyAXNode *node : nodes)
        if (isComposerRole(node->role)
            && lowercased(Support_::normalized(node->description)).startsWith(QLatin1String("write a message"))) {
            composer = node;
            break;
        }
    if (!composer)
        return std::nullopt;

    const ReplyAXNode *thread =
        Support_::firstListHolding(nodes, [](const ReplyAXNode &child) { return metadata(child).has_value(); });
    if (!thread)
        return std::nullopt;

    QList<std::pair<const ReplyAXNode *, Metadata>> items;
    QSet<QString> senders;
    for (const ReplyAXNode &child : thread->children)
        if (auto found = metadata(child)) {
            senders.insert(found->sender);
            items.append({&child, *found});
        }
    if (items.size() < fewestThreadItems)
        return std::nullopt;

    std::optional<QString> counterpart;
    for (const ReplyAXNode *node : nodes) {
        if (node->role != QLatin1String("AXLink"))
            continue;
        const QString help = Support_::normalized(node->help);
        if (!help.startsWith(profilePrefix) || !help.endsWith(profileSuffix)
            || help.size() < profilePrefix.size() + profileSuffix.size())
            continue;
        const QString name = help.mid(profilePrefix.size(), help.size() - profilePrefix.size() - profileSuffix.size());
        if (senders.contains(name)) {
            counterpart = name;
            break;
        }
    }
    if (!counterpart)
        return std::nullopt;

    QList<ReplyTurn> turns;
    for (const auto &[item, meta] : items) {
        QStringList lines;
        for (const QString &line : Support_::leafTexts(*item))
            if (keptLine(line, meta.label))
                lines.append(line);
        if (lines.isEmpty())
            continue;
        const ReplySpeaker speaker = meta.sender == *counterpart ? ReplySpeaker::counterpart : ReplySpeaker::user;
        turns.append(ReplyTurn{QUuid::createUuid(), speaker, lines.join(QLatin1Char('\n'))});
    }
    if (turns.size() > ReplyContext::standardMaxTurns)
        turns = turns.mid(turns.size() - ReplyContext::standardMaxTurns);
    const auto has = [&](ReplySpeaker speaker) {
        return std::any_of(turns.begin(), turns.end(), [&](const ReplyTurn &t) { return t.speaker == speaker; });
    };
    if (!has(ReplySpeaker::user) || !has(ReplySpeaker::counterpart))
        return std::nullopt;

    const QString conversationID = ReplyOpaqueID::make(QStringLiteral("linkedin"), snapshot.applicationID,
                                                       page.path(QUrl::FullyDecoded), *counterpart);
    return Support_::makeContext(snapshot, conversationID, QStringLiteral("linkedin-message-composer"),
                                 QStringLiteral("LinkedIn"), adapterID(snapshot.applicationID), QStringLiteral("linkedin"),
                                 page, std::move(turns), *composer);
}

std::optional<ReplyContext> parse(const ReplySurfaceSnapshot &snapshot)
{
    return Support_::eligible(observe(snapshot));
}

} // namespace Reply::LinkedInReplyAdapter
