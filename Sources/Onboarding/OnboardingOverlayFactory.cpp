// The tour overlay over the application model: its snapshot, its actions and
// the signals after which it looks again.

#include "Sources/App/AppModel.h"
#include "Sources/App/CompetingDictationApps.h"
#include "Sources/Onboarding/OnboardingActions.h"
#include "Sources/Onboarding/OnboardingOverlay.h"
#include "Sources/Services/Analytics.h"
#include "Platform/KeyEvents.h"

namespace Onboarding {

void useCloudReplies(AppSettings &settings, const std::function<void()> &startReplies)
{
    settings.setCloudRepliesEnabled(true);
    Analytics::capture(QStringLiteral("reply_mode_selected"),
                       {{QStringLiteral("mode"), QStringLiteral("cloud")},
                        {QStringLiteral("surface"), QStringLiteral("onboarding")}});
    if (startReplies)
        startReplies();
}

} // namespace Onboarding

QWidget *OnboardingOverlay::make(AppModel &model, QWidget *parent)
{
    AppModel *m = &model;
    Environment env;
    env.snapshot = [m] {
        Onboarding::Snapshot s;
        s.tapHealth = m->tapHealth();
        s.competingApps = CompetingDictationApps::running();
        s.accessibility = m->permissions.accessibility();
        s.microphone = m->permissions.microphone();
        s.inputMonitoring = m->permissions.probes.inputMonitoring ? m->permissions.probes.inputMonitoring()
                                                                  : Platform::Permissions::inputMonitoring();
        s.calendarGranted = m->calendar.access() == CalendarService::Access::granted;
        s.contextualRepliesEnabled = m->settings.contextualRepliesEnabled();
        s.cloudRepliesEnabled = m->settings.cloudRepliesEnabled();
        const auto &gates = m->replyFeatures.values();
        const auto layer = gates.find(Reply::ReplyFeatureGate::Gate::replyLayer);
        s.replyLayerEnabled = layer != gates.end() && layer->second;
        s.readinessReason = m->replies.readiness().unavailableReason;
        s.legend = Platform::holdKeyLegend();
        return s;
    };
    env.perform = [m](Onboarding::Action action) {
        using Onboarding::Action;
        switch (action) {
        case Action::reinstallTap: m->reinstallTap(); break;
        case Action::openInputMonitoringSettings: m->permissions.openInputMonitoringSettings(); break;
        case Action::openAccessibilitySettings: m->permissions.openAccessibilitySettings(); break;
        case Action::useCloudReplies:
            Onboarding::useCloudReplies(m->settings, [m] { m->replies.start(); });
            break;
        case Action::openPracticeConversation: m->openPracticeConversation(); break;
        case Action::allowCalendar: m->calendar.requestAccess(); break;
        case Action::back:
        case Action::skip:
        case Action::advance: break;
        }
    };
    auto *overlay = new OnboardingOverlay(model.onboarding, std::move(env), parent);
    const auto refresh = [overlay] { overlay->refresh(); };
    QObject::connect(m, &AppModel::tapHealthChanged, overlay, refresh);
    QObject::connect(&m->permissions, &PermissionsModel::changed, overlay, refresh);
    QObject::connect(&m->calendar, &CalendarService::accessChanged, overlay, refresh);
    QObject::connect(&m->settings, &AppSettings::contextualRepliesEnabledChanged, overlay, refresh);
    QObject::connect(&m->settings, &AppSettings::cloudRepliesEnabledChanged, overlay, refresh);
    QObject::connect(&m->replyFeatures, &Reply::ReplyFeatureGate::valuesChanged, overlay, refresh);
    QObject::connect(&m->replies, &Reply::ReplyCoordinator::readinessChanged, overlay, refresh);
    return overlay;
}
