#include "Sources/App/AppSettings.h"

#include "APPKit/Support/AnalyticsCollectionPreference.h"
#include "APPKit/Support/UserDefaults.h"
#include "Sources/Services/Analytics.h"

#include <QVariantMap>

namespace {

Support::UserDefaults &store()
{
    return Support::UserDefaults::standard();
}

bool load(const char *key)
{
    return store().boolValue(QString::fromLatin1(key));
}

} // namespace

AppSettings::AppSettings(QObject *parent)
    : QObject(parent)
{
    store().registerDefaults({
        {QStringLiteral("contextualRepliesEnabled"), true},
        {QStringLiteral("replyMessagesEnabled"), true},
        {QStringLiteral("replyGmailEnabled"), true},
        {QStringLiteral("gmailHistoryEnabled"), true},
        {QStringLiteral("replyLinkedInEnabled"), true},
        {QStringLiteral("cloudRepliesEnabled"), false},
        {QStringLiteral("detectCommitments"), true},
        {QStringLiteral("captureSourceContext"), true},
        {QStringLiteral("demoMode"), false},
        {QStringLiteral("importMessages"), false},
    });
    m_contextualRepliesEnabled = load("contextualRepliesEnabled");
    m_replyMessagesEnabled = load("replyMessagesEnabled");
    m_replyGmailEnabled = load("replyGmailEnabled");
    m_gmailHistoryEnabled = load("gmailHistoryEnabled");
    m_replyLinkedInEnabled = load("replyLinkedInEnabled");
    m_cloudRepliesEnabled = load("cloudRepliesEnabled");
    m_detectCommitments = load("detectCommitments");
    m_captureSourceContext = load("captureSourceContext");
    m_productAnalyticsEnabled = Support::AnalyticsCollectionPreference::isEnabled(store());
    m_demoMode = load("demoMode");
    m_importMessages = load("importMessages");
}

void AppSettings::assign(bool &field, bool value, const char *key, void (AppSettings::*changed)(bool))
{
    const bool old = field;
    field = value;
    store().setValue(QString::fromLatin1(key), value);
    if (old != value)
        emit(this->*changed)(value);
}

void AppSettings::setContextualRepliesEnabled(bool value)
{
    assign(m_contextualRepliesEnabled, value, "contextualRepliesEnabled", &AppSettings::contextualRepliesEnabledChanged);
}

void AppSettings::setReplyMessagesEnabled(bool value)
{
    assign(m_replyMessagesEnabled, value, "replyMessagesEnabled", &AppSettings::replyMessagesEnabledChanged);
}

void AppSettings::setReplyGmailEnabled(bool value)
{
    assign(m_replyGmailEnabled, value, "replyGmailEnabled", &AppSettings::replyGmailEnabledChanged);
}

void AppSettings::setGmailHistoryEnabled(bool value)
{
    assign(m_gmailHistoryEnabled, value, "gmailHistoryEnabled", &AppSettings::gmailHistoryEnabledChanged);
}

void AppSettings::setReplyLinkedInEnabled(bool value)
{
    assign(m_replyLinkedInEnabled, value, "replyLinkedInEnabled", &AppSettings::replyLinkedInEnabledChanged);
}

void AppSettings::setCloudRepliesEnabled(bool value)
{
    assign(m_cloudRepliesEnabled, value, "cloudRepliesEnabled", &AppSettings::cloudRepliesEnabledChanged);
}

void AppSettings::setDetectCommitments(bool value)
{
    assign(m_detectCommitments, value, "detectCommitments", &AppSettings::detectCommitmentsChanged);
}

void AppSettings::setCaptureSourceContext(bool value)
{
    assign(m_captureSourceContext, value, "captureSourceContext", &AppSettings::captureSourceContextChanged);
}

void AppSettings::setProductAnalyticsEnabled(bool value)
{
    const bool old = m_productAnalyticsEnabled;
    m_productAnalyticsEnabled = value;
    Analytics::setCollectionEnabled(value);
    if (old != value)
        emit productAnalyticsEnabledChanged(value);
}

void AppSettings::setDemoMode(bool value)
{
    assign(m_demoMode, value, "demoMode", &AppSettings::demoModeChanged);
}

void AppSettings::showDemoForThisRun()
{
    if (m_demoMode)
        return;
    m_demoMode = true;
    emit demoModeChanged(true);
}

void AppSettings::setImportMessages(bool value)
{
    assign(m_importMessages, value, "importMessages", &AppSettings::importMessagesChanged);
}
