#include "APPKit/SideNote/SideNoteMarker.h"

#include "APPKit/Support/Text.h"

using Support::Text::Regex;

namespace SideNoteMarker {

namespace {

// Any non-word characters, "side", optional white space, "note", a word
// boundary, then any run of white space, commas, em and en dashes, colons,
// full stops and hyphens.
const Regex &pattern()
{
    static const Regex compiled(QStringLiteral(u"^\\W*(?:side\\s*note)\\b[\\s,\u2014\u2013:.-]*"),
                                Regex::CaseInsensitive);
    return compiled;
}

} // namespace

bool matches(const QString &text)
{
    return pattern().contains(text);
}

QString strip(const QString &text)
{
    const auto match = pattern().firstMatch(text);
    if (!match)
        return text;
    const qsizetype end = match->start + match->length;
    if (match->start < 0 || end > text.size())
        return text;
    return Support::Text::trimmedBlanksAndTabs(text.mid(end));
}

} // namespace SideNoteMarker
