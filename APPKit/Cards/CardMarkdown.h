#pragma once
// A card as a short Markdown document: the promise as a quotation, status
// lines, where it came from (optionally with the captured text), the
// dictation and a link that opens the card again. Pure; any thread.

#include "APPKit/Cards/Card.h"
#include "APPKit/Cards/CardSourceText.h"
#include "APPKit/Support/Calendar.h"

#include <QString>
#include <optional>

namespace Cards::CardMarkdown {

struct Options {
    bool includeSourceText;
    bool includeDictation;
    // Calendar and zone of every date in the document.
    Support::Calendar calendar;
    // Locale name of every date in the document, e.g. "en_US".
    QString locale;
};

// Always ends with exactly one line feed.
QString render(const Card &card, const std::optional<CardSourceText> &sourceText, const Options &options);

} // namespace Cards::CardMarkdown
