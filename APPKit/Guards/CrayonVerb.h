#pragma once
// The spoken command that turns a finished utterance into a brain dump: the
// text opens with "crayon in" (or one of its variants) and something follows.

#include <QString>
#include <optional>

namespace CrayonVerb {

struct Command {
    QString utterance; // the text as it was passed in, opener included

    friend bool operator==(const Command &, const Command &) = default;
};

// Absent unless the normalised text begins with an opener and something
// other than blanks follows it.
std::optional<Command> command(const QString &utterance);

} // namespace CrayonVerb
