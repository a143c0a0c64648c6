#include "APPKit/Guards/CrayonVerb.h"

#include "APPKit/Support/Text.h"

using namespace Support;

namespace CrayonVerb {

namespace {

// Tried in this order; none is a prefix of another.
constexpr const char16_t *openers[] = {
    u"crayon in", u"crayon it in", u"crayonin", u"chuck in", u"chuck it in",
};

} // namespace

std::optional<Command> command(const QString &utterance)
{
    // Trimming comes before the punctuation goes, so "... crayon in x" keeps
    // its leading blank and is no command.
    QString normalised = Text::trimmedWhitespaceAndNewlines(Text::lowercased(utterance));
    normalised.removeIf([](QChar c) { return c == u'.' || c == u',' || c == u'!' || c == u'?'; });

    for (const char16_t *entry : openers) {
        const QString opener = QString::fromUtf16(entry);
        if (!Text::hasPrefix(normalised, opener))
            continue;
        const QString rest = Text::trimmedBlanksAndTabs(
            Text::graphemeDropFirst(normalised, Text::graphemeCount(opener)));
        if (rest.isEmpty())
            return std::nullopt;
        return Command{utterance};
    }
    return std::nullopt;
}

} // namespace CrayonVerb
