#include "Sources/Reply/BrowserReplyAdapterSupport.h"

#include "APPKit/Support/Text.h"
#include "Sources/Reply/ReplyOpaqueID.h"

namespace Reply::BrowserReplyAdapterSupport {

namespace {
void collect(const ReplyAXNode &node, QList<const ReplyAXNode *> &out)
{
    out.append(&node);
    for (const ReplyAXNode &child : node.children)
        collect(child, out);
}
} // namespace

QList<const ReplyAXNode *> allNodes(const ReplyAXNode &node)
{
    QList<const ReplyAXNode *> out;
    collect(node, out);
    return out;
}

QStringList leafTexts(const ReplyAXNode &node)
{
    QStringList texts;
    for (const ReplyAXNode *n : allNodes(node)) {
        if (!n->children.isEmpty() || (n->role != QLatin1String("AXStaticText") && n->role != QLatin1String("AXLink")))
            continue;
        const QString text = normalized(n->value ? n->value : n->title ? n->title : n->description);
        if (!text.isEmpty())
            texts.append(text);
    }
    return texts;
}

QString normalized(const std::optional<QString> &text)
{
    if (!text)
        return QString();
    QString result = *text;
    result.replace(QChar(0x00A0), QLatin1Char(' '));
    result.replace(QChar(0x202F), QLatin1Char(' '));
    return Support::Text::trimmedWhitespaceAndNewlines(result);
}

ReplyContext makeContext(const ReplySurfaceSnapshot &snapshot, const QString &conversationID, const QString &composerPart,
                         const QString &appName, const QString &adapterID, const QString &iconName, const QUrl &page,
                         QList<ReplyTurn> turns, const ReplyAXNode &composer)
{
    ReplyOwner owner;
    owner.applicationID = snapshot.applicationID;
    owner.windowID = ReplyOpaqueID::make(snapshot.applicationID, QString::number(snapshot.processID), snapshot.windowToken);
    owner.conversationID = conversationID;
    owner.composerID = ReplyOpaqueID::make(conversationID, composerPart);
    ReplySource source;
    source.appName = appName;
    source.bundleID = snapshot.applicationID;
    source.adapterID = adapterID;
    source.iconName = iconName;
    source.deepLink = page;
    const ReplyContext context(owner, source, std::move(turns), normalized(composer.value), {}, {}, snapshot.capturedAt);
    return context.bounded(ReplyContext::standardMaxCharacters, ReplyContext::standardMaxTurns);
}

std::optional<ReplyContext> eligible(std::optional<ReplyContext> context)
{
    if (!context || (context->composerDraft && !context->composerDraft->isEmpty()) || context->turns.isEmpty()
        || context->turns.last().speaker != ReplySpeaker::counterpart)
        return std::nullopt;
    return context;
}

} // namespace Reply::BrowserReplyAdapterSupport
