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

} // namespace CardDetail
