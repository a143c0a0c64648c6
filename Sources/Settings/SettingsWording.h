#pragma once
// The settings' own texts where they name this desktop: the hold key's
// legend, the package manager, the keyring, the configured Messages database.
// Every section reads its Linux wording from here.

#include <QString>

namespace SettingsWording {

inline QString thisComputer() { return QStringLiteral("this computer"); }

// General section.
inline QString cloudOffNoLocalModel()
{
    return QStringLiteral("Off \u2014 on-device replies aren't available on this system, so none is prepared. Turn this "
                          "on only if you consent to the bounded cloud path.");
}
inline QString cloudOffLocalModel()
{
    return QStringLiteral("Off \u2014 replies use the on-device model on this computer. Turn this on only if you "
                          "consent to the bounded cloud path.");
}
inline QString gmailHelp()
{
    return QStringLiteral("Reads only the open Gmail thread when its reply composer is focused in Chrome or Chromium.");
}
inline QString linkedInHelp()
{
    return QStringLiteral("Reads only the open one-to-one LinkedIn thread when its message composer is focused in "
                          "Chrome or Chromium.");
}
inline QString messagesRepliesUnavailable()
{
    return QStringLiteral("Native Messages replies aren't available on this system. Gmail and LinkedIn remain "
                          "available on this computer.");
}
// Where the desktop can't watch typing (Wayland), Tab can't take a reply.
inline QString tabCantInsert()
{
    return QStringLiteral("On this desktop Tab can't insert replies; copy the prepared reply instead.");
}
inline QString hotkeyHelp(const QString &legend)
{
    return QStringLiteral("Hold %1 to talk \u00b7 double-tap to stay on \u00b7 tap to end").arg(legend);
}
inline QString updatesHelp() { return QStringLiteral("Crayoned is updated by your system's package manager."); }

// Permissions section.
inline QString checkAgain() { return QStringLiteral("Check again"); }
inline QString microphoneFix(const QString &legend)
{
    return QStringLiteral("Listens only while the %1 key is engaged.").arg(legend);
}
inline QString noMicrophone()
{
    return QStringLiteral("No microphone found. Connect one or choose an input in your sound settings.");
}
inline QString accessibilityFix(const QString &legend)
{
    return QStringLiteral("Lets the %1 key work everywhere, and lets Crayoned type for you.").arg(legend);
}
inline QString tapDeadFix(const QString &legend)
{
    return QStringLiteral("The %1 key stopped working \u2014 re-enable it.").arg(legend);
}
inline QString messagesDatabaseTitle() { return QStringLiteral("Messages database"); }
inline QString messagesDatabaseFix()
{
    return QStringLiteral("Lets Crayoned read the Messages history in the configured database to find promises you "
                          "already made. Nothing from Messages is sent anywhere.");
}
inline QString calendarTitle() { return QStringLiteral("Calendar"); }

// Privacy section.
inline QString privacyHeading() { return QStringLiteral("What leaves this computer"); }
inline QString privateModeParagraph()
{
    return QStringLiteral("Private reply mode is on. On-device replies aren't available on this system, so no reply "
                          "is prepared and nothing from your conversations is sent to our server, a model provider "
                          "or analytics.");
}
inline QString updatesParagraph()
{
    return QStringLiteral("Crayoned doesn't check for updates itself; your system's package manager updates it.");
}
inline QString noAnalyticsService()
{
    return QStringLiteral("No analytics service is configured in this build, so nothing is sent.");
}

// Board section.
inline QString demoDataHelp()
{
    return QStringLiteral("Adds the same made-up week to your real Board \u2014 plainly demo, removable in one click, "
                          "and your own notes are never touched. If you're signed in it syncs to your other devices "
                          "too.");
}
inline QString importMessagesHelp()
{
    return QStringLiteral("Reads the messages you've already sent in the configured Messages database and keeps the "
                          "ones that look like work. Off by default: it currently gets this right about six times in "
                          "ten, and a card you didn't make is worse than one it missed. Needs read access to that "
                          "file.");
}

// Account section and board recovery.
inline QString signInHelp()
{
    return QStringLiteral("Enter your email and we'll send a six-digit code. Sign-in selects the same encrypted Board "
                          "on your devices. This computer's keyring or a recovery code supplies its key. Google "
                          "Calendar connects separately, under Permissions.");
}
inline QString keyMismatchWarning()
{
    return QStringLiteral("This device cannot open the encrypted Board already linked to this account. Use a recovery "
                          "code from a device that opens it, below, or retry key sync. Crayoned has not uploaded this "
                          "device's cards or removed anything.");
}
inline QString finishInBrowser() { return QStringLiteral("Finish signing in in your browser."); }
inline QString recoveryNoKey() { return QStringLiteral("This device has no board key yet. Sync once, then copy."); }
inline QString recoveryKeychainUnavailable()
{
    return QStringLiteral("Couldn't read the board key from the keyring. Unlock it and try again.");
}

// First-run tour: step bodies. Where typing can't be watched, Tab can't
// insert the reply, so the first reply's texts don't ask for it.
inline QString firstReplyBody(bool tabInsertion)
{
    return tabInsertion
               ? QStringLiteral("Open the fictional practice conversation below. Crayoned prepares the reply at the "
                                "top of your screen. Press Tab to insert it, review it, then send it yourself.")
               : QStringLiteral("Open the fictional practice conversation below. Crayoned prepares the reply at the "
                                "top of your screen. Tab can't insert replies on this desktop, so review it there "
                                "and send your answer yourself.");
}
inline QString tourReplyPrepared(bool tabInsertion)
{
    return tabInsertion ? QStringLiteral("Reply prepared \u2014 return to the conversation and press Tab.")
                        : QStringLiteral("Reply prepared \u2014 it's at the top of your screen; Tab can't insert it "
                                         "on this desktop.");
}
inline QString voiceBody(const QString &legend)
{
    return QStringLiteral("If a reply is visible, hold %1 and say what you want the outcome to be instead. With no "
                          "reply visible, the same key remains fast dictation. You never have to talk.")
        .arg(legend);
}
inline QString finaleBody()
{
    return QStringLiteral("Gmail and LinkedIn in Chrome or Chromium work on this computer. The Board is where you "
                          "inspect, correct and rub out the evidence you keep.");
}

// First-run tour: the hold-key line.
inline QString tourKeyReady(const QString &legend, bool tabInsertion)
{
    return tabInsertion ? QStringLiteral("Accessibility is ready for source capture, Tab insertion and %1.").arg(legend)
                        : QStringLiteral("Accessibility is ready for source capture and %1.").arg(legend);
}
// Follows the first competing application's name directly.
inline QString tourCompetingSuffix(const QString &legend)
{
    return QStringLiteral(" is also listening for global dictation. Quit it or change its shortcut before testing %1.")
        .arg(legend);
}
inline QString tourNeedsAccessibility(const QString &legend)
{
    return QStringLiteral("Replies and the %1 key need Accessibility.").arg(legend);
}
inline QString tourTurnOnAccessibility() { return QStringLiteral("Turn on accessibility"); }
// Wayland: the hold key is a shortcut bound in the desktop's own dialog.
inline QString tourNeedsShortcut() { return QStringLiteral("The hold key needs a desktop shortcut."); }
inline QString tourSetUpShortcut() { return QStringLiteral("Set up the shortcut\u2026"); }
// First-run tour: the calendar line with access granted.
inline QString tourCalendarAvailable()
{
    return QStringLiteral("Your calendar is available for verified free/busy grounding.");
}
// First-run tour where typing can't be watched, so Tab can't insert a reply.
inline QString tourWaitingWithoutTab()
{
    return QStringLiteral("Tab can't insert replies on this desktop, so Next stays open: try the practice "
                          "conversation, or go on.");
}
inline QString tourPracticeHint(const QString &legend, bool tabInsertion)
{
    return tabInsertion
               ? QStringLiteral("Fictional data. Try Tab first, or hold %1 and say \u201cKeep the time, but "
                                "don\u2019t promise the deck yet.\u201d")
                     .arg(legend)
               : QStringLiteral("Fictional data. Tab can't insert replies on this desktop, so hold %1 and say "
                                "\u201cKeep the time, but don\u2019t promise the deck yet.\u201d")
                     .arg(legend);
}

} // namespace SettingsWording
