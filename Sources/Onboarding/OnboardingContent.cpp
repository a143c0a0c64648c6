#include "Sources/Onboarding/OnboardingContent.h"

#include "Sources/Settings/SettingsWording.h"

namespace Onboarding {

using Step = OnboardingModel::Step;
using Health = Capture::HotkeyTap::Health;
using Progress = OnboardingModel::ReplyProgress;

Line hotkeyLine(const Snapshot &s)
{
    Line line{Line::Kind::hotkey, {}, Tone::inkSecondary, {}, Tone::inkSecondary, false, {}, {}, false, {}};
    switch (s.tapHealth) {
    case Health::running:
        if (!s.competingApps.isEmpty()) {
            line.symbol = QStringLiteral("exclamationmark.triangle.fill");
            line.symbolTone = Tone::hold;
            line.text = s.competingApps.first() + SettingsWording::tourCompetingSuffix(s.legend);
            line.textTone = Tone::hold;
            line.wraps = true;
        } else {
            line.symbol = QStringLiteral("checkmark.circle.fill");
            line.symbolTone = Tone::accent;
            line.text = SettingsWording::tourKeyReady(s.legend, s.tabInsertion());
        }
        return line;
    case Health::secureInput:
        line.symbol = QStringLiteral("lock.fill");
        line.symbolTone = Tone::hold;
        line.text = QStringLiteral("Paused while a password field is focused \u2014 it comes back by itself.");
        return line;
    case Health::dead:
    case Health::unauthorised:
        break;
    }
    line.symbol = QStringLiteral("hand.raised.fill");
    line.symbolTone = Tone::hold;
    line.textTone = Tone::hold;
    line.wraps = true;
    const bool keysUnwatchable = s.inputMonitoring == Platform::Permissions::InputMonitoring::denied;
    if (Capture::isSatisfied(s.accessibility) && keysUnwatchable) {
        // The hold key is a shortcut the desktop binds; setting it up again
        // shows the desktop's own dialog.
        line.text = SettingsWording::tourNeedsShortcut();
        line.buttons = {{SettingsWording::tourSetUpShortcut(), Action::reinstallTap, true}};
    } else {
        line.text = SettingsWording::tourNeedsAccessibility(s.legend);
        line.buttons = {{QStringLiteral("Enable it"), Action::reinstallTap, true},
                        {SettingsWording::tourTurnOnAccessibility(), Action::openAccessibilitySettings, false}};
    }
    return line;
}

Line replyStatusLine(const Snapshot &s)
{
    QString text;
    bool good = false;
    if (!s.contextualRepliesEnabled) {
        text = QStringLiteral("Replies are excluded in Settings.");
    } else if (!s.replyLayerEnabled) {
        text = QStringLiteral("This build's reply layer is not enabled yet.");
    } else if (s.readinessReason) {
        text = *s.readinessReason;
    } else {
        good = s.replyProgress != Progress::waiting;
        switch (s.replyProgress) {
        case Progress::waiting:
            text = s.tabInsertion() ? QStringLiteral("Open the practice conversation to unlock Next \u2014 or skip "
                                                     "the tour.")
                                    : SettingsWording::tourWaitingWithoutTab();
            break;
        case Progress::prepared:
            text = SettingsWording::tourReplyPrepared(s.tabInsertion());
            break;
        case Progress::inserted:
            text = QStringLiteral("Inserted for review. Crayoned is waiting for you to send.");
            break;
        case Progress::confirmed:
            text = QStringLiteral("Reply loop complete \u2014 the reviewed send was observed.");
            break;
        }
    }
    return {Line::Kind::replyStatus,
            good ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle.dotted"),
            good ? Tone::accent : Tone::inkSecondary,
            text,
            Tone::inkSecondary,
            true,
            {},
            {},
            false,
            {}};
}

std::optional<Line> cloudReplyChoiceLine(const Snapshot &s)
{
    if (s.cloudRepliesEnabled || !s.readinessReason || *s.readinessReason == checkingReadiness)
        return std::nullopt;
    return Line{Line::Kind::cloudChoice,
                QStringLiteral("cloud"),
                Tone::inkSecondary,
                *s.readinessReason +
                    QStringLiteral(" Best quality mode sends only the bounded visible thread and selected facts to "
                                   "Crayoned and Anthropic Claude; never a screenshot, window title, contact identity "
                                   "or full history."),
                Tone::inkSecondary,
                true,
                {{QStringLiteral("Use cloud replies"), Action::useCloudReplies, true}},
                {},
                false,
                {}};
}

namespace {

Line practiceLine(const Snapshot &s)
{
    return {Line::Kind::practice,
            {},
            Tone::inkSecondary,
            SettingsWording::tourPracticeHint(s.legend, s.tabInsertion()),
            Tone::inkSecondary,
            true,
            {},
            {{QStringLiteral("Open practice conversation"), Action::openPracticeConversation, true}},
            false,
            {}};
}

Line voiceStatusLine(const Snapshot &s)
{
    const bool ready = s.microphone == Capture::PermissionState::granted;
    return {Line::Kind::voice,
            ready ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("mic"),
            ready ? Tone::accent : Tone::inkSecondary,
            ready ? QStringLiteral("Microphone is ready.")
                  : QStringLiteral("Microphone access is requested only when you first choose to use voice."),
            Tone::inkSecondary,
            false,
            {},
            {},
            false,
            {}};
}

Line calendarLine(const Snapshot &s)
{
    Line line{Line::Kind::calendar, {}, Tone::inkSecondary, {}, Tone::inkSecondary, false, {}, {}, true, {}};
    if (s.calendarGranted) {
        line.text = SettingsWording::tourCalendarAvailable();
        line.trailingSymbol = QStringLiteral("checkmark.circle.fill");
    } else {
        line.text = QStringLiteral("Optional \u2014 replies still work without calendar access.");
        line.buttons = {{QStringLiteral("Allow Calendar"), Action::allowCalendar, true}};
    }
    return line;
}

} // namespace

Content content(const Snapshot &s)
{
    Content c;
    if (!s.step)
        return c;
    const Step step = *s.step;
    if (step == Step::intro && !s.introDone) {
        c.curtain = true;
        return c;
    }
    c.panel = true;
    c.symbol = OnboardingModel::symbol(step);
    c.header = QStringLiteral("Make yourself at home");
    c.title = OnboardingModel::title(step);
    c.body = OnboardingModel::body(step, s.legend, s.tabInsertion());
    c.dotsFilled = OnboardingModel::raw(step) + 1;
    if (step == Step::intro || step == Step::voice) {
        // Where Tab can't insert a reply, only the hold key is offered.
        if (s.tabInsertion())
            c.shortcuts.push_back(
                {QStringLiteral("Tab"), QStringLiteral("Use the reply"), QStringLiteral("Insert, review, send")});
        c.shortcuts.push_back({s.legend, QStringLiteral("Change the outcome"), QStringLiteral("Hold and say what you mean")});
    }
    switch (step) {
    case Step::access:
        c.lines.push_back(hotkeyLine(s));
        break;
    case Step::firstReply:
        c.lines.push_back(replyStatusLine(s));
        if (auto cloud = cloudReplyChoiceLine(s))
            c.lines.push_back(*cloud);
        c.lines.push_back(practiceLine(s));
        break;
    case Step::voice:
        c.lines.push_back(voiceStatusLine(s));
        break;
    case Step::calendar:
        c.lines.push_back(calendarLine(s));
        break;
    case Step::intro:
    case Step::memory:
    case Step::finale:
        break;
    }
    c.back = step != Step::intro;
    c.skip = step != Step::finale;
    c.primaryTitle = step == Step::finale ? QStringLiteral("Done") : QStringLiteral("Next");
    c.primaryEnabled = s.canAdvance;
    c.primaryHelp = step == Step::firstReply && !c.primaryEnabled
                        ? QStringLiteral("Insert the practice reply first, or choose Skip tour.")
                        : QString();
    return c;
}

} // namespace Onboarding
