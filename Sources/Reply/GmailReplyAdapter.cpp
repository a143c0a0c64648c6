#include "Sources/Reply/GmailReplyAdapter.h"

#include "APPKit/Support/Text.h"
#include "Sources/Reply/BrowserReplyAdapterSupport.h"
#include "Sources/Reply/BrowserReplyRoute.h"
#include "Sources/Reply/ReplyOpaqueID.h"

#include <QUrl>
#include <QUrlQuery>

namespace Reply::GmailReplyAdapter {

namespace {

namespace Support_ = BrowserReplyAdapterSupport;
using Support::Text::graphemeCount;
using Support::Text::lowercased;

const QString composerDescription = QStringLiteral("Message Body");
const QString titleSuffix = QStringLiteral(" - Gmail");
constexpr qsizetype shortestLeafText = 2;
constexpr qsizetype shortestBody = 8;

bool isComposerRole(const QString &role)
{
    return role == QLatin1String("AXTextArea") || role == QLatin1String("AXTextField");
}

bool keptAsBody(const QString &text)
{
    const QString lower = lowercased(text);
    for (const char *prefix : {"to me", "to ", "show details", "not starred"})
        if (lower.startsWith(QLatin1String(prefix)))
            return false;
    if (lower.contains(QLatin1String("ago)")) || lower.contains(QLatin1Char('@') + BrowserReplyRoute::gmailMailDomain)
        || lower.contains(QLatin1String("type of response")) || lower == QLatin1String("show trimmed content"))
        return false;
    return graphemeCount(text) >= shortestLeafText;
}

std::optional<ReplyTurn> gmailTurn(const ReplyAXNode &item)
{
    const auto speaker = messageOwnership(item);
    if (!speaker)
        return std::nullopt;
    QString body;
    qsizetype bodyLength = -1;
    for (const QString &text : Support_::leafTexts(item)) {
        if (!keptAsBody(text))
            continue;
        const qsizetype length = graphemeCount(text);
        if (length > bodyLength) {
            body = text;
            bodyLength = length;
        }
    }
    if (bodyLength < shortestBody)
        return std::nullopt;
    return ReplyTurn{QUuid::createUuid(), *speaker, body};
}

} // namespace

QString adapterID(const QString &applicationID)
{
    return applicationID == QLatin1String("com.apple.Safari") ? QStringLiteral("gmail-safari-v1")
                                                              : QStringLiteral("gmail-chrome-v1");
}

std::optional<ReplySpeaker> messageOwnership(const ReplyAXNode &item)
{
    QStringList texts;
    for (const ReplyAXNode *node : Support_::allNodes(item))
        for (const auto &text : {node->title, node->description, node->value}) {
            const QString lower = lowercased(Support_::normalized(text));
            if (!lower.isEmpty())
                texts.append(lower);
        }
    for (const QString &text : texts)
        if (text == QLatin1String("to me") || text.startsWith(QLatin1String("to me ")))
            return ReplySpeaker::counterpart;
    for (const QString &text : texts)
        if (text.startsWith(QLatin1String("to ")) && !text.startsWith(QLatin1String("to me")))
            return ReplySpeaker::user;
    return std::nullopt;
}

QString canonicalConversationKey(const QUrl &page)
{
    if (page.isValid() && BrowserReplyRoute::isExplicitFixture(page)) {
        const auto items = QUrlQuery(page).queryItems(QUrl::FullyDecoded);
        for (const auto &[name, value] : items) {
            if (name != QLatin1String("surface"))
                continue;
            if (!value.isEmpty())
                return page.path(QUrl::FullyDecoded) + QStringLiteral("?surface=") + value;
            break;
        }
    }
    const QStringList pieces = page.fragment(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? page.toString(QUrl::FullyEncoded) : pieces.last();
}

std::optional<ReplyContext> observe(const ReplySurfaceSnapshot &snapshot)
{
    if (BrowserReplyRoute::route(snapshot.documentURL, snapshot.applicationID) != BrowserReplyRoute::gmail)
        return std::nullopt;
    const QUrl page(*snapshot.documentURL, QUrl::StrictMode);
    if (!page.isValid())
        return std::nullopt;
    const auto nodes = Support_::allNodes(snapshot.root);

    const ReplyAXNode *composer = nullptr;
    for (const ReplyAXNode *node : nodes)
        if (isComposerRole(node->role) && Support_::normalized(node->description) == composerDescription) {
            composer = node;
            break;
        }
    if (!composer)
        return std::nullopt;

    QString subject;
    for (const ReplyAXNode *node : nodes) {
        if (node->role != QLatin1String("AXHeading") || node->value != QStringLiteral("2"))
            continue;
        const QString text = Support_::normalized(node->title ? node->title : node->description);
        if (!text.isEmpty()) {
            subject = text;
            break;
        }
    }
    if (subject.isEmpty()) {
        const qsizetype cut = snapshot.windowToken.indexOf(titleSuffix);
        subject = Support_::normalized(cut < 0 ? snapshot.windowToken : snapshot.windowToken.left(cut));
    }
    if (subject.isEmpty())
        return std::nullopt;

    const ReplyAXNode *thread =
        Support_::firstListHolding(nodes, [](const ReplyAXNode &child) { return messageOwnership(child).has_value(); });
    if (!thread)
        return std::nullopt;

    QList<ReplyTurn> turns;
    for (const ReplyAXNode &item : thread->children)
        if (auto turn = gmailTurn(item))
            turns.append(*turn);
    if (turns.size() > ReplyContext::standardMaxTurns)
        turns = turns.mid(turns.size() - ReplyContext::standardMaxTurns);
    const auto has = [&](ReplySpeaker speaker) {
        return std::any_of(turns.begin(), turns.end(), [&](const ReplyTurn &t) { return t.speaker == speaker; });
    };
    if (!has(ReplySpeaker::user) || !has(ReplySpeaker::counterpart))
        return std::nullopt;

    const QString conversationID = ReplyOpaqueID::make(QStringLiteral("gmail"), snapshot.applicationID,
                                                       canonicalConversationKey(page), subject);
    return Support_::makeContext(snapshot, conversationID, QStringLiteral("gmail-message-body"), QStringLiteral("Gmail"),
                                 adapterID(snapshot.applicationID), QStringLiteral("gmail"), page, std::move(turns), *composer);
}

std::optional<ReplyContext> parse(const ReplySurfaceSnapshot &snapshot)
{
    return Support_::eligible(observe(snapshot));
}

} // namespace Reply::GmailReplyAdapter
