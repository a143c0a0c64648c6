#include "Sources/Reply/MessagesReplyAdapter.h"

#include "APPKit/Support/Text.h"
#include "Sources/Reply/BrowserReplyAdapterSupport.h"
#include "Sources/Reply/ReplyOpaqueID.h"

#include <QLocale>
#include <QUrl>

namespace Reply::MessagesReplyAdapter {

namespace {

using Support::Text::trimmedWhitespaceAndNewlines;

const QString messagesApplicationID = QStringLiteral("com.apple.MobileSMS");
const QString ownRowPrefix = QStringLiteral("Your iMessage,");
const QString picturePlaceholder = QStringLiteral("Includes picture");

const Support::Text::Regex &timeSuffix()
{
    static const Support::Text::Regex regex(QStringLiteral(",\\s*\\d{1,2}:\\d{2}\\s*[ap]m\\s*$"),
                                            Support::Text::Regex::CaseInsensitive);
    return regex;
}

bool isEnglish(const std::optional<QString> &language)
{
    return language && !language->isEmpty() && QLocale(*language).language() == QLocale::English;
}

std::optional<ReplyTurn> turn(const ReplyAXNode &row, const QString &label)
{
    const QString description = trimmedWhitespaceAndNewlines(row.description.value_or(QString()));
    if (description.isEmpty())
        return std::nullopt;
    ReplySpeaker speaker;
    QString prefix;
    if (description.startsWith(ownRowPrefix)) {
        speaker = ReplySpeaker::user;
        prefix = ownRowPrefix;
    } else if (description.startsWith(label + QLatin1Char(','))) {
        speaker = ReplySpeaker::counterpart;
        prefix = label + QLatin1Char(',');
    } else {
        return std::nullopt;
    }
    QString text;
    const ReplyAXNode *balloon = row.first([](const ReplyAXNode &n) {
        return n.identifier == QStringLiteral("CKBalloonTextView") && n.value
            && !trimmedWhitespaceAndNewlines(*n.value).isEmpty();
    });
    if (balloon) {
        text = trimmedWhitespaceAndNewlines(*balloon->value);
    } else if (auto fromDescription = textFromOwnedRowDescription(description, prefix)) {
        text = *fromDescription;
    } else {
        return std::nullopt;
    }
    if (text.isEmpty() || text == picturePlaceholder)
        return std::nullopt;
    return ReplyTurn{QUuid::createUuid(), speaker, text};
}

} // namespace

std::optional<QString> textFromOwnedRowDescription(const QString &description, const QString &prefix)
{
    QString rest = trimmedWhitespaceAndNewlines(Support::Text::graphemeDropFirst(description, Support::Text::graphemeCount(prefix)));
    rest.replace(QChar(0x00A0), QLatin1Char(' '));
    rest.replace(QChar(0x202F), QLatin1Char(' '));
    const auto match = timeSuffix().firstMatch(rest);
    if (!match || match->start + match->length != rest.size())
        return std::nullopt;
    return trimmedWhitespaceAndNewlines(rest.left(match->start));
}

std::optional<ReplyContext> observe(const ReplySurfaceSnapshot &snapshot, const std::optional<QString> &preferredLanguage)
{
    if (!isEnglish(preferredLanguage))
        return std::nullopt;
    const ReplyAXNode *title = snapshot.root.first(QStringLiteral("ConversationTitle"));
    const ReplyAXNode *composer = snapshot.root.first(QStringLiteral("messageBodyField"));
    const ReplyAXNode *transcript = snapshot.root.first(QStringLiteral("TranscriptCollectionView"));
    QString label;
    if (title && (title->description || title->title))
        label = title->description ? *title->description : *title->title;
    else if (composer && composer->help)
        label = *composer->help;
    label = trimmedWhitespaceAndNewlines(label);

    if (snapshot.applicationID != messagesApplicationID || !transcript || !composer
        || (composer->role != QLatin1String("AXTextField") && composer->role != QLatin1String("AXTextArea")) || !title
        || label.isEmpty())
        return std::nullopt;

    QList<ReplyTurn> turns;
    for (const ReplyAXNode &row : transcript->children)
        if (auto made = turn(row, label))
            turns.append(*made);
    if (turns.size() > ReplyContext::standardMaxTurns)
        turns = turns.mid(turns.size() - ReplyContext::standardMaxTurns);
    if (std::none_of(turns.begin(), turns.end(), [](const ReplyTurn &t) { return t.speaker == ReplySpeaker::user; }))
        return std::nullopt;

    ReplyOwner owner;
    owner.applicationID = snapshot.applicationID;
    owner.windowID = ReplyOpaqueID::make(snapshot.applicationID, QString::number(snapshot.processID), snapshot.windowToken);
    owner.conversationID = ReplyOpaqueID::make(snapshot.applicationID, label);
    owner.composerID = ReplyOpaqueID::make(owner.conversationID, composer->identifier.value_or(QString()));
    ReplySource source;
    source.appName = snapshot.appName;
    source.bundleID = snapshot.applicationID;
    source.adapterID = adapterID;
    source.iconName = QStringLiteral("messages");
    source.deepLink = QUrl(QStringLiteral("imessage://"));
    const ReplyContext context(owner, source, std::move(turns), trimmedWhitespaceAndNewlines(composer->value.value_or(QString())),
                               {}, {}, snapshot.capturedAt);
    return context.bounded(ReplyContext::standardMaxCharacters, ReplyContext::standardMaxTurns);
}

std::optional<ReplyContext> parse(const ReplySurfaceSnapshot &snapshot, const std::optional<QString> &preferredLanguage)
{
    return BrowserReplyAdapterSupport::eligible(observe(snapshot, preferredLanguage));
}

std::optional<QString> confirmedOutgoing(const QList<ReplyTurn> &baseline, const QList<ReplyTurn> &observed)
{
    if (observed.isEmpty() || observed.last().speaker != ReplySpeaker::user)
        return std::nullopt;
    const QString sent = trimmedWhitespaceAndNewlines(observed.last().text);
    if (sent.isEmpty() || observed.size() == 1)
        return std::nullopt;
    const QList<ReplyTurn> prior = observed.mid(0, observed.size() - 1);
    const qsizetype n = std::min(baseline.size(), prior.size());
    for (qsizetype k = n; k >= 1; --k) {
        bool agree = true;
        for (qsizetype i = 0; i < k && agree; ++i) {
            const ReplyTurn &b = baseline.at(baseline.size() - k + i);
            const ReplyTurn &p = prior.at(i);
            agree = b.speaker == p.speaker && b.text == p.text;
        }
        if (agree)
            return sent;
    }
    return std::nullopt;
}

bool leaseMatches(const ReplyContext &expected, const ReplyContext &observed)
{
    if (expected.turns.size() != observed.turns.size())
        return false;
    for (qsizetype i = 0; i < expected.turns.size(); ++i)
        if (expected.turns[i].speaker != observed.turns[i].speaker || expected.turns[i].text != observed.turns[i].text)
            return false;
    return expected.owner.applicationID == observed.owner.applicationID
        && expected.owner.conversationID == observed.owner.conversationID;
}

} // namespace Reply::MessagesReplyAdapter
