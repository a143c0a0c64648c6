#pragma once
// Recognises a text that opens with the words "side note" ("Side note: the
// venue changed") and removes that opening.

#include <QString>

namespace SideNoteMarker {

// The text opens with the marker (after any non-word characters).
bool matches(const QString &text);

// The text after the marker, trimmed of blanks and tabs (line breaks stay);
// the text unchanged when it has no marker.
QString strip(const QString &text);

} // namespace SideNoteMarker
