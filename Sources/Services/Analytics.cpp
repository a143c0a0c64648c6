#include "Sources/Services/Analytics.h"

#include "APPKit/Support/AnalyticsCollectionPreference.h"
#include "APPKit/Support/UserDefaults.h"
#include "Sources/App/AppConfig.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <cmath>

// Debug output is off unless a logging rule switches it on.
Q_LOGGING_CATEGORY(lcAnalytics, "com.larkspur.vellum.mac.analytics", QtInfoMsg)

namespace Analytics {

namespace {

Support::UserDefaults &store()
{
    return Support::UserDefaults::standard();
}

bool consent()
{
    return Support::AnalyticsCollectionPreference::isEnabled(store());
}

} // namespace

void start()
{
    if (!store().hasStoredValue(firstLaunchKey))
        store().setValue(firstLaunchKey, double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);

    Platform::AnalyticsConfiguration configuration;
    configuration.projectToken = AppConfig::analyticsProjectToken();
    configuration.host = AppConfig::analyticsHost();
    configuration.optOut = !consent();
    configuration.captureApplicationLifecycleEvents = false;
    configuration.captureScreenViews = false;
    Platform::AnalyticsClient::shared().setup(configuration);

    capture(QStringLiteral("app_launch"),
            {{QStringLiteral("version"), AppConfig::applicationVersion().value_or(QStringLiteral("unknown"))},
             {QStringLiteral("build"), AppConfig::applicationBuild().value_or(QStringLiteral("unknown"))},
             {QStringLiteral("platform"), QStringLiteral("linux")},
             {QStringLiteral("onboarding_completed"), store().boolValue(onboardingCompletedKey)}});
}

void capture(const QString &event, const Properties &properties)
{
    qCDebug(lcAnalytics).noquote() << event << Platform::describe(properties);
    if (!consent())
        return;
    Platform::AnalyticsClient::shared().capture(event, properties);
}

void failure(const QString &kind, const std::optional<QString> &detail)
{
    // The detail may hold user text or paths: it is written only when debug
    // output of this category is switched on.
    if (lcAnalytics().isDebugEnabled())
        qCCritical(lcAnalytics).noquote() << "failure" << kind << detail.value_or(QString());
    else
        qCCritical(lcAnalytics).noquote() << "failure" << kind << "<private>";
    capture(QStringLiteral("failure"), {{QStringLiteral("kind"), kind}});
}

void setCollectionEnabled(bool enabled)
{
    Support::AnalyticsCollectionPreference::setEnabled(enabled, store());
    qCInfo(lcAnalytics).noquote() << QStringLiteral("analytics_collection enabled=%1").arg(enabled ? "true" : "false");
    if (enabled)
        Platform::AnalyticsClient::shared().optIn();
    else
        Platform::AnalyticsClient::shared().optOut();
}

QString confidenceBucket(double confidence)
{
    if (confidence < 0.85)
        return QStringLiteral("<0.85");
    if (confidence < 0.9)
        return QStringLiteral("0.85-0.9");
    if (confidence < 0.95)
        return QStringLiteral("0.9-0.95");
    return QStringLiteral("0.95+");
}

qint64 wholeSeconds(double seconds)
{
    if (!std::isfinite(seconds))
        return 0;
    return qint64(std::trunc(seconds));
}

void dictationSession(double seconds, qint64 transcriptChars)
{
    const qint64 whole = wholeSeconds(seconds);
    qCInfo(lcAnalytics).noquote() << QStringLiteral("dictation_session seconds=%1 chars=%2").arg(whole).arg(transcriptChars);
    capture(QStringLiteral("dictation_session"),
            {{QStringLiteral("seconds"), whole}, {QStringLiteral("chars"), transcriptChars}});
}

void insertion(const QString &outcome, qint64 settleMS)
{
    qCInfo(lcAnalytics).noquote() << QStringLiteral("insertion %1 settle_ms=%2").arg(outcome).arg(settleMS);
    capture(QStringLiteral("insertion"), {{QStringLiteral("outcome"), outcome}, {QStringLiteral("settle_ms"), settleMS}});
}

void replyModelReadiness(bool ready)
{
    const bool cloud = store().boolValue(QStringLiteral("cloudRepliesEnabled"));
    capture(QStringLiteral("reply_model_readiness"),
            {{QStringLiteral("ready"), ready},
             {QStringLiteral("generation_mode"), cloud ? QStringLiteral("cloud") : QStringLiteral("local")}});
}

void replyCalendarGrounding(const QString &adapter, const QString &outcome, qint64 factCount)
{
    capture(QStringLiteral("reply_calendar_grounding"),
            {{QStringLiteral("adapter"), adapter}, {QStringLiteral("outcome"), outcome}, {QStringLiteral("fact_count"), factCount}});
}

void replyEvidenceUsed(const QString &adapter, qint64 count, qint64 priorDateCount)
{
    capture(QStringLiteral("reply_evidence_used"),
            {{QStringLiteral("adapter"), adapter}, {QStringLiteral("count"), count}, {QStringLiteral("prior_date_count"), priorDateCount}});
}

void replyEvidencePromoted(const QString &adapter, const QString &kind, double confidence)
{
    capture(QStringLiteral("reply_evidence_promoted"),
            {{QStringLiteral("adapter"), adapter}, {QStringLiteral("kind"), kind},
             {QStringLiteral("confidence_bucket"), confidenceBucket(confidence)}});
}

void cardOpened(const QString &via, bool hasSource, double ageSeconds)
{
    capture(QStringLiteral("card_opened"),
            {{QStringLiteral("via"), via}, {QStringLiteral("has_source"), hasSource}, {QStringLiteral("age_s"), wholeSeconds(ageSeconds)}});
}

void cardClosed(double ageSeconds, bool hadHandoff, const QString &via)
{
    capture(QStringLiteral("card_closed"),
            {{QStringLiteral("age_s"), wholeSeconds(ageSeconds)}, {QStringLiteral("had_handoff"), hadHandoff}, {QStringLiteral("via"), via}});
}

void cardHandoff(const QString &target, const QString &kind, bool ok)
{
    capture(QStringLiteral("card_handoff"),
            {{QStringLiteral("target"), target}, {QStringLiteral("kind"), kind}, {QStringLiteral("ok"), ok}});
}

void cardSourceVisited(const QString &via, const std::optional<QString> &sourceApp)
{
    capture(QStringLiteral("card_source_visited"),
            {{QStringLiteral("via"), via}, {QStringLiteral("source_app"), sourceApp.value_or(QStringLiteral("none"))}});
}

} // namespace Analytics
