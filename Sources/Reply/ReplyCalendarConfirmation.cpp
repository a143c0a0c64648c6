#include "Sources/Reply/ReplyCalendarConfirmation.h"

#include "APPKit/Reply/ReplyContext.h"
#include "APPKit/Reply/ReplyQualityGuard.h"
#include "APPKit/Reply/ReplySuggestion.h"
#include "APPKit/Support/Text.h"
#include "Sources/Reply/ReplyCalendarClaimGuard.h"

#include <QStringDecoder>
#include <QUrl>

namespace Reply {

namespace {

using Support::Text::Regex;

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Percent-decoding that fails on a malformed escape or on bytes that are not
// UTF-8, instead of passing them through.
std::optional<QString> strictPercentDecoded(const QString &encoded)
{
    const QByteArray in = encoded.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out.append(in[i]);
            continue;
        }
        if (i + 2 >= in.size())
            return std::nullopt;
        const int high = hexValue(in[i + 1]);
        const int low = hexValue(in[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out.append(char(high * 16 + low));
        i += 2;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(out);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> gmailSubjectTitle(const ReplyContext &context)
{
    if (context.source.appName != QLatin1String("Gmail") || !context.source.deepLink
        || !context.source.deepLink->hasFragment())
        return std::nullopt;
    std::optional<QString> decoded = strictPercentDecoded(context.source.deepLink->fragment(QUrl::FullyEncoded));
    if (!decoded)
        return std::nullopt;
    decoded->replace(QLatin1Char('+'), QLatin1Char(' '));

    static const Regex subject(QStringLiteral("subject:\"([^\"]+)\""));
    const std::optional<Regex::Match> match = subject.firstMatch(*decoded);
    if (!match)
        return std::nullopt;
    QString title = match->groups[0];
    title.remove(QStringLiteral("subject:\""));
    title.remove(QLatin1Char('"'));

    static const Regex weekdaySuffix(
        QStringLiteral("\\s+-\\s+(?:Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday)$"),
        Regex::CaseInsensitive);
    title = weekdaySuffix.replaceAll(title, QString());
    if (title.isEmpty())
        return std::nullopt;
    return title;
}

// Each run between spaces, tabs and line ends with its first character in
// upper case and the rest in lower case.
QString capitalisedWords(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool atWordStart = true;
    qsizetype wordStart = 0;
    const auto flush = [&](qsizetype end) {
        if (end <= wordStart)
            return;
        const QString word = text.mid(wordStart, end - wordStart);
        const QStringList characters = Support::Text::graphemes(word);
        out += characters.first().toUpper();
        out += Support::Text::lowercased(word.mid(characters.first().size()));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool separator = c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
                               || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029)
                               || c == QChar(0x0085) || c == QChar(0x000B) || c == QChar(0x000C);
        if (separator) {
            if (!atWordStart)
                flush(i);
            out += c;
            atWordStart = true;
        } else if (atWordStart) {
            wordStart = i;
            atWordStart = false;
        }
    }
    if (!atWordStart)
        flush(text.size());
    return out;
}

QString eventTitle(const ReplyContext &context)
{
    if (std::optional<QString> subject = gmailSubjectTitle(context))
        return *subject;

    QStringList texts;
    for (const ReplyTurn &turn : ReplyQualityGuard::latestIncomingBlock(context))
        texts.append(turn.text);
    static const Regex meeting(
        QStringLiteral("(?i)\\b(?:the|our)\\s+[a-z0-9][a-z0-9 -]{1,48}(?:review|call|meeting|chat)\\b"));
    if (const std::optional<Regex::Match> match = meeting.firstMatch(texts.join(QLatin1Char(' '))))
        return capitalisedWords(match->groups[0]);
    return QStringLiteral("Confirmed conversation");
}

} // namespace

std::optional<ReplyCalendarConfirmation> ReplyCalendarConfirmation::plan(const ReplySuggestion &suggestion,
                                                                          const ReplyContext &context,
                                                                          const QString &confirmedOutgoing,
                                                                          const Support::Calendar &calendar)
{
    const ReplyFact *used = nullptr;
    for (const ReplyFact &fact : context.facts) {
        if (!suggestion.factIDs.contains(fact.id) || fact.kind != ReplyFactKind::availability
            || !fact.availabilityWindow)
            continue;
        if (used)
            return std::nullopt;
        used = &fact;
    }
    if (!used)
        return std::nullopt;
    const ReplyAvailabilityWindow &window = *used->availabilityWindow;
    if (!window.start.isValid() || !window.end.isValid() || window.end <= window.start)
        return std::nullopt;
    if (!Support::Calendar::isKnownZone(window.timeZoneIdentifier))
        return std::nullopt;

    if (!ReplyCalendarClaimGuard::validate(confirmedOutgoing, {used->id}, context, calendar))
        return std::nullopt;

    const Support::DateParts startParts = calendar.withTimeZone(window.timeZoneIdentifier).parts(window.start);
    const int startMinutes = startParts.hour * 60 + startParts.minute;
    const QList<int> claims = ReplyCalendarClaimGuard::timeClaims(confirmedOutgoing);
    if (claims.isEmpty() || claims.first() != startMinutes)
        return std::nullopt;

    const Support::Calendar current(Support::Calendar::systemZoneId());
    const QString locale = Support::currentLocaleName();
    const QString detail = current.format(window.start, QStringLiteral("EEEjmm"), locale) + QChar(0x2013)
                           + current.format(window.end, QStringLiteral("jmm"), locale);

    return ReplyCalendarConfirmation{eventTitle(context), window.start, window.end, detail};
}

} // namespace Reply
