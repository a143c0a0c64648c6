#pragma once
// The hand-off texts that would otherwise name another desktop platform,
// worded for this one, in one place.

#include <QString>

namespace HandoffWording {

// The brief's coverage line when no captured text travels with it.
inline QString noSourceExcerpt() { return QStringLiteral("No source excerpt is available on this computer."); }
// No terminal program could be started for a command-line hand-off.
inline QString couldNotOpenTerminal() { return QStringLiteral("Couldn't open a terminal."); }
// The chooser's caption under a command-line target.
inline QString openInTerminal() { return QStringLiteral("Open in a terminal"); }

} // namespace HandoffWording
