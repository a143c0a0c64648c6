#include "Sources/Cards/CardDetail.h"

#include "APPKit/Support/RelativeDate.h"
#include "APPKit/Support/Text.h"

#include <QLocale>

namespace CardDetail {

QString statusLine(const Cards::Card &card, const QDateTime &now, const QString &localeName)
{
    using Support::RelativeDate::format;
    const auto wide = Support::RelativeDate::Style::wide;
    QStringList parts;
    if (card.isOpen())
        parts << QStringLiteral("Open");
    else
        parts << QStringLiteral("Closed ") + format(card.closedAt.value_or(card.lastEventAt), now, wide, localeName);
    parts << QStringLiteral("captured ") + format(card.createdAt, now, wide, localeName);
    if (card.source)
        parts << QStringLiteral("from ") + card.source->appName;
    if (card.holdEventID)
        parts << QStringLiteral("held in your calendar");
    return parts.join(QStringLiteral(" \u00b7 "));
}

std::optional<QString> windowTitleLine(const Cards::CardSource &source)
{
    if (!source.windowTitle || source.windowTitle->isEmpty())
        return std::nullopt;
    if (source.threadHint && *source.threadHint == *source.windowTitle)
        return std::nullopt;
    if (*source.windowTitle == source.appName)
        return std::nullopt;
    return source.windowTitle;
}

QString openButtonTitle(const Cards::CardSource &source)
{
    return source.deepLink ? QStringLiteral("Open source") : QStringLiteral("Open ") + source.appName;
}

QString openButtonToolTip(const Cards::CardSource &source)
{
    // Shown as plain text: a tooltip that looks like markup would be
    // rendered as rich text by Qt.
    const QString text = source.deepLink ? source.deepLink->toString() : QStringLiteral("Switch to ") + source.appName;
    return text.toHtmlEscaped();
}

std::optional<Excerpt> excerptText(const std::optional<Cards::CardSourceText> &text)
{
    if (!text)
        return std::nullopt;
    QStringList pieces;
    if (text->snippet() && !text->snippet()->isEmpty())
        pieces << *text->snippet();
    if (text->thread() && !text->thread()->isEmpty())
        pieces << *text->thread();
    const QString full = Support::Text::trimmedWhitespaceAndNewlines(pieces.join(QStringLiteral("\n\n")));
    if (full.isEmpty())
        return std::nullopt;
    // Lines end at a line feed on its own; a carriage return and line feed
    // pair is one character and ends no line.
    const QStringList clustersOfFull = Support::Text::graphemes(full);
    const QString lineFeed(QLatin1Char('\n'));
    QStringList lines{QString()};
    for (const QString &cluster : clustersOfFull) {
        if (cluster == lineFeed)
            lines.append(QString());
        else
            lines.last() += cluster;
    }
    if (lines.size() <= excerptLines && clustersOfFull.size() <= excerptCharacters)
        return Excerpt{full, full, false};

    QString shown = lines.mid(0, excerptLines).join(lineFeed);
    if (Support::Text::graphemeCount(shown) > excerptCharacters) {
        shown = Support::Text::graphemePrefix(shown, excerptCharacters);
        // Back to the last white space, when there is one.
        const QStringList clusters = Support::Text::graphemes(shown);
        for (qsizetype i = clusters.size() - 1; i >= 0; --i) {
            const auto points = Support::Text::codePoints(clusters[i]);
            if (!points.empty() && Support::Text::isWhitespaceOrNewline(points.front())) {
                shown = clusters.mid(0, i).join(QString());
                break;
            }
        }
    }
    return Excerpt{shown + QStringLiteral("\u2026"), full, true};
}

qsizetype wordCount(const QString &text)
{
    qsizetype words = 0;
    bool inWord = false;
    for (char32_t c : Support::Text::codePoints(text)) {
        const bool blank = Support::Text::isWhitespaceOrNewline(c);
        if (!blank && !inWord)
            ++words;
        inWord = !blank;
    }
    return words;
}

QString wordCountLine(const QString &full, bool isDemo, const QString &localeName)
{
    const QLocale locale = localeName.isEmpty() ? QLocale() : QLocale(localeName);
    QString line = locale.toString(wordCount(full)) + QStringLiteral(" words of captured context");
    if (isDemo)
        line += QStringLiteral(" \u00b7 fictional demo");
    return line;
}

std::optional<Cards::CardSourceText>
sourceText(const Cards::Card &card, bool isDemo,
           const std::function<std::optional<Cards::CardSourceText>(const Cards::Card &)> &demoText,
           const std::function<std::optional<Cards::CardSourceText>(const QUuid &)> &load)
{
    if (isDemo && demoText)
        if (auto text = demoText(card))
            return text;
    return load ? load(card.id) : std::nullopt;
}

bool showsSuggestedTag(const Cards::Card &card, const std::optional<QString> &nextActionAtOpen, const QString &draft)
{
    return card.detection && card.nextAction && nextActionAtOpen && *nextActionAtOpen == *card.nextAction
           && draft == *card.nextAction;
}

std::optional<std::optional<QString>> commitNextAction(const Cards::Card &card, const QString &draft)
{
    const QString trimmed = Support::Text::trimmedWhitespaceAndNewlines(draft);
    if (trimmed.isEmpty()) {
        if (!card.nextAction)
            return std::nullopt;
        return std::optional<QString>();
    }
    if (card.nextAction == trimmed)
        return std::nullopt;
    return std::optional<QString>(trimmed);
}

std::optional<QDateTime> dueInstant(const std::optional<Cards::DueDate> &due, const Support::Calendar &current)
{
    if (!due)
        return std::nullopt;
    const auto resolved = due->resolve(current);
    if (!resolved || due->hasTime())
        return resolved;
    // resolve() read the day in the due date's own zone (or in `current`'s
    // when that zone is unknown); take the day back out in the same zone.
    const Support::Calendar own =
        Support::Calendar::isKnownZone(due->timeZone) ? current.withTimeZone(due->timeZone) : current;
    const Support::DateParts day = own.parts(*resolved);
    return current.date(day.year, day.month, day.day, Cards::DueDate::defaultHour, 0);
}

std::optional<Cards::DueDate> dueWritten(const QDateTime &instant, bool withTime, const Support::Calendar &current)
{
    if (!instant.isValid())
        return std::nullopt;
    const Support::DateParts parts = current.parts(instant);
    if (parts.year == 0 || parts.month == 0 || parts.day == 0)
        return std::nullopt;
    Cards::DueDate due;
    due.date = QString::asprintf("%04d-%02d-%02d", parts.year, parts.month, parts.day);
    if (withTime)
        due.time = QString::asprintf("%02d:%02d", parts.hour, parts.minute);
    due.timeZone = current.timeZoneId();
    return due;
}

std::optional<QDateTime> dueOnDate(const QDateTime &instant, const QDate &date, const Support::Calendar &current)
{
    if (!date.isValid())
        return std::nullopt;
    const Support::DateParts parts = current.parts(instant);
    return current.date(date.year(), date.month(), date.day(), parts.hour, parts.minute);
}

std::optional<QDateTime> dueAtTime(const QDateTime &instant, const QTime &time, const Support::Calendar &current)
{
    if (!time.isValid())
        return std::nullopt;
    return current.settingTime(instant, time.hour(), time.minute(), 0);
}

QDateTime dueWithDefaultTime(const QDateTime &instant, const Support::Calendar &current)
{
    return current.settingTime(instant, Cards::DueDate::defaultHour, 0, 0).value_or(instant);
}

QDateTime newDueInstant(const QDateTime &now, const Support::Calendar &current)
{
    return current.addingDays(now, 1).value_or(now);
}

std::optional<QString> holdFailure(const std::optional<QString> &lastError, const std::optional<QUuid> &errorCardID,
                                   const QUuid &card)
{
    if (!lastError || errorCardID != card)
        return std::nullopt;
    return lastError;
}

QString handoffToast(const Cards::CardHandoff::Target &target, bool success, bool copiedInstead)
{
    using Cards::CardHandoff::Kind;
    if (!success)
        return QStringLiteral("Couldn't hand off to ") + target.title;
    switch (target.kind) {
    case Kind::clipboard:
        return QStringLiteral("Copied");
    case Kind::webPrefill:
        return copiedInstead ? QStringLiteral("Copied \u2014 paste into ") + target.title
                             : QStringLiteral("Opened ") + target.title;
    case Kind::localCLI:
        return QStringLiteral("Running in a terminal");
    case Kind::oauth:
        break;
    }
    return QStringLiteral("Opened ") + target.title;
}

bool showsFirstCardNote(qsizetype cardCount, bool dismissed) { return cardCount == 1 && !dismissed; }

std::optional<QUrl> feedbackMailURL(const QString &address)
{
    const QUrl url(QStringLiteral("mailto:") + address + QStringLiteral("?subject=Crayoned%20%E2%80%94%20my%20first%20card"),
                   QUrl::StrictMode);
    if (!url.isValid() || address.isEmpty())
        return std::nullopt;
    return url;
}

} // namespace CardDetail
