#pragma once
// Texts of the card model that would otherwise name another desktop
// platform, worded for this one. Kept together so that every such wording of
// the card model is in one place.

#include <QString>

namespace Cards::PlatformTexts {

// The note in a card's Markdown when its captured text stays on the machine
// that captured it.
inline QString textCapturedElsewhere()
{
    return QStringLiteral("_Text captured on the computer that made this card; not included here._");
}

// The hint under a command-line hand-off target.
inline QString runsInTerminal(const QString &executable)
{
    return QStringLiteral("Runs `%1` in a terminal with the card as the task.").arg(executable);
}

// A folder where a package manager for the user puts command-line tools
// (a home of its own, so the same for every user).
inline QString userPackageManagerBin()
{
    return QStringLiteral("/home/linuxbrew/.linuxbrew/bin/");
}

} // namespace Cards::PlatformTexts
