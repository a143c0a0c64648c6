#include "APPKit/Cards/CardMarkdown.h"

#include "APPKit/Cards/PlatformTexts.h"
#include "APPKit/Support/Json.h"

#include <QStringList>

namespace Cards::CardMarkdown {

namespace {

// Every line of the text behind "> ", empty lines included.
QString quote(const QString &text)
{
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        line.prepend(QStringLiteral("> "));
    return lines.join(u'\n');
}

// Day, abbreviated month, year, hour in the locale's cycle and minute.
QString stamp(const QDateTime &instant, const Options &options)
{
    return options.calendar.format(instant, QStringLiteral("yMMMdjmm"), options.locale);
}

QString dueLine(const DueDate &due, const Options &options)
{
    const std::optional<QDateTime> instant = due.resolve(options.calendar, 9);
    if (!instant)
        return due.time ? due.date + u' ' + *due.time : due.date;
    const Support::Calendar display = Support::Calendar::isKnownZone(due.timeZone)
        ? options.calendar.withTimeZone(due.timeZone)
        : options.calendar;
    // A due date without a time shows no hour, although it resolves to 09:00.
    return display.format(*instant, due.hasTime() ? QStringLiteral("yMMMEdjmm") : QStringLiteral("yMMMEd"),
                          options.locale);
}

bool presentAndNotEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

} // namespace

QString render(const Card &card, const std::optional<CardSourceText> &sourceText, const Options &options)
{
    QStringList lines;
    lines << QStringLiteral("# Promise") << quote(card.promise) << QString();
    lines << QStringLiteral("- Status: ") + (card.isOpen() ? QStringLiteral("open") : QStringLiteral("closed"));
    if (card.due)
        lines << QStringLiteral("- Due: ") + dueLine(*card.due, options);
    if (presentAndNotEmpty(card.nextAction))
        lines << QStringLiteral("- Next action (suggested): ") + *card.nextAction;
    lines << QStringLiteral("- Captured: ") + stamp(card.createdAt, options);

    if (card.source) {
        const CardSource &source = *card.source;
        lines << QString() << QStringLiteral("## Source");
        lines << source.displayLine() + QStringLiteral(" \u00B7 captured ") + stamp(source.capturedAt, options);
        if (source.deepLink)
            lines << QStringLiteral("Open: ") + QString::fromUtf8(source.deepLink->toEncoded());
        if (options.includeSourceText && sourceText && !sourceText->isEmpty()) {
            if (presentAndNotEmpty(sourceText->snippet()))
                lines << QString() << quote(*sourceText->snippet());
            if (presentAndNotEmpty(sourceText->thread()))
                lines << QString() << QStringLiteral("Thread:") << quote(*sourceText->thread());
        } else if (source.hasText) {
            lines << QString() << PlatformTexts::textCapturedElsewhere();
        }
    }

    if (options.includeDictation && presentAndNotEmpty(card.dictation))
        lines << QString() << QStringLiteral("## Dictation") << quote(*card.dictation);

    lines << QString() << QStringLiteral("## Crayoned")
          << QStringLiteral("crayoned://card/") + Support::Json::formatUUIDLower(card.id);
    return lines.join(u'\n') + u'\n';
}

} // namespace Cards::CardMarkdown
