// The tour's step texts: one table of symbol, title and body per step.

#include "Sources/Onboarding/OnboardingModel.h"
#include "Sources/Settings/SettingsWording.h"

QString OnboardingModel::body(Step step, const QString &holdKeyLegend, bool tabInsertion)
{
    switch (step) {
    case Step::intro:
        return QStringLiteral("Open a supported conversation and Crayoned prepares what you'd actually say from the "
                              "visible thread. You stay in the app you're already using.");
    case Step::access:
        return QStringLiteral("Accessibility lets Crayoned read the current conversation through the app's UI and "
                              "insert into its exact composer. It does not use screenshots or screen recording.");
    case Step::firstReply:
        return SettingsWording::firstReplyBody(tabInsertion);
    case Step::voice:
        return SettingsWording::voiceBody(holdKeyLegend);
    case Step::calendar:
        return QStringLiteral("When someone asks to schedule, Crayoned can check fresh free/busy data and offer one "
                              "verified opening. Event titles are not used. Without fresh coverage, it makes no "
                              "availability claim.");
    case Step::memory:
        return QStringLiteral("After you review and send, a clear promise in the message may become a sourced card. "
                              "Only current evidence from that exact conversation can influence a later reply; "
                              "uncertain or superseded memory is excluded.");
    case Step::finale:
        return SettingsWording::finaleBody();
    }
    return {};
}

QString OnboardingModel::symbol(Step step)
{
    switch (step) {
    case Step::intro: return QStringLiteral("bubble.left.and.bubble.right");
    case Step::access: return QStringLiteral("cursorarrow.rays");
    case Step::firstReply: return QStringLiteral("arrow.turn.down.right");
    case Step::voice: return QStringLiteral("waveform");
    case Step::calendar: return QStringLiteral("calendar");
    case Step::memory: return QStringLiteral("link");
    case Step::finale: return QStringLiteral("checkmark.circle");
    }
    return {};
}

QString OnboardingModel::title(Step step)
{
    switch (step) {
    case Step::intro: return QStringLiteral("Your replies, already worked out.");
    case Step::access: return QStringLiteral("Let Crayoned read and insert.");
    case Step::firstReply: return QStringLiteral("Your first reply is waiting.");
    case Step::voice: return QStringLiteral("A different outcome? Just say it.");
    case Step::calendar: return QStringLiteral("Find a time that works.");
    case Step::memory: return QStringLiteral("Pick up where you left off.");
    case Step::finale: return QStringLiteral("You're ready.");
    }
    return {};
}
